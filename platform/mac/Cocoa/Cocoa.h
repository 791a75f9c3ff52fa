#pragma once
// Cocoa: Foundation and AppKit.
#include "AppKit/AppKit.h"
#include "Foundation/Foundation.h"
