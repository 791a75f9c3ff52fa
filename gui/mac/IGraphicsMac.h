#pragma once
// The macOS editor engine. So far only its folder operations, which need no engine object:
// the user folders are found and made from the plug-in's constructor.
#include "wdlstring.h"

class IGraphicsMac {
 public:
  // The user's application-support folder; empty when the system names none.
  static void AppSupportPathStatic(WDL_String* out);
  // Creates the folder (its last component) when nothing exists at path; failures are silent.
  static void CheckAndCreateDir(WDL_String* path);
};
