#include "IGraphicsMac.h"

#include <strings.h>
#include <sys/stat.h>

#include <ApplicationServices/ApplicationServices.h>
#include <Cocoa/Cocoa.h>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "IGraphicsCarbon.h"
#include "IGraphicsCocoa.h"

namespace {

IGraphicsCocoa_vVexlora3_rtas* CocoaView(void* view) { return static_cast<IGraphicsCocoa_vVexlora3_rtas*>(view); }

// The display's own profile from 10.7 on; device RGB on older systems or without a profile.
CGColorSpaceRef CreateScreenColorSpace() {
  int32_t version = 0x1040;
  Gestalt(gestaltSystemVersion, &version);
  if (version >= 0x1070) {
    CMProfileRef profile = nullptr;
    if (CMGetSystemProfile(&profile) == 0 && profile) {
      CGColorSpaceRef space = CGColorSpaceCreateWithPlatformColorSpace(profile);
      CMCloseProfile(profile);
      if (space) return space;
    }
  }
  return CGColorSpaceCreateDeviceRGB();
}

// The first folder of that kind in the user's domain, tilde expanded; "" when there is none.
void UserFolder(NSSearchPathDirectory directory, WDL_String* out) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  NSArray* folders = NSSearchPathForDirectoriesInDomains(directory, NSUserDomainMask, YES);
  const char* folder = [folders count] ? [[folders objectAtIndex:0] UTF8String] : nullptr;
  out->Set(folder ? folder : "");
  [pool release];
}

// A string over bytes that stay the caller's, for the alert.
CFStringRef AlertText(const char* text) {
  return CFStringCreateWithCStringNoCopy(nullptr, text ? text : "", kCFStringEncodingMacRoman, kCFAllocatorNull);
}

void Release(CFStringRef string) {
  if (string) CFRelease(string);
}

}  // namespace

NSString* ToNSString(const char* text) { return [NSString stringWithCString:text encoding:NSUTF8StringEncoding]; }

IGraphicsMac::IGraphicsMac(IPlugBase* plug, int w, int h, int fps) : IGraphics(plug, w, h, fps) { NSApplicationLoad(); }

IGraphicsMac::~IGraphicsMac() {
  // The child window goes with its view.
  RemoveSubWindow();
  CloseWindow();
  if (mScreenColorSpace) CGColorSpaceRelease(mScreenColorSpace);
}

bool IGraphicsMac::DrawScreen(IRECT*) {
  if (mCocoaView) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSGraphicsContext* current = [NSGraphicsContext currentContext];
    NSGraphicsContext* flipped = [NSGraphicsContext graphicsContextWithGraphicsPort:[current graphicsPort] flipped:YES];
    CGContextRef context = static_cast<CGContextRef>([flipped graphicsPort]);
    if (context) DrawToContext(context);
    [pool release];
    return context != nullptr;
  }
  if (!mCarbonHost) return false;
  CGContextRef context = mCarbonHost->GetCGContext();
  if (!context) return false;
  DrawToContext(context);
  return true;
}

