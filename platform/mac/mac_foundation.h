#pragma once
// The Foundation folder lookup the editor layer asks for user folders. The application-support
// folder follows this machine's convention: $XDG_DATA_HOME, else $HOME/.local/share.
#include <string>
#include <vector>

enum NSSearchPathDirectory {
  NSDesktopDirectory = 12,
  NSApplicationSupportDirectory = 14,
};

enum NSSearchPathDomainMask {
  NSUserDomainMask = 1,
};

// The folders of that kind in the domains asked for, most specific first; empty when there is
// none. Only the user's application-support folder is known here; it exists once answered.
std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory,
                                                             NSSearchPathDomainMask domainMask, bool expandTilde);
