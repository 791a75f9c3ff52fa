#include "IGraphics.h"

#include <climits>
#include <cstring>

#include "IPlugBase.h"
#include "UTF8Text.h"
#include "mutex.h"

namespace {

// Fonts made for text styles, shared by every editor of the process and kept until it ends,
// so a font an IText remembers stays valid for every later editor.
class FontStorage {
 public:
  struct FontEntry {
    int size;
    int orientation;
    int style;
    char face[32];
    LICE_CachedFont* font;
  };

  ~FontStorage() {
    for (int i = mEntries.GetSize() - 1; i >= 0; --i) delete mEntries.Get(i)->font;
    mEntries.Empty(true);
  }

  LICE_CachedFont* Find(const IText* text) {
    WDL_MutexLock lock(&mMutex);
    for (int i = 0; i < mEntries.GetSize(); ++i) {
      const FontEntry* e = mEntries.Get(i);
      if (e->size == text->mSize && e->orientation == text->mOrientation && e->style == text->mStyle &&
          std::strncmp(e->face, text->mFont, sizeof(e->face)) == 0) {
        return e->font;
      }
    }
    return nullptr;
  }

  // Keyed by the requested size, not the corrected one.
  void Add(LICE_CachedFont* font, const IText* text) {
    FontEntry* e = new FontEntry{text->mSize, text->mOrientation, text->mStyle, {}, font};
    std::memcpy(e->face, text->mFont, sizeof(e->face));
    e->face[sizeof(e->face) - 1] = '\0';
    WDL_MutexLock lock(&mMutex);
    mEntries.Add(e);
  }

 private:
  WDL_PtrList<FontEntry> mEntries;
  WDL_Mutex mMutex;
};

// Bitmaps loaded from resources; every picture of this editor is drawn, so it stays empty.
class BitmapStorage {
 public:
  struct BitmapEntry {
    LICE_IBitmap* bitmap;
    int id;
  };
  ~BitmapStorage() {
    for (int i = mEntries.GetSize() - 1; i >= 0; --i) delete mEntries.Get(i)->bitmap;
    mEntries.Empty(true);
  }

 private:
  WDL_PtrList<BitmapEntry> mEntries;
  WDL_Mutex mMutex;
};

FontStorage s_fontCache;
BitmapStorage s_bitmapCache;

int FontQuality(int quality) {
  switch (quality) {
    case 0:
      return DEFAULT_QUALITY;
    case 2:
    case 3:
      return ANTIALIASED_QUALITY;
    default:
      return NONANTIALIASED_QUALITY;
  }
}

// A plain value made normalized; false when the index names no parameter.
bool ToNormalized(IPlugBase* plug, int paramIdx, double* value) {
  IParam* param = plug ? plug->GetParam(paramIdx) : nullptr;
  if (!param) return false;
  *value = param->GetNormalized(*value);
  return true;
}

}  // namespace

IGraphics::IGraphics(IPlugBase* plug, int w, int h, int fps)
    : mFPS(fps > 0 ? fps : 25), mPlug(plug), mWidth(w), mHeight(h) {}

IGraphics::~IGraphics() {
  delete mKeyCatcher;
  mKeyCatcher = nullptr;
  mControls.Empty(true);
  delete mDrawBitmap;
  mDrawBitmap = nullptr;
}

int IGraphics::AttachControl(IControl* control) {
  mControls.Add(control);
  return mControls.GetSize() - 1;
}

bool IGraphics::PrepDraw() {
  LICE_SysBitmap* bitmap = new LICE_SysBitmap(mWidth, mHeight);
  if (bitmap->getWidth() != std::max(mWidth, 0) || bitmap->getHeight() != std::max(mHeight, 0)) {
    delete bitmap;
    return false;
  }
  // A resize or a new set of controls: nothing drawn for the old window is kept.
  mBitmapCache.Clear();
  delete mDrawBitmap;
  mDrawBitmap = bitmap;
  mFillKnown = false;
  return true;
}

bool IGraphics::IsDirty(IRECT* r) {
  if (mPlug) mPlug->OnGUIIdle();
  bool dirty = false;
  for (int i = 0; i < mControls.GetSize(); ++i) {
    IControl* control = mControls.Get(i);
    if (!control->IsDirty()) continue;
    *r = r->Union(control->GetRECT());
    dirty = true;
  }
  if (dirty) {
    mIdleTicks = 0;
    return true;
  }
  if (mIdleTicks < 20) {
    ++mIdleTicks;
    return false;
  }
  for (int i = 0; i < mControls.GetSize(); ++i) mControls.Get(i)->OnGUIIdle();
  mIdleTicks = 0;
  return false;
}

