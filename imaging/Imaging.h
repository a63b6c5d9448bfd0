// The imaging library's public headers.

#pragma once

#include "imaging/AlphaTables.h"
#include "imaging/Compositing.h"
#include "imaging/Filters.h"
#include "imaging/HSV.h"
