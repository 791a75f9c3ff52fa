// The host's thread sets parameters and control values while the editor's thread ticks and
// draws: nothing here takes the plug-in mutex on the draw path, and ThreadSanitizer must see no
// race.
#include <atomic>
#include <thread>

#include "gui_test_support.h"

namespace {

// Draws from its value and from its parameter's, as the value controls do.
class ValueControl : public IControl {
 public:
  ValueControl(IPlugBase* plug, IRECT r, int paramIdx)
      : IControl(plug, IRECTResize(r.L, r.T, r.W(), r.H()), paramIdx) {}
  bool Draw(IGraphics* g) override {
    char text[64];
    mPlug->GetParam(mParamIdx)->GetDisplayForHost(mPlug->GetParam(mParamIdx)->mValue, false, text);
    const IColor shade(255, static_cast<int>(mValue * 255.0), 0, 0);
    IRECT r = mRECT;
    g->FillIRect(&shade, &r);
    return text[0] != '\0';
  }
};

}  // namespace

TEST_F(EditorTest, HostThreadValuesWhileTheEditorDraws) {
  for (int i = 0; i < 4; ++i)
    graphics->AttachControl(new ValueControl(&plug, IRECT(i * 20, 0, i * 20 + 20, 20), kGain));
  std::atomic<bool> stop{false};
  std::thread host([&] {
    for (int n = 0; !stop.load(); ++n) {
      const double plain = -12.0 + (n % 240) * 0.1;
      WDL_MutexLock lock(plug.GetMutex());
      plug.GetParam(kGain)->mValue = plain;
      graphics->SetParameterFromPlug(kGain, plain, false);
      graphics->SetControlFromPlug(n % 4, (n % 100) / 100.0);
    }
  });
  int drawn = 0;
  for (int tick = 0; tick < 2000; ++tick) drawn += graphics->Tick();
  stop = true;
  host.join();
  EXPECT_GT(drawn, 0);
  EXPECT_EQ(plug.TakeLog().size(), 0u) << "values from the host are not pushed back to it";
}
