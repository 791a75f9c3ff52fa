#pragma once
// Carbon: the HIToolbox (events, windows, controls, menus, help tags), QuickDraw ports and ATS
// font families, over ApplicationServices.
#include "ATS/ATSFont.h"
#include "ApplicationServices/ApplicationServices.h"
#include "HIToolbox/HIToolbox.h"
#include "QD/Quickdraw.h"
