/*
 * Picks the next index in a two-column grid. Forward adds one or two and wraps past the end to 0
 * or 1. Backward does the same and wraps to count − 1 or count − 2. For example, count 5 from 3 by
 * row gives 5, which wraps to 1.
 */
#include "conlinestepping.h"

namespace {
int wrapPastEnd(int count, int from)
{
    return (count % 2) ^ (count == from + 2 ? 1 : 0) ^ 1;
}
} // namespace

int COnlineStepping::forward(int count, int from, int step)
{
    int next = from + (step == 1 ? 1 : 2);
    if (next == count)
        next = step == 1 ? 0 : wrapPastEnd(count, from);
    else if (next == count + 1)
        next = wrapPastEnd(count, from);
    return next;
}

int COnlineStepping::backward(int count, int from, int step)
{
    int next = from - (step == 1 ? 1 : 2);
    if (next == -1)
        next = (from == 1 && count % 2 == 1) ? count - 2 : count - 1;
    else if (next == -2)
        next = count % 2 == 0 ? count - 2 : count - 1;
    return next;
}
