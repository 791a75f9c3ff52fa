/*
 * Records what is declared about an effect type: identifiers, names, rates, stem formats, gestalts
 * and the process creator. A repeated Define or Attach call replaces the earlier value, while
 * gestalts accumulate.
 */
#include "CEffectType.h"

#include <algorithm>

// The low-frequency channel counts like any other, so 5.1 gives 5 + 1 = 6, the same as 6.0. A
// format not listed gives 0.
int StemFormatChannelCount(int stemFormat) {
  switch (stemFormat) {
    case ePlugIn_StemFormat_Mono:
      return 1;
    case ePlugIn_StemFormat_Stereo:
      return 2;
    case ePlugIn_StemFormat_LCR:
      return 3;
    case ePlugIn_StemFormat_Quad:
    case ePlugIn_StemFormat_LCRS:
      return 4;
    case ePlugIn_StemFormat_5dot0:
      return 5;
    case ePlugIn_StemFormat_5dot1:
    case ePlugIn_StemFormat_6dot0:
      return 6;
    case ePlugIn_StemFormat_6dot1:
    case ePlugIn_StemFormat_7dot0:
      return 7;
    case ePlugIn_StemFormat_7dot1:
    case ePlugIn_StemFormat_7dot0SDDS:
    case ePlugIn_StemFormat_7dot1SDDS:
      return 8;
    default:
      return 0;
  }
}

CEffectType::CEffectType(OSType typeID, OSType plugInID, uint32_t category)
    : mTypeID(typeID), mPlugInID(plugInID), mCategory(category) {}

CEffectType::~CEffectType() {}

// Null is stored as an empty string.
void CEffectType::DefineTypeNames(const char* names) { mNames = names ? names : ""; }

void CEffectType::DefineSampleRateSupport(long support) { mSampleRateSupport = support; }

void CEffectType::DefineStemFormats(int inputStemFormat, int outputStemFormat, int sideChainStemFormat) {
  mInputStemFormat = inputStemFormat;
  mOutputStemFormat = outputStemFormat;
  mSideChainStemFormat = sideChainStemFormat;
}

void CEffectType::AddGestalt(long gestalt) {
  // Keeps each gestalt once, so adding it again changes nothing.
  if (!HasGestalt(gestalt)) mGestalts.push_back(gestalt);
}

bool CEffectType::HasGestalt(long gestalt) const {
  return std::find(mGestalts.begin(), mGestalts.end(), gestalt) != mGestalts.end();
}

// The second argument is ignored; only the creator is kept.
void CEffectType::AttachEffectProcessCreator(CEffectProcessCreator creator, void*) { mCreator = creator; }

CEffectTypeRTAS::CEffectTypeRTAS(OSType typeID, OSType plugInID, uint32_t category)
    : CEffectType(typeID, plugInID, category) {}
