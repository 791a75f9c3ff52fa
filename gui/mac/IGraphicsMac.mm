#include "IGraphicsMac.h"

#include <sys/stat.h>

#include "Foundation/Foundation.h"

namespace {

// The first folder of that kind in the user's domain, tilde expanded; "" when there is none.
void UserFolder(NSSearchPathDirectory directory, WDL_String* out) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  NSArray* folders = NSSearchPathForDirectoriesInDomains(directory, NSUserDomainMask, YES);
  const char* folder = [[folders objectAtIndex:0] UTF8String];
  out->Set(folder ? folder : "");
  [pool release];
}

}  // namespace

void IGraphicsMac::AppSupportPathStatic(WDL_String* out) {
  if (out) UserFolder(NSApplicationSupportDirectory, out);
}

// Writable by the owner alone (the umask may narrow it further, never widen it): whoever can
// write here can plant a "default.fxp" that the plug-in applies at start.
void IGraphicsMac::CheckAndCreateDir(WDL_String* path) {
  if (!path || !path->GetLength()) return;
  struct stat info;
  if (stat(path->Get(), &info) != 0) mkdir(path->Get(), 0755);
}
