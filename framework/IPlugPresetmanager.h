#pragma once
// Fills the plug-in's preset list with its factory presets and the user's preset files, and
// reads and writes the default preset file "default.fxp".
#include <functional>

#include "IPlugStructs.h"
#include "wdlstring.h"

class IPlugBase;

class IPlugPresetmanager {
 public:
  // The product makes its factory presets here and returns how many.
  virtual int CreatePresets() { return 0; }
  // The product fills the manager's own default preset here.
  virtual void InitDefaultPreset(IPreset* /*preset*/) {}

  // Builds the preset list: at start with the default preset, later from fresh slots (then
  // through IPM_Rescan, with a runner that only takes the plug-in mutex).
  void IPM_Scan_FactoryUserPresets(bool atStart);
  // Runs swapIn while it holds the plug-in mutex; false when it did not run it.
  using SwapRunner = std::function<bool(const std::function<void()>& swapIn)>;
  // The later rescan: the folder is read and the user presets made aside, without the lock,
  // leaving the parameters alone; then one short swap through run replaces the list by fresh
  // slots with the factory presets (made from the values of that moment) and the user presets.
  void IPM_Rescan(const SwapRunner& run);
  // Reads "default.fxp" when enabled; whether it was read and applied.
  bool IPM_Scan_StartDefaultPreset(bool enable);
  bool IPlugPresetmanager_ReadDefaultFXP(WDL_String folder);
  void IPlugPresetmanager_WriteDefaultFXP(WDL_String folder);
  // Appends the folder's preset files as slots in name order; the number of entries the folder
  // listing had, -1 when it could not be listed.
  int IPlugPresetmanager_LoadUserPresets(WDL_String folder);

  IPlugBase* mPlug = nullptr;  // not owned
  bool mScanning = false;      // the product ignores parameter changes while it is raised
  int mFactoryPresetCount = 0;
  WDL_String mUserPresetFolder;     // ends in "/"
  WDL_String mDefaultPresetFolder;  // ends in "/"
  IPreset mDefaultPreset;

 private:
  // Calls take with the path of every regular file of the folder whose name holds ".fxp", in
  // name order; the number of entries the listing had, -1 when it could not be listed.
  int ForEachUserPresetFile(const WDL_String& folder, const std::function<void(WDL_String*)>& take);

 protected:
  // Not a base to delete through: the product is deleted as a plug-in.
  ~IPlugPresetmanager() = default;
};
