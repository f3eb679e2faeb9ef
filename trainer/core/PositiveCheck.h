#pragma once
// The check of the positive images before Brix Vestrel runs: every listed image is loaded,
// unannotated images and blurred regions are reported, and the samples are counted.
#include <QString>
#include <functional>
#include <stop_token>

namespace trainer {

struct PositiveCheckResult {
    bool listOpened = false; // false: the list could not be opened (nothing else was done)
    bool readFailed = false; // reading the list broke off before its end
    bool stopped = false;    // the stop flag ended the check before the list's end
    long long count = 0;     // samples: regions of loadable images, plus unannotated images
};

// Each finding as its message, in the order found.
using CheckMessageSink = std::function<void(const QString&)>;

// Reads the positive list at `listPath` row by row (the positive-list module's rules), loads
// each row's image once and tests every region (or the whole image of an unannotated row)
// against the blur threshold, read the C-runtime way ("" and "x" give 0). Relative image
// paths are taken relative to the list's folder. Images are read only when they are regular
// files (anything else "Does Not Exist"), so nothing holds the check. `stop` is looked at
// between rows and between the regions of a row.
PositiveCheckResult checkPositiveImages(const QString& listPath, const QString& blurThreshold,
                                        const CheckMessageSink& message, std::stop_token stop = {});

} // namespace trainer
