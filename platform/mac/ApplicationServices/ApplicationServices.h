#pragma once
// ApplicationServices: CoreGraphics, and ColorSync's system display profile.
#include "CoreFoundation/CoreFoundation.h"
#include "CoreGraphics/CoreGraphics.h"
#include "CoreServices/CoreServices.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OpaqueCMProfileRef* CMProfileRef;
typedef int32_t CMError;

// The profile of the main display, open until CMCloseProfile; an error and a null profile when
// the system has none.
CMError CMGetSystemProfile(CMProfileRef* profile);
CMError CMCloseProfile(CMProfileRef profile);

#ifdef __cplusplus
}
#endif
