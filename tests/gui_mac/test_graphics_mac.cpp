// The macOS editor engine on the stand-in: the blit's steps, resizing, message boxes, panels
// without a view, folders, cursor, URLs and PNG resources.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ApplicationServices/ApplicationServices.h"
#include "IGraphicsMac.h"
#include "IPlugBase.h"
#include "MacWorld.h"
#include "TempHome.h"
#include "TestPictures.h"
#include "lice.h"

namespace {

// The least plug-in that counts the engine's window-resize requests.
class ResizeCountingPlug : public IPlugBase {
 public:
  ResizeCountingPlug()
      : IPlugBase(1, "1-1", 1, "Effect", "Product", "Maker", 0x00010200, 'QV17', 'QVSN', 0, false, false, false,
                  kAPIRTAS) {}
  // The host callbacks do nothing and the queries answer fixed values, so no result in these tests
  // depends on a host.
  void BeginInformHostOfParamChange(int) override {}
  void InformHostOfParamChange(int, double) override {}
  void EndInformHostOfParamChange(int) override {}
  void InformHostOfProgramChange() override {}
  int GetSamplePos() override { return 0; }
  double GetTempo() override { return 120.0; }
  void GetTimeSig(int* n, int* d) override { *n = *d = 4; }
  void GetTime(ITimeInfo*) override {}
  // Counts the request and resizes nothing. A test reads mResizeRequests to learn whether the
  // engine's Resize got as far as asking the plug-in.
  void ResizeGraphics(int, int, int) override { ++mResizeRequests; }
  bool SendMidiMsg(IMidiMsg*) override { return false; }
  void PresetsChangedByHost() override {}

  int mResizeRequests = 0;
};

// The engine with its blit steps and buffers in reach.
class MacEngine : public IGraphicsMac {
 public:
  // PrepDraw runs here because the tests paint and blit straight after construction, with no
  // window opened. The plug may stay null for a test that does not call Resize; the two that do
  // pass a ResizeCountingPlug.
  MacEngine(int w, int h, IPlugBase* plug = nullptr) : IGraphicsMac(plug, w, h, 30) { PrepDraw(); }
  using IGraphicsMac::DrawToContext;
  // Handed out by reference, so that a test can overwrite the doubled pixels in place and compare
  // the buffer's address between blits.
  WDL_HeapBuf& RetinaPixels() { return mRetinaPixels; }
  CGColorSpaceRef ScreenColorSpace() const { return mScreenColorSpace; }
  bool CursorHidden() const { return mCursorHidden; }
  int HiddenX() const { return mHiddenCursorX; }
  int HiddenY() const { return mHiddenCursorY; }

  // A distinct colour per back-buffer pixel, with an alpha that the screen never shows.
  static uint32_t Colour(int x, int y) { return 0x100000u * (x + 1) + 0x1000u * (y + 1) + 0x40u; }
  // Fills the back buffer with Colour under alpha 0x33. The tests expect kOpaque in the window, so
  // a blit that let the buffer's alpha through would be caught. Colour(4, 2) is 0x503040, for
  // example. The width must stay at 15 pixels or less: x = 15 gives 0x1000000, which no longer
  // fits the 24 bits written here.
  void Paint() {
    LICE_IBitmap* bitmap = GetDrawBitmap();
    for (int y = 0; y < bitmap->getHeight(); ++y) {
      for (int x = 0; x < bitmap->getWidth(); ++x) {
        const uint32_t rgb = Colour(x, y);
        *LICE_PixelAt(bitmap, x, y) = LICE_ARGB(0x33, rgb >> 16, (rgb >> 8) & 0xff, rgb & 0xff);
      }
    }
  }
  // The blit into a window of the engine's size at the device scale, through a context with a
  // top-left origin turned back as the Carbon view turns it.
  void BlitInto(MacWindowPixels* window) {
    CGContextRef context = window->CreateContext(true);
    // The order matters. Translating first and flipping second takes a height y to GetHeight() -
    // y: with a height of 3, 0 lands on 3 and 3 on 0. Flipping first would turn the shift round as
    // well and put the picture outside the window.
    CGContextTranslateCTM(context, 0.0, GetHeight());
    CGContextScaleCTM(context, 1.0, -1.0);
    DrawToContext(context);
    // The context serves one blit; the pixels stay in the window for the test to read.
    CGContextRelease(context);
  }
};

class MacEngineTest : public ::testing::Test {
 protected:
  // MacWorld is shared by all the tests through static calls, so it is reset on both sides of each
  // one; otherwise scripted answers, pending failures and counts would carry over. An engine local
  // to a test body is destroyed before TearDown, so its releases still reach the counts they
  // belong to.
  void SetUp() override { MacWorld::Reset(); }
  void TearDown() override { MacWorld::Reset(); }

