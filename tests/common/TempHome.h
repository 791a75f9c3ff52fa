#pragma once
// Points the user's folders at a fresh temporary folder for the life of the object: the plug-in
// makes its preset folders there (XDG_DATA_HOME), never in the real home folder, and what the
// process keeps under HOME, fontconfig's configuration and font cache among it, is its own and
// no other process's. Each variable is put back afterwards, so tests may change any.
#include <stdlib.h>

#include <filesystem>
#include <string>

class TempHome {
 public:
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexlora3-home-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    mPath = made ? made : "";
    for (SavedVariable& v : mSaved) v.Save();
    setenv("XDG_DATA_HOME", mPath.c_str(), 1);
    setenv("HOME", mPath.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CACHE_HOME");
  }
  ~TempHome() {
    for (const SavedVariable& v : mSaved) v.Restore();
    std::error_code ec;
    if (!mPath.empty()) std::filesystem::remove_all(mPath, ec);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::string& Path() const { return mPath; }
  std::string ProductFolder() const { return mPath + "/Vexlora3/"; }
  std::string RTASFolder() const { return mPath + "/Vexlora3/RTAS/"; }

 private:
  struct SavedVariable {
    explicit SavedVariable(const char* name) : mName(name) {}
    void Save() {
      const char* value = getenv(mName);
      mHad = value != nullptr;
      if (value) mValue = value;
    }
    void Restore() const {
      if (mHad) {
        setenv(mName, mValue.c_str(), 1);
      } else {
        unsetenv(mName);
      }
    }
    const char* mName;
    std::string mValue;
    bool mHad = false;
  };

  std::string mPath;
  SavedVariable mSaved[4] = {SavedVariable("XDG_DATA_HOME"), SavedVariable("HOME"), SavedVariable("XDG_CONFIG_HOME"),
                             SavedVariable("XDG_CACHE_HOME")};
};
