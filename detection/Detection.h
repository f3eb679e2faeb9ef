#pragma once
// The cascade rule and the detection call: how a cascade is loaded into OpenCV's classifier,
// how a frame becomes a view and its grey copy, and how the classifier is run on it.
#include "detection/Outcome.h"

#include <QString>

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace detection {

// ---------------------------------------------------------------------------------------
// Cascade rule

struct CascadeLoad {
    enum class Status {
        Loaded,
        NotLoaded,  // missing, empty, not a regular file or not a cascade: the classifier stays empty
        Unparsable, // not XML, or a cascade whose structure fails the suite's checks
    };
    Status status = Status::NotLoaded;
    std::string message; // why it did not load, when known

    bool loaded() const { return status == Status::Loaded; }
};

// Loads the cascade file (the path as typed) into the caller's classifier. The file must be a
// regular file that the cascade file's reader takes (formats/cascade/CascadeXmlReader.h): XML
// within its limits, in the current layout (stageType) or the older one (size, stages of
// trees), that passes every check of CascadeValidation.h. Only then does OpenCV read it: the
// text already checked, or for the older layout the checked cascade written in the current
// one, so it detects exactly what OpenCV's own load of the file does. YAML, JSON and anything
// else never reach OpenCV's parsers.
CascadeLoad loadCascade(cv::CascadeClassifier& classifier, const QString& cascadePath);

// ---------------------------------------------------------------------------------------
// Detection call

// The three lists one detection call fills; index i describes one detection in all three.
// The caller owns them and reuses them from call to call.
struct Detections {
    std::vector<cv::Rect> rectangles;
    std::vector<int> rejectLevels;
    std::vector<double> levelWeights;

    std::size_t size() const { return rectangles.size(); }
    void clear();
};

// The grey image of a four-channel (or three-channel) view, made before anything is drawn
// into the view.
Outcome makeGrey(const cv::Mat& view, cv::Mat& grey);

// A view of a frame and its grey copy. The images are reused from frame to frame.
struct ViewImages {
    cv::Mat image;  // BGRA at the view's size: what is marked, captioned, shown and recorded
    cv::Mat grey;   // the grey copy of `image`, made before anything is drawn: what is detected on
    cv::Mat scaled; // the frame at the view's size, as many channels as the frame
};

// Scales the frame into the view (INTER_LINEAR; an empty `size` keeps the frame's size), makes
// it four-channel (a grey frame spread over blue, green and red, a four-channel one taken as
// it is) and makes the grey copy.
Outcome makeView(const cv::Mat& frame, cv::Size size, ViewImages& view);

// detectMultiScale with reject levels and level weights: the given scale factor and
// neighbours, flags 0, no size limits, reject-level output on. The lists are replaced.
// An empty classifier gives Status::EmptyCascade and empty lists.
Outcome detectObjects(cv::CascadeClassifier& classifier, const cv::Mat& grey, double scaleFactor,
                      int minNeighbours, Detections& detections);

} // namespace detection
