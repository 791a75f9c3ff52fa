#pragma once
// Points XDG_DATA_HOME at a fresh temporary folder for the life of the object: the plug-in
// makes its preset folders there, never in the real home folder. XDG_DATA_HOME and HOME are
// put back afterwards, so tests may change either.
#include <stdlib.h>

#include <filesystem>
#include <string>

class TempHome {
 public:
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexlora3-home-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    mPath = made ? made : "";
    mData.Save("XDG_DATA_HOME");
    mHome.Save("HOME");
    setenv("XDG_DATA_HOME", mPath.c_str(), 1);
  }
  ~TempHome() {
    mData.Restore("XDG_DATA_HOME");
    mHome.Restore("HOME");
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
    void Save(const char* name) {
      const char* value = getenv(name);
      mHad = value != nullptr;
      if (value) mValue = value;
    }
    void Restore(const char* name) const {
      if (mHad) {
        setenv(name, mValue.c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
    std::string mValue;
    bool mHad = false;
  };

  std::string mPath;
  SavedVariable mData;
  SavedVariable mHome;
};
