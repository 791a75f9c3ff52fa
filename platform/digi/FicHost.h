#pragma once
// What passes between the host and a loaded plug-in bundle. The host hands the bundle entry a
// bundle reference with its callbacks; the bundle answers with its dispatch (FicGetPlugIn).
// Both sides see only these records and interfaces.
#include <cstdint>

#include "FicTypes.h"

class DirectMidiClient;

// Calls the library makes into the host. None of them takes the library's group critical
// section, and they may come from the host's render thread.
class IFicHost {
 public:
  virtual ~IFicHost() {}
  // The host version word: major version in the high byte, minor in the low byte.
  virtual int16_t GetVersion() = 0;
  // A name-space token addressed to a process (a record whose last 16-bit word is its size).
  virtual ComponentResult DispatchToken(const void* token) = 0;
  // A process sent a control value to the host. True when the host takes it at once; the
  // library then reports it back to the process, on the calling thread.
  virtual bool ControlSetByProcess(void* hostRef, long index, long value) = 0;
  virtual void ControlTouchedByProcess(void* hostRef, long index) = 0;
  virtual void ControlReleasedByProcess(void* hostRef, long index) = 0;
  // Direct MIDI: the host makes one client per successful registration.
  virtual ComponentResult RegisterMidiClient(int32_t version, void* hostRef, void* refCon,
                                             DirectMidiClient** client) = 0;
  virtual void FreeMidiClient(DirectMidiClient* client) = 0;
};

// What the host passes as the bundle reference.
struct SFicBundleRef {
  IFicHost* fHost;
  const char* fPath;
};

// What the host tells the library about an instance it is about to create.
struct SFicProcessSetup {
  void* fHostRef;      // handed back with every host call about this process
  uint32_t fRootName;  // the process's root name in the host's name space
  long fSampleRate;    // Hz
  long fMaxQuantum;    // the largest block the host will render
};

// The rates an effect type's sample-rate support value lets a host run it at: value n takes
// 8 kHz up to 48 kHz x 2^(n - 3), so 3 stands for 48 kHz, 4 for 96 kHz, 5 for 192 kHz and
// 6 for 384 kHz. False for a value that stands for no rate.
inline bool FicSampleRateRange(long support, long* lowest, long* highest) {
  if (support < 1 || support > 6) return false;
  *lowest = 8000;
  *highest = 6000L << support;
  return true;
}

struct SFicEffectTypeInfo {
  OSType fTypeID;
  OSType fPlugInID;
  OSType fManufacturerID;
  uint32_t fCategory;
  int fPlugInType;
  int fInputStemFormat;
  int fOutputStemFormat;
  int fSideChainStemFormat;
  int fNumInputs;
  int fNumOutputs;
  long fSampleRateSupport;
  const char* fName;
};

enum EFicControlKind {
  kFicControl_OnOff = 0,
  kFicControl_Discrete = 1,
  kFicControl_List = 2,
  kFicControl_Linear = 3,
};

struct SFicControlInfo {
  OSType fID;
  const char* fName;  // with its shorter variants, separated by line feeds
  int fKind;          // EFicControlKind
  double fMin;        // plain range: integers for the discrete kinds
  double fMax;
  double fStep;        // 1 for the discrete kinds
  long fDefaultValue;  // a control value
  bool fAutomatable;
  int fNumEntries;  // list entries, 0 for the other kinds
};

// A view a process made for the host's plug-in window. The host asks it to draw when its window
// draws and releases it when the window closes; it may outlive its process.
class IFicView {
 public:
  // The host view draws area (view coordinates): the library has its views draw their contents.
  virtual void Draw(const Rect& area) = 0;
  // The interface is gone afterwards.
  virtual void Release() = 0;

 protected:
  virtual ~IFicView() {}
};

// One plug-in instance as the host drives it. Everything but RenderAudio is a host call that
// the library serialises with its group critical section; RenderAudio belongs to the host's
// render thread.
class IFicProcess {
 public:
  virtual ComponentResult Initialize() = 0;

