// A point in a view's, window's or screen's coordinate system. Coordinates
// are floats; pixel (x, y) covers the unit square whose top left corner is
// at (x, y). A plain value type: copy it freely, from any thread.

#pragma once

class BRect;

class BPoint {
public:
    float x;
    float y;

    constexpr BPoint()
        : x(0)
        , y(0)
    {
    }
    constexpr BPoint(float x, float y)
        : x(x)
        , y(y)
    {
    }

    void Set(float newX, float newY)
    {
        x = newX;
        y = newY;
    }

    // Clamps the point into the rectangle.
    void ConstrainTo(BRect rect);

    constexpr BPoint operator+(const BPoint& other) const { return BPoint(x + other.x, y + other.y); }
    constexpr BPoint operator-(const BPoint& other) const { return BPoint(x - other.x, y - other.y); }
    constexpr BPoint operator-() const { return BPoint(-x, -y); }
    BPoint& operator+=(const BPoint& other)
    {
        x += other.x;
        y += other.y;
        return *this;
    }
    BPoint& operator-=(const BPoint& other)
    {
        x -= other.x;
        y -= other.y;
        return *this;
    }
    constexpr bool operator==(const BPoint& other) const { return x == other.x && y == other.y; }
    constexpr bool operator!=(const BPoint& other) const { return !(*this == other); }
};

inline constexpr BPoint B_ORIGIN(0, 0);
