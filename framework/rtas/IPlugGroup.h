#pragma once
// The plug-in's identity towards the host: the process group with its maker and product, one
// RTAS effect type per channel configuration, and the factories the library calls later.
#include <cstdint>

#include "CProcessGroup.h"

class CCustomView;
class CEffectProcess;

// Type IDs handed out in order, one per channel configuration.
extern const OSType PLUG_TYPE_IDS[8];
const int PLUG_TYPE_ID_COUNT = 8;

// Host category bits of a category name; an unknown name gives 0x2000.
uint32_t CategoryBits(const char* name);
// The library's stem format whose channel count is n; -1 when there is none.
int StemFormatOfChannels(int n);

// Adds one RTAS effect type per "%d-%d" pair of channelIO to the group, with the type IDs in
// order, and returns how many. Tokens that are no pair are skipped; pairs past the last type
// ID are left out.
int AddRTASEffectTypes(CEffectGroup* group, const char* channelIO, OSType plugInID, uint32_t category,
                       const char* typeName);

class IPlugGroup : public CEffectGroup {
 public:
  IPlugGroup();
  ~IPlugGroup() override;

  void Initialize() override;
  void CreateEffectTypes() override;
};

// The process creator of every effect type and the editor's view factory.
CEffectProcess* NewProcessRTAS();
CCustomView* CreateIPlugDigiView();
