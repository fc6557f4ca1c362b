/*
 * Small value types that default to zero; a rectangle combines an origin and a size, and its
 * equality rests on theirs.
 */
#pragma once
// Points, sizes and rectangles in points (design units).

namespace engine {

struct Vec2 {
    float x = 0;
    float y = 0;
    Vec2() = default;
    Vec2(float px, float py)
        : x(px)
        , y(py)
    {
    }
};

struct Size {
    float width = 0;
    float height = 0;
    Size() = default;
    Size(float w, float h)
        : width(w)
        , height(h)
    {
    }
};

struct Rect {
    Vec2 origin;
    Size size;
    Rect() = default;
    Rect(float x, float y, float w, float h)
        : origin(x, y)
        , size(w, h)
    {
    }
};

inline bool operator==(const Vec2& a, const Vec2& b)
{
    // Exact comparison, no tolerance: coordinates reached by different arithmetic may differ in
    // the last bit and compare unequal, and NaN equals nothing.
    return a.x == b.x && a.y == b.y;
}
inline bool operator==(const Size& a, const Size& b)
{
    return a.width == b.width && a.height == b.height;
}
inline bool operator==(const Rect& a, const Rect& b)
{
    return a.origin == b.origin && a.size == b.size;
}

} // namespace engine
