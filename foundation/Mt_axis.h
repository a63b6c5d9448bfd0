// Mt_axis: the coordinate axis of a three-dimensional rotation
// (MVector3::Rotate). A plain value, usable from any thread.

#pragma once

enum Mt_axis : int {
    Mt_xAxis = 0,
    Mt_yAxis = 1,
    Mt_zAxis = 2,
};
