#include "SVGDrawKey.h"

#include <cstring>
#include <type_traits>

namespace {

// Gathers the bytes in a buffer of its own and hands them to the key in few appends: a key is
// made for every draw.
class KeyWriter {
 public:
  explicit KeyWriter(std::string* key) : mKey(key) {}
  ~KeyWriter() { Flush(); }

  // Values as their bytes: equal bytes draw equally (two zeros or NaNs of other bytes only miss).
  // Inline with the size known: a key is some two hundred small values.
  template <class T>
  [[gnu::always_inline]] void Put(const T& value) {
    if (mUsed + sizeof(value) > sizeof(mBuffer)) return PutBytes(&value, sizeof(value));
    std::memcpy(mBuffer + mUsed, &value, sizeof(value));
    mUsed += sizeof(value);
  }
  [[gnu::always_inline]] void Put(const IColor& c) {
    Put(c.A);
    Put(c.R);
    Put(c.G);
    Put(c.B);
  }
  // A text with its length, so that neighbouring texts cannot run into each other; null differs
  // from empty.
  void PutText(const char* text, size_t length) {
    Put(text ? static_cast<long long>(length) : -1LL);
    if (text) PutBytes(text, length);
  }

 private:
  void PutBytes(const void* bytes, size_t n) {
    if (mUsed + n > sizeof(mBuffer)) {
      Flush();
      if (n > sizeof(mBuffer)) {
        mKey->append(static_cast<const char*>(bytes), n);
        return;
      }
    }
    std::memcpy(mBuffer + mUsed, bytes, n);
    mUsed += n;
  }
  void Flush() {
    mKey->append(mBuffer, mUsed);
    mUsed = 0;
  }

  std::string* mKey;
  char mBuffer[1024];
  size_t mUsed = 0;
};

// Writes each member on the atom's list as the draw reads it.
class KeyVisit {
 public:
  explicit KeyVisit(KeyWriter* k) : mK(k) {}

  template <class T>
  [[gnu::always_inline]] void operator()(const char*, const T& value) {
    static_assert(std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>, "a member the key cannot write as bytes");
    mK->Put(value);
  }
  // Without its flag an animation input is no input.
  [[gnu::always_inline]] void operator()(const char*, double value, bool animated) { mK->Put(animated ? value : 0.0); }
  template <class T>
  void operator()(const char*, const T&, SVGNotRead) {}
  void operator()(const char*, const WDL_String& text) {
    mK->PutText(text.Get(), static_cast<size_t>(text.GetLength()));
  }
  void operator()(const char*, const char* const& text) { mK->PutText(text, text ? std::strlen(text) : 0); }
  template <size_t N>
  void operator()(const char*, const char (&text)[N]) {
    mK->PutText(text, strnlen(text, N));
  }
  void operator()(const char*, const WDL_PtrList<SVG_CurvePoint>& points) {
    mK->Put(points.GetSize());
    for (int i = 0; i < points.GetSize(); ++i) SVGCurvePointMembers(*points.Get(i), *this);
  }
  void operator()(const char*, const WDL_PtrList<SVG_GradientStop>& stops) {
    mK->Put(stops.GetSize());
    for (int i = 0; i < stops.GetSize(); ++i) SVGGradientStopMembers(*stops.Get(i), *this);
  }

 private:
  KeyWriter* mK;
};

}  // namespace

void SVGDrawKey(const SVG_NAtom& a, double W, double H, std::string* key) {
  key->clear();
  key->reserve(1024);
  KeyWriter k(key);
  k.Put(W);
  k.Put(H);
  SVGAtomMembers(a, KeyVisit(&k));
}
