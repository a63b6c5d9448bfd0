// The foundation layer's public headers.

#pragma once

#include "foundation/MBBox.h"
#include "foundation/MFile.h"
#include "foundation/MStopwatch.h"
#include "foundation/MString.h"
#include "foundation/MVector2.h"
#include "foundation/MVector3.h"
#include "foundation/Mt_axis.h"
