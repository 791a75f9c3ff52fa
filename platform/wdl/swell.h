#pragma once
// The drawing-context kit's fonts, with the Windows GDI meaning of their arguments: a positive
// height is the cell height (ascent plus descent) in pixels, a negative one the character
// height; weights 400 (normal) and 700 (bold); escapement and orientation in tenths of a degree.
// Faces are found through fontconfig, which stands in for missing families with its nearest
// match.
#include <functional>
#include <optional>
#include <vector>

struct RECT {
  int left;
  int top;
  int right;
  int bottom;
};

struct SWELL_Font;
typedef SWELL_Font* HFONT;

const int FW_NORMAL = 400;
const int FW_BOLD = 700;

const int DEFAULT_QUALITY = 0;
const int NONANTIALIASED_QUALITY = 3;
const int ANTIALIASED_QUALITY = 4;

// Null when no face can be found.
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, char italic, char underline,
                 char strikeout, char charset, char outputPrecision, char clipPrecision, char quality,
                 char pitchAndFamily, const char* face);
void DeleteObject(HFONT font);

// The stand-in's record of the fonts made, and answers a test can script in place of the font
// files' own: a line height to report (none keeps the real one) or a refusal.
struct SWELL_FontRequest {
  int height;
  int escapement;
  int orientation;
  int weight;
  bool italic;
  int quality;
  char face[64];
};

struct SWELL_FontScript {
  std::function<std::optional<int>(const SWELL_FontRequest&)> lineHeight;
  std::function<bool(const SWELL_FontRequest&)> refuse;
};

// An empty script restores the real fonts.
void SWELL_SetFontScript(const SWELL_FontScript& script);
std::vector<SWELL_FontRequest> SWELL_FontRequests();
void SWELL_ClearFontRequests();
