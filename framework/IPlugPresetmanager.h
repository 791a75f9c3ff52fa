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

  // Builds the preset list: at start with the default preset, later from fresh slots. The
  // later rescan holds the plug-in mutex only while it changes the plug-in, never while it
  // reads the disk (IPM_RescanInSteps with a runner that only locks).
  void IPM_Scan_FactoryUserPresets(bool atStart);
  // Runs one step of a rescan while it holds the plug-in mutex; false ends the rescan there.
  using ScanStepRunner = std::function<bool(const std::function<void()>& step)>;
  // The rescan: the user files are read first, with no lock; then the list is rebuilt in
  // steps, each given to run: the fresh slots with the factory presets, then one step per
  // file read. Each step is short, so whoever waits for the mutex waits for one step.
  void IPM_RescanInSteps(const ScanStepRunner& run);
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
