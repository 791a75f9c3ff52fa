#include "IPlugPresetmanager.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "IPlugBase.h"

namespace {

const char* const kDefaultPresetFile = "default.fxp";

// The entry's type as the listing reports it, or as the file system does for a listing that
// leaves it unknown (as some file systems do): the entry itself, a link not followed.
bool IsRegularFileEntry(const WDL_String& path, const struct dirent* entry) {
  if (entry->d_type != DT_UNKNOWN) return entry->d_type == DT_REG;
  struct stat info;
  return lstat(path.Get(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

void IPlugPresetmanager::IPM_Scan_FactoryUserPresets(bool atStart) {
  if (!mPlug) return;
  if (!atStart) {
    IPM_Rescan([this](const std::function<void()>& swapIn) {
      WDL_MutexLock lock(mPlug->GetMutex());
      swapIn();
      return true;
    });
    return;
  }
  mScanning = true;
  InitDefaultPreset(&mDefaultPreset);
  mFactoryPresetCount = CreatePresets();
  IPlugPresetmanager_LoadUserPresets(mUserPresetFolder);
  mScanning = false;
}

void IPlugPresetmanager::IPM_Rescan(const SwapRunner& run) {
  if (!mPlug) return;
  // The user presets are read and made aside: the parameters are not touched, so nothing
  // is swept.
  WDL_PtrList<IPreset> made;
  ForEachUserPresetFile(mUserPresetFolder, [&](WDL_String* path) {
    if (IPreset* preset = mPlug->ReadFXPPreset(path)) made.Add(preset);
  });
  // The old slots are taken out in the swap and freed after it.
  WDL_PtrList<IPreset> old;
  const bool swapped = run([&] {
    mPlug->TakePresets(&old);
    mPlug->ClearPresets();
    mFactoryPresetCount = CreatePresets();
    for (int i = 0; i < made.GetSize(); ++i) mPlug->AppendPreset(made.Get(i));
    made.Empty(false);
  });
  old.Empty(true);
  if (!swapped) made.Empty(true);
}

bool IPlugPresetmanager::IPM_Scan_StartDefaultPreset(bool enable) {
  if (!enable) return false;
  mScanning = true;
  bool loaded = IPlugPresetmanager_ReadDefaultFXP(mDefaultPresetFolder);
  mScanning = false;
  return loaded;
}

// An empty folder means there is no user folder: never the working folder instead.
bool IPlugPresetmanager::IPlugPresetmanager_ReadDefaultFXP(WDL_String folder) {
  if (!mPlug || !folder.GetLength()) return false;
  folder.Append(kDefaultPresetFile);
  return mPlug->LoadProgramFromFXP(&folder, false);
}

void IPlugPresetmanager::IPlugPresetmanager_WriteDefaultFXP(WDL_String folder) {
  if (!mPlug || !folder.GetLength()) return;
  folder.Append(kDefaultPresetFile);
  mPlug->SaveProgramAsFXP(&folder);
}

int IPlugPresetmanager::IPlugPresetmanager_LoadUserPresets(WDL_String folder) {
  return ForEachUserPresetFile(folder, [this](WDL_String* path) { mPlug->LoadProgramFromFXPtoPreset(path); });
}

int IPlugPresetmanager::ForEachUserPresetFile(const WDL_String& folder, const std::function<void(WDL_String*)>& take) {
  if (!mPlug || !folder.GetLength()) return -1;
  struct dirent** entries = nullptr;
  const int count = scandir(folder.Get(), &entries, nullptr, alphasort);
  if (count < 0) return -1;
  for (int i = 0; i < count; ++i) {
    const struct dirent* entry = entries[i];
    if (count > 1 && std::strstr(entry->d_name, ".fxp")) {
      WDL_String path(folder.Get());
      path.Append(entry->d_name);
      if (IsRegularFileEntry(path, entry)) take(&path);
    }
    std::free(entries[i]);
  }
  std::free(entries);
  return count;
}