  TempHome mHome;
};

// Or-ed onto a 24-bit colour to give the pixel expected in a window, where the back buffer's own
// alpha has no effect.
const uint32_t kOpaque = 0xFF000000u;

}  // namespace

TEST_F(MacEngineTest, ConstructionLoadsAppKitAndOpensNoWindow) {
  MacEngine engine(616, 352);
  EXPECT_EQ(MacWorld::ApplicationLoads(), 1);
  EXPECT_FALSE(engine.WindowIsOpen());
  EXPECT_EQ(engine.GetWindow(), nullptr);
  EXPECT_STREQ(engine.GetGUIAPI(), "Cocoa GUI");
  // Nothing to show into without a view, and nothing made for it.
  EXPECT_FALSE(engine.DrawScreen(nullptr));
  // The colour space is made for the first blit and not by the constructor, so a DrawScreen that
  // has nowhere to draw must leave this count at zero.
  EXPECT_EQ(MacWorld::Counts().fColorSpacesMade, 0);
  EXPECT_EQ(MacWorld::LastImageDrawn().fWidth, 0u);
}

TEST_F(MacEngineTest, BackBufferIsShownWholeAndUprightOnAScreenOfOnePixelPerPoint) {
  MacEngine engine(5, 3);
  engine.Paint();
  MacWindowPixels window(5, 3, 1.0);
  engine.BlitInto(&window);
  const MacImageDrawn& image = MacWorld::LastImageDrawn();
  EXPECT_EQ(image.fBytes, engine.GetDrawBitmap()->getBits()) << "shown without a copy";
  EXPECT_EQ(image.fWidth, 5u);
  EXPECT_EQ(image.fHeight, 3u);
  // The row span counts pixels and LICE may pad it beyond the width, so the expected stride comes
  // from the span and not from 5 x 4 bytes.
  EXPECT_EQ(image.fBytesPerRow, 4u * engine.GetDrawBitmap()->getRowSpan());
  EXPECT_EQ(image.fBitmapInfo, 6u);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(window.Pixel(x, y), kOpaque | MacEngine::Colour(x, y)) << x << "," << y;
  }
  // The image and its data provider last for one blit. The colour space is left out here because
  // the engine keeps it until its own end.
  EXPECT_EQ(MacWorld::Counts().fImagesLive, 0);
  EXPECT_EQ(MacWorld::Counts().fProvidersLive, 0);
  EXPECT_EQ(engine.RetinaPixels().GetSize(), 0) << "no doubling buffer at one pixel per point";
}

TEST_F(MacEngineTest, PixelsAreDoubledFromADeviceScaleAbove1Point9) {
  for (double scale : {1.9, 2.0}) {
    SCOPED_TRACE(scale);
    MacEngine engine(4, 3);
    engine.Paint();
    MacWindowPixels window(4, 3, scale);
    engine.BlitInto(&window);
    const MacImageDrawn& image = MacWorld::LastImageDrawn();
    // The limit itself does not double: at 1.9 the image stays 4 x 3 and the engine's own bits are
    // shown, at 2.0 it is 8 x 6 and comes from the doubling buffer.
    const bool doubled = scale > 1.9;
    EXPECT_EQ(image.fWidth, doubled ? 8u : 4u);
    EXPECT_EQ(image.fHeight, doubled ? 6u : 3u);
    EXPECT_EQ(image.fBytes == engine.GetDrawBitmap()->getBits(), !doubled);
    // At 1.9 a back-buffer pixel covers a fractional number of device pixels, so the exact
    // comparison below holds for the doubled image only.
    if (!doubled) continue;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.fBytes) % 32, 0u) << "the doubled image is 32-byte aligned";
    // Every back-buffer pixel covers 2 x 2 device pixels.
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(window.Pixel(x, y), kOpaque | MacEngine::Colour(x / 2, y / 2)) << x << "," << y;
      }
    }
    window.WritePNG(PicturePath("mac-engine-doubled.png"));
  }
}

