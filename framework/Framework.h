// The application framework's public headers.

#pragma once

#include "framework/TAnimatedView.h"
#include "framework/TApplication.h"
#include "framework/TLangDlg.h"
#include "framework/TPreferences.h"
#include "framework/TSimpleDialog.h"
#include "framework/TStatusBar.h"
#include "framework/TTooltip.h"
#include "framework/TWindow.h"