bool IGraphics::Draw(IRECT* r) {
  if (!mControls.GetSize()) return true;
  // Controls may reach past the editor: nothing is drawn outside the back buffer.
  const IRECT bounds(0, 0, mWidth, mHeight);
  const int n = mControls.GetSize();
  if (mStrict) {
    mDrawRECT = r->Intersect(&bounds);
    for (int i = 0; i < n; ++i) {
      IControl* control = mControls.Get(i);
      if (!control->IsHidden() && control->GetRECT()->Intersects(r)) control->Draw(this);
      control->SetClean();
    }
  } else {
    IControl* background = mControls.Get(0);
    if (background->IsDirty()) {
      mDrawRECT = background->GetRECT()->Intersect(&bounds);
      for (int i = 0; i < n; ++i) {
        IControl* control = mControls.Get(i);
        if (i == 0 || !control->IsHidden()) {
          control->Draw(this);
          control->SetClean();
        }
      }
    } else {
      for (int i = 1; i < n; ++i) {
        IControl* dirty = mControls.Get(i);
        if (!dirty->IsDirty()) continue;
        mDrawRECT = dirty->GetRECT()->Intersect(&bounds);
        for (int j = 0; j < n; ++j) {
          IControl* control = mControls.Get(j);
          if (!control->IsHidden() && (j == i || control->GetRECT()->Intersects(&mDrawRECT))) control->Draw(this);
        }
        dirty->SetClean();
      }
    }
  }
  return DrawScreen(r);
}

void IGraphics::SetParameterFromPlug(int paramIdx, double value, bool isNormalized) {
  if (!isNormalized && !ToNormalized(mPlug, paramIdx, &value)) return;
  for (int i = 0; i < mControls.GetSize(); ++i) {
    IControl* control = mControls.Get(i);
    if (control->ParamIdx() == paramIdx) control->SetValueFromPlug(value);
    const int auxIdx = control->AuxParamIdx(paramIdx);
    if (auxIdx >= 0) control->SetAuxParamValueFromPlug(auxIdx, value);
  }
}

void IGraphics::SetControlFromPlug(int controlIdx, double normalizedValue) {
  IControl* control = mControls.Get(controlIdx);
  if (control) control->SetValueFromPlug(normalizedValue);
}

void IGraphics::SetParameterFromGUI1(int paramIdx, double value, bool isNormalized) {
  if (!isNormalized && !ToNormalized(mPlug, paramIdx, &value)) return;
  for (int i = 0; i < mControls.GetSize(); ++i) {
    IControl* control = mControls.Get(i);
    if (control->ParamIdx() == paramIdx) control->SetValueFromUserInput(value);
  }
}

void IGraphics::SetAllControlsDirty(bool pushToPlug) {
  for (int i = 0; i < mControls.GetSize(); ++i) mControls.Get(i)->SetDirty(pushToPlug);
}

void IGraphics::ResizeUpdateControls(int baseW, int baseH, double scaleX, double scaleY) {
  for (int i = 0; i < mControls.GetSize(); ++i) {
    IControl* control = mControls.Get(i);
    if (!control->mResizable) continue;
    control->mBaseWidth = baseW;
    control->mBaseHeight = baseH;
    control->mScaleX = scaleX;
    control->mScaleY = scaleY;
    control->SetRECT(control->GetRectResize());
  }
}

void IGraphics::DeleteControls() {
  // A text entry, the hover, the capture and the tooltips may all name a control.
  ForceEndUserEdit();
  ReleaseMouseCapture();
  mMouseOver = -1;
  mControls.Empty(true);
  UpdateTooltips();
}

void IGraphics::Resize(int w, int h, int keepControls) {
  // A size whose back buffer cannot be made changes nothing: the editor keeps its size, its
  // controls and its picture, and the host's window is not resized.
  const int oldW = mWidth, oldH = mHeight;
  mWidth = w;
  mHeight = h;
  if (!PrepDraw()) {
    mWidth = oldW;
    mHeight = oldH;
    return;
  }
  if (!keepControls) DeleteControls();
  if (mPlug) mPlug->ResizeGraphics(w, h, keepControls);
}

