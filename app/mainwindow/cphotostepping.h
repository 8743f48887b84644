#pragma once

// Stepping through the photo list, shown as a grid of three columns; row 0 is
// the open-file tile, pictures are rows 1 … count − 1. A single step wraps from
// the last picture to the first; a row step wraps to the same column.
class CPhotoStepping
{
public:
    static int forward(int count, int from, int step);
    static int backward(int count, int from, int step);
};
