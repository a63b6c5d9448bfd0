// The application framework's public headers.

#pragma once

#include "framework/TAnimatedView.h"
#include "framework/TPreferences.h"
#include "framework/TStatusBar.h"
#include "framework/TWindow.h"