void IGraphicsMac::DrawToContext(CGContextRef context) {
  const CGRect dest = CGRectMake(0.0, 0.0, mWidth, mHeight);
  if (!mScreenColorSpace) mScreenColorSpace = CreateScreenColorSpace();
  if (!mDrawBitmap) return;

  LICE_pixel* bits = mDrawBitmap->getBits();
  const int span = mDrawBitmap->getRowSpan();
  const int height = mDrawBitmap->getHeight();
  const int width = mDrawBitmap->getWidth();
  if (!bits || width <= 0 || height <= 0) return;

  const void* pixels = bits;
  size_t imageWidth = width;
  size_t imageHeight = height;
  size_t bytesPerRow = static_cast<size_t>(span) * 4;

  const CGSize device = CGContextConvertSizeToDeviceSpace(context, CGSizeMake(1.0, 1.0));
  if (device.width > 1.9) {
    const int doubledSpan = (2 * width + 3) & ~3;
    const int64_t size = int64_t(height) * doubledSpan * 8 + 32;
    if (size <= INT_MAX) mRetinaPixels.Resize(static_cast<int>(size), false);
    // A buffer that could not grow shows the bitmap undoubled.
    if (size <= INT_MAX && mRetinaPixels.GetSize() == size) {
      const uintptr_t base = reinterpret_cast<uintptr_t>(mRetinaPixels.Get());
      LICE_pixel* out = reinterpret_cast<LICE_pixel*>((base + 31) & ~uintptr_t(31));
      for (int y = 0; y < height; ++y) {
        const LICE_pixel* in = bits + static_cast<size_t>(y) * span;
        LICE_pixel* top = out + static_cast<size_t>(2 * y) * doubledSpan;
        LICE_pixel* bottom = top + doubledSpan;
        for (int x = 0; x < width; ++x) {
          top[2 * x] = top[2 * x + 1] = bottom[2 * x] = bottom[2 * x + 1] = in[x];
        }
      }
      pixels = out;
      imageWidth = 2 * static_cast<size_t>(width);
      imageHeight = 2 * static_cast<size_t>(height);
      bytesPerRow = static_cast<size_t>(doubledSpan) * 4;
    }
  }

  CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, pixels, bytesPerRow * imageHeight, nullptr);
  // Bitmap info 6: the first byte of each pixel (alpha) skipped, then red, green and blue.
  CGImageRef image = CGImageCreate(imageWidth, imageHeight, 8, 32, bytesPerRow, mScreenColorSpace,
                                   kCGImageAlphaNoneSkipFirst, provider, nullptr, false, kCGRenderingIntentDefault);
  CGDataProviderRelease(provider);
  if (image) {
    CGContextDrawImage(context, dest, image);
    CGImageRelease(image);
  }
}

bool IGraphicsMac::MeasureIText(IText* text, const char* str, IRECT* destRect) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  const bool measured = IGraphics::DrawIText(text, str, destRect, true);
  [pool release];
  return measured;
}

void IGraphicsMac::ForceEndUserEdit() {
  if (mCarbonHost) {
    mCarbonHost->EndUserInput(false);
  } else if (mCocoaView) {
    [CocoaView(mCocoaView) endUserInput];
  }
}

void IGraphicsMac::Resize(int w, int h, int keepControls) {
  if (w == mWidth && h == mHeight) return;
  IGraphics::Resize(w, h, keepControls);
  // A size the engine refused leaves the view as it is.
  if (w != mWidth || h != mHeight) return;
  // The plug-in's window resize may have closed the view: look again.
  if (mCarbonHost) {
    mCarbonHost->Resize(w, h);
  } else if (mCocoaView) {
    [CocoaView(mCocoaView) setFrameSize:NSMakeSize(w, h)];
  }
}

bool IGraphicsMac::WindowIsOpen() { return mCarbonHost || mCocoaView; }

const char* IGraphicsMac::GetGUIAPI() {
  if (mCarbonHost) return mCarbonHost->GetIsComposited() ? "Carbon Composited GUI" : "Carbon Non-Composited GUI";
  return "Cocoa GUI";
}

