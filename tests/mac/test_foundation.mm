// The Foundation and AppKit stand-ins on the GNU runtime.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "AppKit/AppKit.h"
#include "Carbon/Carbon.h"
#include "CocoaWorld.h"
#include "MacWorldFixture.h"

namespace {

int gDeallocs = 0;

}  // namespace

@interface CountedObject : NSObject {
 @public
  int mFired;
  id mLastArgument;
}
- (void)fire:(id)argument;
@end

@implementation CountedObject
- (void)fire:(id)argument {
  ++mFired;
  mLastArgument = argument;
}
- (void)dealloc {
  ++gDeallocs;
  [super dealloc];
}
@end

namespace {

using FoundationTest = MacWorldTest;

std::string Text(NSString* s) { return s ? [s UTF8String] : "(null)"; }

}  // namespace

TEST_F(FoundationTest, ObjectsLiveUntilTheLastReleaseAndPoolsReleaseWhatTheyHold) {
  gDeallocs = 0;
  CountedObject* object = [[CountedObject alloc] init];
  EXPECT_EQ([object retainCount], 1u);
  EXPECT_TRUE([object isKindOfClass:[NSObject class]]);
  EXPECT_TRUE([object respondsToSelector:@selector(fire:)]);
  EXPECT_FALSE([object respondsToSelector:@selector(close)]);
  [object retain];
  [object release];
  EXPECT_EQ(gDeallocs, 0);

  NSAutoreleasePool* outer = [[NSAutoreleasePool alloc] init];
  NSAutoreleasePool* inner = [[NSAutoreleasePool alloc] init];
  [object autorelease];
  [[[CountedObject alloc] init] autorelease];
  // Draining the outer pool drains the inner one with it.
  [outer release];
  (void)inner;
  EXPECT_EQ(gDeallocs, 2);

  EXPECT_EQ(MacWorld::AutoreleasedWithoutPool(), 0);
  CountedObject* unpooled = [[[CountedObject alloc] init] autorelease];  // would leak, as on the system
  EXPECT_EQ(MacWorld::AutoreleasedWithoutPool(), 1);
  [unpooled release];
}

TEST_F(FoundationTest, ConstantStringsHaveTheRuntimesLayout) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  NSString* constant = @"Vexlora3";
  EXPECT_TRUE([constant isKindOfClass:[NSString class]]);
  EXPECT_TRUE([constant isKindOfClass:[NSConstantString class]]);
  EXPECT_EQ(Text(constant), "Vexlora3");
  EXPECT_EQ([constant length], 8u);
  // isa, then the text, then its length, and nothing else.
  auto ivars = [](Class c) {
    unsigned int count = 0;
    Ivar* list = class_copyIvarList(c, &count);
    std::vector<std::pair<std::string, ptrdiff_t>> found;
    for (unsigned int i = 0; i < count; ++i) found.push_back({ivar_getName(list[i]), ivar_getOffset(list[i])});
    free(list);
    return found;
  };
  using Ivars = std::vector<std::pair<std::string, ptrdiff_t>>;
  EXPECT_EQ(ivars([NSObject class]), (Ivars{{"isa", 0}}));
  EXPECT_EQ(ivars([NSString class]), Ivars{});
  EXPECT_EQ(ivars([NSConstantString class]),
            (Ivars{{"c_string", sizeof(void*)}, {"len", sizeof(void*) + sizeof(char*)}}));
  [constant release];
  [constant release];
  EXPECT_EQ(Text(constant), "Vexlora3");
  EXPECT_TRUE([constant isEqualToString:[NSString stringWithUTF8String:"Vexlora3"]]);
  [pool release];
}

