#pragma once
// The editor in a Cocoa view: the Carbon view tests' plug-in and probes, with the engine's view
// opened in the content view of a titled window on the screen. Objective-C++ only.
#include <string>
#include <vector>

#include "CocoaWorld.h"
#include "IGraphicsCocoa.h"
#include "carbon_view_support.h"

// The engine (616 x 352 at 30 frames per second) in a 616 x 352 window that is key; Open puts
// the view into the window's content view.
class CocoaEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MacWorld::Reset();
    mPool = [[NSAutoreleasePool alloc] init];
    plug.reset(new CarbonPlug);
    engine = new IGraphicsMac(plug.get(), 616, 352, 30);
    plug->AttachGraphics(engine);
    window = NewWindow();
    [window makeKeyAndOrderFront:nil];
  }
  void TearDown() override {
    plug.reset();
    for (NSWindow* w : mWindows) [w release];
    EXPECT_TRUE(MacWorld::CarbonMisuses().empty()) << "first: " << MacWorld::CarbonMisuses().front();
    [mPool release];
    MacWorld::Reset();
  }

  // A titled window, released by the fixture.
  NSWindow* NewWindow(NSRect frame = NSMakeRect(100, 100, 616, 352)) {
    NSWindow* w = [[NSWindow alloc] initWithContentRect:frame
                                              styleMask:NSTitledWindowMask
                                                backing:NSBackingStoreBuffered
                                                  defer:NO];
    [w setReleasedWhenClosed:NO];
    mWindows.push_back(w);
    return w;
  }
  void Open() { view = static_cast<IGraphicsCocoa_vVexlora3_rtas*>(engine->OpenWindow([window contentView])); }
  Probe* Add(const char* name, IRECT r, int paramIdx = -1, IColor fill = IColor(0, 0, 0, 0)) {
    Probe* probe = new Probe(plug.get(), name, r, paramIdx, fill);
    engine->AttachControl(probe);
    return probe;
  }

  // The window point of an editor point: the view's origin is its bottom-left corner, and the
  // engine's point lies 2 left of and 3 above the mouse.
  static NSPoint At(int x, int y) { return NSMakePoint(x + 2, 352 - y - 3); }
  void Send(NSEventType type, int x, int y, NSUInteger flags = 0, NSInteger clicks = 1,
            const void* carbonEvent = nullptr) {
    MacWorld::SendEvent(MacWorld::MouseEvent(type, [view window], At(x, y), flags, clicks, carbonEvent));
  }
  void Key(unsigned short keyCode, const std::string& characters) {
    MacWorld::SendEvent(MacWorld::KeyEvent([view window], keyCode, characters));
  }
  // The open text field, or nil.
  NSTextField* TextField() const { return view ? view->mTextFieldView : nil; }

  std::unique_ptr<CarbonPlug> plug;
  IGraphicsMac* engine = nullptr;  // the plug-in's
  NSWindow* window = nil;
  IGraphicsCocoa_vVexlora3_rtas* view = nil;

 private:
  NSAutoreleasePool* mPool = nil;
  std::vector<NSWindow*> mWindows;
};