int IGraphicsMac::ShowMessageBox(const char* text, const char* caption, int type) {
  CFStringRef message = AlertText(text);
  CFStringRef header = AlertText(caption);
  CFStringRef yes = nullptr;
  CFStringRef no = nullptr;
  CFStringRef cancel = nullptr;
  CFStringRef defaultButton = nullptr;  // the system's own title
  CFStringRef alternateButton = nullptr;
  CFStringRef otherButton = nullptr;
  if (type == 1) {
    alternateButton = cancel = AlertText("Cancel");
  } else if (type == 3 || type == 4) {
    defaultButton = yes = AlertText("Yes");
    alternateButton = no = AlertText("No");
    if (type == 3) otherButton = cancel = AlertText("Cancel");
  }
  CFOptionFlags response = 0;
  const SInt32 shown =
      CFUserNotificationDisplayAlert(0, kCFUserNotificationNoteAlertLevel, nullptr, nullptr, nullptr, header, message,
                                     defaultButton, alternateButton, otherButton, &response);
  for (CFStringRef s : {message, header, yes, no, cancel}) Release(s);
  // An alert that could not be shown was answered by nobody.
  if (shown != 0) return 0;
  switch (response & 0x3) {
    case kCFUserNotificationDefaultResponse:
      return 1;
    case kCFUserNotificationAlternateResponse:
      return 7;
    case kCFUserNotificationOtherResponse:
      return 2;
    default:
      return 0;
  }
}

IPopupMenu* IGraphicsMac::CreateIPopupMenu(IPopupMenu* menu, IRECT* rect) {
  ReleaseMouseCapture();
  if (mCocoaView) return [CocoaView(mCocoaView) createIPopupMenu:menu:ToNSRect(this, rect)];
  if (mCarbonHost) return mCarbonHost->CreateIPopupMenu(menu, rect);
  return nullptr;
}

void IGraphicsMac::CreateTextEntry(IControl* control, IText* text, IRECT* rect, const char* str, IParam* param) {
  if (mCocoaView) {
    [CocoaView(mCocoaView) createTextEntry:control:param:text:str:ToNSRect(this, rect)];
  } else if (mCarbonHost) {
    mCarbonHost->CreateTextEntry(control, text, rect, str, param);
  }
}

void IGraphicsMac::HostPath(WDL_String* path) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  NSBundle* bundle = [NSBundle bundleWithIdentifier:ToNSString(mBundleID.Get())];
  const char* executable = [[bundle executablePath] UTF8String];
  if (executable && path) path->Set(executable);
  [pool release];
}

void IGraphicsMac::PluginPath(WDL_String* path) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  NSBundle* bundle = [NSBundle bundleWithIdentifier:ToNSString(mBundleID.Get())];
  const char* folder = [[[bundle bundlePath] stringByDeletingLastPathComponent] UTF8String];
  if (folder && path) {
    path->Set(folder);
    path->Append("/");
  }
  [pool release];
}

void IGraphicsMac::DesktopPath(WDL_String* path) {
  if (path) UserFolder(NSDesktopDirectory, path);
}

void IGraphicsMac::AppSupportPath(WDL_String* path, bool) { AppSupportPathStatic(path); }

void IGraphicsMac::AppSupportPathStatic(WDL_String* path) {
  if (path) UserFolder(NSApplicationSupportDirectory, path);
}

// Writable by the owner alone (the umask may narrow it further, never widen it): whoever can
// write here can plant a "default.fxp" that the plug-in applies at start.
void IGraphicsMac::CheckAndCreateDir(WDL_String* path) {
  if (!path || !path->GetLength()) return;
  struct stat info;
  if (stat(path->Get(), &info) != 0) mkdir(path->Get(), 0755);
}

void IGraphicsMac::PromptForFile(WDL_String* file, EFileAction action, WDL_String* dir, const char* extensions) {
  if (!file) return;
  if (!WindowIsOpen()) {
    file->Set("");
    return;
  }
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  WDL_String noFolder;
  if (!dir) dir = &noFolder;

  NSString* defaultName = file->GetLength() ? ToNSString(file->Get()) : @"";
  NSString* folder = nil;
  if (dir->GetLength()) {
    folder = ToNSString(dir->Get());
  } else {
    folder = @"~/Desktop";
    dir->Set("~/Desktop");
  }
  file->Set("");
  NSArray* types = [ToNSString(extensions ? extensions : "") componentsSeparatedByString:@" "];

  NSSavePanel* panel = nil;
  NSInteger answer = NSCancelButton;
  if (action == FILE_ACTION_SAVE) {
    panel = [NSSavePanel savePanel];
    [panel setAllowedFileTypes:types];
    [panel setAllowsOtherFileTypes:NO];
    answer = [panel runModalForDirectory:folder file:defaultName];
  } else {
    NSOpenPanel* open = [NSOpenPanel openPanel];
    [open setCanChooseFiles:YES];
    [open setCanChooseDirectories:NO];
    [open setResolvesAliases:YES];
    answer = [open runModalForDirectory:folder file:defaultName types:types];
    panel = open;
  }

  if (answer == NSOKButton) {
    NSString* chosen = [panel filename];
    const char* path = [chosen UTF8String];
    file->Set(path ? path : "");
    NSString* parent = [chosen stringByDeletingLastPathComponent];
    if ([parent length]) {
      dir->Set([parent UTF8String]);
      dir->Append("/");
    }
  }
  [pool release];
}

