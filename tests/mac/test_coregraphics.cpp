// CoreGraphics over window pixels, the display cursor, ColorSync, Gestalt and the alert.
#include <png.h>

#include <cstring>
#include <vector>

#include "ApplicationServices/ApplicationServices.h"
#include "MacWorldFixture.h"
#include "TestPictures.h"

namespace {

// Pixels as an editor's back buffer holds them: bytes A, R, G, B.
struct TestImage {
  // The width is widened before multiplying, so the byte count is worked out in size_t. The bytes
  // start at zero, which makes the picture black.
  TestImage(int w, int h) : fWidth(w), fHeight(h), fBytes(static_cast<size_t>(w) * h * 4, 0) {}
  // Takes a colour as 0xRRGGBB and stores it after the skipped first byte. In a picture 2 wide,
  // pixel (1, 1) begins at byte (1 * 2 + 1) * 4 = 12. The position is not checked, so it must lie
  // inside the picture.
  void Set(int x, int y, uint32_t rgb, unsigned char first = 0x00) {
    unsigned char* p = &fBytes[(static_cast<size_t>(y) * fWidth + x) * 4];
    p[0] = first;
    p[1] = static_cast<unsigned char>(rgb >> 16);
    p[2] = static_cast<unsigned char>(rgb >> 8);
    p[3] = static_cast<unsigned char>(rgb);
  }
  // The image reads fBytes in place, so this object must outlive it and the vector must not be
  // resized meanwhile. The provider can be released here because the image keeps it; the caller
  // releases the image.
  CGImageRef Make(CGColorSpaceRef space) {
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, fBytes.data(), fBytes.size(), nullptr);
    CGImageRef image = CGImageCreate(fWidth, fHeight, 8, 32, fWidth * 4, space, kCGImageAlphaNoneSkipFirst, provider,
                                     nullptr, false, kCGRenderingIntentDefault);
    CGDataProviderRelease(provider);
    return image;
  }
  int fWidth;
  int fHeight;
  // Rows from top to bottom without padding, so a row takes fWidth * 4 bytes, the figure Make
  // passes on.
  std::vector<unsigned char> fBytes;
};

const uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;
// Window pixels read back as 0xAARRGGBB, so an expected value is this combined with one of the
// colours above. Alone it is opaque black.
const uint32_t kOpaque = 0xFF000000u;

// Red, green on top; blue, white below.
TestImage Quad() {
  // Four different colours, so a picture that is flipped, mirrored or turned cannot pass for the
  // right one.
  TestImage image(2, 2);
  image.Set(0, 0, kRed, 0x00);
  image.Set(1, 0, kGreen, 0x7F);  // the skipped first byte never shows
  image.Set(0, 1, kBlue);
  image.Set(1, 1, kWhite);
  return image;
}

using CoreGraphicsTest = MacWorldTest;

}  // namespace

TEST_F(CoreGraphicsTest, ImageIsDrawnUprightAtEachDeviceScaleAndOrigin) {
  struct Case {
    double fScale;
    bool fTopLeft;
  };
  for (Case c : {Case{1.0, false}, Case{2.0, false}, Case{1.0, true}, Case{2.0, true}}) {
    SCOPED_TRACE(testing::Message() << "scale " << c.fScale << (c.fTopLeft ? " top-left" : " bottom-left"));
    MacWindowPixels window(4, 4, c.fScale);
    CGContextRef context = window.CreateContext(c.fTopLeft);
    if (c.fTopLeft) {
      // As a view with a top-left origin turns it back before blitting.
      CGContextTranslateCTM(context, 0.0, 4.0);
      // The order matters: moving by the window's height and then flipping sends y to 4 - y, which
      // restores a bottom-left origin. Both kinds of context then have the same expected pixels.
      CGContextScaleCTM(context, 1.0, -1.0);
    }
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    TestImage quad = Quad();
    CGImageRef image = quad.Make(space);
    ASSERT_NE(image, nullptr);
    CGContextDrawImage(context, CGRectMake(0.0, 0.0, 2.0, 2.0), image);
    // The rectangle's origin is at the bottom left: the image lies in the lower left quarter.
    const int s = static_cast<int>(c.fScale);
    // Each picture pixel covers s by s window pixels, and each of them is checked. At scale 2 the
    // red one fills columns 0 and 1 of rows 4 and 5, counted from the top.
    for (int dy = 0; dy < s; ++dy) {
      for (int dx = 0; dx < s; ++dx) {
        EXPECT_EQ(window.Pixel(0 * s + dx, 2 * s + dy), kOpaque | kRed);
        EXPECT_EQ(window.Pixel(1 * s + dx, 2 * s + dy), kOpaque | kGreen);
        EXPECT_EQ(window.Pixel(0 * s + dx, 3 * s + dy), kOpaque | kBlue);
        EXPECT_EQ(window.Pixel(1 * s + dx, 3 * s + dy), kOpaque | kWhite);
      }
    }
    EXPECT_EQ(window.Pixel(0, 0), kOpaque);  // untouched
    // The pixel just right of the white corner, which would show a picture drawn too wide.
    EXPECT_EQ(window.Pixel(2 * s, 3 * s), kOpaque);
    CGImageRelease(image);
    CGColorSpaceRelease(space);
    CGContextRelease(context);
  }
  // Images, providers, colour spaces and contexts must all be gone after the four rounds, so a
  // reference kept by the drawing would show here.
  EXPECT_EQ(MacWorld::Counts().fImagesLive, 0);
  EXPECT_EQ(MacWorld::Counts().fProvidersLive, 0);
  EXPECT_EQ(MacWorld::Counts().fColorSpacesLive, 0);
  EXPECT_EQ(MacWorld::Counts().fContextsLive, 0);
}

