#pragma once

// Stepping through the online album, shown as a grid of two columns: a row
// step moves by two, a single step by one, and the ends wrap the way the grid
// reads.
class COnlineStepping
{
public:
    // count = photos in the album, from = current index, step = 1 or a row (3).
    static int forward(int count, int from, int step);
    static int backward(int count, int from, int step);
};
