#pragma once
// Byte buffer and typed buffer. Copies are deep. Resizing keeps the leading contents and
// never reallocates when the size does not grow past what is already reserved.
#include <cstddef>
#include <new>
#include <vector>

class WDL_HeapBuf {
 public:
  // Memory once reserved is kept when the size shrinks, with resizeDown or without. When
  // memory runs out the size stays as it was: callers compare GetSize() with what they asked.
  void* Resize(int bytes, bool resizeDown = true) {
    (void)resizeDown;
    try {
      mBytes.resize(bytes > 0 ? static_cast<size_t>(bytes) : 0);
    } catch (const std::bad_alloc&) {
    }
    return Get();
  }
  void* Get() { return mBytes.empty() ? nullptr : mBytes.data(); }
  const void* Get() const { return mBytes.empty() ? nullptr : mBytes.data(); }
  int GetSize() const { return static_cast<int>(mBytes.size()); }

 private:
  std::vector<unsigned char> mBytes;
};

template <class T>
class WDL_TypedBuf {
 public:
  T* Resize(int count) {
    mItems.resize(count > 0 ? static_cast<size_t>(count) : 0);
    return Get();
  }
  T* Get() { return mItems.empty() ? nullptr : mItems.data(); }
  const T* Get() const { return mItems.empty() ? nullptr : mItems.data(); }
  int GetSize() const { return static_cast<int>(mItems.size()); }

 private:
  std::vector<T> mItems;
};