TEST_F(CoreGraphicsTest, DrawingStaysInsideTheUpdatedRegionAndTheClip) {
  MacWindowPixels window(4, 4, 2.0);
  // The lower half of the window is being updated.
  CGContextRef context = window.CreateContext(false, CGRectMake(0.0, 0.0, 4.0, 2.0));
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  // A single white pixel stretched over the whole window, so what stays black is due to the limits
  // on drawing and not to the picture.
  TestImage white(1, 1);
  white.Set(0, 0, kWhite);
  CGImageRef image = white.Make(space);
  CGContextDrawImage(context, CGRectMake(0.0, 0.0, 4.0, 4.0), image);
  // Four points at scale 2 are 8 rows. The updated region is the lower 2 points, which are rows 4
  // to 7 from the top, although the image was drawn over the full height.
  for (int y = 0; y < 8; ++y) {
    EXPECT_EQ(window.Pixel(0, y), y < 4 ? kOpaque : kOpaque | kWhite) << "row " << y;
  }
  // A clip narrows it further; restoring the state widens it again.
  window.Fill(kOpaque);
  CGContextSaveGState(context);
  // One point wide from x = 1, which at scale 2 is columns 2 and 3. Columns 1 and 4 on either side
  // must keep the fill.
  CGContextClipToRect(context, CGRectMake(1.0, 0.0, 1.0, 4.0));
  CGContextDrawImage(context, CGRectMake(0.0, 0.0, 4.0, 4.0), image);
  EXPECT_EQ(window.Pixel(1, 7), kOpaque);
  EXPECT_EQ(window.Pixel(2, 7), kOpaque | kWhite);
  EXPECT_EQ(window.Pixel(3, 7), kOpaque | kWhite);
  EXPECT_EQ(window.Pixel(4, 7), kOpaque);
  CGContextRestoreGState(context);
  CGContextDrawImage(context, CGRectMake(0.0, 0.0, 4.0, 4.0), image);
  EXPECT_EQ(window.Pixel(1, 7), kOpaque | kWhite);
  // Restoring the state removes the clip but not the limit given when the context was created, so
  // row 3 stays untouched.
  EXPECT_EQ(window.Pixel(1, 3), kOpaque);

  EXPECT_EQ(MacWorld::LastImageDrawn().fWidth, 1u);
  EXPECT_EQ(MacWorld::LastImageDrawn().fBitmapInfo, static_cast<uint32_t>(kCGImageAlphaNoneSkipFirst));
  CGImageRelease(image);
  CGColorSpaceRelease(space);
  CGContextRelease(context);
}

TEST_F(CoreGraphicsTest, DeviceScaleShowsInConvertedSizes) {
  for (double scale : {1.0, 1.9, 2.0}) {
    MacWindowPixels window(10, 10, scale);
    CGContextRef context = window.CreateContext(true);
    EXPECT_DOUBLE_EQ(CGContextConvertSizeToDeviceSpace(context, CGSizeMake(1.0, 1.0)).width, scale);
    // With a top-left origin only the width is checked. The height is checked once the y axis is
    // turned back, and then comes out positive. The scale of 1.9 must come through without
    // rounding.
    CGContextScaleCTM(context, 1.0, -1.0);
    EXPECT_DOUBLE_EQ(CGContextConvertSizeToDeviceSpace(context, CGSizeMake(1.0, 1.0)).height, scale);
    CGContextRelease(context);
  }
}

