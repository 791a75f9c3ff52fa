// The meter's editor in a Cocoa view: the frame timer asks for the whole editor at first, and
// the window shows the engine's back buffer pixel for pixel, at one and at two pixels a point.
#include <string>

#include "CocoaWorld.h"
#include "IGraphicsMac.h"
#include "TestPictures.h"
#include "lice.h"
#include "plugin_test_support.h"

using namespace plugin_test;

namespace {

// The window's form of a back-buffer pixel: opaque 0xRRGGBB.
uint32_t Shown(LICE_pixel p) {
  return 0xFF000000u | static_cast<uint32_t>(LICE_GETR(p)) << 16 | static_cast<uint32_t>(LICE_GETG(p)) << 8 |
         static_cast<uint32_t>(LICE_GETB(p));
}

class CocoaEditor : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    MacWorld::Reset();
    mPool = [[NSAutoreleasePool alloc] init];
  }
  void TearDown() override {
    [mPool release];
    MacWorld::Reset();
  }

  UserFolder mFolder;
  NSAutoreleasePool* mPool = nil;
};

TEST_P(CocoaEditor, TheWindowShowsTheMetersBackBuffer) {
  const int scale = static_cast<int>(GetParam());
  MacWorld::SetBackingScaleFactor(scale);
  auto plug = NewPlug();
  IGraphics* editor = plug->GetGraphics();
  NSWindow* window = [[NSWindow alloc] initWithContentRect:NSMakeRect(100, 100, 616, 352)
                                                 styleMask:NSTitledWindowMask
                                                   backing:NSBackingStoreBuffered
                                                     defer:NO];
  [window setReleasedWhenClosed:NO];
  ASSERT_NE(editor->OpenWindow([window contentView]), nullptr);
  MacWorld::FireRunLoopTimers();
  ASSERT_TRUE(MacWorld::DisplayWindow(window));

  const MacWindowPixels* pixels = MacWorld::BackingStore(window);
  EXPECT_TRUE(pixels->WritePNG(PicturePath("cocoa-editor-" + std::to_string(scale) + "x.png")));
  LICE_IBitmap* buffer = editor->GetDrawBitmap();
  int differing = 0;
  int unlike = 0;
  for (int y = 0; y < 352; ++y) {
    for (int x = 0; x < 616; ++x) {
      const uint32_t drawn = Shown(*LICE_PixelAt(buffer, x, y));
      for (int d = 0; d < scale * scale; ++d) {
        if (pixels->Pixel(scale * x + d % scale, scale * y + d / scale) != drawn) ++differing;
      }
      if (drawn != Shown(*LICE_PixelAt(buffer, 0, 0))) ++unlike;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(unlike, 616 * 352 / 10) << "the meter shows more than its background";
  editor->CloseWindow();
  [window release];
}

INSTANTIATE_TEST_SUITE_P(Scales, CocoaEditor, ::testing::Values(1.0, 2.0));

// A click on the meter type's popup, through the window: the menu the view pops up answers, and
// the meter turns to EBU.
TEST_F(CocoaEditor, TheMeterTypesPopupChangesTheMeterThroughTheView) {
  auto plug = NewPlug();
  IGraphics* editor = plug->GetGraphics();
  NSWindow* window = [[NSWindow alloc] initWithContentRect:NSMakeRect(100, 100, 616, 352)
                                                 styleMask:NSTitledWindowMask
                                                   backing:NSBackingStoreBuffered
                                                     defer:NO];
  [window setReleasedWhenClosed:NO];
  [window makeKeyAndOrderFront:nil];
  editor->OpenWindow([window contentView]);
  MacWorld::FireRunLoopTimers();
  int control = -1;
  for (int i = 0; i < editor->GetNControls() && control < 0; ++i) {
    if (editor->GetControl(i)->ParamIdx() == PARAM_METER_TYPE && !editor->GetControl(i)->IsHidden()) control = i;
  }
  ASSERT_GE(control, 0);
  const IRECT* r = editor->GetControl(control)->GetRECT();
  // The view's point of the control's centre: bottom-left origin, 2 and 3 off the editor's.
  const NSPoint at = NSMakePoint((r->L + r->R) / 2 + 2, 352 - (r->T + r->B) / 2 - 3);
  MacWorld::ScriptContextMenuChoice({"EBU"});
  MacWorld::SendEvent(MacWorld::MouseEvent(NSLeftMouseDown, window, at));
  MacWorld::SendEvent(MacWorld::MouseEvent(NSLeftMouseUp, window, at));
  ASSERT_EQ(MacWorld::ContextMenusShown().size(), 1u);
  EXPECT_EQ(Value(plug.get(), PARAM_METER_TYPE), METER_TYPE_EBU);
  editor->CloseWindow();
  [window release];
}

}  // namespace
