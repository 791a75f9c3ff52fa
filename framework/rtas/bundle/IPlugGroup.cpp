// The bundle's process group. Built into each bundle with its identity:
// PLUG_MFR, PLUG_MFR_ID, PLUG_NAME, PLUG_VERSION, PLUG_UNIQUE_ID, PLUG_CHANNEL_IO, PLUG_CATEGORY.
#include "IPlugGroup.h"

#include "CPlugInView.h"
#include "IPlugProcess.h"

// The plug-in's factory is linked in with its group, before the libraries that call it.
__attribute__((used)) static IPlugBase* (*const sMakePlug)() = MakePlug;

CProcessGroup* CProcessGroup::CreateProcessGroup() { return new IPlugGroup; }

IPlugGroup::IPlugGroup() {
  DefineManufacturerNamesAndID(PLUG_MFR, PLUG_MFR_ID);
  DefinePlugInNamesAndVersion(PLUG_NAME, PLUG_VERSION);
  AddGestalt(14);
}

IPlugGroup::~IPlugGroup() {}

void IPlugGroup::Initialize() {
  CDSPProcessGroup::Initialize();
  CCustomView::AddNewViewProc("IPlugDigiView", CreateIPlugDigiView);
}

void IPlugGroup::CreateEffectTypes() {
  AddRTASEffectTypes(this, PLUG_CHANNEL_IO, PLUG_UNIQUE_ID, CategoryBits(PLUG_CATEGORY), PLUG_NAME);
}

CEffectProcess* NewProcessRTAS() { return new IPlugProcessRTAS(PLUG_UNIQUE_ID); }
