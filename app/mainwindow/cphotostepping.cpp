#include "cphotostepping.h"

#include <QtGlobal>

int CPhotoStepping::forward(int count, int from, int step)
{
    int next = qMax(from, 0);
    if (count - next > 3)
        return next + step;
    if (step == 1) {
        ++next;
        return next >= count ? 1 : next;
    }
    static const int firstRow[3] = {3, 1, 2};
    return firstRow[next % 3];
}

int CPhotoStepping::backward(int count, int from, int step)
{
    // Before any picture was chosen, stepping back starts from the last one.
    if (from <= 0)
        return count - 1;
    if (from > 3)
        return from - step;
    if (step == 1)
        return from == 1 ? count - 1 : from - 1;
    // The last row's layout: e is 0, 1, 2 for count mod 3 = 1, 2, 0.
    const int e = (count % 3 + 2) % 3;
    const int column = from % 3;
    const int offset = (e - column + 3) % 3;
    return count - 1 - offset;
}
