#pragma once
// 32-bit bitmaps, blits and fills. A pixel is four bytes in memory order alpha, red, green,
// blue; as a little-endian word that is A | R << 8 | G << 16 | B << 24. Every blit clips to
// both bitmaps and every fill to its bitmap, so no call writes or reads outside a bitmap.

typedef unsigned int LICE_pixel;

inline LICE_pixel LICE_ARGB(int a, int r, int g, int b) {
  return static_cast<LICE_pixel>(a & 0xff) | static_cast<LICE_pixel>(r & 0xff) << 8 |
         static_cast<LICE_pixel>(g & 0xff) << 16 | static_cast<LICE_pixel>(b & 0xff) << 24;
}
inline int LICE_GETA(LICE_pixel p) { return static_cast<int>(p & 0xff); }
inline int LICE_GETR(LICE_pixel p) { return static_cast<int>((p >> 8) & 0xff); }
inline int LICE_GETG(LICE_pixel p) { return static_cast<int>((p >> 16) & 0xff); }
inline int LICE_GETB(LICE_pixel p) { return static_cast<int>((p >> 24) & 0xff); }

// Blit and fill modes: the low bits choose how source and destination combine, the flag
// weighs each pixel by the source's alpha as well as by the call's alpha.
const int LICE_BLIT_MODE_COPY = 0;
const int LICE_BLIT_MODE_ADD = 1;
const int LICE_BLIT_MODE_DODGE = 2;
const int LICE_BLIT_MODE_MASK = 0xff;
const int LICE_BLIT_USE_ALPHA = 0x10000;

class LICE_IBitmap {
 public:
  virtual ~LICE_IBitmap() {}
  virtual LICE_pixel* getBits() = 0;
  virtual int getWidth() = 0;
  virtual int getHeight() = 0;
  // Pixels from one row to the next.
  virtual int getRowSpan() = 0;
  // Rows stored bottom up.
  virtual bool isFlipped() { return false; }
  // Returns whether the size changed; the contents are then undefined.
  virtual bool resize(int w, int h) = 0;
};

// The longest side a bitmap that owns its pixels takes: 16384, so that one holds at most 1 GiB.
const int LICE_MAX_BITMAP_SIDE = 16384;

// A bitmap that owns its pixels, cleared to transparent black when made or resized. A side
// beyond LICE_MAX_BITMAP_SIDE, or memory that runs out, is refused: resize returns false and
// the bitmap stays as it was (a new one stays empty).
class LICE_MemBitmap : public LICE_IBitmap {
 public:
  LICE_MemBitmap(int w = 0, int h = 0);
  ~LICE_MemBitmap() override;
  LICE_MemBitmap(const LICE_MemBitmap&) = delete;
  LICE_MemBitmap& operator=(const LICE_MemBitmap&) = delete;

  LICE_pixel* getBits() override { return mBits; }
  int getWidth() override { return mWidth; }
  int getHeight() override { return mHeight; }
  int getRowSpan() override { return mWidth; }
  bool resize(int w, int h) override;

 protected:
  // w x h pixels of at least 0 each, cleared, without the size limit: false when the size is the
  // same or the memory runs out, the bitmap then as it was.
  bool Allocate(int w, int h);

 private:
  LICE_pixel* mBits = nullptr;
  int mWidth = 0;
  int mHeight = 0;
};

// The bitmap the window system shows, its pixels as they are. As a window system does, it pads
// its rows: each starts on a 64-byte boundary after at least one spare pixel, so the row span
// is always more than the width and code that takes one for the other shows here.
class LICE_SysBitmap : public LICE_MemBitmap {
 public:
  LICE_SysBitmap(int w = 0, int h = 0) { resize(w, h); }

  int getWidth() override { return mVisibleWidth; }
  int getRowSpan() override { return LICE_MemBitmap::getWidth(); }
  bool resize(int w, int h) override {
    w = w > 0 ? w : 0;
    h = h > 0 ? h : 0;
    // The limit is on what shows; the padding comes on top.
    if (w > LICE_MAX_BITMAP_SIDE || h > LICE_MAX_BITMAP_SIDE) return false;
    const int span = w ? (w / 16 + 1) * 16 : 0;
    const bool reallocated = Allocate(span, h);
    // A size the pixels could not take leaves the bitmap as it was.
    if (LICE_MemBitmap::getWidth() != span || LICE_MemBitmap::getHeight() != h) return false;
    if (w == mVisibleWidth) return reallocated;
    mVisibleWidth = w;
    // The same rows for another width: cleared as a new bitmap is.
    LICE_pixel* bits = getBits();
    if (!reallocated && bits) {
      for (long long i = 0; i < static_cast<long long>(span) * h; ++i) bits[i] = 0;
    }
    return true;
  }

 private:
  int mVisibleWidth = 0;
};

// A bitmap over pixels someone else owns.
class LICE_WrapperBitmap : public LICE_IBitmap {
 public:
  LICE_WrapperBitmap(LICE_pixel* bits, int w, int h, int span, bool flipped)
      : mBits(bits), mWidth(w), mHeight(h), mSpan(span), mFlipped(flipped) {}

  LICE_pixel* getBits() override { return mBits; }
  int getWidth() override { return mWidth; }
  int getHeight() override { return mHeight; }
  int getRowSpan() override { return mSpan; }
  bool isFlipped() override { return mFlipped; }
  bool resize(int, int) override { return false; }

 private:
  LICE_pixel* mBits;
  int mWidth;
  int mHeight;
  int mSpan;
  bool mFlipped;
};

// The pixel at (x, y) counted from the top row, flipped or not; null outside the bitmap.
LICE_pixel* LICE_PixelAt(LICE_IBitmap* bm, int x, int y);

// Copies w x h pixels from (srcx, srcy) of src to (dstx, dsty) of dest, combined by mode and
// weighed by alpha (0 to 1). Parts outside either bitmap are left out.
void LICE_Blit(LICE_IBitmap* dest, LICE_IBitmap* src, int dstx, int dsty, int srcx, int srcy, int w, int h, float alpha,
               int mode);

// Combines one pixel at (x, y) with color as a fill would; nothing outside the bitmap.
void LICE_PutPixel(LICE_IBitmap* bm, int x, int y, LICE_pixel color, float alpha, int mode);

// Fills w x h pixels at (x, y) with color, combined by mode and weighed by alpha.
void LICE_FillRect(LICE_IBitmap* dest, int x, int y, int w, int h, LICE_pixel color, float alpha, int mode);

// Writes the bitmap as an 8-bit RGBA PNG file; false when the file cannot be written.
bool LICE_WritePNG(const char* path, LICE_IBitmap* bm);

// Reads a PNG file into bmp when given (resized to the picture), else into a new bitmap the
// caller owns; null when the file is missing or no PNG.
LICE_IBitmap* LICE_LoadPNG(const char* path, LICE_IBitmap* bmp = nullptr);
