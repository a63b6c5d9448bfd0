// MBBox: the axis-aligned bounding box of the points accumulated since the
// last Clear. A plain value with public members; a new box is cleared.
//
// Clear starts from the bounds (1000000, 1000000, 1000000) and
// (-1000000, -1000000, -1000000), so a box cannot express coordinates
// beyond them on the side they start from.

#pragma once

#include "foundation/MVector2.h"
#include "foundation/MVector3.h"

class MBBox {
public:
    MBBox();

    void Clear();
    void AccumulatePoint(const MVector3& p);
    // Accumulates x and y only; min.z and max.z are left as they are.
    void AccumulatePoint(const MVector2& p);

    MVector3 min;
    MVector3 max;
    bool empty;
};
