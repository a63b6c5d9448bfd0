// The imaging library's public headers.

#pragma once

#include "imaging/Filters.h"
#include "imaging/HSV.h"
