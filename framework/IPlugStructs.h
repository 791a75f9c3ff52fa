#pragma once
// Records and buffers shared by the plug-in base, its host bindings and the product.
#include <climits>
#include <cstring>

#include "heapbuf.h"

enum EAPI {
  kAPIVST2 = 0,
  kAPIVST3 = 1,
  kAPIAU = 2,
  kAPIRTAS = 3,
};

// The host transport, as GetTime fills it.
struct ITimeInfo {
  double mTempo = 120.0;
  double mSamplePos = -1.0;
  double mPPQPos = -1.0;
  double mLastBar = -1.0;
  double mCycleStart = -1.0;
  double mCycleEnd = -1.0;
  int mNumerator = 4;
  int mDenominator = 4;
  bool mTransportIsRunning = false;
  bool mTransportLoopEnabled = false;
};

struct IMidiMsg {
  int mOffset = 0;
  unsigned char mStatus = 0;
  unsigned char mData1 = 0;
  unsigned char mData2 = 0;
};

struct ISysEx {
  int mOffset = 0;
  int mSize = 0;
  const unsigned char* mData = nullptr;
};

// Growable byte buffer that serialised state is written to and read from.
class ByteChunk {
 public:
  template <class T>
  int Put(const T* value) {
    return PutBytes(value, static_cast<int>(sizeof(T)));
  }
  // Copies sizeof(T) bytes at pos into *value and returns the next position, or -1 when they
  // are not all there (then *value is unchanged).
  template <class T>
  int Get(T* value, int pos) const {
    return GetBytes(value, static_cast<int>(sizeof(T)), pos);
  }

  // Appends size bytes and returns the new size; nothing to append leaves the buffer as it is.
  int PutBytes(const void* data, int size) {
    int n = Size();
    if (!data || size <= 0 || size > INT_MAX - n) return n;
    unsigned char* bytes = mBytes.Resize(n + size);
    if (!bytes) return Size();
    std::memcpy(bytes + n, data, static_cast<size_t>(size));
    return Size();
  }
  int GetBytes(void* data, int size, int pos) const {
    if (pos < 0 || size < 0 || pos > Size() - size) return -1;
    std::memcpy(data, mBytes.Get() + pos, static_cast<size_t>(size));
    return pos + size;
  }

  int Size() const { return mBytes.GetSize(); }
  // Keeps the leading bytes; 0 empties the buffer.
  int Resize(int n) {
    mBytes.Resize(n);
    return Size();
  }
  // The storage; null while empty.
  unsigned char* GetBytes() { return mBytes.Get(); }
  const unsigned char* GetBytes() const { return mBytes.Get(); }

 private:
  WDL_TypedBuf<unsigned char> mBytes;
};

const int MAX_PRESET_NAME_LEN = 256;

// One preset slot: a name and a serialised state.
struct IPreset {
  bool mInitialized = false;
  char mName[MAX_PRESET_NAME_LEN] = {};
  ByteChunk mChunk;
};
