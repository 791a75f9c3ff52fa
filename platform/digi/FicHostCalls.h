#pragma once
// Host calls that a plug-in makes through the library.
#include <cstdint>

#include "FicTypes.h"

// The host version word: major in the high byte, minor in the low byte.
int16_t FicGetVersion();
// Sends a name-space token to the host.
ComponentResult FicSDSDispatchToken(const void* token);
