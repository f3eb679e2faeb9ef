#pragma once
// The statistics of each cascade slot: the counts of its detections by confidence band, the
// level weights of its last ten detections and their mean, and what its statistics window
// shows. The run controller owns one table and hands it to each run; the main window opens
// and refreshes the statistics windows from it. Every record has a lock of its own, so a copy
// or a reset never sees half of one detection's update.
#include "multianalyzer/core/ColourTable.h"

#include <QPoint>
#include <QString>

#include <array>
#include <mutex>

namespace nimbrel {

struct SlotStats {
    static constexpr int kRingSize = 10;

    int slot = 0;
    bool windowOpen = false;
    QString name;      // the slot's cascade text when its window was opened; the window's title
    ColorRef colour = 0;
    QPoint position;   // the window's top-left corner on the screen
    int high = 0;      // level weight >= 0.2
    int medium = 0;    // -0.2 <= level weight < 0.2
    int low = 0;       // level weight < -0.2
    int total = 0;
    int frames = 0;    // the run's frame counter, copied in
    bool ringFull = false;
    int ringIndex = 0; // the next ring position
    std::array<double, kRingSize> ring{};
    double mean = 0.0; // the mean of the ten weights before the newest one (0 until the 11th)
};

class SlotStatsTable {
public:
    // Counts one detection of slot k with level weight w: when the ring is full, the mean
    // becomes the mean of the ten ring values first; then w goes into the ring, whose
    // position advances and wraps at ten (the ring is full from the first wrap on); then the
    // band count and the total.
    void addDetection(int slot, double levelWeight);
    // The empty record, with its slot number set.
    void reset(int slot);
    // A copy of the record (an empty one for a slot out of range).
    SlotStats copy(int slot) const;

    void setName(int slot, const QString& name);
    void setColour(int slot, ColorRef colour);
    void setPosition(int slot, const QPoint& position);
    void setFrames(int slot, int frames);
    void setWindowOpen(int slot, bool open);
    bool windowOpen(int slot) const;

    static bool validSlot(int slot) { return slot >= 0 && slot < kSlotCount; }

private:
    struct Entry {
        mutable std::mutex lock;
        SlotStats record;
    };
    // Runs `change` on the record under its lock; a slot out of range is ignored.
    template <class Change>
    void update(int slot, Change change);

    std::array<Entry, kSlotCount> m_entries;
};

enum class StatsOpening {
    AlreadyOpen, // the slot's window is open: nothing changed
    NoCascade,   // the record was reset, but the slot names no cascade: no window
    Open,        // the record is reset and filled: open its window
};

// A slot's statistics button: unless its window is open, the record is reset (also when the
// slot has no cascade) and takes the cascade text as its name; with a name it takes the
// frame counter, the pointer's position and the slot's colour and is marked open.
StatsOpening openSlotStats(SlotStatsTable& table, int slot, const QString& cascadeText, int frames,
                           const QPoint& pointer, ColorRef colour);

} // namespace nimbrel
