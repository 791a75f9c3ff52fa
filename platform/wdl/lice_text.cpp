/*
 * Finds font faces through fontconfig, sizes them with cairo and draws single lines of text into
 * bitmaps. CreateFont turns its arguments into an SWELL_Font. LICE_CachedFont holds one, deletes
 * it if it was given ownership, and has DrawText lay out the text, render it into a coverage mask
 * and pass each covered pixel to LICE_PutPixel. One mutex guards the record of requests and the
 * script that can refuse a font or replace its line height.
 */
#include "lice_text.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

// Holds one reference to the cairo font, which DeleteObject drops.
struct SWELL_Font {
  cairo_scaled_font_t* scaled = nullptr;
  double ascent = 0.0;  // pixels above the baseline
  // The rounded ascent plus descent, or the script's answer. It serves layout and measuring only:
  // the glyphs keep their size whatever it says.
  int lineHeight = 0;
  double angle = 0.0;  // radians, counter-clockwise
};

namespace {

struct FontWorld {
  std::mutex mutex;
  SWELL_FontScript script;
  std::vector<SWELL_FontRequest> requests;
};

FontWorld& World() {
  static FontWorld* world = new FontWorld;  // outlives every font, also those freed at exit
  return *world;
}

// A position worked out wide, held inside the range of int.
int ClampedPosition(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

// Gray gives one coverage value per pixel, which is what the A8 mask in DrawText stores.
cairo_antialias_t Antialias(int quality) {
  return quality == NONANTIALIASED_QUALITY ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY;
}

// Returns a reference the caller must destroy, or null. Unhinted metrics stay proportional to the
// size, so CreateFont can measure at 100 pixels and scale down.
cairo_scaled_font_t* MakeScaled(cairo_font_face_t* face, double size, int quality) {
  cairo_matrix_t fontMatrix;
  cairo_matrix_t identity;
  cairo_matrix_init_scale(&fontMatrix, size, size);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, Antialias(quality));
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &fontMatrix, &identity, options);
  cairo_font_options_destroy(options);
  // cairo reports failure through an error object instead of null, so the status has to be asked.
  if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
    cairo_scaled_font_destroy(scaled);
    return nullptr;
  }
  return scaled;
}

// Returns a face reference the caller must destroy, or null. A weight of 0 or less counts as
// normal; the others are converted to fontconfig's own scale, where 400 becomes 80 and 700 becomes
// 200.
cairo_font_face_t* FindFace(const char* family, int weight, bool italic) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return nullptr;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight > 0 ? weight : FW_NORMAL));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // fontconfig requires both substitutions before the match: they add the configured aliases and
  // fill in properties left unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return nullptr;
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
  FcPatternDestroy(match);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    return nullptr;
  }
  return face;
}

}  // namespace