  virtual long GetNumControls() = 0;
  virtual ComponentResult GetControlInfo(long index, SFicControlInfo* info) = 0;
  virtual const char* GetControlListEntry(long index, int entry) = 0;
  // The host changes a control (a user, automation): the process follows the new value.
  virtual ComponentResult SetControlValue(long index, long value) = 0;
  virtual ComponentResult GetControlValue(long index, long* value) = 0;
  virtual ComponentResult GetControlDefaultValue(long index, long* value) = 0;
  // Conversions by the control object, as the host shows and types values.
  virtual ComponentResult ControlValueToPlain(long index, long value, double* plain) = 0;
  virtual ComponentResult PlainToControlValue(long index, double plain, long* value) = 0;
  virtual ComponentResult IsControlAutomatable(long index, short* automatable) = 0;
  virtual ComponentResult ChooseControl(Point where, long* index) = 0;

  // The plug-in window: the editor's rectangle, a view for the window (one at a time), and the
  // window's port handed over (null takes it away).
  virtual ComponentResult GetViewRect(Rect* viewRect) = 0;
  virtual ComponentResult CreateView(IFicView** view) = 0;
  virtual ComponentResult SetViewPort(GrafPtr port) = 0;

  virtual ComponentResult GetNumChunks(long* count) = 0;
  virtual ComponentResult GetIndexedChunkID(long index, OSType* chunkID) = 0;
  virtual ComponentResult GetChunkSize(OSType chunkID, long* size) = 0;
  // The host provides a block of GetChunkSize bytes; the library writes its header words.
  virtual ComponentResult GetChunk(OSType chunkID, SFicPlugInChunk* chunk) = 0;
  virtual ComponentResult SetChunk(OSType chunkID, SFicPlugInChunk* chunk) = 0;
  virtual ComponentResult CompareActiveChunk(SFicPlugInChunk* chunk, Boolean* isEqual) = 0;
  // The count of changes the host shows as unsaved.
  virtual long GetNumChanges() = 0;

  virtual ComponentResult GetDelaySamplesLong(long* samples) = 0;
  virtual void ConnectSidechain() = 0;
  virtual void DisconnectSidechain() = 0;
  virtual void Idle() = 0;
  virtual bool IsBypassed() = 0;

  // On the render thread: one block of nFrames samples per channel of the effect type.
  virtual void RenderAudio(float** inputs, float** outputs, long nFrames) = 0;

  // Deletes the process; the interface is gone afterwards.
  virtual void Release() = 0;

 protected:
  virtual ~IFicProcess() {}
};

// The loaded bundle as the host sees it.
class IFicPlugIn {
 public:
  virtual const char* GetManufacturerName() = 0;
  virtual OSType GetManufacturerID() = 0;
  virtual const char* GetProductName() = 0;
  virtual long GetVersion() = 0;
  virtual bool HasGestalt(long gestalt) = 0;
  virtual int GetNumEffectTypes() = 0;
  virtual ComponentResult GetEffectTypeInfo(int index, SFicEffectTypeInfo* info) = 0;
  virtual bool EffectTypeHasGestalt(int index, long gestalt) = 0;
  // A new instance of the effect type with the given type ID.
  virtual ComponentResult CreateProcess(OSType typeID, const SFicProcessSetup& setup, IFicProcess** process) = 0;

 protected:
  virtual ~IFicPlugIn() {}
};

// The bundle's exported entries.
extern "C" {
typedef ComponentResult (*FicNewPlugInProc)(void* bundleRef);
typedef ComponentResult (*FicClosePlugInProc)();
typedef IFicPlugIn* (*FicGetPlugInProc)();
}

struct SFicBundleEntries {
  FicNewPlugInProc fNew;
  FicClosePlugInProc fClose;
  FicGetPlugInProc fGetPlugIn;
};

#define FIC_NEW_PLUGIN_ENTRY "NewMachOPlugIn"
#define FIC_CLOSE_PLUGIN_ENTRY "CloseMachOPlugIn"
#define FIC_GET_PLUGIN_ENTRY "FicGetPlugIn"

// The entries as a bundle defines them, for a host that has the bundle linked in.
extern "C" {
ComponentResult NewMachOPlugIn(void* bundleRef);
ComponentResult CloseMachOPlugIn();
IFicPlugIn* FicGetPlugIn();
}
