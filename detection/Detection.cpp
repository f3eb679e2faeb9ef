// Cascade rule and detection call.
#include "detection/Detection.h"

#include "formats/cascade/CascadeXmlReader.h"

#include <QFile>
#include <QFileInfo>

#include <opencv2/imgproc.hpp>

namespace detection {

void Detections::clear()
{
    rectangles.clear();
    rejectLevels.clear();
    levelWeights.clear();
}

CascadeLoad loadCascade(cv::CascadeClassifier& classifier, const QString& cascadePath)
{
    CascadeLoad outcome;
    classifier = cv::CascadeClassifier();
    // Missing, empty and special files (a pipe, a device) are "not loaded", not parse errors.
    const QFileInfo file(cascadePath);
    if (!file.isFile() || file.size() == 0)
        return outcome;
    // OpenCV's loader and detector take the file's structure on trust (feature indices, tree
    // children, rectangles inside the window): a file that fails the suite's own reading and
    // checks never reaches them. The classifier is made from the very storage that was checked.
    cv::FileStorage storage;
    cascade::CascadeModel model;
    switch (cascade::readCascadeFile(QFile::encodeName(cascadePath).toStdString(), storage, model, outcome.message)) {
    case cascade::CascadeFileStatus::Unreadable:
        return outcome;
    case cascade::CascadeFileStatus::Refused:
        outcome.status = CascadeLoad::Status::Unparsable;
        return outcome;
    case cascade::CascadeFileStatus::Read:
        break;
    }
    try {
        outcome.status = classifier.read(storage["cascade"]) ? CascadeLoad::Status::Loaded
                                                              : CascadeLoad::Status::NotLoaded;
    } catch (const cv::Exception& e) {
        outcome.status = CascadeLoad::Status::Unparsable;
        outcome.message = e.what();
    }
    // A load that "succeeded" on something without stages still cannot detect.
    if (outcome.status == CascadeLoad::Status::Loaded && classifier.empty())
        outcome.status = CascadeLoad::Status::NotLoaded;
    // OpenCV can throw after it has read the stages, leaving a classifier that looks loaded
    // but detects with half its data: only a loaded cascade stays in the classifier.
    if (!outcome.loaded())
        classifier = cv::CascadeClassifier();
    return outcome;
}

Outcome makeGrey(const cv::Mat& view, cv::Mat& grey)
{
    try {
        // COLOR_BGR2GRAY takes three or four channels; the fourth is ignored.
        cv::cvtColor(view, grey, cv::COLOR_BGR2GRAY);
    } catch (const cv::Exception& e) {
        return Outcome::failure(e.what());
    }
    return Outcome::success();
}

Outcome makeView(const cv::Mat& frame, cv::Size size, ViewImages& view)
{
    try {
        cv::resize(frame, view.scaled, size.empty() ? frame.size() : size, 0, 0, cv::INTER_LINEAR);
        switch (view.scaled.channels()) {
        case 1:
            cv::cvtColor(view.scaled, view.image, cv::COLOR_GRAY2BGRA);
            break;
        case 4:
            view.scaled.copyTo(view.image);
            break;
        default:
            cv::cvtColor(view.scaled, view.image, cv::COLOR_BGR2BGRA);
        }
    } catch (const cv::Exception& e) {
        return Outcome::failure(e.what());
    }
    return makeGrey(view.image, view.grey);
}

Outcome detectObjects(cv::CascadeClassifier& classifier, const cv::Mat& grey, double scaleFactor,
                      int minNeighbours, Detections& detections)
{
    detections.clear();
    try {
        if (classifier.empty())
            return {Outcome::Status::EmptyCascade, "the classifier holds no cascade"};
        classifier.detectMultiScale(grey, detections.rectangles, detections.rejectLevels,
                                    detections.levelWeights, scaleFactor, minNeighbours, 0,
                                    cv::Size(), cv::Size(), true);
    } catch (const cv::Exception& e) {
        detections.clear();
        return Outcome::failure(e.what());
    }
    // The lists are read by index together; never hand out lists of different lengths.
    if (detections.levelWeights.size() != detections.rectangles.size()
        || detections.rejectLevels.size() != detections.rectangles.size()) {
        detections.clear();
        return Outcome::failure("the detector returned lists of different lengths");
    }
    return Outcome::success();
}

} // namespace detection
