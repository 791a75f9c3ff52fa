#pragma once
// Points XDG_DATA_HOME at a fresh temporary folder for the life of the object: the plug-in
// makes its preset folders there, never in the real home folder.
#include <cstdlib>
#include <filesystem>
#include <string>

class TempHome {
 public:
  TempHome() {
    char pattern[] = "/tmp/vexlora3-home-XXXXXX";
    const char* dir = mkdtemp(pattern);
    mPath = dir ? dir : "";
    const char* old = std::getenv("XDG_DATA_HOME");
    mHadOld = old != nullptr;
    if (old) mOld = old;
    setenv("XDG_DATA_HOME", mPath.c_str(), 1);
  }
  ~TempHome() {
    if (mHadOld) {
      setenv("XDG_DATA_HOME", mOld.c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    std::error_code ec;
    if (!mPath.empty()) std::filesystem::remove_all(mPath, ec);
  }
  const std::string& Path() const { return mPath; }

 private:
  std::string mPath;
  std::string mOld;
  bool mHadOld = false;
};
