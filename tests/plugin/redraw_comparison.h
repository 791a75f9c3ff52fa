#pragma once
// The window against a full redraw: after an editor tick, the pixels the host's window shows
// must be those of every shown control drawn from scratch, in order, into a fresh back buffer.
// A difference is told by its pixels and by the controls drawn over them, and written as PNG
// pictures (window, full redraw and the differing pixels) under the build folder.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DigiHostEngine.h"
#include "IGraphicsHeadless.h"
#include "MacWorld.h"
#include "Vexlora3.h"
#include "plugin_test_support.h"

class IExtPresetMenu_SVG1;

namespace redraw_test {

// An engine without a window that draws another editor's controls.
class FullRedraw : public IGraphicsHeadless {
 public:
  FullRedraw() : IGraphicsHeadless(nullptr, 0, 0) {}

  // The reference redraw: every control of editor that is shown, in attach order, as the
  // engine draws them when all are dirty, over a fresh transparent back buffer of the editor's
  // size. Whatever the drawing keeps between draws (a cache) must be left out here, so that
  // this stays a redraw from nothing.
  virtual void DrawFromScratch(IGraphics* editor);

  LICE_IBitmap* Bitmap() const { return mDrawBitmap; }
};

// The window's colour of a back-buffer pixel: opaque, red, green, blue.
inline uint32_t WindowColour(LICE_pixel p) {
  return 0xFF000000u | static_cast<uint32_t>(LICE_GETR(p)) << 16 | static_cast<uint32_t>(LICE_GETG(p)) << 8 |
         static_cast<uint32_t>(LICE_GETB(p));
}

// Compares a window with the full redraw of its editor, tick after tick.
class WindowComparison {
 public:
  // Names a control by its index for the messages ("" for none); pictures are named
  // <name>-<n>-window.png, -redraw.png and -differences.png.
  using Namer = std::function<std::string(int)>;
  // Pictures of an earlier run under the same name are removed.
  explicit WindowComparison(std::string name, Namer namer = Namer());
  virtual ~WindowComparison() = default;

  // The window's pixels against a full redraw of editor's state now; when says when that is.
  ::testing::AssertionResult Matches(const MacWindowPixels& window, IGraphics* editor, const std::string& when);

  int Compared() const { return mCompared; }
  FullRedraw& Reference() { return mReference; }

 private:
  std::string Describe(IGraphics* editor, int x, int y) const;

  std::string mName;
  Namer mNamer;
  FullRedraw mReference;
  int mCompared = 0;
  int mDiffered = 0;
};

// One instance of the meter in the simulated host with its editor in the host's window; every
// turn of the host's event loop is followed by the comparison of the window with a full redraw.
class HostedRedraw {
 public:
  // Per channel and frame number, the sample a programme plays.
  using Programme = std::function<float(int channel, int64_t frame)>;

  explicit HostedRedraw(const std::string& name);
  ~HostedRedraw();

  // An instance of the effect type with "Type" and "GUI Scale" set before its editor opens;
  // the transport plays.
  void Open(OSType type, int meterType, double scale);
  // One turn of the event loop, then the comparison (while the view is open).
  void Tick(const std::string& when);
  // Turns until the view is open again after a resize, each compared; false when it does not.
  bool TicksUntilOpen(const std::string& when);
  // seconds of a programme rendered on the render thread block by block, from the instance's
  // stream position on, with a tick after every 1/30 s of audio.
  void Play(double seconds, const Programme& programme, const std::string& what);
  // The render thread playing the programme freely, block after block, while the event loop
  // turns ticks times, each compared.
  void PlayFreely(int ticks, const Programme& programme, const std::string& what);
  // The editor's preset selector; null when there is none.
  IExtPresetMenu_SVG1* PresetMenu() const;
  // The window as it shows now, as <build folder>/pictures/redraw/<name>.png.
  void WriteWindow(const std::string& name) const;
  // A host control set as the host's user would, by parameter.
  void Set(int param, double plain);

  DigiHostEngine& Engine() { return mEngine; }
  DigiHostInstance* Instance() const { return mInstance; }
  Vexlora3* Plug() const { return mPlug; }
  WindowComparison& Comparison() { return mComparison; }

 private:
  plugin_test::UserFolder mFolder;  // outlives the engine and its instances
  DigiHostEngine mEngine;
  DigiHostInstance* mInstance = nullptr;
  Vexlora3* mPlug = nullptr;
  WindowComparison mComparison;
  int mTicks = 0;
};

}  // namespace redraw_test
