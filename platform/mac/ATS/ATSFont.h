#pragma once
// ATS font families, found by name among the families the window world has installed.
#include "CoreFoundation/CoreFoundation.h"
#include "MacTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef UInt32 ATSFontFamilyRef;
typedef UInt32 ATSOptionFlags;

enum {
  kATSOptionFlagsDefault = 0,
  kATSFontFamilyRefUnspecified = 0,
};

// The family with that name (UTF-8, matched exactly); kATSFontFamilyRefUnspecified when no
// installed family has it.
ATSFontFamilyRef ATSFontFamilyFindFromName(CFStringRef name, ATSOptionFlags options);

#ifdef __cplusplus
}
#endif
