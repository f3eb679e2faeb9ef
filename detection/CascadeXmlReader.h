// Reading a cascade file into a CascadeModel through cv::FileStorage, with every check the
// model must pass (CascadeValidation.h) before OpenCV's loader or detector may see the file.
#pragma once

#include "detection/CascadeModel.h"

#include <opencv2/core/persistence.hpp>

#include <string>

namespace detection {

// Reads and validates a cascade file. False, with a sentence in `error`, for a missing or
// unreadable file, text that is not XML, the older layout without stageType, any structure
// OpenCV would refuse or mis-read, and every fault validateCascade finds.
bool readCascade(const std::string& path, CascadeModel& model, std::string& error);
bool readCascadeText(const std::string& text, CascadeModel& model, std::string& error);
// The same, keeping the parsed storage, so that a classifier can be made from exactly what was
// checked (CascadeClassifier::read on storage["cascade"]).
bool readCascadeText(const std::string& text, cv::FileStorage& storage, CascadeModel& model, std::string& error);
// The whole file as bytes, when it is a regular file (never a pipe or a device) of at most
// 256 MiB; false with a sentence in `error` otherwise.
bool readCascadeFileText(const std::string& path, std::string& text, std::string& error);

} // namespace detection
