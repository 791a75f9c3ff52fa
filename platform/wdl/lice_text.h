#pragma once
// Text drawn into a bitmap with a font made by CreateFont.
#include "lice.h"
#include "swell.h"

// Flags of SetFromHFont.
const int LICE_FONT_FLAG_FORCE_NATIVE = 0x200;  // draw with the system's renderer (the only one here)
const int LICE_FONT_FLAG_OWNS_HFONT = 0x400;    // the font deletes the HFONT when replaced or deleted

// Flags of DrawText.
const unsigned int LICE_DT_MEASURE = 0x1;  // draw nothing; the rectangle's right and bottom take the extent
const unsigned int LICE_DT_VCENTER = 0x2;
const unsigned int LICE_DT_CENTER = 0x4;
const unsigned int LICE_DT_BOTTOM = 0x10;
const unsigned int LICE_DT_RIGHT = 0x20;
const unsigned int LICE_DT_NOCLIP = 0x100;           // may draw outside the rectangle (never outside the bitmap)
const unsigned int LICE_DT_USEFGALPHA = 0x40000000;  // weigh the text by its colour's alpha

class LICE_IFont {
 public:
  virtual ~LICE_IFont() {}
  virtual void SetFromHFont(HFONT font, int flags = 0) = 0;
  // Returns the colour it replaces.
  virtual LICE_pixel SetTextColor(LICE_pixel color) = 0;
  // 0 without a font.
  virtual int GetLineHeight() = 0;
  // One line of text (strcnt < 0: up to its end) laid out in rect by flags; returns the line
  // height, 0 when nothing could be laid out.
  virtual int DrawText(LICE_IBitmap* bm, const char* str, int strcnt, RECT* rect, unsigned int flags) = 0;
};

class LICE_CachedFont : public LICE_IFont {
 public:
  LICE_CachedFont() = default;
  ~LICE_CachedFont() override;
  LICE_CachedFont(const LICE_CachedFont&) = delete;
  LICE_CachedFont& operator=(const LICE_CachedFont&) = delete;

  void SetFromHFont(HFONT font, int flags = 0) override;
  LICE_pixel SetTextColor(LICE_pixel color) override;
  int GetLineHeight() override;
  int DrawText(LICE_IBitmap* bm, const char* str, int strcnt, RECT* rect, unsigned int flags) override;

 private:
  void ReleaseFont();

  HFONT mFont = nullptr;
  bool mOwnsFont = false;
  LICE_pixel mColor = LICE_ARGB(255, 0, 0, 0);
};
