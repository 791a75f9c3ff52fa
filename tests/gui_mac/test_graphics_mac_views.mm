// The engine with a Cocoa view: opening and closing it, the blit into AppKit's current
// context, and the child window over a host's Carbon window.
#include <gtest/gtest.h>

#include "IGraphicsCocoa.h"
#include "IGraphicsMac.h"
#include "MacWorld.h"
#include "lice.h"

namespace {

class CocoaViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MacWorld::Reset();
    mPool = [[NSAutoreleasePool alloc] init];
  }
  void TearDown() override {
    [mPool release];
    MacWorld::Reset();
  }

  NSAutoreleasePool* mPool = nil;
};

}  // namespace

TEST_F(CocoaViewTest, ViewOpensInItsParentAndClosesOutOfIt) {
  IGraphicsMac engine(nullptr, 616, 352, 30);
  NSView* parent = [[NSView alloc] initWithFrame:NSMakeRect(0, 0, 800, 600)];
  void* opened = engine.OpenWindow(parent);
  ASSERT_NE(opened, nullptr);
  IGraphicsCocoa_vVexlora3_rtas* view = static_cast<IGraphicsCocoa_vVexlora3_rtas*>(opened);
  EXPECT_EQ(engine.GetWindow(), opened);
  EXPECT_TRUE(engine.WindowIsOpen());
  EXPECT_STREQ(engine.GetGUIAPI(), "Cocoa GUI");
  EXPECT_EQ([view superview], parent);
  EXPECT_EQ(view->mGraphics, &engine);
  EXPECT_DOUBLE_EQ([view frame].size.width, 616.0);

  // A second open replaces the first view.
  void* second = engine.OpenWindow(parent);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ([[parent subviews] count], 1u);
  EXPECT_EQ([[parent subviews] objectAtIndex:0], static_cast<id>(second));

  [static_cast<id>(second) retain];
  engine.CloseWindow();
  IGraphicsCocoa_vVexlora3_rtas* closed = static_cast<IGraphicsCocoa_vVexlora3_rtas*>(second);
  EXPECT_EQ(closed->mGraphics, nullptr) << "the view no longer refers to the engine";
  EXPECT_EQ([closed superview], nil);
  EXPECT_EQ([closed retainCount], 1u) << "neither the engine nor the parent holds it any more";
  [closed release];
  EXPECT_FALSE(engine.WindowIsOpen());
  EXPECT_EQ([[parent subviews] count], 0u);
  engine.CloseWindow();  // nothing open: nothing happens
  [parent release];
}

TEST_F(CocoaViewTest, BlitGoesIntoAppKitsCurrentContext) {
  IGraphicsMac engine(nullptr, 4, 2, 30);
  engine.PrepDraw();
  LICE_FillRect(engine.GetDrawBitmap(), 0, 0, 4, 1, LICE_ARGB(255, 255, 0, 0), 1.0f, 0);
  LICE_FillRect(engine.GetDrawBitmap(), 0, 1, 4, 1, LICE_ARGB(255, 0, 0, 255), 1.0f, 0);
  engine.OpenWindow(nullptr);
  EXPECT_FALSE(engine.DrawScreen(nullptr)) << "no context outside a draw";

  MacWindowPixels window(4, 2, 2.0);
  CGContextRef port = window.CreateContext(false);
  [NSGraphicsContext setCurrentContext:[NSGraphicsContext graphicsContextWithGraphicsPort:port flipped:NO]];
  EXPECT_TRUE(engine.DrawScreen(nullptr));
  [NSGraphicsContext setCurrentContext:nil];
  CGContextRelease(port);
  EXPECT_EQ(MacWorld::LastImageDrawn().fWidth, 8u) << "doubled at two pixels per point";
  EXPECT_EQ(window.Pixel(7, 0), 0xFFFF0000u) << "the back buffer's top row at the top";
  EXPECT_EQ(window.Pixel(0, 3), 0xFF0000FFu);
  engine.CloseWindow();
}

TEST_F(CocoaViewTest, ChildWindowOverAHostWindowComesAndGoes) {
  int carbonWindow = 0;
  MacWorld::RegisterHostWindow(&carbonWindow, CGRectMake(100.0, 50.0, 700.0, 400.0));
  IGraphicsMac engine(nullptr, 616, 352, 30);
  engine.AttachSubWindow(&carbonWindow);
  ASSERT_TRUE(engine.WindowIsOpen());

  NSView* view = static_cast<NSView*>(engine.GetWindow());
  NSWindow* child = [view window];
  ASSERT_NE(child, nil);
  EXPECT_TRUE([child isKindOfClass:[CustomCocoaWindow_vVexlora3_rtas class]]);
  NSWindow* host = [child parentWindow];
  ASSERT_NE(host, nil);
  EXPECT_EQ([host windowRef], &carbonWindow);
  // Centred in the wider host window.
  EXPECT_DOUBLE_EQ([child frame].origin.x, 100.0 + 42.0);
  EXPECT_DOUBLE_EQ([child frame].origin.y, 50.0);
  EXPECT_DOUBLE_EQ([child frame].size.width, 616.0);
  EXPECT_TRUE([child isOpaque]);
  EXPECT_FALSE([child hasShadow]);
  EXPECT_TRUE([child canHide]);
  EXPECT_EQ([host displayCount], 1);
  // The child comes to the front a moment later.
  EXPECT_FALSE([child isVisible]);
  MacWorld::RunPerforms(0.05);
  EXPECT_TRUE([child isVisible]);

  engine.RemoveSubWindow();
  EXPECT_FALSE(engine.WindowIsOpen());
  engine.RemoveSubWindow();  // nothing attached: nothing happens
}
