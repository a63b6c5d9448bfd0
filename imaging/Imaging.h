// The imaging library's public headers.

#pragma once

#include "imaging/AlphaTables.h"
#include "imaging/Compositing.h"
#include "imaging/Filters.h"
#include "imaging/HSV.h"
#include "imaging/ImageRecord.h"
#include "imaging/Interpolation.h"
#include "imaging/MImage.h"
#include "imaging/MPalette.h"
#include "imaging/Noise.h"
#include "imaging/Reduce.h"