TEST_F(MacEngineTest, ThreePixelWideBufferDoublesToRowsOfEightOfWhichSixAreWritten) {
  MacEngine engine(3, 2);
  engine.Paint();
  MacWindowPixels window(3, 2, 2.0);
  engine.BlitInto(&window);
  WDL_HeapBuf& buffer = engine.RetinaPixels();
  // The span of the 3-pixel row is 4, doubled 8. Each back-buffer row becomes two rows of 8 pixels
  // at 4 bytes, so 64 bytes, and two rows take 128. The 32 bytes on top let the image start on a
  // 32-byte boundary wherever the allocation falls, for 160 in all.
  EXPECT_EQ(buffer.GetSize(), 2 * 8 * 8 + 32) << "height x doubled span x 8 + 32 bytes";
  EXPECT_EQ(MacWorld::LastImageDrawn().fBytesPerRow, 32u);
  EXPECT_EQ(MacWorld::LastImageDrawn().fWidth, 6u);

  // Mark the whole buffer, blit again: the two spare pixels of each row keep the mark.
  const uint32_t kMark = 0xDEADBEEFu;
  uint32_t* words = static_cast<uint32_t*>(buffer.Get());
  // Marks all 40 words, the alignment slack included, so it does not matter where in the buffer
  // the image starts.
  for (int i = 0; i < buffer.GetSize() / 4; ++i) words[i] = kMark;
  engine.BlitInto(&window);
  EXPECT_EQ(buffer.Get(), static_cast<void*>(words)) << "the buffer is reused";
  // Read from the image drawn and not from words, because the aligned image may start some bytes
  // into the buffer.
  const uint32_t* image = static_cast<const uint32_t*>(MacWorld::LastImageDrawn().fBytes);
  for (int row = 0; row < 4; ++row) {
    for (int x = 0; x < 8; ++x) {
      const uint32_t pixel = image[row * 8 + x];
      if (x < 6) {
        // The doubled image carries the back-buffer words unchanged, alpha 0x33 included, so the
        // whole word is compared without kOpaque. Pixel 5 of row 3, for example, comes from
        // back-buffer pixel (2, 1).
        EXPECT_EQ(pixel, *LICE_PixelAt(engine.GetDrawBitmap(), x / 2, row / 2)) << x << "," << row;
      } else {
        EXPECT_EQ(pixel, kMark) << "spare pixel " << x << " of row " << row;
      }
    }
  }
}

TEST_F(MacEngineTest, DoublingBufferOnlyGrows) {
  ResizeCountingPlug plug;
  MacEngine engine(40, 30, &plug);
  MacWindowPixels big(40, 30, 2.0);
  engine.BlitInto(&big);
  // Taken after the large blit has sized the buffer. By the formula in the test above, 40 x 30
  // needs 30 x 80 x 8 + 32 = 19232 bytes, while the 20 x 10 image that follows needs only 3232.
  const void* memory = engine.RetinaPixels().Get();
  engine.Resize(20, 10, true);
  MacWindowPixels small(20, 10, 2.0);
  engine.BlitInto(&small);
  EXPECT_EQ(engine.RetinaPixels().Get(), memory) << "a smaller image reuses the memory it has";
  // Twice the new width of 20: the second blit really showed the smaller picture from the memory
  // kept.
  EXPECT_EQ(MacWorld::LastImageDrawn().fWidth, 40u);
}