HFONT CreateFont(int height, int, int escapement, int orientation, int weight, char italic, char, char, char, char,
                 char, char quality, char, const char* face) {
  // The empty braces zero the face array, so copying at most 63 bytes leaves a terminator after a
  // long name.
  SWELL_FontRequest request{height, escapement, orientation, weight, italic != 0, quality, {}};
  std::strncpy(request.face, face ? face : "", sizeof(request.face) - 1);
  SWELL_FontScript script;
  {
    FontWorld& world = World();
    std::lock_guard<std::mutex> lock(world.mutex);
    // Recorded before any check, so refused and failed requests are listed too.
    world.requests.push_back(request);
    // Copied so that the callbacks run after the lock is released; one that calls
    // SWELL_FontRequests would otherwise deadlock.
    script = world.script;
  }
  if (!face || (script.refuse && script.refuse(request))) return nullptr;

  cairo_font_face_t* fontFace = FindFace(face, weight, italic != 0);
  if (!fontFace) return nullptr;
  // The cell height (ascent plus descent) of a positive height sets the size; the face's own
  // proportions come from a large size, where rounding does not matter.
  // A size beyond the largest bitmap's side is held there, so that the metrics stay in range.
  const double largest = LICE_MAX_BITMAP_SIDE;
  // A negative height is the em size itself, -20 giving 20, and 0 falls back to 12. Converting
  // before negating keeps INT_MIN from overflowing.
  double emSize = height < 0 ? std::min(-static_cast<double>(height), largest) : (height > 0 ? height : 12);
  if (height > 0) {
    cairo_scaled_font_t* probe = MakeScaled(fontFace, 100.0, quality);
    cairo_font_extents_t extents;
    if (probe) cairo_scaled_font_extents(probe, &extents);
    const double cell = probe ? (extents.ascent + extents.descent) / 100.0 : 0.0;
    if (probe) cairo_scaled_font_destroy(probe);
    // With an ascent of 93 and a descent of 24 at size 100 the cell is 1.17 em, so a height of 20
    // gives an em size of about 17.1.
    if (cell > 0.0) emSize = std::min(height / cell, largest);
  }
  cairo_scaled_font_t* scaled = MakeScaled(fontFace, emSize, quality);
  cairo_font_face_destroy(fontFace);  // the scaled font keeps its own reference
  if (!scaled) return nullptr;

  SWELL_Font* font = new SWELL_Font;
  font->scaled = scaled;
  cairo_font_extents_t extents;
  cairo_scaled_font_extents(scaled, &extents);
  font->ascent = extents.ascent;
  font->lineHeight = static_cast<int>(std::floor(extents.ascent + extents.descent + 0.5));
  // Tenths of a degree to radians: 900 is 90 degrees, or pi / 2.
  font->angle = escapement / 10.0 * M_PI / 180.0;
  if (script.lineHeight) font->lineHeight = script.lineHeight(request).value_or(font->lineHeight);
  return font;
}

void DeleteObject(HFONT font) {
  if (!font) return;
  cairo_scaled_font_destroy(font->scaled);
  delete font;
}

void SWELL_SetFontScript(const SWELL_FontScript& script) {
  FontWorld& world = World();
  std::lock_guard<std::mutex> lock(world.mutex);
  // Applies to later CreateFont calls; fonts already made keep the line height stored in them.
  world.script = script;
}

std::vector<SWELL_FontRequest> SWELL_FontRequests() {
  FontWorld& world = World();
  std::lock_guard<std::mutex> lock(world.mutex);
  return world.requests;
}

void SWELL_ClearFontRequests() {
  FontWorld& world = World();
  std::lock_guard<std::mutex> lock(world.mutex);
  world.requests.clear();
}

LICE_CachedFont::~LICE_CachedFont() { ReleaseFont(); }

void LICE_CachedFont::ReleaseFont() {
  if (mOwnsFont) DeleteObject(mFont);
  mFont = nullptr;
  mOwnsFont = false;
}

void LICE_CachedFont::SetFromHFont(HFONT font, int flags) {
  // Setting the same font again must not release it, as that could delete the font being kept.
  // Ownership can be gained this way but not given up.
  if (font == mFont) {
    mOwnsFont = mOwnsFont || (flags & LICE_FONT_FLAG_OWNS_HFONT);
    return;
  }
  ReleaseFont();
  mFont = font;
  mOwnsFont = font && (flags & LICE_FONT_FLAG_OWNS_HFONT);
}

LICE_pixel LICE_CachedFont::SetTextColor(LICE_pixel color) {
  const LICE_pixel old = mColor;
  mColor = color;
  return old;
}

int LICE_CachedFont::GetLineHeight() { return mFont ? mFont->lineHeight : 0; }

