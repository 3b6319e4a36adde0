/*
 * Search slots become baud list positions through Protocol::SearchSlots, and SearchPlan steps
 * through pairs of rate slot and port.
 */
#include "reader/SearchOrder.h"

namespace SearchOrder {

QString baudText(int slot)
{
    return Protocol::rateText(listPosition(slot));
}

int listPosition(int slot)
{
    return slot >= 0 && slot < Protocol::RateCount ? Protocol::SearchSlots[slot] : -1;
}

QList<int> searchRates()
{
    QList<int> rates;
    for (int slot = 0; slot < Protocol::RateCount; ++slot)
        rates.append(listPosition(slot));
    return rates;
}

} // namespace SearchOrder

bool SearchPlan::next(int lastFailure)
{
    // With m_port and m_bound both 0 at the start, the first call enters this loop and moves
    // m_slot from -1 to 0.
    while (m_port >= m_bound) {
        if (++m_slot >= Protocol::RateCount) {
            m_slot = Protocol::RateCount;
            return false;
        }
        m_port = 0;
        m_bound = m_portCount;
    }
    ++m_port;
    if (lastFailure == Protocol::PortInvalid)
        m_portCount = short(m_portCount - 4);
    return true;
}
