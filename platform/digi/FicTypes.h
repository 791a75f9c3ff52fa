#pragma once
// Basic types, result codes and records of the host's plug-in library. The Mac types it shares
// with the system (OSType, Boolean, noErr, Rect, Point) and the host window's port come from
// the system's own interfaces.
#include <MacTypes.h>
#include <QD/Quickdraw.h>

#include <cstdint>

typedef int32_t ComponentResult;  // 0 = no error, negative = the library's error codes

// A chunk ID or index that is not the plug-in's, a chunk that cannot hold the state, or a state
// that could not be written.
const ComponentResult kFicChunkErr = -7157;
// The bundle entry made no process group.
const ComponentResult kFicNoGroupErr = -7003;
// Anything else that went wrong behind an entry point.
const ComponentResult kFicUnexpectedErr = -7401;
// A control index the process has no control for.
const ComponentResult kFicControlIndexErr = -7101;
// The process made no view for the host's window, or the host holds one already.
const ComponentResult kFicViewErr = -7110;

// Plug-in types an effect type reports for its processes.
enum EPlugInType {
  kPlugInType_NonRealTime = 1,
  kPlugInType_RTAS = 3,
};

// A saved state as the host keeps it: the library's 56-byte header, then the plug-in's data.
struct SFicPlugInChunkHeader {
  int32_t fSize;  // total size in bytes, header included
  int32_t fVersion;
  OSType fManufacturerID;
  OSType fPlugInID;  // the plug-in ID of the instance's effect type
  OSType fTypeID;    // the effect type of the instance
  OSType fChunkID;
  unsigned char fName[32];
};

struct SFicPlugInChunk : SFicPlugInChunkHeader {
  unsigned char fData[1];  // fSize - the header size bytes
};

const int kFicChunkHeaderSize = static_cast<int>(sizeof(SFicPlugInChunkHeader));
static_assert(sizeof(SFicPlugInChunkHeader) == 56, "the chunk header is 56 bytes");

// A name-space token sent to the host carries its own size in bytes as a 16-bit word at
// kFicTokenSizeOffset; a token without data after that word (the window-resize request) is
// kFicTokenHeaderSize bytes.
const int kFicTokenSizeOffset = 36;
const int kFicTokenHeaderSize = kFicTokenSizeOffset + 2;
