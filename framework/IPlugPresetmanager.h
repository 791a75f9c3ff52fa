#pragma once
// Fills the plug-in's preset list with its factory presets and the user's preset files, and
// reads and writes the default preset file "default.fxp".
#include "IPlugStructs.h"
#include "wdlstring.h"

class IPlugBase;

class IPlugPresetmanager {
 public:
  // The product makes its factory presets here and returns how many.
  virtual int CreatePresets() { return 0; }
  // The product fills the manager's own default preset here.
  virtual void InitDefaultPreset(IPreset* /*preset*/) {}

  // Builds the preset list: at start with the default preset, later from fresh slots.
  void IPM_Scan_FactoryUserPresets(bool atStart);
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

 protected:
  // Not a base to delete through: the product is deleted as a plug-in.
  ~IPlugPresetmanager() = default;
};