TEST_F(FoundationTest, StringsFromTextsAndPaths) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  EXPECT_EQ(Text([NSString stringWithCString:"Gr\xc3\xbc\xc3\x9f" encoding:NSUTF8StringEncoding]),
            "Gr\xc3\xbc\xc3\x9f");
  EXPECT_EQ([NSString stringWithCString:"bad \xff byte" encoding:NSUTF8StringEncoding], nil);
  EXPECT_EQ([NSString stringWithCString:"\xc0\xaf" encoding:NSUTF8StringEncoding], nil);  // overlong "/"
  EXPECT_EQ([NSString stringWithCString:nullptr encoding:NSUTF8StringEncoding], nil);
  EXPECT_EQ([NSString stringWithCString:"\xc3\xbc" encoding:NSASCIIStringEncoding], nil);

  struct Case {
    const char* fPath;
    const char* fLast;
    const char* fParent;
    const char* fExtension;
    const char* fWithoutExtension;
  };
  // clang-format off
  const Case cases[] = {
    {"/a/b/Vexlora3.dpm", "Vexlora3.dpm", "/a/b", "dpm", "/a/b/Vexlora3"},
    {"/a/b/",             "b",            "/a",   "",    "/a/b"},
    {"/a",                "a",            "/",    "",    "/a"},
    {"/",                 "/",            "/",    "",    "/"},
    {"name",              "name",         "",     "",    "name"},
    {"dir.x/name",        "name",         "dir.x","",    "dir.x/name"},
    {"img.PNG",           "img.PNG",      "",     "PNG", "img"},
    {"",                  "",             "",     "",    ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fPath);
    NSString* path = [NSString stringWithUTF8String:c.fPath];
    EXPECT_EQ(Text([path lastPathComponent]), c.fLast);
    EXPECT_EQ(Text([path stringByDeletingLastPathComponent]), c.fParent);
    EXPECT_EQ(Text([path pathExtension]), c.fExtension);
    EXPECT_EQ(Text([path stringByDeletingPathExtension]), c.fWithoutExtension);
  }
  EXPECT_EQ(Text([@"/a/" stringByAppendingPathComponent:@"/b"]), "/a/b");

  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(Text([@"~/Desktop" stringByExpandingTildeInPath]), "/home/someone/Desktop");
  EXPECT_EQ(Text([@"~other/x" stringByExpandingTildeInPath]), "~other/x");

  NSArray* parts = [@"fxp  txt" componentsSeparatedByString:@" "];
  ASSERT_EQ([parts count], 3u);
  EXPECT_EQ(Text([parts objectAtIndex:0]), "fxp");
  EXPECT_EQ(Text([parts objectAtIndex:1]), "");
  EXPECT_EQ(Text([parts objectAtIndex:2]), "txt");
  EXPECT_EQ([parts objectAtIndex:3], nil);
  [pool release];
  EXPECT_EQ(MacWorld::AutoreleasedWithoutPool(), 0);
}

TEST_F(FoundationTest, ArraysHoldTheirObjects) {
  gDeallocs = 0;
  NSMutableArray* array = [[NSMutableArray alloc] init];
  CountedObject* object = [[CountedObject alloc] init];
  [array addObject:object];
  [array addObject:object];
  [object release];
  EXPECT_EQ([array count], 2u);
  EXPECT_TRUE([array containsObject:object]);
  [array removeObjectAtIndex:0];
  EXPECT_EQ(gDeallocs, 0);
  [array release];
  EXPECT_EQ(gDeallocs, 1);
}

TEST_F(FoundationTest, BundlesFromRegisteredFolders) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  const std::string folder = mHome.Path() + "/Plug-Ins/Vexlora3.dpm";
  std::filesystem::create_directories(folder + "/Contents/MacOS");
  std::filesystem::create_directories(folder + "/Contents/Resources");
  std::ofstream(folder + "/Contents/Resources/knob.png") << "png";
  MacWorld::RegisterBundle("com.kestravond.vexlora3", folder, "Vexlora3");

  NSBundle* bundle = [NSBundle bundleWithIdentifier:@"com.kestravond.vexlora3"];
  ASSERT_NE(bundle, nil);
  EXPECT_EQ(Text([bundle bundlePath]), folder);
  EXPECT_EQ([bundle executablePath], nil);  // not there yet
  std::ofstream(folder + "/Contents/MacOS/Vexlora3") << "binary";
  EXPECT_EQ(Text([bundle executablePath]), folder + "/Contents/MacOS/Vexlora3");
  EXPECT_EQ(Text([bundle pathForResource:@"knob" ofType:@"png"]), folder + "/Contents/Resources/knob.png");
  EXPECT_EQ([bundle pathForResource:@"knob" ofType:@"PNG"], nil);
  EXPECT_EQ([bundle pathForResource:@"dial" ofType:@"png"], nil);

  EXPECT_EQ([NSBundle bundleWithIdentifier:@"com.kestravond.other"], nil);
  EXPECT_EQ([NSBundle bundleWithIdentifier:nil], nil);
  std::filesystem::remove_all(folder);
  EXPECT_EQ([NSBundle bundleWithIdentifier:@"com.kestravond.vexlora3"], nil);
  [pool release];
}