void IGraphics::NewGraphics() {
  DeleteControls();
  PrepDraw();
  if (mPlug) mPlug->OnWindowNewGraphics();
}

bool IGraphics::DrawBitmap(IBitmap* bitmap, IRECT* dest, int srcX, int srcY, const IChannelBlend* blend) {
  if (!bitmap || !dest) return false;
  const IRECT clip = dest->Intersect(&mDrawRECT);
  if (clip.W() <= 0 || clip.H() <= 0) return true;
  // An offset beyond the int range lies outside every bitmap either way.
  const int sx = ClampToInt(static_cast<long long>(srcX) + clip.L - dest->L);
  const int sy = ClampToInt(static_cast<long long>(srcY) + clip.T - dest->T);
  LICE_Blit(mDrawBitmap, bitmap->mData, clip.L, clip.T, sx, sy, clip.W(), clip.H(), LiceBlendWeight(blend),
            LiceBlendMode(blend));
  NoteDrawn(clip.L, clip.T, static_cast<long long>(clip.L) + clip.W(), static_cast<long long>(clip.T) + clip.H());
  return true;
}

bool IGraphics::DrawBitmap(IBitmap* bitmap, IRECT* dest, int frame, const IChannelBlend* blend) {
  if (!bitmap) return false;
  int srcX = 0;
  int srcY = 0;
  if (bitmap->mN > 1 && frame > 1) {
    if (bitmap->mFramesAreHorizontal) {
      srcX = TruncToInt((frame - 1) * static_cast<double>(bitmap->mW) / bitmap->mN + 0.5);
    } else {
      srcY = TruncToInt((frame - 1) * static_cast<double>(bitmap->mH) / bitmap->mN + 0.5);
    }
  }
  return DrawBitmap(bitmap, dest, srcX, srcY, blend);
}

bool IGraphics::FillIRect(const IColor* color, IRECT* rect, const IChannelBlend* blend) {
  if (!color || !rect) return false;
  // Left of and above the back buffer nothing is filled: starting at its edge keeps the size of
  // a rectangle across the whole int range within int.
  const IRECT r(std::max(rect->L, 0), std::max(rect->T, 0), rect->R, rect->B);
  const LICE_pixel c = LiceColor(color);
  // An opaque colour at full weight, copied or laid over, replaces every pixel it fills.
  const int method = blend ? blend->mMethod : BLEND_NONE;
  const bool replaces =
      LICE_GETA(c) == 255 && LiceBlendWeight(blend) >= 1.0f && (method == BLEND_NONE || method == BLEND_COPY);
  if (replaces && mDrawBitmap && r.L == 0 && r.T == 0 && r.R >= mDrawBitmap->getWidth() &&
      r.B >= mDrawBitmap->getHeight()) {
    if (!mFillKnown || mFillColor != c) {
      mDrawnL = mDrawnT = 0;
      mDrawnR = mDrawBitmap->getWidth();
      mDrawnB = mDrawBitmap->getHeight();
    }
    if (mDrawnR > mDrawnL && mDrawnB > mDrawnT) {
      LICE_FillRect(mDrawBitmap, static_cast<int>(mDrawnL), static_cast<int>(mDrawnT),
                    static_cast<int>(mDrawnR - mDrawnL), static_cast<int>(mDrawnB - mDrawnT), c, LiceBlendWeight(blend),
                    LiceBlendMode(blend));
    }
    mFillKnown = true;
    mFillColor = c;
    mDrawnL = mDrawnT = mDrawnR = mDrawnB = 0;
    return true;
  }
  LICE_FillRect(mDrawBitmap, r.L, r.T, r.W(), r.H(), c, LiceBlendWeight(blend), LiceBlendMode(blend));
  NoteDrawn(r.L, r.T, static_cast<long long>(r.L) + r.W(), static_cast<long long>(r.T) + r.H());
  return true;
}

