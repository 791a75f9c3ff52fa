#pragma once
// The meter's editor as the host shows it: opened once, ticked by the editor timer, redrawn
// whole for pictures, and written as PNG files under the build folder.
#include <sys/stat.h>

#include <string>

#include "IGraphics.h"
#include "SVGControls.h"
#include "plugin_test_support.h"

namespace editor_test {

// One tick of the editor's timer: the plug-in's idle call, then a redraw of what is dirty.
inline void Tick(IGraphics* g) {
  IRECT dirty;
  if (g->IsDirty(&dirty)) g->Draw(&dirty);
}

// A redraw of the whole window, as after the host exposed it.
inline void RedrawAll(IGraphics* g) {
  IRECT all(0, 0, g->GetWidth(), g->GetHeight());
  g->Draw(&all);
}

inline std::string WritePNG(IGraphics* g, const std::string& name) {
  const std::string folder = VEXLORA_PICTURE_DIR;
  mkdir(folder.c_str(), 0755);
  const std::string path = folder + "/" + name + ".png";
  return LICE_WritePNG(path.c_str(), g->GetDrawBitmap()) ? path : std::string();
}

// A part of the window enlarged factor times, pixel by pixel, for a closer look at small texts.
inline std::string WriteZoomPNG(IGraphics* g, const std::string& name, IRECT area, int factor) {
  LICE_IBitmap* src = g->GetDrawBitmap();
  LICE_MemBitmap zoom(area.W() * factor, area.H() * factor);
  for (int y = 0; y < zoom.getHeight(); ++y)
    for (int x = 0; x < zoom.getWidth(); ++x)
      *LICE_PixelAt(&zoom, x, y) = *LICE_PixelAt(src, area.L + x / factor, area.T + y / factor);
  const std::string folder = VEXLORA_PICTURE_DIR;
  mkdir(folder.c_str(), 0755);
  const std::string path = folder + "/" + name + ".png";
  return LICE_WritePNG(path.c_str(), &zoom) ? path : std::string();
}

inline ITextControl_SVG1* Text(IGraphics* g, int idx) { return dynamic_cast<ITextControl_SVG1*>(g->GetControl(idx)); }
inline std::string TextOf(IGraphics* g, int idx) {
  ITextControl_SVG1* t = Text(g, idx);
  return t ? t->mStr.Get() : std::string("<no text control>");
}

}  // namespace editor_test
