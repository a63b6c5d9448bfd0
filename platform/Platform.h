// The platform's public headers, for programs built on the kits.

#pragma once

#include "platform/app/AppDefs.h"
#include "platform/app/Application.h"
#include "platform/app/DataIO.h"
#include "platform/app/Handler.h"
#include "platform/app/Looper.h"
#include "platform/app/Message.h"
#include "platform/app/Messenger.h"
#include "platform/app/Roster.h"
#include "platform/interface/Bitmap.h"
#include "platform/interface/Font.h"
#include "platform/interface/GraphicsDefs.h"
#include "platform/interface/Point.h"
#include "platform/interface/Rect.h"
#include "platform/kernel/Autolock.h"
#include "platform/kernel/Errors.h"
#include "platform/kernel/Locker.h"
#include "platform/kernel/OS.h"
#include "platform/kernel/SupportDefs.h"
#include "platform/kernel/TypeConstants.h"