TEST_F(FoundationTest, URLsFromWellFormedTextsAndFilePaths) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  EXPECT_EQ(Text([[NSURL URLWithString:@"http://example.com/a?b=1#c"] absoluteString]), "http://example.com/a?b=1#c");
  EXPECT_EQ(Text([[NSURL URLWithString:@"http://example.com/a%20b"] absoluteString]), "http://example.com/a%20b");
  EXPECT_EQ([NSURL URLWithString:@"http://example.com/a b"], nil);
  EXPECT_EQ([NSURL URLWithString:@"http://example.com/%zz"], nil);
  EXPECT_EQ([NSURL URLWithString:nil], nil);

  NSURL* file = [NSURL fileURLWithPath:@"/tmp/a b/Manual.pdf"];
  EXPECT_TRUE([file isFileURL]);
  EXPECT_EQ(Text([file absoluteString]), "file:///tmp/a%20b/Manual.pdf");
  const std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(Text([[NSURL fileURLWithPath:@"x.pdf"] absoluteString]), "file://" + here + "/x.pdf");
  EXPECT_EQ([NSURL fileURLWithPath:nil], nil);
  [pool release];
}

TEST_F(FoundationTest, UserFoldersFollowThisMachinesConvention) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  setenv("HOME", "/home/someone", 1);
  NSArray* support = NSSearchPathForDirectoriesInDomains(NSApplicationSupportDirectory, NSUserDomainMask, YES);
  EXPECT_EQ(Text([support objectAtIndex:0]), mHome.Path());  // XDG_DATA_HOME
  unsetenv("XDG_DATA_HOME");
  support = NSSearchPathForDirectoriesInDomains(NSApplicationSupportDirectory, NSUserDomainMask, YES);
  EXPECT_EQ(Text([support objectAtIndex:0]), "/home/someone/.local/share");
  setenv("XDG_DATA_HOME", "relative/data", 1);  // not absolute: as if unset
  support = NSSearchPathForDirectoriesInDomains(NSApplicationSupportDirectory, NSUserDomainMask, NO);
  EXPECT_EQ(Text([support objectAtIndex:0]), "~/.local/share");
  NSArray* desktop = NSSearchPathForDirectoriesInDomains(NSDesktopDirectory, NSUserDomainMask, YES);
  EXPECT_EQ(Text([desktop objectAtIndex:0]), "/home/someone/Desktop");

  unsetenv("HOME");
  EXPECT_EQ([NSSearchPathForDirectoriesInDomains(NSApplicationSupportDirectory, NSUserDomainMask, YES) count], 0u);
  EXPECT_EQ([NSSearchPathForDirectoriesInDomains(NSDesktopDirectory, NSUserDomainMask, YES) count], 0u);
  [pool release];
}

TEST_F(FoundationTest, DelayedPerformsRunWhenTheirTimeHasComeOrAreDroppedByAReset) {
  gDeallocs = 0;
  CountedObject* target = [[CountedObject alloc] init];
  [target performSelector:@selector(fire:) withObject:@"arg" afterDelay:0.05];
  [target release];  // the queued perform keeps it alive
  EXPECT_EQ(MacWorld::PendingPerforms(), 1);
  MacWorld::RunPerforms(0.04);
  EXPECT_EQ(gDeallocs, 0);
  EXPECT_EQ(target->mFired, 0);
  MacWorld::RunPerforms(0.02);
  EXPECT_EQ(MacWorld::PendingPerforms(), 0);
  EXPECT_EQ(gDeallocs, 1);

  target = [[CountedObject alloc] init];
  [target performSelector:@selector(fire:) withObject:nil afterDelay:0.0];
  [target release];
  MacWorld::Reset();
  EXPECT_EQ(gDeallocs, 2);
}

using AppKitTest = MacWorldTest;

