#pragma once
// The basic types every Mac interface shares: sized integers, result codes, four-character
// codes and QuickDraw's integer geometry.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;
typedef unsigned char Boolean;
typedef int16_t OSErr;
typedef int32_t OSStatus;
typedef uint32_t FourCharCode;
typedef FourCharCode OSType;
typedef FourCharCode ResType;
typedef unsigned long ItemCount;
typedef unsigned long ByteCount;
typedef long Size;
typedef uintptr_t URefCon;

enum {
  noErr = 0,
  paramErr = -50,
};

struct Rect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};
typedef struct Rect Rect;

struct Point {
  int16_t v;
  int16_t h;
};
typedef struct Point Point;

#ifdef __cplusplus
}
#endif
