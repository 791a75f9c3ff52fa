#pragma once
// CoreServices' system queries: Gestalt with the system-version selector.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int16_t OSErr;
typedef uint32_t OSType;

enum {
  noErr = 0,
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
