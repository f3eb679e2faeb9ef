#pragma once
// What a call of the detection rules returns. The rules (SourceRule.h, Detection.h, Marking.h)
// are plain functions on OpenCV and QtCore text: no windows, threads or shared state, so any
// worker thread may call them. No OpenCV exception leaves them: every call that reaches into
// OpenCV returns its outcome instead.
#include <string>
#include <utility>

namespace detection {

// The outcome of a call into OpenCV. `message` carries OpenCV's own text on failure.
struct Outcome {
    enum class Status {
        Ok,
        EmptyCascade, // detection asked of a classifier that holds no cascade
        Failed,       // any other OpenCV error, or input OpenCV refused
    };
    Status status = Status::Ok;
    std::string message;

    bool ok() const { return status == Status::Ok; }
    explicit operator bool() const { return ok(); }

    static Outcome success() { return {}; }
    static Outcome failure(std::string text) { return {Status::Failed, std::move(text)}; }
};

} // namespace detection