TEST_F(CoreGraphicsTest, ImagesOnlyOverPixelsTheyCanRead) {
  // Room for 32 bytes, which is two rows of four 4-byte pixels and no more.
  std::vector<unsigned char> bytes(4 * 4 * 2);
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  int released = 0;
  // A lambda passed as a plain callback cannot capture, so the counter is reached through the info
  // pointer.
  CGDataProviderRef provider = CGDataProviderCreateWithData(
      &released, bytes.data(), bytes.size(), [](void* info, const void*, size_t) { ++*static_cast<int*>(info); });
  // Two rows of 16 bytes fit; three do not; other pixel formats are unknown here.
  EXPECT_EQ(CGImageCreate(4, 3, 8, 32, 16, space, kCGImageAlphaNoneSkipFirst, provider, nullptr, false, 0), nullptr);
  // Rows of 12 bytes are too short for four pixels, which need 16.
  EXPECT_EQ(CGImageCreate(4, 2, 8, 32, 12, space, kCGImageAlphaNoneSkipFirst, provider, nullptr, false, 0), nullptr);
  EXPECT_EQ(CGImageCreate(4, 2, 8, 32, 16, space, kCGImageAlphaPremultipliedFirst, provider, nullptr, false, 0),
            nullptr);
  CGImageRef image = CGImageCreate(4, 2, 8, 32, 16, space, kCGImageAlphaNoneSkipFirst, provider, nullptr, false, 0);
  ASSERT_NE(image, nullptr);
  // The image keeps the provider and the colour space.
  CGDataProviderRelease(provider);
  CGColorSpaceRelease(space);
  // Giving up the test's own reference must not run the callback yet, because the image may still
  // read the bytes. It runs once, when the image is released.
  EXPECT_EQ(released, 0);
  EXPECT_EQ(MacWorld::Counts().fColorSpacesLive, 1);
  CGImageRelease(image);
  EXPECT_EQ(released, 1);
  EXPECT_EQ(MacWorld::Counts().fColorSpacesLive, 0);
  EXPECT_EQ(MacWorld::Counts().fProvidersLive, 0);
}

TEST_F(CoreGraphicsTest, WindowPixelsAreWrittenAsPNG) {
  MacWindowPixels window(3, 2, 1.0, kOpaque | 0x123456);
  window.SetPixel(2, 1, kOpaque | 0xABCDEF);
  const std::string path = PicturePath("mac-window-pixels.png");
  ASSERT_TRUE(window.WritePNG(path));
  png_image read = {};
  read.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&read, path.c_str()));
  // The format has to be chosen before PNG_IMAGE_SIZE is used, since the size depends on it: 3 by
  // 2 pixels of 3 bytes make 18.
  read.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(read));
  ASSERT_TRUE(png_image_finish_read(&read, nullptr, rgb.data(), 0, nullptr));
  EXPECT_EQ(read.width, 3u);
  EXPECT_EQ(read.height, 2u);
  EXPECT_EQ(rgb[0], 0x12);
  // Pixel (2, 1) is the sixth, so its blue byte is at (1 * 3 + 2) * 3 + 2 = 17, the last one in
  // the buffer. This catches swapped colours as well as swapped rows.
  EXPECT_EQ(rgb[(1 * 3 + 2) * 3 + 2], 0xEF);
  EXPECT_FALSE(window.WritePNG("/nonexistent-folder/x.png"));
}

TEST_F(CoreGraphicsTest, CursorHidesNestAndMovesOnTheMainDisplay) {
  const CGDirectDisplayID display = CGMainDisplayID();
  EXPECT_EQ(CGDisplayPixelsHigh(display), 900u);
  EXPECT_TRUE(MacWorld::CursorVisible());
  // Hides are counted: two hides and one show leave the cursor hidden.
  EXPECT_EQ(CGDisplayHideCursor(display), kCGErrorSuccess);
  EXPECT_EQ(CGDisplayHideCursor(display), kCGErrorSuccess);
  EXPECT_EQ(CGDisplayShowCursor(display), kCGErrorSuccess);
  EXPECT_FALSE(MacWorld::CursorVisible());
  MacWorld::FailNextCursorCall();
  // The failing call must not count as a show, so one more successful show is still needed. The
  // failure applies to a single call.
  EXPECT_EQ(CGDisplayShowCursor(display), kCGErrorFailure);
  EXPECT_FALSE(MacWorld::CursorVisible());
  EXPECT_EQ(CGDisplayShowCursor(display), kCGErrorSuccess);
  EXPECT_TRUE(MacWorld::CursorVisible());

  EXPECT_EQ(CGDisplayMoveCursorToPoint(display, CGPointMake(100.0, 20.0)), kCGErrorSuccess);
  EXPECT_DOUBLE_EQ(MacWorld::CursorPosition().x, 100.0);
  EXPECT_DOUBLE_EQ(MacWorld::CursorPosition().y, 20.0);
  // Positions off the display are moved to its nearest edge. With 900 rows the last one is 899.
  CGDisplayMoveCursorToPoint(display, CGPointMake(-5.0, 5000.0));
  EXPECT_DOUBLE_EQ(MacWorld::CursorPosition().x, 0.0);
  EXPECT_DOUBLE_EQ(MacWorld::CursorPosition().y, 899.0);
}

