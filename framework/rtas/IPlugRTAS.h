#pragma once
// The plug-in's side of the RTAS host binding: parameter i is host control i + 2, audio blocks
// run under the plug-in mutex, host time and host identity come through the process object.
#include <atomic>

#include "IPlugBase.h"

class CPluginControl;
class IPlugProcess;

// What the host binding hands the product's constructor; RTAS passes nothing in it.
struct IPlugInstanceInfo {};

const int BYPASS_CONTROL_INDEX = 1;
const int PARAM_CONTROL_OFFSET = 2;

// The integer a discrete host control takes for a plain value: truncated toward zero, NaN as
// 0 and values beyond the range of long at the nearest end.
long TruncatedControlInt(double value);
// Bool, int and enum parameters have discrete host controls; doubles continuous ones.
bool IsDiscreteKind(int kind);
// The host control value of a parameter's current value; false when the control does not
// convert that kind.
bool ParamControlValue(const IParam* param, CPluginControl* control, long* value);

class IPlugRTAS : public IPlugBase {
 public:
  IPlugRTAS(IPlugInstanceInfo instanceInfo, int nHostParams, int nParams, const char* channelIOStr, int nPresets,
            const char* effectName, const char* productName, const char* mfrName, int vendorVersion, int uniqueID,
            int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst, int nSideChainChans);
  ~IPlugRTAS() override;

  void BeginInformHostOfParamChange(int idx) override;
  // Sends the parameter's current value to its host control; the value argument is not used.
  void InformHostOfParamChange(int idx, double normalizedValue) override;
  void EndInformHostOfParamChange(int idx) override;
  void InformHostOfProgramChange() override;
  int GetSamplePos() override;
  double GetTempo() override;
  void GetTimeSig(int* numerator, int* denominator) override;
  void GetTime(ITimeInfo* info) override;
  int GetHost() override;
  void ResizeGraphics(int w, int h, int keepControls) override;
  // Incoming MIDI ends here: nothing is sent.
  bool SendMidiMsg(IMidiMsg* msg) override;
  void DirtyPTCompareState() override;

  // Connects the first nIn inputs (one more while the side chain is connected) and the first
  // nOut outputs, and disconnects the rest.
  void SetIO(int nIn, int nOut);
  void ProcessAudio(float** inputs, float** outputs, int nFrames);
  void ProcessAudioBypassed(float** inputs, float** outputs, int nFrames);
  // Takes a host control's value over into its parameter.
  void SetParameter(int controlIndex);
  // Called once by the process object that owns this plug-in.
  void Created(IPlugProcess* process);
  void SetSideChainConnected(bool connected);

 private:
  bool mHasSideChain;
  std::atomic<bool> mSideChainIsConnected;  // read by the render thread's SetIO
  IPlugProcess* mProcess;
  int mNHostParams;
};
