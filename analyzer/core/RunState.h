#pragma once
// What Oskarda's worker reads while it runs. Only the window's thread writes it (the window,
// and its controller at Start and Stop): flags and numbers are atomics, the record folder sits
// behind a small lock. The run reads the record folder whenever a recording opens; the cascade
// and the source it takes once, at Start, from its controller (not from here).
#include <QString>

#include <atomic>
#include <mutex>

namespace oskarda {

enum class View { Small, Large };

struct ViewSwitches {
    std::atomic<bool> detection{false};
    std::atomic<bool> video{false};
    std::atomic<bool> recording{false};
};

class RunState {
public:
    std::atomic<bool> running{false};
    ViewSwitches small;
    ViewSwitches large;
    std::atomic<double> scaleFactor{1.05};
    std::atomic<int> minNeighbours{2};
    std::atomic<bool> white{true}; // the "White" radio button, mirrored

    ViewSwitches& switches(View view) { return view == View::Small ? small : large; }
    const ViewSwitches& switches(View view) const { return view == View::Small ? small : large; }

    QString recordFolder() const;
    void setRecordFolder(const QString& text);

private:
    mutable std::mutex m_textLock;
    QString m_recordFolder;
};

} // namespace oskarda
