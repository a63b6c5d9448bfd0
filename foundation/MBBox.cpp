/*
 * Grows a box to cover points, comparing each coordinate with both bounds, from inverted limits
 * that let the first point set them.
 */
#include "foundation/MBBox.h"

namespace {

const float kStartBound = 1000000.0f;

} // namespace

MBBox::MBBox()
{
    Clear();
}

void MBBox::Clear()
{
    min = MVector3(kStartBound, kStartBound, kStartBound);
    max = MVector3(-kStartBound, -kStartBound, -kStartBound);
    empty = true;
}

// The two bounds are tested separately, so a first x of 5 becomes both min.x and max.x.
void MBBox::AccumulatePoint(const MVector3& p)
{
    min.x = p.x < min.x ? p.x : min.x;
    min.y = p.y < min.y ? p.y : min.y;
    min.z = p.z < min.z ? p.z : min.z;
    max.x = p.x > max.x ? p.x : max.x;
    max.y = p.y > max.y ? p.y : max.y;
    max.z = p.z > max.z ? p.z : max.z;
    empty = false;
}

void MBBox::AccumulatePoint(const MVector2& p)
{
    min.x = p.x < min.x ? p.x : min.x;
    min.y = p.y < min.y ? p.y : min.y;
    max.x = p.x > max.x ? p.x : max.x;
    max.y = p.y > max.y ? p.y : max.y;
    empty = false;
}