void IGraphics::NoteDrawn(long long l, long long t, long long r, long long b) {
  if (!mFillKnown || !mDrawBitmap) return;
  l = std::max(l, 0LL);
  t = std::max(t, 0LL);
  r = std::min(r, static_cast<long long>(mDrawBitmap->getWidth()));
  b = std::min(b, static_cast<long long>(mDrawBitmap->getHeight()));
  if (r <= l || b <= t) return;
  if (mDrawnR <= mDrawnL) {
    mDrawnL = l;
    mDrawnT = t;
    mDrawnR = r;
    mDrawnB = b;
    return;
  }
  mDrawnL = std::min(mDrawnL, l);
  mDrawnT = std::min(mDrawnT, t);
  mDrawnR = std::max(mDrawnR, r);
  mDrawnB = std::max(mDrawnB, b);
}

bool IGraphics::MeasureIText(IText* text, const char* str, IRECT* destRect) {
  return DrawIText(text, str, destRect, true);
}

bool IGraphics::DrawIText(IText* text, const char* str, IRECT* rect, bool measure) {
  if (!str || !str[0]) return true;
  if (!text || !rect) return false;
  WDL_String valid;
  str = UTF8ForDisplay(str, &valid);
  LICE_IFont* font = text->mCached;
  if (!font) font = CacheFont(text);
  if (!font) return false;
  font->SetTextColor(LiceColor(&text->mColor));

  unsigned int flags = LICE_DT_NOCLIP;
  if (text->mColor.A < 255) flags |= LICE_DT_USEFGALPHA;
  if (text->mAlign == 1) {
    flags |= LICE_DT_CENTER;
  } else if (text->mAlign != 0) {
    flags |= LICE_DT_RIGHT;
  }
  if (text->mVAlign == 3) {
    flags |= LICE_DT_VCENTER;
  } else if (text->mVAlign == 2) {
    flags |= LICE_DT_BOTTOM;
  }

  if (!measure) {
    RECT r = {rect->L, rect->T, rect->R, rect->B};
    font->DrawText(mDrawBitmap, str, -1, &r, flags);
    // Unclipped: the text may reach anywhere.
    NoteDrawn(0, 0, INT_MAX, INT_MAX);
    return true;
  }
  RECT r = {0, 0, 0, 0};
  font->DrawText(mDrawBitmap, str, -1, &r, flags | LICE_DT_MEASURE);
  const int w = r.right;
  const int h = r.bottom;
  // Edges that would pass the int range stay at its limit.
  if (text->mAlign == 1) {
    rect->L = ClampToInt(static_cast<long long>(MidPoint(rect->R, rect->L)) - w / 2);
    rect->R = ClampToInt(static_cast<long long>(rect->L) + w);
  } else if (text->mAlign != 0) {
    rect->L = ClampToInt(static_cast<long long>(rect->R) - w);
  } else {
    rect->R = ClampToInt(static_cast<long long>(rect->L) + w);
  }
  rect->B = ClampToInt(static_cast<long long>(rect->T) + h);
  return true;
}

LICE_CachedFont* IGraphics::CacheFont(IText* text) {
  if (!text) return nullptr;
  if (LICE_CachedFont* cached = s_fontCache.Find(text)) {
    text->mCached = cached;
    return cached;
  }

  const int weight = text->mStyle == 1 ? FW_BOLD : FW_NORMAL;
  const char italic = text->mStyle == 2 ? 1 : 0;
  const int angle = text->mOrientation * 10;
  const char quality = static_cast<char>(FontQuality(text->mQuality));
  LICE_CachedFont* font = new LICE_CachedFont;
  // Sizes beyond the largest bitmap's side are held there (the correction below stays in range).
  int h = std::min(text->mSize, LICE_MAX_BITMAP_SIDE);
  // A font whose line height is not the size asked for is made once more at the corrected
  // height; the second one stays whatever it measures.
  for (int pass = 0;; ++pass) {
    h = std::max(h, 2);
    HFONT hFont = CreateFont(h, 0, angle, angle, weight, italic, 0, 0, 0, 0, 0, quality, 0, text->mFont);
    if (!hFont) {
      delete font;
      return nullptr;
    }
    font->SetFromHFont(hFont, LICE_FONT_FLAG_FORCE_NATIVE | LICE_FONT_FLAG_OWNS_HFONT);
    const int lineHeight = font->GetLineHeight();
    // A font without height cannot lay out a line (and would divide by zero below).
    if (lineHeight <= 0) {
      delete font;
      return nullptr;
    }
    if (pass == 1 || lineHeight == h) break;
    h = static_cast<int>(static_cast<double>(h) * h / lineHeight + 0.5);
  }
  s_fontCache.Add(font, text);
  text->mCached = font;
  return font;
}
