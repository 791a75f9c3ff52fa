/*
 * Keeps one process-wide record of a simulated Mac desktop and lets two groups of callers work on
 * it. MacWorld functions set up answers, failures and geometry and read back what happened;
 * MacWorldInternal and CoreGraphics display functions consume those scripts and log requests into
 * the same record. Answers are queued and taken oldest first, with a fixed fallback once a queue
 * is empty, so scripts must be in place before the call they answer. Time passes for delayed
 * performs only when RunPerforms advances the clock. Window pixel buffers stand apart from that
 * shared state and can be written out as PNG.
 */
#include "MacWorld.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

#include "CarbonWorld.h"

namespace {

// A delayed call waiting for its time. RunPerforms takes it out and calls fRun, while Reset calls
// fDrop instead, so a perform ends through one of the two and not both.
struct QueuedPerform {
  // An absolute time on World's fClock, not the delay that was asked for.
  double fDue;
  // Breaks ties between equal due times, so the one queued first runs first.
  long fOrder;
  std::function<void()> fRun;
  std::function<void()> fDrop;
};

struct World {
  int32_t fSystemVersion = 0x1085;
  bool fHasDisplayProfile = true;
  int fDisplayWidth = 1440;
  int fDisplayHeight = 900;
  CGPoint fCursor = {720.0, 450.0};
  // Nested hides add up: after two hides it takes two successful shows before CursorVisible is
  // true again.
  int fCursorHides = 0;
  // A flag rather than a count: asking twice before the next hide or show still fails just one
  // call. Alert failures, by contrast, add up in fAlertFailures.
  bool fFailNextCursorCall = false;
  std::deque<unsigned long> fAlertAnswers;
  std::vector<MacAlertShown> fAlerts;
  int fAlertFailures = 0;
  int fModalTimerRounds = 0;
  std::deque<MacPanelAnswer> fPanelAnswers;
  std::vector<MacPanelShown> fPanels;
  std::vector<MacWorldInternal::BundleRecord> fBundles;
  std::vector<std::pair<void*, CGRect>> fHostWindows;
  std::deque<bool> fWorkspaceAnswers;
  std::vector<std::string> fURLsOpened;
  int fApplicationLoads = 0;
  int fAutoreleasedWithoutPool = 0;
  double fClock = 0.0;  // seconds run by RunPerforms
  long fPerformOrder = 0;
  std::vector<QueuedPerform> fPerforms;
  MacObjectCounts fCounts = {};
  MacImageDrawn fLastImage = {};
};

World& TheWorld() {
  static World* world = new World();  // lives to the end of the process, like the system
  return *world;
}

}  // namespace

// Negative sizes become 0, and a scale that is zero, negative or NaN becomes 1. The pixel sizes
// are computed from the members already cleaned up, so this relies on their declaration order in
// the class. 101 points at scale 1.5 give 151.5, which lround takes to 152 pixels.
MacWindowPixels::MacWindowPixels(int widthPoints, int heightPoints, double deviceScale, uint32_t fill)
    : mWidthPoints(std::max(widthPoints, 0)),
      mHeightPoints(std::max(heightPoints, 0)),
      mScale(deviceScale > 0.0 ? deviceScale : 1.0),
      mPixelWidth(static_cast<int>(std::lround(mWidthPoints * mScale))),
      mPixelHeight(static_cast<int>(std::lround(mHeightPoints * mScale))),
      mPixels(static_cast<size_t>(mPixelWidth) * mPixelHeight, fill) {}

uint32_t MacWindowPixels::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= mPixelWidth || y >= mPixelHeight) return 0;
  // Rows are packed with no padding: in a buffer 4 pixels wide, (1, 2) is at index 2 * 4 + 1 = 9.
  return mPixels[static_cast<size_t>(y) * mPixelWidth + x];
}

void MacWindowPixels::SetPixel(int x, int y, uint32_t argb) {
  if (x < 0 || y < 0 || x >= mPixelWidth || y >= mPixelHeight) return;
  mPixels[static_cast<size_t>(y) * mPixelWidth + x] = argb;
}

void MacWindowPixels::Fill(uint32_t argb) { std::fill(mPixels.begin(), mPixels.end(), argb); }