TEST_F(CoreGraphicsTest, SystemVersionAndDisplayProfileAsScripted) {
  int32_t version = 0;
  EXPECT_EQ(Gestalt(gestaltSystemVersion, &version), noErr);
  EXPECT_EQ(version, 0x1085);
  MacWorld::SetSystemVersion(0x1068);
  EXPECT_EQ(Gestalt('sysv', &version), noErr);
  EXPECT_EQ(version, 0x1068);
  // A known value is set first to show that an unknown selector leaves the output alone.
  version = 7;
  EXPECT_EQ(Gestalt('xxxx', &version), gestaltUndefSelectorErr);
  EXPECT_EQ(version, 7);

  CMProfileRef profile = nullptr;
  ASSERT_EQ(CMGetSystemProfile(&profile), 0);
  CGColorSpaceRef space = CGColorSpaceCreateWithPlatformColorSpace(profile);
  EXPECT_NE(space, nullptr);
  // The profile stays open while the colour space is made from it; closing it is a separate step
  // for the caller.
  EXPECT_EQ(MacWorld::Counts().fProfilesOpen, 1);
  CMCloseProfile(profile);
  CGColorSpaceRelease(space);
  EXPECT_EQ(MacWorld::Counts().fProfilesOpen, 0);
  EXPECT_EQ(MacWorld::Counts().fDisplayProfileSpacesMade, 1);

  MacWorld::SetHasDisplayProfile(false);
  EXPECT_NE(CMGetSystemProfile(&profile), 0);
  // The variable still held the closed profile from above, so this shows that a failed call
  // overwrites it with null. No colour space is then made from that null.
  EXPECT_EQ(profile, nullptr);
  EXPECT_EQ(CGColorSpaceCreateWithPlatformColorSpace(profile), nullptr);
}

TEST_F(CoreGraphicsTest, AlertsAnswerFromTheScriptAndRecordWhatTheyShowed) {
  char header[] = "Caption";
  char message[] = "Text";
  // The string uses the array's memory directly, so the array must outlive it, and the null
  // allocator keeps the release from trying to free it.
  CFStringRef h = CFStringCreateWithCStringNoCopy(nullptr, header, kCFStringEncodingMacRoman, kCFAllocatorNull);
  CFStringRef m = CFStringCreateWithCStringNoCopy(nullptr, message, kCFStringEncodingMacRoman, kCFAllocatorNull);
  CFStringRef no = CFStringCreateWithCString(nullptr, "No", kCFStringEncodingMacRoman);
  EXPECT_EQ(CFStringGetCStringPtr(h, kCFStringEncodingMacRoman), header);  // not copied
  MacWorld::ScriptAlertAnswer(kCFUserNotificationAlternateResponse);
  // A value the alert would not return, so the check below proves that the call wrote its answer.
  CFOptionFlags response = 99;
  EXPECT_EQ(CFUserNotificationDisplayAlert(0, kCFUserNotificationNoteAlertLevel, nullptr, nullptr, nullptr, h, m,
                                           nullptr, no, nullptr, &response),
            0);
  EXPECT_EQ(response, static_cast<CFOptionFlags>(kCFUserNotificationAlternateResponse));
  // Without a scripted answer the default button is pressed.
  CFUserNotificationDisplayAlert(0, 0, nullptr, nullptr, nullptr, h, m, nullptr, nullptr, nullptr, &response);
  EXPECT_EQ(response, static_cast<CFOptionFlags>(kCFUserNotificationDefaultResponse));
  ASSERT_EQ(MacWorld::AlertsShown().size(), 2u);
  const MacAlertShown& shown = MacWorld::AlertsShown()[0];
  EXPECT_EQ(shown.fHeader, "Caption");
  EXPECT_EQ(shown.fMessage, "Text");
  // No title was given for the default button, and it is recorded as "OK". The missing third
  // button is recorded as an empty text.
  EXPECT_EQ(shown.fDefaultButton, "OK");
  EXPECT_EQ(shown.fAlternateButton, "No");
  EXPECT_EQ(shown.fOtherButton, "");
  EXPECT_EQ(shown.fFlags, 1u);
  // The two alerts leave just the three strings made here, so showing them keeps no extra
  // reference.
  EXPECT_EQ(MacWorld::Counts().fCFStringsLive, 3);
  CFRelease(h);
  CFRelease(m);
  CFRelease(no);
  EXPECT_EQ(MacWorld::Counts().fCFStringsLive, 0);
}