TEST_F(MacEngineTest, ColourSpaceFollowsTheSystemVersionIsMadeOnceAndGoesWithTheEngine) {
  struct Case {
    int32_t fVersion;
    bool fHasProfile;
    bool fDisplayProfile;
  };
  // clang-format off
  const Case cases[] = {
    {0x1068, true,  false},  // before 10.7: device RGB
    {0x1070, true,  true},   // from 10.7: the display's profile
    {0x1085, true,  true},
    {0x1085, false, false},  // no profile: device RGB
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.fVersion << " profile " << c.fHasProfile);
    // Each case counts from zero. Version and profile are set before the first blit, since the
    // colour space made there is kept for the engine's life.
    MacWorld::Reset();
    MacWorld::SetSystemVersion(c.fVersion);
    MacWorld::SetHasDisplayProfile(c.fHasProfile);
    auto engine = std::make_unique<MacEngine>(8, 8);
    MacWindowPixels window(8, 8, 1.0);
    // Three blits against an expected count of one show that the colour space is reused.
    for (int i = 0; i < 3; ++i) engine->BlitInto(&window);
    // A reference and not a copy: the check after engine.reset() has to see the count as the
    // destructor left it.
    const MacObjectCounts& counts = MacWorld::Counts();
    EXPECT_EQ(counts.fColorSpacesMade, 1);
    EXPECT_EQ(counts.fDisplayProfileSpacesMade, c.fDisplayProfile ? 1 : 0);
    EXPECT_EQ(counts.fDeviceRGBMade, c.fDisplayProfile ? 0 : 1);
    EXPECT_EQ(MacWorld::LastImageDrawn().fColorSpace, engine->ScreenColorSpace());
    EXPECT_EQ(counts.fProfilesOpen, 0) << "the profile is closed once the colour space is made";
    engine.reset();
    EXPECT_EQ(counts.fColorSpacesLive, 0) << "the engine releases its colour space";
  }
}

TEST_F(MacEngineTest, ResizeToTheCurrentSizeAsksNothing) {
  ResizeCountingPlug plug;
  MacEngine engine(616, 352, &plug);
  LICE_IBitmap* backBuffer = engine.GetDrawBitmap();
  engine.Resize(616, 352, false);
  EXPECT_EQ(plug.mResizeRequests, 0);
  // The same address means that the back buffer was not made anew for an unchanged size.
  EXPECT_EQ(engine.GetDrawBitmap(), backBuffer);

  engine.Resize(924, 528, true);
  EXPECT_EQ(plug.mResizeRequests, 1);
  EXPECT_EQ(engine.GetDrawBitmap()->getWidth(), 924);
  EXPECT_EQ(engine.GetDrawBitmap()->getHeight(), 528);
  // Only the height differs from 924 x 528, so a check that looked at the width alone, or needed
  // both sides to change, would miss this request.
  engine.Resize(924, 352, true);  // one side alone is a new size
  EXPECT_EQ(plug.mResizeRequests, 2);
}

TEST_F(MacEngineTest, MessageBoxButtonsAndAnswers) {
  MacEngine engine(10, 10);
  struct Case {
    int fType;
    unsigned long fResponse;
    // The result follows the button's place and not its label: default gives 1, alternate 7, other
    // 2, and the cancel response 0. That is why "Cancel" answers 7 in type 1, where it is the
    // alternate button, but 2 in type 3, where it is the other one.
    int fResult;
    // In the order default, alternate, other; an empty text expects that button to have no title.
    const char* fButtons[3];
  };
  // clang-format off
  const Case cases[] = {
    {0, kCFUserNotificationDefaultResponse,   1, {"OK",  "",       ""}},
    {2, kCFUserNotificationDefaultResponse,   1, {"OK",  "",       ""}},
    {1, kCFUserNotificationDefaultResponse,   1, {"OK",  "Cancel", ""}},
    {1, kCFUserNotificationAlternateResponse, 7, {"OK",  "Cancel", ""}},  // "Cancel" answers 7
    {3, kCFUserNotificationDefaultResponse,   1, {"Yes", "No",     "Cancel"}},
    {3, kCFUserNotificationAlternateResponse, 7, {"Yes", "No",     "Cancel"}},
    {3, kCFUserNotificationOtherResponse,     2, {"Yes", "No",     "Cancel"}},
    {4, kCFUserNotificationAlternateResponse, 7, {"Yes", "No",     ""}},
    {4, kCFUserNotificationCancelResponse,    0, {"Yes", "No",     ""}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.fType << " response " << c.fResponse);
    // Clears the alerts of the case before, so that exactly one is on record below. The engine can
    // live through the reset because it has blitted nothing and holds no counted object.
    MacWorld::Reset();
    MacWorld::ScriptAlertAnswer(c.fResponse);
    EXPECT_EQ(engine.ShowMessageBox("Save as default?", "Vexlora3", c.fType), c.fResult);
    ASSERT_EQ(MacWorld::AlertsShown().size(), 1u);
    const MacAlertShown& shown = MacWorld::AlertsShown()[0];
    EXPECT_EQ(shown.fHeader, "Vexlora3");
    EXPECT_EQ(shown.fMessage, "Save as default?");
    EXPECT_EQ(shown.fDefaultButton, c.fButtons[0]);
    EXPECT_EQ(shown.fAlternateButton, c.fButtons[1]);
    EXPECT_EQ(shown.fOtherButton, c.fButtons[2]);
    EXPECT_EQ(shown.fFlags, static_cast<unsigned long>(kCFUserNotificationNoteAlertLevel));
    // A zero timeout leaves the alert up until it is answered.
    EXPECT_EQ(shown.fTimeout, 0.0);
    EXPECT_EQ(MacWorld::Counts().fCFStringsLive, 0) << "every string is released";
  }
}