bool IGraphicsMac::PromptForColor(IColor*, const char*) { return false; }

bool IGraphicsMac::OpenURL(const char* url, const char*, const char*, const char*) {
  if (!url) return false;
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  NSString* text = ToNSString(url);
  NSURL* target = strstr(url, "http") ? [NSURL URLWithString:text] : [NSURL fileURLWithPath:text];
  // A text that makes no URL opens nothing, and says so.
  const bool opened = target && [[NSWorkspace sharedWorkspace] openURL:target];
  [pool release];
  return opened;
}

void* IGraphicsMac::OpenWindow(void* parentView) {
  CloseWindow();
  IGraphicsCocoa_vVexlora3_rtas* view = [[IGraphicsCocoa_vVexlora3_rtas alloc] initWithIGraphics:this];
  mCocoaView = view;
  if (parentView) [static_cast<NSView*>(parentView) addSubview:view];
  UpdateTooltips();
  return view;
}

void* IGraphicsMac::OpenWindow(void* window, void* control, short leftOffset, short topOffset) {
  CloseWindow();
  // No window, no view: nothing could show it, and its timer would ask for updates of nothing.
  if (!window) return nullptr;
  mCarbonHost = new IGraphicsCarbon(this, static_cast<WindowRef>(window), static_cast<ControlRef>(control), leftOffset,
                                    topOffset);
  return mCarbonHost->GetView();
}

void IGraphicsMac::AttachSubWindow(void* hostWindowRef) {
  // An earlier child window would stay on its host's screen, showing nothing.
  RemoveSubWindow();
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  // Both windows are released when they are closed (RemoveSubWindow).
  NSWindow* host = [[NSWindow alloc] initWithWindowRef:hostWindowRef];
  [host setCanHide:YES];
  [host setReleasedWhenClosed:YES];

  const NSRect frame = host ? [host frame] : NSMakeRect(0.0, 0.0, 0.0, 0.0);
  const double offset = frame.size.width > mWidth ? std::floor((frame.size.width - mWidth) * 0.5) : 0.0;
  const NSRect content = NSMakeRect(frame.origin.x + offset, frame.origin.y, mWidth, mHeight);
  CustomCocoaWindow_vVexlora3_rtas* child =
      [[CustomCocoaWindow_vVexlora3_rtas alloc] initWithContentRect:content
                                                          styleMask:NSBorderlessWindowMask
                                                            backing:NSBackingStoreBuffered
                                                              defer:NO];
  [child setOpaque:YES];
  [child setCanHide:YES];
  [child setHasShadow:NO];
  [child setReleasedWhenClosed:YES];

  OpenWindow([child contentView]);

  [host addChildWindow:child ordered:NSWindowAbove];
  [host orderFront:nil];
  [host display];
  [child performSelector:@selector(orderFront:) withObject:nil afterDelay:0.05];
  mHostNSWindow = host;
  [pool release];
}

