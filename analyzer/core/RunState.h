#pragma once
// What Oskarda's worker reads while it runs, and the texts the window took last. Only the
// window's thread writes it: flags and numbers are atomics, the three texts sit behind a small
// lock. A run takes the cascade and the source once, at Start, through its controller; it reads
// the record folder when a recording opens.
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

    QString cascade() const;
    QString source() const;
    QString recordFolder() const;
    void setCascade(const QString& text);
    void setSource(const QString& text);
    void setRecordFolder(const QString& text);

private:
    mutable std::mutex m_textLock;
    QString m_cascade;
    QString m_source;
    QString m_recordFolder;
};

} // namespace oskarda