TEST_F(MacEngineTest, AnAlertThatCannotShowAnswersNothingAndOnlyTheButtonBitsOfAnAnswerCount) {
  MacEngine engine(10, 10);
  // Nobody pressed a button, not even the default one.
  MacWorld::FailNextAlert();
  // 0 keeps a failed alert apart from the default button, which would answer 1 and be taken for
  // consent.
  EXPECT_EQ(engine.ShowMessageBox("Save as default?", "Vexlora3", 3), 0);
  EXPECT_TRUE(MacWorld::AlertsShown().empty());
  EXPECT_EQ(MacWorld::Counts().fCFStringsLive, 0) << "every string is released";

  // The answer carries the state of the alert's check boxes and pop-up above its button.
  struct Case {
    unsigned long fResponse;
    int fResult;
  };
  // clang-format off
  const Case cases[] = {
    {kCFUserNotificationDefaultResponse   | 0x100,      1},
    {kCFUserNotificationAlternateResponse | 0x200,      7},
    {kCFUserNotificationOtherResponse     | 0x1000000,  2},
    {kCFUserNotificationCancelResponse    | 0x100,      0},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The button sits in the lowest two bits of the response. Alternate is 1, so 0x201 masked with
    // 3 is 1 again and answers 7; compared whole, it would match no button.
    MacWorld::ScriptAlertAnswer(c.fResponse);
    EXPECT_EQ(engine.ShowMessageBox("Save as default?", "Vexlora3", 3), c.fResult) << std::hex << c.fResponse;
  }
}

TEST_F(MacEngineTest, AHiddenCursorFarOffTheScreenIsNotedAtTheIntLimits) {
  MacEngine engine(10, 10);
  struct Case {
    double fX, fY;
    int fHiddenX, fHiddenY;
  };
  // clang-format off
  const Case cases[] = {
    {1e300,       -1e300,      INT_MAX, INT_MIN},
    {-1e300,      1e300,       INT_MIN, INT_MAX},
    {std::nan(""), std::nan(""), 0,       0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fX);
    MacWorld::SetCursorPosition(c.fX, c.fY);
    engine.HideMouseCursor();
    // Converting a double outside the int range, or a NaN, is undefined in C++, so the position
    // has to be limited before the conversion. NaN has no nearer limit and becomes 0.
    EXPECT_EQ(engine.HiddenX(), c.fHiddenX);
    EXPECT_EQ(engine.HiddenY(), c.fHiddenY);
    // Needed between the cases: hiding a cursor that is already hidden keeps the old position, so
    // the next case would read this one's numbers.
    engine.ShowMouseCursor();
  }
}

TEST_F(MacEngineTest, FilePromptWithoutAViewEmptiesTheNameAndShowsNoPanel) {
  MacEngine engine(10, 10);
  WDL_String file("Loud.fxp");
  WDL_String folder("/tmp/presets/");
  engine.PromptForFile(&file, FILE_ACTION_SAVE, &folder, "fxp");
  // The name is emptied even though no panel came up, so a caller that checks for an empty name
  // sees a cancelled prompt and not the old "Loud.fxp". The folder is left as it was given.
  EXPECT_STREQ(file.Get(), "");
  EXPECT_STREQ(folder.Get(), "/tmp/presets/");
  WDL_String empty;
  engine.PromptForFile(&file, FILE_ACTION_OPEN, &empty, "fxp");
  EXPECT_STREQ(empty.Get(), "") << "the desktop default needs a panel to be shown";
  EXPECT_TRUE(MacWorld::PanelsShown().empty());
}