void IGraphicsMac::RemoveSubWindow() {
  NSWindow* host = static_cast<NSWindow*>(mHostNSWindow);
  if (!host) return;
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  NSWindow* child = [[host childWindows] objectAtIndex:0];
  CloseWindow();
  [child orderOut:nil];
  [host orderOut:nil];
  [child close];
  [host removeChildWindow:child];
  [host close];
  mHostNSWindow = nullptr;
  [pool release];
}

void IGraphicsMac::CloseWindow() {
  if (mCarbonHost) {
    IGraphicsCarbon* host = mCarbonHost;
    mCarbonHost = nullptr;
    ++mCarbonCloses;
    delete host;
  } else if (mCocoaView) {
    IGraphicsCocoa_vVexlora3_rtas* view = CocoaView(mCocoaView);
    [view removeAllToolTips];
    [view killTimer];
    mCocoaView = nullptr;
    // Cleared first: the view's own removeFromSuperview closes the engine only while it is set.
    if (view->mGraphics == this) {
      view->mGraphics = nullptr;
      [view removeFromSuperview];
    }
    [view release];
  }
}

void* IGraphicsMac::GetWindow() { return mCocoaView; }

bool IGraphicsMac::GetTextFromClipboard(WDL_String*) { return false; }

void IGraphicsMac::UpdateFPS(int fps) {
  // The Carbon view's timer keeps the interval it was made with.
  if (!mCarbonHost && mCocoaView) [CocoaView(mCocoaView) UpdateFPS:fps];
}

void IGraphicsMac::HideMouseCursor() {
  if (mCursorHidden) return;
  const CGDirectDisplayID display = CGMainDisplayID();
  if (CGDisplayHideCursor(display) == kCGErrorSuccess) mCursorHidden = true;
  const NSPoint mouse = [NSEvent mouseLocation];
  mHiddenCursorX = TruncToInt(mouse.x);
  mHiddenCursorY = TruncToInt(static_cast<double>(CGDisplayPixelsHigh(display)) - mouse.y);
}

void IGraphicsMac::ShowMouseCursor() {
  if (!mCursorHidden) return;
  const CGDirectDisplayID display = CGMainDisplayID();
  CGDisplayMoveCursorToPoint(display, CGPointMake(mHiddenCursorX, mHiddenCursorY));
  if (CGDisplayShowCursor(display) == kCGErrorSuccess) mCursorHidden = false;
}

void IGraphicsMac::UpdateTooltips() {
  // The controls have changed: a help tag may point into one that is gone.
  if (mCarbonHost) mCarbonHost->DropHelpTag();
  if (!mCocoaView || !mEnableTooltips) return;
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  IGraphicsCocoa_vVexlora3_rtas* view = CocoaView(mCocoaView);
  [view removeAllToolTips];
  for (int i = 0; i < mControls.GetSize(); ++i) {
    IControl* control = mControls.Get(i);
    IRECT target = *control->GetTargetRECT();
    if (!control->IsHidden() && !target.Empty()) [view registerToolTip:&target];
  }
  [pool release];
}

LICE_IBitmap* IGraphicsMac::OSLoadBitmap(int, const char* name) {
  return LoadImgFromResourceOSX(mBundleID.Get(), name);
}

LICE_IBitmap* LoadImgFromResourceOSX(const char* bundleID, const char* fileName) {
  if (!fileName) return nullptr;
  const char* dot = strrchr(fileName, '.');
  if (strcasecmp(dot ? dot + 1 : fileName, "png") != 0) return nullptr;
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  // Only the last component names the resource: a name cannot reach outside the bundle.
  NSString* resource = [[ToNSString(fileName) lastPathComponent] stringByDeletingPathExtension];
  NSBundle* bundle = [NSBundle bundleWithIdentifier:ToNSString(bundleID ? bundleID : "")];
  NSString* path = [bundle pathForResource:resource ofType:@"png"];
  LICE_IBitmap* bitmap = [path length] ? LICE_LoadPNG([path UTF8String], nullptr) : nullptr;
  [pool release];
  return bitmap;
}
