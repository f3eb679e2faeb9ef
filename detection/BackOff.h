#pragma once
// Pauses that grow while something keeps failing (a read that gives nothing, a stream that
// does not open), so a run neither spins a core nor waits long once the thing is back.
#include <algorithm>
#include <chrono>

namespace detection {

class BackOff {
public:
    // The first pause, doubled after each one up to the longest (a longest below the first
    // counts as the first).
    constexpr BackOff(std::chrono::milliseconds first, std::chrono::milliseconds longest)
        : m_first(first), m_longest(std::max(first, longest)), m_next(first)
    {
    }

    // The pause to wait now; the one after it is twice as long, up to the longest.
    std::chrono::milliseconds next()
    {
        const std::chrono::milliseconds now = m_next;
        m_reachedLongest = now >= m_longest;
        m_next = std::min(now * 2, m_longest);
        return now;
    }
    // The last pause given was the longest: the failures have outlasted the whole ramp.
    bool reachedLongest() const { return m_reachedLongest; }
    // After a success: the next pause is the first again.
    void reset()
    {
        m_next = m_first;
        m_reachedLongest = false;
    }

    std::chrono::milliseconds first() const { return m_first; }
    std::chrono::milliseconds longest() const { return m_longest; }

private:
    std::chrono::milliseconds m_first;
    std::chrono::milliseconds m_longest;
    std::chrono::milliseconds m_next;
    bool m_reachedLongest = false;
};

} // namespace detection
