#pragma once
// The meter's editor as the host shows it: opened once, ticked by the editor timer, redrawn
// whole for pictures, and written as PNG files under the build folder.
#include <string>

#include "DigiHostEngine.h"
#include "FicHost.h"
#include "IGraphics.h"
#include "IPlugProcess.h"
#include "SVGControls.h"
#include "TestPictures.h"
#include "plugin_test_support.h"

namespace editor_test {

// A colour as the window's pixels hold it, 0xAARRGGBB.
inline uint32_t Rgb(int r, int g, int b) { return 0xFF000000u | (r << 16) | (g << 8) | b; }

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
  const std::string path = PicturePath(name + ".png");
  return LICE_WritePNG(path.c_str(), g->GetDrawBitmap()) ? path : std::string();
}

// The host window's pixels under the same folder. Whether the picture was written.
inline bool WritePNG(const MacWindowPixels& pixels, const std::string& name) {
  return pixels.WritePNG(PicturePath(name + ".png"));
}

// A part of the window enlarged factor times, pixel by pixel, for a closer look at small texts.
inline std::string WriteZoomPNG(IGraphics* g, const std::string& name, IRECT area, int factor) {
  LICE_IBitmap* src = g->GetDrawBitmap();
  LICE_MemBitmap zoom(area.W() * factor, area.H() * factor);
  for (int y = 0; y < zoom.getHeight(); ++y)
    for (int x = 0; x < zoom.getWidth(); ++x)
      *LICE_PixelAt(&zoom, x, y) = *LICE_PixelAt(src, area.L + x / factor, area.T + y / factor);
  const std::string path = PicturePath(name + ".png");
  return LICE_WritePNG(path.c_str(), &zoom) ? path : std::string();
}

inline ITextControl_SVG1* Text(IGraphics* g, int idx) { return dynamic_cast<ITextControl_SVG1*>(g->GetControl(idx)); }
inline std::string TextOf(IGraphics* g, int idx) {
  ITextControl_SVG1* t = Text(g, idx);
  return t ? t->mStr.Get() : std::string("<no text control>");
}

// The editor's mouse, in window pixels: a press and release at the centre of control idx.
inline void CentreOf(IGraphics* g, int idx, int* x, int* y) {
  const IRECT* r = g->GetControl(idx)->GetRECT();
  *x = (r->L + r->R) / 2;
  *y = (r->T + r->B) / 2;
}

inline void Click(IGraphics* g, int idx, IMouseMod mod = IMouseMod(true)) {
  int x, y;
  CentreOf(g, idx, &x, &y);
  g->OnMouseDown(x, y, &mod);
  g->OnMouseUp(x, y, &mod);
}

// The click-to-calibrate spot that sends code; -1 when there is none.
inline int SpotFor(IGraphics* g, int code) {
  for (int i = 0; i < g->GetNControls(); ++i) {
    auto* spot = dynamic_cast<ISVGClickControl*>(g->GetControl(i));
    if (spot && spot->mActionIdx == code) return i;
  }
  return -1;
}

// A click on the calibration spot of a readout of the shown view.
inline void ClickReadout(Vexlora3* p, int code) {
  IGraphics* g = p->GetGraphics();
  const int spot = SpotFor(g, code);
  ASSERT_GE(spot, 0) << "no spot sends " << code;
  ASSERT_FALSE(g->GetControl(spot)->IsHidden()) << "the spot of " << code << " is not shown";
  Click(g, spot);
}

// The grip pressed, dragged by (dx, dy) in one event and released.
inline void DragGrip(Vexlora3* p, int dx, int dy) {
  IGraphics* g = p->GetGraphics();
  int x, y;
  CentreOf(g, g->GetNControls() - 1, &x, &y);
  IMouseMod mod(true);
  g->OnMouseDown(x, y, &mod);
  g->OnMouseDrag(x + dx, y + dy, &mod);
  g->OnMouseUp(x + dx, y + dy, &mod);
}

// The meter loaded into the simulated host as one instance of an effect type.
struct HostedMeter {
  plugin_test::UserFolder folder;  // outlives the engine and its instances
  DigiHostEngine engine;
  DigiHostInstance* instance = nullptr;
  Vexlora3* plug = nullptr;

  void Load(OSType type) {
    std::string error;
    ASSERT_TRUE(engine.LoadBundle(SFicBundleEntries{NewMachOPlugIn, CloseMachOPlugIn, FicGetPlugIn}, &error)) << error;
    ASSERT_NO_FATAL_FAILURE(AddInstance(type));
  }
  // Another instance of the effect type, which becomes instance and plug.
  void AddInstance(OSType type) {
    std::string error;
    instance = engine.CreateInstance(type, 48000, 512, &error);
    ASSERT_NE(instance, nullptr) << error;
    // The process registers its MIDI client with itself as the reference.
    plug = static_cast<Vexlora3*>(static_cast<IPlugProcess*>(instance->GetMidiRefCon())->GetPlug());
  }
  bool SetPlain(int param, double value) { return instance->SetControlPlain(param + PARAM_CONTROL_OFFSET, value); }
};

}  // namespace editor_test
