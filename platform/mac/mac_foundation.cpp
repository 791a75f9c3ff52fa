#include "mac_foundation.h"

#include <sys/stat.h>

#include <cstdlib>

namespace {

// Only absolute, non-empty settings count; a relative one is ignored as if unset.
bool AbsolutePath(const char* text) { return text && text[0] == '/'; }

// On the platform the user's application-support folder always exists; here a fresh account
// may lack it, so it is made as the data-home convention says: each missing folder with 0700.
// A failure shows later, when nothing can be made inside it.
void MakeFolders(const std::string& path) {
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string folder = path.substr(0, end);
    struct stat info;
    if (!folder.empty() && stat(folder.c_str(), &info) != 0) mkdir(folder.c_str(), 0700);
    if (end == std::string::npos) break;
  }
}

}  // namespace

std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory,
                                                             NSSearchPathDomainMask domainMask, bool) {
  std::vector<std::string> folders;
  if (directory != NSApplicationSupportDirectory || !(domainMask & NSUserDomainMask)) return folders;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (AbsolutePath(dataHome)) {
    folders.push_back(dataHome);
  } else if (AbsolutePath(home)) {
    folders.push_back(std::string(home) + "/.local/share");
  }
  for (const std::string& folder : folders) MakeFolders(folder);
  return folders;
}
