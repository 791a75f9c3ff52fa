#pragma once
// CoreServices' system queries: Gestalt with the system-version selector.
#include "MacTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  gestaltUndefSelectorErr = -5551,
};

enum {
  gestaltSystemVersion = 'sysv',
};

// The answer for selector; gestaltUndefSelectorErr and response untouched for one not known.
OSErr Gestalt(OSType selector, int32_t* response);

#ifdef __cplusplus
}
#endif
