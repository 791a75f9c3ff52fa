#pragma once
// An effect type: one channel layout of the plug-in, with the creator of its processes.
#include <string>
#include <vector>

#include "FicTypes.h"

class CEffectProcess;
typedef CEffectProcess* (*CEffectProcessCreator)();

// Stem formats: channel layouts by the library's codes.
enum EPlugIn_StemFormat {
  ePlugIn_StemFormat_Mono = 0,
  ePlugIn_StemFormat_Stereo = 1,
  ePlugIn_StemFormat_LCR = 2,
  ePlugIn_StemFormat_Quad = 3,
  ePlugIn_StemFormat_LCRS = 4,
  ePlugIn_StemFormat_5dot0 = 5,
  ePlugIn_StemFormat_5dot1 = 6,
  ePlugIn_StemFormat_6dot0 = 7,
  ePlugIn_StemFormat_6dot1 = 8,
  ePlugIn_StemFormat_7dot0 = 9,
  ePlugIn_StemFormat_7dot1 = 10,
  ePlugIn_StemFormat_7dot0SDDS = 11,
  ePlugIn_StemFormat_7dot1SDDS = 12,
  ePlugIn_StemFormat_None = -1,
};

// Channels of a stem format; 0 for none or an unknown code.
int StemFormatChannelCount(int stemFormat);

class CEffectType {
 public:
  CEffectType(OSType typeID, OSType plugInID, uint32_t category);
  virtual ~CEffectType();
  CEffectType(const CEffectType&) = delete;
  CEffectType& operator=(const CEffectType&) = delete;

  // Names of decreasing length, separated by line feeds.
  void DefineTypeNames(const char* names);
  void DefineSampleRateSupport(long support);
  void DefineStemFormats(int inputStemFormat, int outputStemFormat, int sideChainStemFormat);
  void AddGestalt(long gestalt);
  void AttachEffectProcessCreator(CEffectProcessCreator creator, void* reserved);

  OSType GetTypeID() const { return mTypeID; }
  OSType GetPlugInID() const { return mPlugInID; }
  uint32_t GetCategory() const { return mCategory; }
  const char* GetTypeNames() const { return mNames.c_str(); }
  long GetSampleRateSupport() const { return mSampleRateSupport; }
  int GetInputStemFormat() const { return mInputStemFormat; }
  int GetOutputStemFormat() const { return mOutputStemFormat; }
  int GetSideChainStemFormat() const { return mSideChainStemFormat; }
  int GetNumInputs() const { return StemFormatChannelCount(mInputStemFormat); }
  int GetNumOutputs() const { return StemFormatChannelCount(mOutputStemFormat); }
  bool HasGestalt(long gestalt) const;
  CEffectProcessCreator GetEffectProcessCreator() const { return mCreator; }
  virtual int GetPlugInType() const = 0;

 private:
  OSType mTypeID;
  OSType mPlugInID;
  uint32_t mCategory;
  std::string mNames;
  long mSampleRateSupport = 0;
  int mInputStemFormat = ePlugIn_StemFormat_None;
  int mOutputStemFormat = ePlugIn_StemFormat_None;
  int mSideChainStemFormat = 0;
  std::vector<long> mGestalts;
  CEffectProcessCreator mCreator = nullptr;
};

// An effect type whose processes run on the host's real-time render thread.
class CEffectTypeRTAS : public CEffectType {
 public:
  CEffectTypeRTAS(OSType typeID, OSType plugInID, uint32_t category);
  int GetPlugInType() const override { return kPlugInType_RTAS; }
};