// An image drawn at 1:1 on whole pixels, as a window blits its view's buffer, lands exactly
// where the general transform puts it: the same draw with its offset split between the
// transform and the rectangle by a quarter pixel (which the copy of rows does not take) gives
// the same window, pixel for pixel, at offsets partly outside the window, under clips that cut
// pixels and in updated regions that do, with either origin.
TEST_F(CoreGraphicsTest, WholePixelCopyEqualsTheGeneralTransform) {
  struct Case {
    const char* fName;
    double fX, fY;   // where the image goes, in user space
    CGRect fUpdate;  // the region being updated
    CGRect fClip;    // a clip on top, or the whole window
    bool fTopLeft;
  };
  // Reaches far beyond the 40 by 30 window on every side, so as a region or a clip it limits
  // nothing.
  const CGRect kAll = CGRectMake(-100.0, -100.0, 400.0, 400.0);
  // clang-format off
  const Case cases[] = {
    {"at the origin",              0.0,   0.0, kAll,                              kAll,                              false},
    {"offset inside",              7.0,   3.0, kAll,                              kAll,                              false},
    {"out past the left and top", -5.0,  20.0, kAll,                              kAll,                              false},
    {"out past the right, below", 30.0,  -9.0, kAll,                              kAll,                              false},
    {"clip on pixel edges",        2.0,   4.0, kAll,                              CGRectMake(5.0, 6.0, 11.0, 9.0),   false},
    {"clip cutting pixels",        2.0,   4.0, kAll,                              CGRectMake(5.3, 6.5, 10.4, 9.7),   false},
    {"updated region cut",         1.0,   1.0, CGRectMake(3.6, 0.4, 20.0, 12.5), kAll,                              false},
    {"top-left origin",            6.0,   2.0, CGRectMake(0.0, 4.0, 40.0, 10.0), CGRectMake(8.2, 0.0, 12.0, 30.0),  true},
  };
  // clang-format on
  TestImage picture(23, 17);
  // Red grows with x, green with y, and blue mixes the two, so a shift by one pixel changes the
  // colours. The largest parts are 22 * 11 = 242 and 16 * 15 = 240, so none runs over into the
  // next byte.
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 23; ++x) picture.Set(x, y, static_cast<uint32_t>(x * 0x0B0000 + y * 0x000F00 + (x ^ y)), 0x55);
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  CGImageRef image = picture.Make(space);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fName);
    MacWindowPixels copied(40, 30, 1.0, kOpaque | 0x123456), general(40, 30, 1.0, kOpaque | 0x123456);
    for (MacWindowPixels* window : {&copied, &general}) {
      CGContextRef context = window->CreateContext(c.fTopLeft, c.fUpdate);
      if (c.fTopLeft) {
        CGContextTranslateCTM(context, 0.0, 30.0);
        CGContextScaleCTM(context, 1.0, -1.0);
      }
      // The clip is set before the quarter-pixel move, so it lies in the same place for both
      // windows.
      CGContextClipToRect(context, c.fClip);
      // What the transform adds the rectangle takes away: an offset of 7 becomes 0.25 + 6.75.
      // These values are exact in binary, so rounding does not make the two draws differ.
      const double split = window == &general ? 0.25 : 0.0;
      CGContextTranslateCTM(context, split, split);
      CGContextDrawImage(context, CGRectMake(c.fX - split, c.fY - split, 23.0, 17.0), image);
      CGContextRelease(context);
    }
    int drawn = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        ASSERT_EQ(copied.Pixel(x, y), general.Pixel(x, y)) << "pixel " << x << ", " << y;
        // Counts the pixels that differ from the background, so two windows in which nothing was
        // drawn cannot pass as equal.
        drawn += copied.Pixel(x, y) != (kOpaque | 0x123456);
      }
    EXPECT_GT(drawn, 0);
  }
  CGImageRelease(image);
  CGColorSpaceRelease(space);
}