// Writes to rect only when measuring. Once the arguments pass, the line height is returned even if
// nothing is drawn.
int LICE_CachedFont::DrawText(LICE_IBitmap* bm, const char* str, int strcnt, RECT* rect, unsigned int flags) {
  if (!mFont || !str || !rect) return 0;
  // Stops at strcnt bytes or an earlier terminator; the copy then gives cairo the terminated
  // string it needs.
  const size_t n = strcnt < 0 ? std::strlen(str) : strnlen(str, static_cast<size_t>(strcnt));
  const std::string text(str, n);
  cairo_text_extents_t extents;
  cairo_scaled_font_text_extents(mFont->scaled, text.c_str(), &extents);
  // The small allowance stops rounding noise from adding a pixel: 50.0000001 gives 50, while 50.2
  // gives 51.
  const double advance = std::ceil(extents.x_advance - 1e-6);
  // Only NaN differs from itself; it becomes width 0, since converting it to int is undefined.
  const int width = advance == advance ? static_cast<int>(std::clamp(advance, -2147483648.0, 2147483647.0)) : 0;
  const int height = mFont->lineHeight;

  // Rectangles near the int limits: positions are worked out wide.
  if (flags & LICE_DT_MEASURE) {
    rect->right = ClampedPosition(static_cast<long long>(rect->left) + width);
    rect->bottom = ClampedPosition(static_cast<long long>(rect->top) + height);
    return height;
  }
  if (!bm || !bm->getBits() || text.empty()) return height;

  long long x = rect->left;
  if (flags & LICE_DT_CENTER) {
    // From 10 to 110 with a width of 40, x is 10 + 60 / 2 = 40. Text wider than the rectangle
    // sticks out evenly on both sides.
    x = rect->left + (static_cast<long long>(rect->right) - rect->left - width) / 2;
  } else if (flags & LICE_DT_RIGHT) {
    x = static_cast<long long>(rect->right) - width;
  }
  long long y = rect->top;
  if (flags & LICE_DT_VCENTER) {
    y = rect->top + (static_cast<long long>(rect->bottom) - rect->top - height) / 2;
  } else if (flags & LICE_DT_BOTTOM) {
    y = static_cast<long long>(rect->bottom) - height;
  }

  // The area that may change: the bitmap, narrowed to the rectangle unless unclipped.
  int cl = 0, ct = 0, cr = bm->getWidth(), cb = bm->getHeight();
  if (!(flags & LICE_DT_NOCLIP)) {
    cl = std::max(cl, rect->left);
    ct = std::max(ct, rect->top);
    cr = std::min(cr, rect->right);
    cb = std::min(cb, rect->bottom);
  }
  if (cr <= cl || cb <= ct) return height;
  // Ink lies within the advance and two line heights of the text's origin, whatever its angle.
  // Text that cannot reach the area is left out: cairo's coordinates do not reach that far.
  const long long reach = std::abs(static_cast<long long>(width)) + 2LL * std::abs(height) + 1;
  if (x - reach >= cr || x + reach <= cl || y - reach >= cb || y + reach <= ct) return height;

  // Coverage first, then the colour laid over the pixels by it.
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, cr - cl, cb - ct);
  cairo_t* cr2 = cairo_create(mask);
  // The mask's origin is the area's corner, and cairo places text by its baseline, hence the added
  // ascent.
  cairo_translate(cr2, static_cast<double>(x - cl), static_cast<double>(y - ct) + mFont->ascent);
  // cairo's y axis points down, so its positive angles turn clockwise; the sign is reversed.
  // Rotating after the translation turns the text about its baseline start.
  cairo_rotate(cr2, -mFont->angle);
  cairo_set_scaled_font(cr2, mFont->scaled);
  cairo_move_to(cr2, 0, 0);
  cairo_show_text(cr2, text.c_str());
  cairo_destroy(cr2);
  cairo_surface_flush(mask);

  const int alpha = (flags & LICE_DT_USEFGALPHA) ? LICE_GETA(mColor) : 255;
  const unsigned char* coverage = cairo_image_surface_get_data(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  // Null if the surface could not be created; nothing is drawn then.
  if (coverage) {
    for (int row = 0; row < cb - ct; ++row) {
      for (int col = 0; col < cr - cl; ++col) {
        // Rows are stepped by stride because cairo may pad them beyond the mask's width.
        const int c = coverage[row * stride + col];
        if (!c) continue;
        // Coverage scales the alpha, with 127 added to round to nearest: coverage 128 at alpha 128
        // gives 16511 / 255 = 64.
        const LICE_pixel color =
            LICE_ARGB((c * alpha + 127) / 255, LICE_GETR(mColor), LICE_GETG(mColor), LICE_GETB(mColor));
        LICE_PutPixel(bm, cl + col, ct + row, color, 1.0f, LICE_BLIT_MODE_COPY | LICE_BLIT_USE_ALPHA);
      }
    }
  }
  cairo_surface_destroy(mask);
  return height;
}
