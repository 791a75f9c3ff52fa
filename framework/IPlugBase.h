#pragma once
// Host-independent base of every plug-in object: parameters, preset slots, channel records
// with double scratch buffers, the processing frame, identity and the plug-in mutex.
#include <cstdarg>

#include "Hosts.h"
#include "IParam.h"
#include "IPlugStructs.h"
#include "NChanDelayLine.h"
#include "heapbuf.h"
#include "mutex.h"
#include "ptrlist.h"
#include "wdlstring.h"

class IGraphics;

// A sample loop built for AVX as well as for the target, the build to run chosen once by the
// processor (GCC on x86): for loops whose values are the same on every unit. Not under the
// sanitizers, whose runtimes are not set up yet when the program's loader makes that choice.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VEXLORA_AVX_CLONES __attribute__((target_clones("avx", "default")))
#else
#define VEXLORA_AVX_CLONES
#endif

const int MAX_EFFECT_NAME_LEN = 128;
// A program name as ReadFXP gives it, with its terminating zero.
const int FXP_PROGRAM_NAME_BYTES = 29;

// A value given to a named preset maker that stands for "keep the parameter's current value".
const double PRESET_KEEP_CURRENT_VALUE = 9.999e-8;

class IPlugBase {
 public:
  struct InChannel {
    bool mConnected = false;
    double** mSlot = nullptr;            // this record's entry of mInputPointers
    const float* mHostBuffer = nullptr;  // the host block being read, between attach and process
    WDL_TypedBuf<double> mScratch;
    WDL_String mLabel;
  };
  struct OutChannel {
    bool mConnected = false;
    double** mSlot = nullptr;  // this record's entry of mOutputPointers
    float* mHostBuffer = nullptr;
    WDL_TypedBuf<double> mScratch;
    WDL_String mLabel;
  };

  IPlugBase(int nParams, const char* channelIOStr, int nPresets, const char* effectName, const char* productName,
            const char* mfrName, int vendorVersion, int uniqueID, int mfrID, int latency, bool plugDoesMidi,
            bool plugDoesChunks, bool plugIsInst, EAPI api);
  virtual ~IPlugBase();
  IPlugBase(const IPlugBase&) = delete;
  IPlugBase& operator=(const IPlugBase&) = delete;

