#pragma once
// The folder of the plug-in bundle and the per-user product folder with its "RTAS" subfolder.
#include "wdlstring.h"

class IPlugBase;

// The product folder's name under the user's application-support folder.
const char* const PRODUCT_FOLDER_NAME = "Vexlora3";

class IPlugPathes {
 public:
  // Fills the three folders and creates the two per-user ones when missing. The editor engine
  // must be attached for the bundle folder.
  void MakePathes();

  IPlugBase* mPlug = nullptr;  // not owned
  WDL_String mPluginPath;      // ends in "/"; empty without an editor engine
  WDL_String mProductFolder;   // ends in "/"; empty without an application-support folder
  WDL_String mRTASFolder;      // mProductFolder + "RTAS/"; empty with it
};