TEST_F(MacEngineTest, FoldersOfTheBundleTheDesktopAndApplicationSupport) {
  MacEngine engine(10, 10);
  const std::string plugIns = mHome.Path() + "/Plug-Ins";
  const std::string bundle = plugIns + "/Vexlora3.dpm";
  std::filesystem::create_directories(bundle + "/Contents/MacOS");
  MacWorld::RegisterBundle("com.kestravond.rtas.vexlora3", bundle, "Vexlora3");

  // A preset text tells a lookup that leaves its output alone from one that clears it.
  WDL_String out("unchanged");
  engine.HostPath(&out);
  EXPECT_STREQ(out.Get(), "unchanged") << "no identifier, no bundle";
  engine.mBundleID.Set("com.kestravond.rtas.vexlora3");
  engine.HostPath(&out);
  EXPECT_STREQ(out.Get(), "unchanged") << "the bundle has no executable yet";
  // The stream is a temporary, closed at the end of this statement, so the executable is on disk
  // before the next HostPath looks for it.
  std::ofstream(bundle + "/Contents/MacOS/Vexlora3") << "binary";
  engine.HostPath(&out);
  EXPECT_EQ(std::string(out.Get()), bundle + "/Contents/MacOS/Vexlora3");
  engine.PluginPath(&out);
  // PluginPath names the folder that holds the bundle, with a closing slash, whereas HostPath
  // names the executable inside the bundle.
  EXPECT_EQ(std::string(out.Get()), plugIns + "/");

  engine.mBundleID.Set("com.kestravond.rtas.other");
  out.Set("unchanged");
  engine.PluginPath(&out);
  EXPECT_STREQ(out.Get(), "unchanged");

  setenv("HOME", mHome.Path().c_str(), 1);
  engine.DesktopPath(&out);
  EXPECT_EQ(std::string(out.Get()), mHome.Path() + "/Desktop");
  engine.AppSupportPath(&out, true);
  EXPECT_EQ(std::string(out.Get()), mHome.Path()) << "XDG_DATA_HOME";
  unsetenv("HOME");
  // Here out still holds the path from the call before, so the empty text shows that DesktopPath
  // clears its output on failure, unlike HostPath and PluginPath, which leave it unchanged.
  engine.DesktopPath(&out);
  EXPECT_STREQ(out.Get(), "") << "no desktop folder gives an empty text";
  EXPECT_EQ(MacWorld::AutoreleasedWithoutPool(), 0);
}

TEST_F(MacEngineTest, HiddenCursorComesBackWhereItWasHidden) {
  MacEngine engine(10, 10);
  MacWorld::SetCursorPosition(300.0, 200.0);
  engine.HideMouseCursor();
  EXPECT_TRUE(engine.CursorHidden());
  EXPECT_FALSE(MacWorld::CursorVisible());
  EXPECT_EQ(engine.HiddenX(), 300);
  EXPECT_EQ(engine.HiddenY(), 200) << "screen coordinates from the top left";
  MacWorld::SetCursorPosition(500.0, 600.0);  // dragging moves the hidden cursor
  engine.HideMouseCursor();                   // already hidden: nothing changes
  // Had the second hide noted the position again, this would be 500 and the cursor would come back
  // where the drag ended.
  EXPECT_EQ(engine.HiddenX(), 300);
  engine.ShowMouseCursor();
  EXPECT_FALSE(engine.CursorHidden());
  EXPECT_TRUE(MacWorld::CursorVisible());
  EXPECT_DOUBLE_EQ(MacWorld::CursorPosition().x, 300.0);
  EXPECT_DOUBLE_EQ(MacWorld::CursorPosition().y, 200.0);
  engine.ShowMouseCursor();  // not hidden: nothing to show
  EXPECT_TRUE(MacWorld::CursorVisible());

  // A hide that fails still notes the position but leaves the cursor to show as it is.
  MacWorld::FailNextCursorCall();
  MacWorld::SetCursorPosition(10.0, 20.0);
  engine.HideMouseCursor();
  // The flag is set only by a hide that worked, so the ShowMouseCursor below has nothing to undo.
  EXPECT_FALSE(engine.CursorHidden());
  EXPECT_EQ(engine.HiddenY(), 20);
  engine.ShowMouseCursor();
  EXPECT_DOUBLE_EQ(MacWorld::CursorPosition().x, 10.0);
}

