/*
 * Keeps one statistics record per slot, each behind its own mutex. Every writer goes through
 * update, which checks the slot, locks that entry and runs a small lambda on the record. copy
 * locks the same mutex and returns the whole record by value, and windowOpen reads its flag from
 * such a copy. openSlotStats chains these calls for a statistics button: the open check, reset,
 * name, then frames, position, colour and the open flag. Each call takes the lock on its own, so
 * each single change is whole, but another thread may act between the steps of openSlotStats.
 */
#include "multianalyzer/core/SlotStats.h"

#include "detection/Marking.h"

namespace nimbrel {

// Defined in this file rather than the header, so only the members defined here can instantiate
// it.
template <class Change>
void SlotStatsTable::update(int slot, Change change)
{
    // An out-of-range slot is dropped before any indexing, so m_entries is never read past its
    // kSlotCount entries.
    if (!validSlot(slot))
        return;
    Entry& entry = m_entries[std::size_t(slot)];
    std::lock_guard lock(entry.lock);
    change(entry.record);
}

void SlotStatsTable::addDetection(int slot, double levelWeight)
{
    update(slot, [levelWeight](SlotStats& r) {
        // The mean is taken from the ten weights already in the ring, before the new one
        // overwrites the oldest: the 11th detection averages detections 1 to 10, and the 12th
        // averages 2 to 11.
        if (r.ringFull) {
            double sum = 0.0;
            for (double w : r.ring)
                sum += w;
            r.mean = sum / SlotStats::kRingSize;
        }
        r.ring[std::size_t(r.ringIndex)] = levelWeight;
        // With ringIndex 9 the increment gives 10, which wraps to 0 and marks the ring full;
        // nothing but reset clears the flag again.
        if (++r.ringIndex >= SlotStats::kRingSize) {
            r.ringIndex = 0;
            r.ringFull = true;
        }
        switch (detection::confidenceBand(levelWeight)) {
        case detection::ConfidenceBand::High:
            ++r.high;
            break;
        case detection::ConfidenceBand::Medium:
            ++r.medium;
            break;
        case detection::ConfidenceBand::Low:
            ++r.low;
            break;
        }
        ++r.total;
    });
}

void SlotStatsTable::reset(int slot)
{
    update(slot, [slot](SlotStats& r) {
        // Assigning a fresh record also clears windowOpen, the counts and the ring; the slot
        // number is put back because the default is 0.
        r = SlotStats{};
        r.slot = slot;
    });
}

SlotStats SlotStatsTable::copy(int slot) const
{
    if (!validSlot(slot))
        return {};
    const Entry& entry = m_entries[std::size_t(slot)];
    std::lock_guard lock(entry.lock);
    return entry.record;
}

void SlotStatsTable::setName(int slot, const QString& name)
{
    update(slot, [&name](SlotStats& r) { r.name = name; });
}

void SlotStatsTable::setColour(int slot, ColorRef colour)
{
    update(slot, [colour](SlotStats& r) { r.colour = colour; });
}

void SlotStatsTable::setPosition(int slot, const QPoint& position)
{
    update(slot, [position](SlotStats& r) { r.position = position; });
}

void SlotStatsTable::setFrames(int slot, int frames)
{
    update(slot, [frames](SlotStats& r) { r.frames = frames; });
}

void SlotStatsTable::setWindowOpen(int slot, bool open)
{
    update(slot, [open](SlotStats& r) { r.windowOpen = open; });
}

// Takes a full locked copy to read one flag; an out-of-range slot gives the empty record's false.
bool SlotStatsTable::windowOpen(int slot) const { return copy(slot).windowOpen; }

StatsOpening openSlotStats(SlotStatsTable& table, int slot, const QString& cascadeText, int frames,
                           const QPoint& pointer, ColorRef colour)
{
    // An out-of-range slot also returns AlreadyOpen, so the caller opens no window for it.
    if (!SlotStatsTable::validSlot(slot) || table.windowOpen(slot))
        return StatsOpening::AlreadyOpen;
    table.reset(slot);
    table.setName(slot, cascadeText);
    // With empty text the record stays reset, with the empty name and windowOpen false.
    if (cascadeText.isEmpty())
        return StatsOpening::NoCascade;
    table.setFrames(slot, frames);
    table.setPosition(slot, pointer);
    table.setColour(slot, colour);
    table.setWindowOpen(slot, true);
    return StatsOpening::Open;
}

} // namespace nimbrel
