#pragma once
// The process object: one per plug-in instance in the host. It owns the plug-in, registers its
// host controls, carries control changes both ways, offers the state chunk and the editor.
#include <cstdint>

#include "CEffectProcessRTAS.h"
#include "DirectMidi.h"

class EditorInterface;
class IGraphics;
class IPlugBase;
class IPlugRTAS;

// The product's factory: one new plug-in object per call.
IPlugBase* MakePlug();

const OSType BYPASS_CONTROL_ID = 'bypa';
const OSType PARAM_CONTROL_ID_BASE = ' ld ';  // parameter i has ' ld ' + i
// The host library's header in front of the plug-in's state in a chunk.
const int CHUNK_HEADER_SIZE = kFicChunkHeaderSize;

class ProcessInterface {
 public:
  virtual ~ProcessInterface() {}
  virtual ComponentResult SetControlValue(long index, long value) = 0;
  virtual ComponentResult GetControlValue(long index, long* value) = 0;
  virtual ComponentResult GetControlDefaultValue(long index, long* value) = 0;
  virtual void SetEditor(void* editor) = 0;
  virtual ComponentResult ProcessTouchControl(long index) = 0;
  virtual ComponentResult ProcessReleaseControl(long index) = 0;
  virtual void ProcessDoIdle() = 0;
  virtual void* ProcessGetModuleHandle() = 0;
  virtual short ProcessUseResourceFile() = 0;
  virtual void ProcessRestoreResourceFile(short resourceFile) = 0;
};

class IPlugProcess : public virtual CEffectProcess, private ProcessInterface {
 public:
  explicit IPlugProcess(OSType plugInID);
  ~IPlugProcess() override;

  // Controls.
  ComponentResult SetControlValue(long index, long value) override;
  ComponentResult GetControlValue(long index, long* value) override;
  ComponentResult GetControlDefaultValue(long index, long* value) override;
  ComponentResult ProcessTouchControl(long index) override;
  ComponentResult ProcessReleaseControl(long index) override;
  void UpdateControlValueInAlgorithm(long index) override;
  ComponentResult SetControlHighliteInfo(long index, short isHighlighted, short color) override;
  ComponentResult ChooseControl(Point where, long* index) override;

  // Idle and resources.
  void ProcessDoIdle() override;
  void* ProcessGetModuleHandle() override;
  short ProcessUseResourceFile() override;
  void ProcessRestoreResourceFile(short resourceFile) override;
  void DoTokenIdle() override;

  // The editor.
  void SetEditor(void* editor) override;
  void SetViewPort(GrafPtr port) override;
  void GetViewRect(Rect* viewRect) override;
  CPlugInView* CreateCPlugInView() override;
  void ResizeGraphics(int w, int h, int keepControls);

  // The state chunk.
  ComponentResult GetIndexedChunkID(long index, OSType* chunkID) override;
  ComponentResult GetNumChunks(long* count) override;
  ComponentResult GetChunkSize(OSType chunkID, long* size) override;
  ComponentResult SetChunk(OSType chunkID, SFicPlugInChunk* chunk) override;
  ComponentResult GetChunk(OSType chunkID, SFicPlugInChunk* chunk) override;
  ComponentResult CompareActiveChunk(SFicPlugInChunk* chunk, Boolean* isEqual) override;

  IPlugRTAS* GetPlug() { return mPlug; }
  IGraphics* GetGraphics();
  // One more change for the host to see.
  void DirtyState();

  // Host queries on the plug-in's behalf.
  virtual int GetBlockSize() = 0;
  virtual double GetTempo() = 0;
  virtual void GetTimeSig(int* numerator, int* denominator) = 0;
  virtual int GetSamplePos() = 0;
  virtual void GetTime(double* samplePos, double* tempo, double* ppqPos, double* lastBar, int* numerator,
                       int* denominator, double* cycleStart, double* cycleEnd, bool* transportRunning, bool* loop) = 0;
  virtual int GetHostVersion();

  // Set-up and the side chain.
  void EffectInit() override;
  void ConnectSidechain() override;
  void DisconnectSidechain() override;

  DirectMidiClient* GetMidiClient() const { return mMidiClient; }

 protected:
  // The library's child view, which the library owns, lets go of the wrapper.
  void UnbindHostView();

  GrafPtr mPort;
  EditorInterface* mEditor;
  Rect mViewRect;  // top, left, bottom, right
  int16_t mWindowOffsetX;
  int16_t mWindowOffsetY;
  CPlugInView* mHostView;
  IPlugRTAS* mPlug;
  void* mModuleHandle;
  DirectMidiClient* mMidiClient;
  OSType mPlugInID;
};

class IPlugProcessRTAS : public IPlugProcess, public CEffectProcessRTAS {
 public:
  explicit IPlugProcessRTAS(OSType plugInID);
  ~IPlugProcessRTAS() override;

  int GetBlockSize() override;
  double GetTempo() override;
  void GetTimeSig(int* numerator, int* denominator) override;
  int GetSamplePos() override;
  void GetTime(double* samplePos, double* tempo, double* ppqPos, double* lastBar, int* numerator, int* denominator,
               double* cycleStart, double* cycleEnd, bool* transportRunning, bool* loop) override;

  ComponentResult IsControlAutomatable(long index, short* automatable) override;
  ComponentResult GetDelaySamplesLong(long* samples) override;
  void RenderAudio(float** inputs, float** outputs, long nFrames) override;
};