TEST_F(AppKitTest, ModalSessionsTurnTheTimersOfTheCommonModesAndAnAlertCanFailToShow) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  CountedObject* common = [[[CountedObject alloc] init] autorelease];
  CountedObject* plain = [[[CountedObject alloc] init] autorelease];
  NSTimer* commonTimer = [NSTimer timerWithTimeInterval:0.1
                                                 target:common
                                               selector:@selector(fire:)
                                               userInfo:nil
                                                repeats:YES];
  NSTimer* plainTimer = [NSTimer timerWithTimeInterval:0.1
                                                target:plain
                                              selector:@selector(fire:)
                                              userInfo:nil
                                               repeats:YES];
  [[NSRunLoop currentRunLoop] addTimer:commonTimer forMode:NSRunLoopCommonModes];
  [[NSRunLoop currentRunLoop] addTimer:plainTimer forMode:NSDefaultRunLoopMode];
  struct Carbon {
    int fTicks = 0;
    static void Proc(EventLoopTimerRef, void* user) { ++static_cast<Carbon*>(user)->fTicks; }
  } carbon;
  EventLoopTimerRef carbonTimer = nullptr;
  InstallEventLoopTimer(GetMainEventLoop(), 0.0, 0.1, NewEventLoopTimerUPP(Carbon::Proc), &carbon, &carbonTimer);

  // No rounds after a reset; then every kind of session turns them as often as set.
  CFOptionFlags response = 99;
  CFUserNotificationDisplayAlert(0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 &response);
  EXPECT_EQ(common->mFired, 0);
  MacWorld::SetModalTimerRounds(2);
  CFUserNotificationDisplayAlert(0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 &response);
  [[NSSavePanel savePanel] runModalForDirectory:@"/" file:@""];
  [NSMenu popUpContextMenu:[[[NSMenu alloc] initWithTitle:@""] autorelease]
                 withEvent:MacWorld::MouseEvent(NSLeftMouseDown, nil, NSMakePoint(0, 0))
                   forView:nil];
  MenuRef menu = nullptr;
  CreateNewMenu(200, 0, &menu);
  PopUpMenuSelect(menu, 0, 0, 1);
  ReleaseMenu(menu);
  EXPECT_EQ(common->mFired, 8);
  EXPECT_EQ(carbon.fTicks, 8);
  EXPECT_EQ(plain->mFired, 0) << "the default mode waits for the session to end";

  // An alert that cannot show answers an error and leaves the response alone.
  MacWorld::FailNextAlert();
  response = 99;
  EXPECT_NE(CFUserNotificationDisplayAlert(0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           &response),
            0);
  EXPECT_EQ(response, 99u);
  EXPECT_EQ(MacWorld::AlertsShown().size(), 2u);
  EXPECT_EQ(common->mFired, 8) << "no session ran";
  EXPECT_EQ(CFUserNotificationDisplayAlert(0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           &response),
            0);
  [commonTimer invalidate];
  [plainTimer invalidate];
  RemoveEventLoopTimer(carbonTimer);
  [pool release];
}

TEST_F(AppKitTest, PanelsAnswerFromTheScriptAndRecordHowTheyWereRun) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  NSSavePanel* save = [NSSavePanel savePanel];
  [save setAllowedFileTypes:[@"fxp" componentsSeparatedByString:@" "]];
  [save setAllowsOtherFileTypes:NO];
  MacWorld::ScriptPanelAnswer(NSOKButton, "/tmp/presets/Loud.fxp");
  EXPECT_EQ([save runModalForDirectory:@"/tmp/presets" file:@"Loud"], NSOKButton);
  EXPECT_EQ(Text([save filename]), "/tmp/presets/Loud.fxp");

  NSOpenPanel* open = [NSOpenPanel openPanel];
  [open setCanChooseDirectories:NO];
  [open setResolvesAliases:YES];
  // Unscripted: cancelled.
  EXPECT_EQ([open runModalForDirectory:@"~/Desktop" file:@"" types:[NSArray arrayWithObject:@"fxp"]], NSCancelButton);
  EXPECT_EQ([open filename], nil);

  ASSERT_EQ(MacWorld::PanelsShown().size(), 2u);
  const MacPanelShown& s = MacWorld::PanelsShown()[0];
  EXPECT_FALSE(s.fOpenPanel);
  EXPECT_EQ(s.fDirectory, "/tmp/presets");
  EXPECT_EQ(s.fFile, "Loud");
  EXPECT_EQ(s.fTypes, std::vector<std::string>{"fxp"});
  EXPECT_FALSE(s.fAllowsOtherFileTypes);
  const MacPanelShown& o = MacWorld::PanelsShown()[1];
  EXPECT_TRUE(o.fOpenPanel);
  EXPECT_TRUE(o.fCanChooseFiles);
  EXPECT_FALSE(o.fCanChooseDirectories);
  EXPECT_TRUE(o.fResolvesAliases);
  EXPECT_EQ(o.fDirectory, "~/Desktop");
  [pool release];
}

