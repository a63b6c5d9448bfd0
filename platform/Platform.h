// The platform's public headers, for programs built on the kits.

#pragma once

#include "platform/interface/Bitmap.h"
#include "platform/interface/GraphicsDefs.h"
#include "platform/interface/Point.h"
#include "platform/interface/Rect.h"
#include "platform/kernel/Errors.h"
#include "platform/kernel/SupportDefs.h"
