// Reading a cascade file into a CascadeModel through cv::FileStorage, with every check the
// model must pass (CascadeValidation.h) before OpenCV's loader or detector may see the file.
#pragma once

#include "formats/cascade/CascadeModel.h"

#include <opencv2/core/persistence.hpp>

#include <cstddef>
#include <string>

namespace cascade {

// Limits on the XML itself, checked before OpenCV's parser sees the text: that parser recurses
// once per level of nesting (about 25,000 levels overflow the stack) and spends its time on
// every element and number. A real cascade nests at most 10 levels deep and holds about 200,000
// elements and numbers at the most (Debian's largest); one at CascadeLimits about 1.5 million.
struct CascadeXmlLimits {
    static constexpr std::size_t kNesting = 64;
    static constexpr std::size_t kValues = 2'000'000; // elements, attributes and words of text
    static constexpr std::size_t kAttributes = 16;    // on one element
};

// Reads and validates a cascade file, in the current layout or the older one. False, with a
// sentence in `error`, for a missing or unreadable file, text that is not XML or not
// well-formed, XML past CascadeXmlLimits, any structure OpenCV would refuse or mis-read, and
// every fault validateCascadeFile finds (the size limits among them).
bool readCascade(const std::string& path, CascadeModel& model, std::string& error);
bool readCascadeText(const std::string& text, CascadeModel& model, std::string& error);
// The same, keeping a parsed storage from which a classifier is made with exactly what was
// checked (CascadeClassifier::read on storage["cascade"]): the file's own text for the current
// layout, the checked model written in the current layout for the older one.
bool readCascadeText(const std::string& text, cv::FileStorage& storage, CascadeModel& model, std::string& error);
enum class CascadeFileStatus {
    Read,
    Unreadable, // missing, no regular file (a pipe or a device is never opened), over 256 MiB, a read error
    Refused,    // its text fails a check of readCascadeText
};
// readCascadeText on the file's bytes, with `error` saying why when it is not Read. A file past
// the limits is refused as soon as the part read passes them, without reading the rest.
CascadeFileStatus readCascadeFile(const std::string& path, cv::FileStorage& storage, CascadeModel& model,
                                  std::string& error);

} // namespace cascade
