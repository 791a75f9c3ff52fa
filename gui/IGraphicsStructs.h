#pragma once
// Value types of the editor: colours, rectangles, text styles, blends, bitmaps and the mouse
// modifiers of an event.
#include <algorithm>
#include <climits>
#include <cstring>

#include "lice.h"

class LICE_IFont;

struct IColor {
  int A, R, G, B;
  IColor(int a = 255, int r = 0, int g = 0, int b = 0) : A(a), R(r), G(g), B(b) {}
  bool operator==(const IColor& rhs) const { return A == rhs.A && R == rhs.R && G == rhs.G && B == rhs.B; }
  bool operator!=(const IColor& rhs) const { return !(*this == rhs); }
};

// clang-format off
const IColor COLOR_TRANSPARENT(0, 0, 0, 0);
const IColor COLOR_BLACK(255, 0, 0, 0);
const IColor COLOR_GRAY(255, 127, 127, 127);
const IColor COLOR_WHITE(255, 255, 255, 255);
const IColor COLOR_RED(255, 255, 0, 0);
const IColor COLOR_GREEN(255, 0, 255, 0);
const IColor COLOR_BLUE(255, 0, 0, 255);
const IColor COLOR_YELLOW(255, 255, 255, 0);
const IColor COLOR_ORANGE(255, 255, 127, 0);
const IColor DEFAULT_TEXT_COLOR = COLOR_BLACK;
const IColor DEFAULT_TEXT_ENTRY_BGCOLOR = COLOR_WHITE;
const IColor DEFAULT_TEXT_ENTRY_FGCOLOR = COLOR_BLACK;
// clang-format on

// int(v) truncating towards zero, held inside the range of int (NaN gives 0), for sizes, radii
// and positions computed from scene values and scales or given by the window system.
inline int TruncToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return static_cast<int>(v);
}

// A sum or difference of ints, worked out wide and held inside the range of int: a rectangle
// near the int limits keeps its far edge at the limit instead of wrapping round.
inline int ClampToInt(long long v) { return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v)); }

// int((a + b) x 0.5), the sum taken without overflow.
inline int MidPoint(int a, int b) { return static_cast<int>((static_cast<double>(a) + b) * 0.5); }

