#include "IPlugPathes.h"

#include "IGraphics.h"
#include "IGraphicsMac.h"
#include "IPlugBase.h"

void IPlugPathes::MakePathes() {
  mProductFolder.Set("");
  mRTASFolder.Set("");
  mPluginPath.Set("");

  IGraphics* graphics = mPlug ? mPlug->GetGraphics() : nullptr;
  if (graphics) graphics->PluginPath(&mPluginPath);

  WDL_String appSupport;
  IGraphicsMac::AppSupportPathStatic(&appSupport);
  // Without a user folder there is none to put presets in: never fall back to the root.
  if (!appSupport.GetLength()) return;

  mProductFolder.Set(appSupport.Get());
  if (appSupport.Get()[appSupport.GetLength() - 1] != '/') mProductFolder.Append("/");
  mProductFolder.Append(PRODUCT_FOLDER_NAME);
  IGraphicsMac::CheckAndCreateDir(&mProductFolder);
  mProductFolder.Append("/");

  mRTASFolder.Set(mProductFolder.Get());
  mRTASFolder.Append("RTAS");
  IGraphicsMac::CheckAndCreateDir(&mRTASFolder);
  mRTASFolder.Append("/");
}