  // Operations a host binding or the product overrides.
  virtual void Reset();
  virtual void OnParamChange(int idx);
  virtual void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames);
  virtual void OnGUIOpen() {}
  virtual void OnGUIClose() {}
  virtual void OnIdle() {}
  virtual void OnGUIIdle() {}
  virtual void OnActivate(bool active);
  virtual void ProcessMidiMsg(IMidiMsg* msg) { SendMidiMsg(msg); }
  virtual void ProcessSysEx(ISysEx*) {}
  virtual bool MidiNoteName(int note, char* name);
  virtual bool SerializeState(ByteChunk* chunk) { return SerializeParams(chunk); }
  virtual int UnserializeState(ByteChunk* chunk, int startPos) { return UnserializeParams(chunk, startPos, false); }
  virtual int UnserializeState_New(ByteChunk* chunk, int startPos, bool onlyRestoreFlagged) {
    return UnserializeParams(chunk, startPos, onlyRestoreFlagged);
  }
  // Whether the parameters equal the stored state at data; startPos counts doubles. data holds
  // at least startPos + the parameter count doubles.
  virtual bool CompareState(const unsigned char* data, int startPos);
  virtual bool isPlugDoesChunks() { return false; }
  virtual void OnWindowResize(int /*keepControls*/) {}
  virtual void OnWindowNewGraphics() {}
  virtual bool HostRequestingAboutBox() { return false; }
  virtual void OnHostIdentified() {}
  virtual void PopupHostContextMenuForParam(int /*param*/, int /*x*/, int /*y*/) {}
  virtual double IGetGainReductionValueInDb() { return 0.0; }
  virtual void SetParameterFromGUI(int idx, double normalized);
  virtual void SetParameterFromGUI1(int idx, double value, bool isNormalized);
  virtual void BeginInformHostOfParamChange(int idx) = 0;
  virtual void InformHostOfParamChange(int idx, double normalized) = 0;
  virtual void EndInformHostOfParamChange(int idx) = 0;
  virtual void InformHostOfProgramChange() = 0;
  virtual bool IsRenderingOffline() { return false; }
  virtual int GetSamplePos() = 0;
  virtual double GetTempo() = 0;
  virtual void GetTimeSig(int* numerator, int* denominator) = 0;
  virtual void GetTime(ITimeInfo* info) = 0;
  virtual int GetHost() { return mHost; }
  virtual EAPI GetAPI() { return mAPI; }
  virtual void ResizeGraphics(int w, int h, int keepControls) = 0;
  virtual void HostSpecificInit() {}
  virtual void AttachGraphics(IGraphics* graphics);
  virtual void SetLatency(int samples);
  virtual bool SendMidiMsg(IMidiMsg* msg) = 0;
  virtual bool SendSysEx(ISysEx*) { return false; }
  // Preset makers. Values follow in the variable arguments with the type of their parameter's
  // kind: int for bool, int and enum parameters, double for the others. The named forms take n
  // pairs of a parameter index (int) and a value; parameters not named keep their current value.
  virtual void MakePreset(const char* name, ...);
  virtual void MakePresetFromNamedParams(const char* name, int n, ...);
  virtual void InitPresetFromNamedParams(int idx, const char* name, int n, ...);
  virtual void InitPresetFromNamedParams1(IPreset* preset, const char* name, int n, ...);
  virtual void RedrawParamControls();
  virtual void DirtyPTCompareState() {}
  virtual void PresetsChangedByHost() {}
  virtual void SetBlockSize(int blockSize);

  // Identity and host.
  void SetHost(const char* hostName, int version);
  void SetSampleRate(double rate) { mSampleRate = rate; }
  const char* GetEffectName() const { return mEffectName; }
  const char* GetProductName() const { return mProductName; }
  const char* GetMfrName() const { return mMfrName; }
  int GetUniqueID() const { return mUniqueID; }
  int GetMfrID() const { return mMfrID; }
  int GetEffectVersion() const { return mVersion; }
  int GetHostVersion() const { return mHostVersion; }

  // Accessors (no locking).
  IParam* GetParam(int idx) const { return mParams.Get(idx); }
  int GetNParams() const { return mParams.GetSize(); }
  int GetNPresets() const { return mPresets.GetSize(); }
  int GetCurrentPresetIdx() const { return mCurrentPresetIdx; }
  IGraphics* GetGraphics() const { return mGraphics; }
  double GetSampleRate() const { return mSampleRate; }
  int GetBlockSize() const { return mBlockSize; }
  int GetLatency() const { return mLatency; }
  int GetNInChannels() const { return mInChannels.GetSize(); }
  int GetNOutChannels() const { return mOutChannels.GetSize(); }
  WDL_Mutex* GetMutex() { return &mMutex; }

  // Channels and buffers, called by the host binding.
  void SetInputChannelConnections(int idx, int n, bool connected);
  void SetOutputChannelConnections(int idx, int n, bool connected);
  bool IsInChannelConnected(int i) const;
  bool IsOutChannelConnected(int i) const;
  void AttachInputBuffers(int idx, int n, float** hostInputs, int nFrames);
  void AttachOutputBuffers(int idx, int n, float** hostOutputs);
  void ProcessBuffers(float, int nFrames);
  void PassThroughBuffers(float, int nFrames);
  void PassThroughBuffers(double, int nFrames);
  void ZeroScratchBuffers();

  void DirtyParameters();

  // Parameter changes made as one operation, under the plug-in mutex: a restore's sweep, a host
  // binding's restore with the values its host sends back, a program reported to the host. What
  // the product would do for several of them it may do once, when the outermost scope ends
  // (OnParamChangesDone); a scope opened inside another joins it.
  class ParamChanges {
   public:
    explicit ParamChanges(IPlugBase* plug) : mPlug(plug), mLock(&plug->mMutex) { ++plug->mParamChangesDepth; }
    ~ParamChanges() {
      if (--mPlug->mParamChangesDepth == 0) mPlug->OnParamChangesDone();
    }
    ParamChanges(const ParamChanges&) = delete;
    ParamChanges& operator=(const ParamChanges&) = delete;

   private:
    IPlugBase* mPlug;
    WDL_MutexLock mLock;
  };

  // Serialised state: one native double per parameter, in index order.
  bool SerializeParams(ByteChunk* chunk);
  // Returns the position after the state read from startPos, or -1 when the chunk does not hold
  // a whole state there (then nothing changes and no parameter-change sweep runs).
  int UnserializeParams(ByteChunk* chunk, int startPos, bool onlyRestoreFlagged);

  // Preset slots.
  bool RestorePreset(int idx, bool useNew);
  // A preset chosen by the user, as the editor's preset menu restores it: the flagged
  // parameters from slot idx, then the program and every parameter reported to the host, all
  // one change. False, with nothing reported, when the slot cannot be restored.
  bool RestorePresetFromGUI(int idx);
  const char* GetPresetName(int idx) const;
  void CopyPreset(int src, int dst, bool copyName);
  void PruneUninitializedPresets();
  void ClearPresets();
  void ModifyCurrentPreset(const char* name);
  void ModifyPreset(int idx, const char* name);

  // .fxp parameter files.
  bool SaveProgramAsFXPName(WDL_String* path, const char* name);
  bool SaveProgramAsFXP(WDL_String* path);
  bool LoadProgramFromFXP(WDL_String* path, bool applyOnly);
  bool LoadProgramFromFXPtoPreset(WDL_String* path);
  // Reads and checks a parameter file, touching the disk only: on success values holds one
  // normalised value per parameter and name, unless null, the stored program name
  // (FXP_PROGRAM_NAME_BYTES).
  bool ReadFXP(WDL_String* path, WDL_TypedBuf<double>* values, char* name);
  // LoadProgramFromFXP after its ReadFXP: the values and the name that read gave, applied.
  void ApplyFXP(const WDL_TypedBuf<double>& values, const char* name, bool applyOnly);
  // LoadProgramFromFXPtoPreset without its lock, append and sweep, for a caller that reads
  // files apart from changing the plug-in: the slot for the file, named after the path, which
  // the caller owns; null when ReadFXP refuses the file.
  IPreset* ReadFXPPreset(WDL_String* path);
  // Takes ownership of preset and appends it as the last slot.
  void AppendPreset(IPreset* preset) { mPresets.Add(preset); }
  // Hands every slot, in order, to the caller's list (which then owns them) and leaves none.
  void TakePresets(WDL_PtrList<IPreset>* into);

 protected:
  // OnParamChange for every parameter in index order, in one ParamChanges scope: every restore
  // ends with it.
  void ParamChangeSweep();
  bool InParamChanges() const { return mParamChangesDepth > 0; }
  // The outermost ParamChanges scope ends, still under the mutex. Called from a destructor: it
  // must not throw.
  virtual void OnParamChangesDone() {}

  WDL_Mutex mMutex;
  int mParamChangesDepth = 0;  // open ParamChanges scopes, under mMutex
  char mEffectName[MAX_EFFECT_NAME_LEN] = {};
  char mProductName[MAX_EFFECT_NAME_LEN] = {};
  char mMfrName[MAX_EFFECT_NAME_LEN] = {};
  int mUniqueID;
  int mMfrID;
  int mVersion;
  EAPI mAPI;
  int mHost = kHostNotIdentified;
  int mHostVersion = 0;
  int mCurrentPresetIdx = 0;
  double mSampleRate = 44100.0;
  int mBlockSize = 0;
  int mLatency;
  NChanDelayLine* mDelayLine = nullptr;
  int mPresetSlotCount;
  IGraphics* mGraphics = nullptr;
  WDL_PtrList<IParam> mParams;
  WDL_PtrList<IPreset> mPresets;
  WDL_TypedBuf<double*> mInputPointers;
  WDL_TypedBuf<double*> mOutputPointers;
  WDL_PtrList<InChannel> mInChannels;
  WDL_PtrList<OutChannel> mOutChannels;

 private:
  void BindScratchBuffers();
  void RunHostBlock(int nFrames, bool bypassed);
  // One connected input's host samples from offset into its buffer; zeros without a host buffer.
  void ReadHostInput(InChannel* ch, int offset, int nFrames);
  // One piece of a host block, no longer than the block size, starting at frame offset.
  void ConvertInputs(int offset, int nFrames);
  void ConvertOutputs(int offset, int nFrames);
  void CopyInputsToOutputs(double** inputs, double** outputs, int nFrames);
  void SilenceHostOutputs(int nFrames);
  // Fills preset from the variable arguments; n < 0 takes one value per parameter.
  void FillPreset(IPreset* preset, const char* name, int n, va_list args);
};