// The back buffer's pixel for a colour: bytes A, R, G, B in memory order. A channel outside
// 0..255 (a colour text with too many digits) is clamped, so it never shows as another value.
inline int ClampColorChannel(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
inline LICE_pixel LiceColor(const IColor* color) {
  return LICE_ARGB(ClampColorChannel(color->A), ClampColorChannel(color->R), ClampColorChannel(color->G),
                   ClampColorChannel(color->B));
}

enum EBlendMethod { BLEND_NONE = 0, BLEND_COPY = 1, BLEND_ADD = 2, BLEND_DODGE = 3 };

struct IChannelBlend {
  int mMethod;
  float mWeight;
  IChannelBlend(int method = BLEND_NONE, float weight = 1.0f) : mMethod(method), mWeight(weight) {}
};

// The blit or fill mode for a blend; a null blend copies with the source alpha.
inline int LiceBlendMode(const IChannelBlend* blend) {
  switch (blend ? blend->mMethod : BLEND_NONE) {
    case BLEND_COPY:
      return LICE_BLIT_MODE_COPY;
    case BLEND_ADD:
      return LICE_BLIT_MODE_ADD | LICE_BLIT_USE_ALPHA;
    case BLEND_DODGE:
      return LICE_BLIT_MODE_DODGE | LICE_BLIT_USE_ALPHA;
    default:
      return LICE_BLIT_MODE_COPY | LICE_BLIT_USE_ALPHA;
  }
}
inline float LiceBlendWeight(const IChannelBlend* blend) { return blend ? blend->mWeight : 1.0f; }

// Right and bottom edges lie outside the rectangle.
struct IRECT {
  int L, T, R, B;
  IRECT() : L(0), T(0), R(0), B(0) {}
  IRECT(int l, int t, int r, int b) : L(l), T(t), R(r), B(b) {}

  bool Empty() const { return L == 0 && T == 0 && R == 0 && B == 0; }
  int W() const { return ClampToInt(static_cast<long long>(R) - L); }
  int H() const { return ClampToInt(static_cast<long long>(B) - T); }
  bool operator==(const IRECT& rhs) const { return L == rhs.L && T == rhs.T && R == rhs.R && B == rhs.B; }
  bool operator!=(const IRECT& rhs) const { return !(*this == rhs); }

  // Rectangles that only touch at this one's right or bottom edge count as meeting.
  bool Intersects(const IRECT* rhs) const {
    return !Empty() && !rhs->Empty() && R >= rhs->L && L < rhs->R && B >= rhs->T && T < rhs->B;
  }
  IRECT Intersect(const IRECT* rhs) const {
    if (!Intersects(rhs)) return IRECT();
    return IRECT(std::max(L, rhs->L), std::max(T, rhs->T), std::min(R, rhs->R), std::min(B, rhs->B));
  }
  IRECT Union(const IRECT* rhs) const {
    if (Empty()) return *rhs;
    if (rhs->Empty()) return *this;
    return IRECT(std::min(L, rhs->L), std::min(T, rhs->T), std::max(R, rhs->R), std::max(B, rhs->B));
  }
  bool Contains(int x, int y) const { return !Empty() && x >= L && x < R && y >= T && y < B; }
};

struct IMouseMod {
  bool L, R, S, C, A;
  IMouseMod(bool l = false, bool r = false, bool s = false, bool c = false, bool a = false)
      : L(l), R(r), S(s), C(c), A(a) {}
};

// A text style. A style owns no font: mCached points into the process-wide font cache.
struct IText {
  char mFont[32];
  int mSize;
  IColor mColor;
  IColor mTextEntryBGColor;
  IColor mTextEntryFGColor;
  int mStyle;        // 0 normal, 1 bold, 2 italic
  int mAlign;        // 0 left, 1 centred, any other value right
  int mVAlign;       // 2 bottom, 3 centred, any other value top
  int mOrientation;  // degrees
  int mQuality;      // 0 default, 1 not antialiased, 2 and 3 antialiased
  LICE_IFont* mCached;

  IText(int size = 12, const IColor* color = nullptr, const char* font = nullptr, int style = 0, int align = 1,
        int orientation = 0, int quality = 0, int vAlign = 0)
      : mSize(size),
        mColor(color ? *color : DEFAULT_TEXT_COLOR),
        mTextEntryBGColor(DEFAULT_TEXT_ENTRY_BGCOLOR),
        mTextEntryFGColor(DEFAULT_TEXT_ENTRY_FGCOLOR),
        mStyle(style),
        mAlign(align),
        mVAlign(vAlign),
        mOrientation(orientation),
        mQuality(quality),
        mCached(nullptr) {
    std::memset(mFont, 0, sizeof(mFont));
    std::strncpy(mFont, font ? font : "Verdana", sizeof(mFont) - 1);
  }
};

// Frames are numbered from 1 and lie side by side or one below the other.
struct IBitmap {
  LICE_IBitmap* mData;
  int mW, mH, mN;
  bool mFramesAreHorizontal;
  IBitmap(LICE_IBitmap* data = nullptr, int w = 0, int h = 0, int n = 1, bool framesAreHorizontal = false)
      : mData(data), mW(w), mH(h), mN(n), mFramesAreHorizontal(framesAreHorizontal) {}
};

enum EFileAction { FILE_ACTION_OPEN = 0, FILE_ACTION_SAVE = 1 };

// The key codes the platform views hand to IGraphics::OnKeyDown.
enum EEditorKey {
  EDITOR_KEY_SPACE = 0,
  EDITOR_KEY_UP = 1,
  EDITOR_KEY_DOWN = 2,
  EDITOR_KEY_LEFT = 3,
  EDITOR_KEY_RIGHT = 4,
  EDITOR_KEY_DIGIT_0 = 5,  // to EDITOR_KEY_DIGIT_9, in order
  EDITOR_KEY_DIGIT_9 = 14,
  EDITOR_KEY_LETTER_A = 15,  // to EDITOR_KEY_LETTER_Z, in order
  EDITOR_KEY_LETTER_Z = 40,
};
