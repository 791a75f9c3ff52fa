#pragma once
// The in-memory world behind the macOS stand-ins: the main display and its cursor, the system
// version and display profile, window pixels that contexts draw into, registered bundles, and
// the scripts that alerts, panels and the workspace answer from, with a record of what they
// were asked. Tests reset it, script it and read it; nothing here decides what the product does.
// Plain C++: usable from C++ and Objective-C++ alike.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CoreGraphics/CoreGraphics.h"

// A window's backing store in device pixels (points times the device scale), 0xAARRGGBB.
class MacWindowPixels {
 public:
  MacWindowPixels(int widthPoints, int heightPoints, double deviceScale, uint32_t fill = 0xFF000000u);

  int WidthPoints() const { return mWidthPoints; }
  int HeightPoints() const { return mHeightPoints; }
  double DeviceScale() const { return mScale; }
  int PixelWidth() const { return mPixelWidth; }
  int PixelHeight() const { return mPixelHeight; }
  // Row 0 is the top row; out of range gives 0.
  uint32_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, uint32_t argb);
  // Row y's PixelWidth pixels, y in range.
  uint32_t* Row(int y) { return mPixels.data() + static_cast<size_t>(y) * mPixelWidth; }
  void Fill(uint32_t argb);
  // As an 8-bit RGB PNG; false when the file cannot be written.
  bool WritePNG(const std::string& path) const;
  // The same to a stream open for writing, from where it stands; the caller closes it.
  bool WritePNG(FILE* file) const;

  // A context over these pixels for one draw, as the window system hands it to a view: user
  // space in points with the origin at the bottom left (topLeftOrigin: at the top left, y
  // downwards), clipped to the region being updated (in that user space). The caller releases it.
  CGContextRef CreateContext(bool topLeftOrigin, CGRect updateRegion);
  // Unclipped: the whole window is updated.
  CGContextRef CreateContext(bool topLeftOrigin);

 private:
  int mWidthPoints;
  int mHeightPoints;
  double mScale;
  int mPixelWidth;
  int mPixelHeight;
  std::vector<uint32_t> mPixels;
};

// What an alert showed. Button titles as shown ("OK" for the system's default, "" for none).
struct MacAlertShown {
  std::string fHeader;
  std::string fMessage;
  std::string fDefaultButton;
  std::string fAlternateButton;
  std::string fOtherButton;
  unsigned long fFlags;
  double fTimeout;
};

// What a save or open panel was run with.
struct MacPanelShown {
  bool fOpenPanel;
  std::string fDirectory;
  std::string fFile;
  std::vector<std::string> fTypes;  // setAllowedFileTypes: or the types passed to an open panel
  bool fAllowsOtherFileTypes;
  bool fCanChooseFiles;
  bool fCanChooseDirectories;
  bool fResolvesAliases;
};

// A scripted answer of a panel: the button (1 OK, 0 Cancel) and the chosen path.
struct MacPanelAnswer {
  int fButton;
  std::string fPath;
};

// The last image drawn into a context.
struct MacImageDrawn {
  size_t fWidth;
  size_t fHeight;
  size_t fBytesPerRow;
  uint32_t fBitmapInfo;
  const void* fBytes;  // where the image read its pixels
  CGColorSpaceRef fColorSpace;
  CGRect fRect;  // in user space
};

// Counts of what CoreGraphics, ColorSync and CoreFoundation have made and not yet freed.
struct MacObjectCounts {
  int fColorSpacesMade;
  int fDeviceRGBMade;
  int fDisplayProfileSpacesMade;
  int fColorSpacesLive;
  int fImagesLive;
  int fProvidersLive;
  int fContextsLive;
  int fProfilesOpen;
  int fCFStringsLive;
};

