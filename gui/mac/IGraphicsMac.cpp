#include "IGraphicsMac.h"

#include <sys/stat.h>

#include "mac_foundation.h"

void IGraphicsMac::AppSupportPathStatic(WDL_String* out) {
  if (!out) return;
  std::vector<std::string> folders =
      NSSearchPathForDirectoriesInDomains(NSApplicationSupportDirectory, NSUserDomainMask, true);
  out->Set(folders.empty() ? "" : folders.front().c_str());
}

// Writable by the owner alone (the umask may narrow it further, never widen it): whoever can
// write here can plant a "default.fxp" that the plug-in applies at start.
void IGraphicsMac::CheckAndCreateDir(WDL_String* path) {
  if (!path || !path->GetLength()) return;
  struct stat info;
  if (stat(path->Get(), &info) != 0) mkdir(path->Get(), 0755);
}
