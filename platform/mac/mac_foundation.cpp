#include "mac_foundation.h"

#include <cstdlib>

namespace {

// Only absolute, non-empty settings count; a relative one is ignored as if unset.
bool AbsolutePath(const char* text) { return text && text[0] == '/'; }

}  // namespace

std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory,
                                                             NSSearchPathDomainMask domainMask, bool) {
  std::vector<std::string> folders;
  if (directory != NSApplicationSupportDirectory || !(domainMask & NSUserDomainMask)) return folders;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (AbsolutePath(dataHome)) {
    folders.push_back(dataHome);
    return folders;
  }
  const char* home = std::getenv("HOME");
  if (AbsolutePath(home)) folders.push_back(std::string(home) + "/.local/share");
  return folders;
}
