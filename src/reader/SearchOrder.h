#pragma once

#include "reader/Protocol.h"

#include <QList>
#include <QString>

// The order of the automatic search, free of windows: the rates of Protocol::SearchSlots, each
// tried on the ports 1..portCount. Kept apart so that the port-count rule can be checked on its
// own.
namespace SearchOrder {

// The rate text of attempt slot (0..RateCount-1) of the search.
QString baudText(int slot);
// The position of the same rate in the baud lists, which is its baud code.
int listPosition(int slot);
// The baud codes of every slot, in the search's order.
QList<int> searchRates();

} // namespace SearchOrder

// Walks the attempts: the outer loop over the rate slots, the inner loop over ports
// 1..portCount, whose bound is read once when the inner loop begins for a rate. At the start
// of every attempt, a failure code 8002 left by the previous attempt lowers portCount by four;
// the lowered count takes effect at the next rate.
class SearchPlan
{
public:
    // Moves to the next attempt; lastFailure is the code the previous attempt left (0 for the
    // first). False when every attempt is made.
    bool next(int lastFailure);

    int port() const { return m_port; }
    int slot() const { return m_slot; }
    short portCount() const { return m_portCount; }

private:
    short m_portCount = Protocol::PortCount;
    int m_slot = -1;
    int m_port = 0;
    int m_bound = 0;
};