namespace MacWorld {

// Back to a fresh world: system 10.8.5 with a display profile, a 1440 x 900 main display with
// the cursor shown at its centre, no bundles, scripts, records or queued performs, no timers
// on the run loop and no posted events. Objects still alive keep working; the counts start
// again from them.
void Reset();

// What Gestalt answers for the system version (0x1085: 10.8.5).
void SetSystemVersion(int32_t version);
// Whether the system has a display profile for ColorSync.
void SetHasDisplayProfile(bool has);

// The main display in pixels and the cursor on it (global coordinates, top-left origin).
void SetMainDisplaySize(int width, int height);
void SetCursorPosition(double x, double y);
CGPoint CursorPosition();
bool CursorVisible();
// The next hide or show fails (kCGErrorFailure) and changes nothing.
void FailNextCursorCall();

// Alerts: answers (a kCFUserNotification...Response) in order; without one the default
// button is pressed.
void ScriptAlertAnswer(unsigned long response);
const std::vector<MacAlertShown>& AlertsShown();
// The next alert cannot be shown: it answers an error, shows nothing and sets no response.
void FailNextAlert();

// While a modal session runs (a Carbon popup menu, an AppKit context menu, a save or open
// panel, an alert) the system goes on turning the frame timers, as in menu tracking and modal
// run-loop modes: each session fires the Carbon event-loop timers and the run loop's timers of
// the common modes this many rounds before it answers (0 after a reset).
void SetModalTimerRounds(int rounds);

// Save and open panels: answers in order; without one the panel is cancelled.
void ScriptPanelAnswer(int button, const std::string& path);
const std::vector<MacPanelShown>& PanelsShown();

// Bundles: a folder (which must exist) found by its identifier; its executable is
// Contents/MacOS/<executableName>, its resources in Contents/Resources. Re-registering an
// identifier moves it.
void RegisterBundle(const std::string& identifier, const std::string& folder, const std::string& executableName);

// Host windows (a Carbon WindowRef) that AppKit can wrap (initWithWindowRef:): the frame of
// each on the screen, in points with the origin at the bottom left.
void RegisterHostWindow(void* windowRef, CGRect frame);
void ForgetHostWindow(void* windowRef);

// The shared workspace: what it was asked to open (each URL's absolute text) and its answers
// (true unless scripted).
void ScriptWorkspaceAnswer(bool opened);
const std::vector<std::string>& URLsOpened();

// How often AppKit was loaded into the process.
int ApplicationLoads();

// Objects autoreleased while no pool was in place: they leak, as on the real system.
int AutoreleasedWithoutPool();

// Performs queued with a delay (performSelector:withObject:afterDelay:): how many wait, and
// running those due within the given seconds from now, in order of their time.
int PendingPerforms();
void RunPerforms(double seconds);

const MacObjectCounts& Counts();
// The last image any context drew; fWidth 0 when none since the reset.
const MacImageDrawn& LastImageDrawn();

}  // namespace MacWorld

// The stand-ins' own side of the world (not for tests).
namespace MacWorldInternal {
MacObjectCounts& Counts();
MacImageDrawn& LastImageDrawn();
int32_t SystemVersion();
bool HasDisplayProfile();
void NoteApplicationLoad();
void NoteAutoreleasedWithoutPool();
unsigned long AlertAnswer(const MacAlertShown& shown);
MacPanelAnswer PanelAnswer(const MacPanelShown& shown);
struct BundleRecord {
  std::string fIdentifier;
  std::string fFolder;
  std::string fExecutable;
};
// The registered bundle, or null.
const BundleRecord* FindBundle(const std::string& identifier);
bool WorkspaceOpen(const std::string& url);
// False for a window that is not registered.
bool HostWindowFrame(void* windowRef, CGRect* frame);
// A perform after delay seconds: run runs it, drop lets go of what it holds without running.
void QueuePerform(double delay, std::function<void()> run, std::function<void()> drop);
// Called by each modal session before it answers: turns the timers (SetModalTimerRounds).
void RunModalSession();
// False once for each FailNextAlert.
bool AlertCanShow();
// The run loop's timers of the common modes, once (FoundationRunLoop.mm).
void FireCommonModeTimers();
// Empties the Carbon side of the world (CarbonWorld.h).
void ResetCarbon();
// Empties the AppKit side of the world (CocoaWorld.h).
void ResetCocoa();
}  // namespace MacWorldInternal