TEST_F(MacEngineTest, URLsOpenAsWebAddressesOrFilePathsAndATextWithoutURLFails) {
  MacEngine engine(10, 10);
  EXPECT_TRUE(engine.OpenURL("http://www.example.com/manual"));
  MacWorld::ScriptWorkspaceAnswer(false);
  EXPECT_FALSE(engine.OpenURL("https://www.example.com/")) << "a failed open is reported";
  // A text taken as a file path has its space encoded as %20, while the same space in a web
  // address makes the open fail. The scripted refusal above was used up by one open.
  EXPECT_TRUE(engine.OpenURL("/tmp/Vexlora3 Manual.pdf"));
  EXPECT_FALSE(engine.OpenURL("http://www.example.com/a manual")) << "no URL object, nothing opened";
  EXPECT_FALSE(engine.OpenURL("http://bad\xff"));
  EXPECT_FALSE(engine.OpenURL(nullptr));
  // The https address is listed although its open failed, because it did reach the workspace. The
  // address with a space, the bad byte and the null pointer never got that far.
  EXPECT_EQ(MacWorld::URLsOpened(),
            (std::vector<std::string>{"http://www.example.com/manual", "https://www.example.com/",
                                      "file:///tmp/Vexlora3%20Manual.pdf"}));
}

TEST_F(MacEngineTest, PNGResourcesByExtensionInAnyCase) {
  const std::string bundle = mHome.Path() + "/Vexlora3.dpm";
  std::filesystem::create_directories(bundle + "/Contents/Resources");
  MacWindowPixels picture(7, 5, 1.0, kOpaque | 0x336699);
  ASSERT_TRUE(picture.WritePNG(bundle + "/Contents/Resources/knob.png"));
  std::ofstream(bundle + "/Contents/Resources/knob.jpg") << "jpeg";
  MacWorld::RegisterBundle("com.kestravond.rtas.vexlora3", bundle, "Vexlora3");
  const char* id = "com.kestravond.rtas.vexlora3";

  // The lookup uses only the last part of the name: there is no Images folder, and ../../knob.png
  // still gives the picture in Resources. The file on disk is knob.png, whatever the case of the
  // extension asked for.
  for (const char* name : {"knob.png", "knob.PNG", "Images/knob.Png", "../../knob.png"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<LICE_IBitmap> bitmap(LoadImgFromResourceOSX(id, name));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->getWidth(), 7);
    EXPECT_EQ(bitmap->getHeight(), 5);
    // Blue is the low byte of 0x336699; swapped red and blue would give 0x33.
    EXPECT_EQ(LICE_GETB(*LICE_PixelAt(bitmap.get(), 3, 2)), 0x99);
  }
  // knob.jpg exists, so it is refused for its extension and not for being absent. The other names
  // have no extension, no matching file or no text at all.
  for (const char* name : {"knob.jpg", "knob", "png", "dial.png", ""}) {
    EXPECT_EQ(LoadImgFromResourceOSX(id, name), nullptr) << name;
  }
  EXPECT_EQ(LoadImgFromResourceOSX(id, nullptr), nullptr);
  EXPECT_EQ(LoadImgFromResourceOSX("com.kestravond.rtas.other", "knob.png"), nullptr);

  MacEngine engine(10, 10);
  engine.mBundleID.Set(id);
  // The engine looks in the bundle named by mBundleID and finds the picture by name, with a
  // resource number of 0. The caller owns the bitmap returned.
  std::unique_ptr<LICE_IBitmap> loaded(engine.OSLoadBitmap(0, "knob.png"));
  EXPECT_NE(loaded, nullptr);
  EXPECT_EQ(MacWorld::AutoreleasedWithoutPool(), 0);
}
