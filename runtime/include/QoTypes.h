/*
 * Plain records for positions, speeds, extents and rectangles, held by value with every member
 * starting at zero. The integer ones compare member by member, while the float one has no
 * comparison.
 */
#pragma once
// Small value types shared by input, movement and the script API.

#include <cstdint>

struct QoPoint {
    int32_t x = 0;
    int32_t y = 0;
    QoPoint() = default;
    QoPoint(int32_t px, int32_t py)
        : x(px)
        , y(py)
    {
    }
    bool operator==(const QoPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const QoPoint& o) const { return !(*this == o); }
};

struct QoVector {
    float x = 0.0f;
    float y = 0.0f;
    QoVector() = default;
    QoVector(float vx, float vy)
        : x(vx)
        , y(vy)
    {
    }
};

struct QoSize {
    int32_t w = 0;
    int32_t h = 0;
    QoSize() = default;
    QoSize(int32_t width, int32_t height)
        : w(width)
        , h(height)
    {
    }
    bool operator==(const QoSize& o) const { return w == o.w && h == o.h; }
};

struct QoRect {
    int32_t l = 0;
    int32_t t = 0;
    int32_t r = 0;
    int32_t b = 0;
    QoRect() = default;
    QoRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : l(left)
        , t(top)
        , r(right)
        , b(bottom)
    {
    }
    // Negative when r is left of l, since nothing orders the edges. With l = 10 and r = 30 the
    // width is 20, so r lies one past the last column.
    int32_t Width() const { return r - l; }
    int32_t Height() const { return b - t; }
    bool operator==(const QoRect& o) const { return l == o.l && t == o.t && r == o.r && b == o.b; }
};
