/*
 * Gives the order of the search: SearchPlan steps through the ports within one rate, then moves to
 * the next rate slot, which the lookups turn into text or list position.
 */
#include "link/SearchOrder.h"

namespace SearchOrder {

namespace {

struct Rate
{
    const char *baud;
    int listPosition; // in the baud list 9600, 300, 600, 1200, 2400, 4800, 19200, 38400, ...
};

constexpr Rate Rates[RateCount] = {
    {"9600", 0},  {"1200", 3}, {"19200", 6}, {"57600", 8}, {"115200", 9},
    {"38400", 7}, {"4800", 5}, {"2400", 4},  {"600", 2},   {"300", 1},
};

} // namespace

QString baudText(int slot)
{
    return slot >= 0 && slot < RateCount ? QString::fromLatin1(Rates[slot].baud) : QString();
}

int listPosition(int slot)
{
    return slot >= 0 && slot < RateCount ? Rates[slot].listPosition : -1;
}

} // namespace SearchOrder

bool SearchPlan::next(int lastFailure)
{
    while (m_port >= m_bound) {
        if (++m_slot >= SearchOrder::RateCount) {
            m_slot = SearchOrder::RateCount;
            return false;
        }
        m_port = 0;
        m_bound = m_portCount;
    }
    ++m_port;
    // Takes effect at the next rate, as m_bound is already copied: 4 becomes 0, and the loop then
    // skips the remaining slots.
    if (lastFailure == SearchOrder::InvalidPortCode)
        m_portCount = short(m_portCount - 4);
    return true;
}