namespace {

// The pixels as 8-bit RGB, written by one of libpng's simplified writers: write(image, rows).
template <typename Writer>
bool WriteRGB(int width, int height, const std::vector<uint32_t>& pixels, Writer write) {
  if (width <= 0 || height <= 0) return false;
  // Three bytes a pixel; the alpha in the top byte is dropped, not blended. 0x80102030 becomes 10
  // 20 30 in hex.
  std::vector<unsigned char> rgb(pixels.size() * 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    rgb[3 * i] = static_cast<unsigned char>(pixels[i] >> 16);
    rgb[3 * i + 1] = static_cast<unsigned char>(pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<unsigned char>(pixels[i]);
  }
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  const bool written = write(&image, rgb.data()) != 0;
  png_image_free(&image);
  return written;
}

}  // namespace

bool MacWindowPixels::WritePNG(const std::string& path) const {
  return WriteRGB(mPixelWidth, mPixelHeight, mPixels, [&](png_image* image, const void* rows) {
    // The first 0 asks for no conversion to 8 bits, as the data already is; the second is the row
    // stride, which libpng then works out as tightly packed rows.
    return png_image_write_to_file(image, path.c_str(), 0, rows, 0, nullptr);
  });
}

bool MacWindowPixels::WritePNG(FILE* file) const {
  return WriteRGB(mPixelWidth, mPixelHeight, mPixels, [&](png_image* image, const void* rows) {
    return png_image_write_to_stdio(image, file, 0, rows, 0, nullptr);
  });
}

CGContextRef MacWindowPixels::CreateContext(bool topLeftOrigin) {
  // The region is in points, as user space is, so the pixel sizes would be wrong here at a scale
  // other than 1.
  return CreateContext(topLeftOrigin, CGRectMake(0.0, 0.0, mWidthPoints, mHeightPoints));
}

namespace MacWorld {

void Reset() {
  World& w = TheWorld();
  // Dropping comes before the counts are copied, so that anything a drop frees is already off the
  // live counts carried over.
  for (QueuedPerform& p : w.fPerforms) {
    if (p.fDrop) p.fDrop();
  }
  const MacObjectCounts counts = w.fCounts;
  // Assigns into the same object, so references handed out earlier, such as the one from Counts,
  // still refer to the live world.
  w = World();
  // Objects made before the reset are still alive and will be freed later.
  w.fCounts.fColorSpacesLive = counts.fColorSpacesLive;
  w.fCounts.fImagesLive = counts.fImagesLive;
  w.fCounts.fProvidersLive = counts.fProvidersLive;
  w.fCounts.fContextsLive = counts.fContextsLive;
  w.fCounts.fProfilesOpen = counts.fProfilesOpen;
  w.fCounts.fCFStringsLive = counts.fCFStringsLive;
  // Runs after the live counts are restored, so objects released here are taken off the new
  // counts.
  MacWorldInternal::ResetCarbon();
  MacWorldInternal::ResetCocoa();
}

void SetSystemVersion(int32_t version) { TheWorld().fSystemVersion = version; }
void SetHasDisplayProfile(bool has) { TheWorld().fHasDisplayProfile = has; }

void SetMainDisplaySize(int width, int height) {
  // At least 1 pixel, because moving the cursor clamps to size - 1 and std::clamp needs an upper
  // bound no lower than 0.
  TheWorld().fDisplayWidth = std::max(width, 1);
  TheWorld().fDisplayHeight = std::max(height, 1);
}

// Stored as given, even off the display; only CGDisplayMoveCursorToPoint clamps.
void SetCursorPosition(double x, double y) { TheWorld().fCursor = CGPointMake(x, y); }
CGPoint CursorPosition() { return TheWorld().fCursor; }
bool CursorVisible() { return TheWorld().fCursorHides == 0; }
void FailNextCursorCall() { TheWorld().fFailNextCursorCall = true; }

void ScriptAlertAnswer(unsigned long response) { TheWorld().fAlertAnswers.push_back(response); }
const std::vector<MacAlertShown>& AlertsShown() { return TheWorld().fAlerts; }
void FailNextAlert() { ++TheWorld().fAlertFailures; }

void SetModalTimerRounds(int rounds) { TheWorld().fModalTimerRounds = std::max(rounds, 0); }

void ScriptPanelAnswer(int button, const std::string& path) { TheWorld().fPanelAnswers.push_back({button, path}); }
const std::vector<MacPanelShown>& PanelsShown() { return TheWorld().fPanels; }

void RegisterBundle(const std::string& identifier, const std::string& folder, const std::string& executableName) {
  std::vector<MacWorldInternal::BundleRecord>& bundles = TheWorld().fBundles;
  bundles.erase(std::remove_if(bundles.begin(), bundles.end(),
                               [&](const MacWorldInternal::BundleRecord& b) { return b.fIdentifier == identifier; }),
                bundles.end());
  bundles.push_back({identifier, folder, executableName});
}

void RegisterHostWindow(void* windowRef, CGRect frame) {
  // Removing an earlier entry first keeps one frame per window, so registering again replaces the
  // frame.
  ForgetHostWindow(windowRef);
  TheWorld().fHostWindows.push_back({windowRef, frame});
}

void ForgetHostWindow(void* windowRef) {
  auto& windows = TheWorld().fHostWindows;
  windows.erase(std::remove_if(windows.begin(), windows.end(), [&](const auto& w) { return w.first == windowRef; }),
                windows.end());
}

void ScriptWorkspaceAnswer(bool opened) { TheWorld().fWorkspaceAnswers.push_back(opened); }
const std::vector<std::string>& URLsOpened() { return TheWorld().fURLsOpened; }

int ApplicationLoads() { return TheWorld().fApplicationLoads; }
int AutoreleasedWithoutPool() { return TheWorld().fAutoreleasedWithoutPool; }

int PendingPerforms() { return static_cast<int>(TheWorld().fPerforms.size()); }

// Runs what falls due up to and including the end time, counting performs queued on the way. From
// clock 0, RunPerforms(2) runs one due at 1; if that queues another with delay 0.5, it is due at
// 1.5 and runs in the same call.
void RunPerforms(double seconds) {
  World& w = TheWorld();
  const double until = w.fClock + seconds;
  for (;;) {
    // A perform may queue others; take the earliest due each time.
    auto next = std::min_element(w.fPerforms.begin(), w.fPerforms.end(), [](const auto& a, const auto& b) {
      return a.fDue < b.fDue || (a.fDue == b.fDue && a.fOrder < b.fOrder);
    });
    if (next == w.fPerforms.end() || next->fDue > until) break;
    // Taken out before it runs: fRun may queue another perform, and growing the vector would
    // invalidate the iterator.
    QueuedPerform p = std::move(*next);
    w.fPerforms.erase(next);
    // The clock stands at the due time during the call, so new delays count from there and not
    // from the start of RunPerforms.
    w.fClock = std::max(w.fClock, p.fDue);
    if (p.fRun) p.fRun();
  }
  w.fClock = until;
}

const MacObjectCounts& Counts() { return TheWorld().fCounts; }
const MacImageDrawn& LastImageDrawn() { return TheWorld().fLastImage; }

}  // namespace MacWorld

namespace MacWorldInternal {

MacObjectCounts& Counts() { return TheWorld().fCounts; }
MacImageDrawn& LastImageDrawn() { return TheWorld().fLastImage; }
int32_t SystemVersion() { return TheWorld().fSystemVersion; }
bool HasDisplayProfile() { return TheWorld().fHasDisplayProfile; }
void NoteApplicationLoad() { ++TheWorld().fApplicationLoads; }
void NoteAutoreleasedWithoutPool() { ++TheWorld().fAutoreleasedWithoutPool; }

// Since the limit is read again each round, a callback that resets the world ends the session's
// rounds.
void RunModalSession() {
  // Read each round: a timer's callback may change the world.
  for (int round = 0; round < TheWorld().fModalTimerRounds; ++round) {
    MacWorld::FireTimers(1);
    FireCommonModeTimers();
  }
}

// Uses up one pending failure per call, so ask once for each alert.
bool AlertCanShow() {
  World& w = TheWorld();
  if (w.fAlertFailures <= 0) return true;
  --w.fAlertFailures;
  return false;
}

unsigned long AlertAnswer(const MacAlertShown& shown) {
  World& w = TheWorld();
  // Recorded before the answer is looked up, so an alert with no scripted answer still shows in
  // AlertsShown.
  w.fAlerts.push_back(shown);
  if (w.fAlertAnswers.empty()) return 0;  // the default button
  const unsigned long answer = w.fAlertAnswers.front();
  w.fAlertAnswers.pop_front();
  return answer;
}

MacPanelAnswer PanelAnswer(const MacPanelShown& shown) {
  World& w = TheWorld();
  w.fPanels.push_back(shown);
  if (w.fPanelAnswers.empty()) return {0, ""};
  const MacPanelAnswer answer = w.fPanelAnswers.front();
  w.fPanelAnswers.pop_front();
  return answer;
}

// The result points into the bundle vector, so it holds only until the next RegisterBundle or
// Reset.
const BundleRecord* FindBundle(const std::string& identifier) {
  for (const BundleRecord& b : TheWorld().fBundles) {
    if (b.fIdentifier == identifier) return &b;
  }
  return nullptr;
}

bool WorkspaceOpen(const std::string& url) {
  World& w = TheWorld();
  // Logged whatever the answer, so a refused URL is listed too.
  w.fURLsOpened.push_back(url);
  if (w.fWorkspaceAnswers.empty()) return true;
  const bool answer = w.fWorkspaceAnswers.front();
  w.fWorkspaceAnswers.pop_front();
  return answer;
}

bool HostWindowFrame(void* windowRef, CGRect* frame) {
  for (const auto& w : TheWorld().fHostWindows) {
    if (w.first != windowRef) continue;
    if (frame) *frame = w.second;
    return true;
  }
  return false;
}

// Due time counts from the current clock, with a negative delay taken as 0. Nothing runs here,
// even with no delay; it waits for RunPerforms.
void QueuePerform(double delay, std::function<void()> run, std::function<void()> drop) {
  World& w = TheWorld();
  w.fPerforms.push_back({w.fClock + std::max(delay, 0.0), w.fPerformOrder++, std::move(run), std::move(drop)});
}

}  // namespace MacWorldInternal

// The display and the cursor, ColorSync and Gestalt live with the world they report.

CGDirectDisplayID CGMainDisplayID(void) { return 1; }

size_t CGDisplayPixelsWide(CGDirectDisplayID display) {
  return display == 1 ? static_cast<size_t>(TheWorld().fDisplayWidth) : 0;
}

size_t CGDisplayPixelsHigh(CGDirectDisplayID display) {
  return display == 1 ? static_cast<size_t>(TheWorld().fDisplayHeight) : 0;
}

namespace {

bool CursorCallFails(CGDirectDisplayID display) {
  World& w = TheWorld();
  // Checked before the flag, so a call for an unknown display fails without using up the scripted
  // failure.
  if (display != 1) return true;
  if (!w.fFailNextCursorCall) return false;
  w.fFailNextCursorCall = false;
  return true;
}

}  // namespace

CGError CGDisplayHideCursor(CGDirectDisplayID display) {
  if (CursorCallFails(display)) return kCGErrorFailure;
  ++TheWorld().fCursorHides;
  return kCGErrorSuccess;
}

CGError CGDisplayShowCursor(CGDirectDisplayID display) {
  if (CursorCallFails(display)) return kCGErrorFailure;
  World& w = TheWorld();
  // Stays at 0 when the cursor is already visible, so a surplus show succeeds and does not cancel
  // a later hide.
  if (w.fCursorHides > 0) --w.fCursorHides;
  return kCGErrorSuccess;
}

CGError CGDisplayMoveCursorToPoint(CGDirectDisplayID display, CGPoint point) {
  if (display != 1) return kCGErrorFailure;
  World& w = TheWorld();
  // The last position is size - 1: on a 1440-wide display, x = 2000 lands on 1439. A pending
  // FailNextCursorCall is neither checked nor used up here.
  w.fCursor.x = std::clamp(point.x, 0.0, static_cast<double>(w.fDisplayWidth - 1));
  w.fCursor.y = std::clamp(point.y, 0.0, static_cast<double>(w.fDisplayHeight - 1));
  return kCGErrorSuccess;
}
