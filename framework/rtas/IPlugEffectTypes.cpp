/*
 * Turns a channel list such as "1-1 2-2" into RTAS effect types and adds them to a group. For each
 * pair, the next entry of the ID table names the type and the channel counts are mapped to stem
 * formats. The category bits are passed in ready-made; a separate lookup gets them from a category
 * name.
 */
#include <cstdio>
#include <cstring>
#include <memory>

#include "CEffectProcess.h"
#include "CEffectType.h"
#include "IPlugGroup.h"

const OSType PLUG_TYPE_IDS[8] = {'EFN1', 'EFN2', 'EFN3', 'EFN4', 'EFN5', 'EFN6', 'EFN7', 'EFN8'};

uint32_t CategoryBits(const char* name) {
  // clang-format off
  static const struct {
    const char* name;
    uint32_t bits;
  } kCategories[] = {
      {"None", 0x0},          {"EQ", 0x1},          {"Dynamics", 0x2},          {"PitchShift", 0x4},
      {"Reverb", 0x8},        {"Delay", 0x10},      {"Modulation", 0x20},       {"Harmonic", 0x40},
      {"NoiseReduction", 0x80}, {"Dither", 0x100},  {"SoundField", 0x200},
  };
  // clang-format on
  if (name) {
    for (const auto& c : kCategories) {
      if (std::strcmp(name, c.name) == 0) return c.bits;
    }
  }
  // Null and unmatched names end here; the match is case-sensitive, so "eq" does too.
  return 0x2000;
}

int StemFormatOfChannels(int n) {
  static const int kFormats[] = {-1, 0, 1, 2, 3, 5, 6, 8, 12};
  if (n < 0 || n > 8) return -1;
  return kFormats[n];
}

int AddRTASEffectTypes(CEffectGroup* group, const char* channelIO, OSType plugInID, uint32_t category,
                       const char* typeName) {
  if (!group || !channelIO) return 0;
  int typeIdx = 0;
  const char* pos = channelIO;
  for (;;) {
    int nIn = 0;
    int nOut = 0;
    if (std::sscanf(pos, "%d-%d", &nIn, &nOut) == 2) {
      if (typeIdx >= PLUG_TYPE_ID_COUNT) break;
      std::unique_ptr<CEffectTypeRTAS> type(new CEffectTypeRTAS(PLUG_TYPE_IDS[typeIdx], plugInID, category));
      type->DefineTypeNames(typeName);
      type->DefineSampleRateSupport(6);
      type->DefineStemFormats(StemFormatOfChannels(nIn), StemFormatOfChannels(nOut), 0);
      type->AddGestalt(8);
      type->AddGestalt(48);
      type->AddGestalt(55);
      type->AttachEffectProcessCreator(NewProcessRTAS, nullptr);
      group->AddEffectType(type.release());
      // Advances only for a parsed pair, so an unreadable entry uses up no ID. IDs follow list
      // order, and reordering the pairs changes which layout has which ID.
      ++typeIdx;
    }
    const char* next = std::strchr(pos, ' ');
    if (!next) break;
    pos = next + 1;
  }
  return typeIdx;
}
