// The editor drawn by the product's own engine after a signal played through the plug-in.
#include "editor_test_support.h"

using namespace plugin_test;
using namespace editor_test;

namespace {

class EditorRender : public ::testing::Test {
 protected:
  void SetUp() override {
    mPlug = NewPlug();
    ConnectHost(mPlug.get(), 2, 48000.0);
    mGraphics = mPlug->GetGraphics();
    mPlug->OnGUIOpen();
  }

  void PlayAndTick(const Channels& in, int ticks = 2) {
    Channels out;
    Play(mPlug.get(), in, &out, {512});
    for (int i = 0; i < ticks; ++i) Tick(mGraphics);
  }

  UserFolder mFolder;
  std::unique_ptr<Vexlora3> mPlug;
  IGraphics* mGraphics = nullptr;
};

TEST_F(EditorRender, RMSViewAfterASignal) {
  PlayAndTick(TestSignal(2, 48000 * 3, 48000.0));
  RedrawAll(mGraphics);
  EXPECT_NE(WritePNG(mGraphics, "editor_rms"), "");
  WriteZoomPNG(mGraphics, "zoom_logo", IRECT(490, 0, 616, 90), 4);
  WriteZoomPNG(mGraphics, "zoom_settings", IRECT(0, 30, 300, 90), 3);
  WriteZoomPNG(mGraphics, "zoom_bars", IRECT(396, 88, 616, 352), 3);
}

TEST_F(EditorRender, EBUViewAfterASignal) {
  SetPlain(mPlug.get(), PARAM_METER_TYPE, METER_TYPE_EBU);
  PlayAndTick(TestSignal(2, 48000 * 4, 48000.0));
  RedrawAll(mGraphics);
  EXPECT_NE(WritePNG(mGraphics, "editor_ebu"), "");
}

}  // namespace
