#pragma once
// Carbon's windows and controls, as far as the editor layer names them so far.
#include "ApplicationServices/ApplicationServices.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OpaqueWindowPtr* WindowRef;
typedef struct OpaqueControlRef* ControlRef;
typedef ControlRef HIViewRef;

#ifdef __cplusplus
}
#endif