TEST_F(AppKitTest, WorkspaceMouseAndApplicationLoading) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  EXPECT_TRUE([[NSWorkspace sharedWorkspace] openURL:[NSURL URLWithString:@"http://example.com"]]);
  MacWorld::ScriptWorkspaceAnswer(false);
  EXPECT_FALSE([[NSWorkspace sharedWorkspace] openURL:[NSURL fileURLWithPath:@"/tmp/x"]]);
  EXPECT_FALSE([[NSWorkspace sharedWorkspace] openURL:nil]);
  EXPECT_EQ(MacWorld::URLsOpened(), (std::vector<std::string>{"http://example.com", "file:///tmp/x"}));

  MacWorld::SetCursorPosition(100.0, 40.0);
  EXPECT_DOUBLE_EQ([NSEvent mouseLocation].x, 100.0);
  EXPECT_DOUBLE_EQ([NSEvent mouseLocation].y, 860.0);  // from the bottom of a 900-pixel display

  EXPECT_TRUE(NSApplicationLoad());
  EXPECT_EQ(MacWorld::ApplicationLoads(), 1);
  [pool release];
}

TEST_F(AppKitTest, WindowsWrapHostWindowsAndCarryChildWindowsAndViews) {
  int hostWindow = 0;  // stands for a Carbon window
  EXPECT_EQ([[NSWindow alloc] initWithWindowRef:&hostWindow], nil);
  MacWorld::RegisterHostWindow(&hostWindow, CGRectMake(50.0, 60.0, 700.0, 400.0));
  NSWindow* host = [[NSWindow alloc] initWithWindowRef:&hostWindow];
  ASSERT_NE(host, nil);
  EXPECT_DOUBLE_EQ([host frame].size.width, 700.0);
  EXPECT_EQ([host windowRef], &hostWindow);

  NSWindow* child = [[NSWindow alloc] initWithContentRect:NSMakeRect(92.0, 60.0, 616.0, 352.0)
                                                styleMask:NSBorderlessWindowMask
                                                  backing:NSBackingStoreBuffered
                                                    defer:NO];
  EXPECT_DOUBLE_EQ([[child contentView] frame].size.height, 352.0);
  NSView* view = [[NSView alloc] initWithFrame:NSMakeRect(0.0, 0.0, 616.0, 352.0)];
  [[child contentView] addSubview:view];
  EXPECT_EQ([view window], child);
  EXPECT_EQ([view superview], [child contentView]);
  [view release];  // the content view holds it
  EXPECT_EQ([[[child contentView] subviews] count], 1u);
  [view addToolTipRect:NSMakeRect(0, 0, 1, 1) owner:nil userData:nullptr];
  EXPECT_EQ([view toolTipCount], 1u);
  [view removeAllToolTips];
  EXPECT_EQ([view toolTipCount], 0u);

  [host addChildWindow:child ordered:NSWindowAbove];
  EXPECT_EQ([[host childWindows] objectAtIndex:0], child);
  EXPECT_EQ([child parentWindow], host);
  [child orderFront:nil];
  EXPECT_TRUE([child isVisible]);
  [child orderOut:nil];
  EXPECT_FALSE([child isVisible]);
  [host removeChildWindow:child];
  EXPECT_EQ([[host childWindows] count], 0u);
  [child close];  // released when closed
  [host close];
}

TEST_F(AppKitTest, GraphicsContextsHoldTheirPort) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  MacWindowPixels window(10, 10, 1.0);
  CGContextRef port = window.CreateContext(false);
  NSGraphicsContext* context = [NSGraphicsContext graphicsContextWithGraphicsPort:port flipped:YES];
  CGContextRelease(port);
  EXPECT_EQ(MacWorld::Counts().fContextsLive, 1);
  EXPECT_EQ([context graphicsPort], port);
  EXPECT_TRUE([context isFlipped]);
  [NSGraphicsContext setCurrentContext:context];
  EXPECT_EQ([NSGraphicsContext currentContext], context);
  [NSGraphicsContext setCurrentContext:nil];
  [pool release];
  EXPECT_EQ(MacWorld::Counts().fContextsLive, 0);
  EXPECT_EQ([NSGraphicsContext graphicsContextWithGraphicsPort:nullptr flipped:NO], nil);
}
