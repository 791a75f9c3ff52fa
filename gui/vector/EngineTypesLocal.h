#pragma once
// Temporary: the editor engine's value types as the scene needs them, until the engine's own
// headers are in the tree. Nothing outside this folder includes it.
#include <cstring>

class LICE_IFont;

struct IColor {
  int A, R, G, B;
  IColor(int a = 255, int r = 0, int g = 0, int b = 0) : A(a), R(r), G(g), B(b) {}
};

const IColor COLOR_BLACK(255, 0, 0, 0);
const IColor COLOR_WHITE(255, 255, 255, 255);
const IColor DEFAULT_TEXT_COLOR = COLOR_BLACK;
const IColor DEFAULT_TEXT_ENTRY_BGCOLOR = COLOR_WHITE;
const IColor DEFAULT_TEXT_ENTRY_FGCOLOR = COLOR_BLACK;

struct IRECT {
  int L = 0, T = 0, R = 0, B = 0;
  IRECT() = default;
  IRECT(int l, int t, int r, int b) : L(l), T(t), R(r), B(b) {}
};

struct IText {
  char mFont[32];
  int mSize;
  IColor mColor;
  IColor mTextEntryBGColor;
  IColor mTextEntryFGColor;
  int mStyle;
  int mAlign;
  int mVAlign;
  int mOrientation;
  int mQuality;
  LICE_IFont* mCached;
  IText()
      : mSize(12),
        mColor(DEFAULT_TEXT_COLOR),
        mTextEntryBGColor(DEFAULT_TEXT_ENTRY_BGCOLOR),
        mTextEntryFGColor(DEFAULT_TEXT_ENTRY_FGCOLOR),
        mStyle(0),
        mAlign(1),
        mVAlign(0),
        mOrientation(0),
        mQuality(0),
        mCached(nullptr) {
    std::strcpy(mFont, "Verdana");
  }
};
