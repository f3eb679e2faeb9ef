/*
 * Converts an image of any depth and channel count to 8-bit pixels with the channel layout the
 * caller asks for. toEightBit picks a path by the requested Channels and the input's channel
 * count. Each path runs depthToEightBit, which returns 8-bit input as the same shared Mat, divides
 * 16-bit unsigned values by 257 and saturates every other depth. It then reshapes the channels
 * with channelZero or cvtColor, and colourCount serves both colour layouts.
 */
#include "formats/EightBit.h"

#include <opencv2/imgproc.hpp>

namespace eightbit {
namespace {

cv::Mat depthToEightBit(const cv::Mat& image)
{
    if (image.depth() == CV_8U)
        return image;
    cv::Mat eight;
    if (image.depth() == CV_32F || image.depth() == CV_64F) {
        // The conversion goes through int: a value past its range would come out as 0.
        cv::Mat clamped;
        // Values above 255 are capped to 255 first, so even a huge float still ends at 255.
        cv::min(image, 255.0, clamped);
        clamped.convertTo(eight, CV_8U);
        return eight;
    }
    // 16-bit unsigned is scaled by 1/257 with rounding (32896 -> 128, 65535 -> 255). Signed 8- and
    // 16-bit and 32-bit integers keep their values, and convertTo saturates them to 0..255.
    image.convertTo(eight, CV_8U, image.depth() == CV_16U ? 1.0 / 257.0 : 1.0);
    return eight;
}

cv::Mat channelZero(const cv::Mat& image)
{
    cv::Mat first;
    cv::extractChannel(image, first, 0);
    return first;
}

cv::Mat converted(const cv::Mat& image, cv::ColorConversionCodes code)
{
    cv::Mat result;
    cv::cvtColor(image, result, code);
    return result;
}

// The image as 8-bit `channels`, for an image whose channel count is one the layout takes.
cv::Mat colourCount(const cv::Mat& image, int count, Channels channels, const char* refusal)
{
    // cvtColor has no code from 2 channels or from more than 4 to BGR or BGRA, so those counts
    // throw cv::Exception.
    if (count != 1 && count != 3 && count != 4)
        CV_Error(cv::Error::BadNumChannels, refusal);
    const cv::Mat eight = depthToEightBit(image);
    const int wanted = channels == Channels::Bgr ? 3 : 4;
    if (count == wanted)
        return eight;
    if (channels == Channels::Bgr)
        return converted(eight, count == 1 ? cv::COLOR_GRAY2BGR : cv::COLOR_BGRA2BGR);
    return converted(eight, count == 1 ? cv::COLOR_GRAY2BGRA : cv::COLOR_BGR2BGRA);
}

} // namespace

cv::Mat toEightBit(const cv::Mat& image, Channels channels)
{
    if (image.empty())
        return {};
    const int count = image.channels();
    switch (channels) {
    case Channels::Kept:
        // Any channel count passes through except 2, where only channel 0 is kept. Counts above 4
        // stay as they are.
        return depthToEightBit(count == 2 ? channelZero(image) : image);
    case Channels::Grey:
        if (count == 3 || count == 4)
            return converted(depthToEightBit(image), count == 3 ? cv::COLOR_BGR2GRAY : cv::COLOR_BGRA2GRAY);
        // Reached for 1 channel (depth only) and for 2 or more than 4 channels, where channel 0
        // stands for grey.
        return depthToEightBit(count == 1 ? image : channelZero(image));
    case Channels::Bgr:
        return colourCount(image, count, channels, "a BGR image is made of 1, 3 or 4 channels");
    case Channels::Bgra:
        return colourCount(image, count, channels, "a BGRA image is made of 1, 3 or 4 channels");
    }
    // Reached only for a Channels value outside the enumerators, which gives an empty image.
    return {};
}

cv::Mat toGrey8(const cv::Mat& image) { return toEightBit(image, Channels::Grey); }

} // namespace eightbit
