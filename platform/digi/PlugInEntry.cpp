// The bundle's entries and the dispatch through which the host reaches the group, the effect
// types and the processes. Every host call holds the group critical section and turns an
// exception into an error code; the render call holds nothing.
#include <memory>

#include "CEffectProcessRTAS.h"
#include "CEffectType.h"
#include "CPlugInView.h"
#include "CProcessGroup.h"
#include "DirectMidi.h"
#include "FicHostCalls.h"
#include "FicLibrary.h"

#define FIC_EXPORT __attribute__((visibility("default")))

namespace fic {
namespace {
IFicHost* gHost = nullptr;
// Points at a record on CreateProcess's stack, so it is set just before the process creator runs
// and set back to null right after it. Code that needs the setup later has to copy it while the
// process is being constructed.
const PendingProcess* gPending = nullptr;
}  // namespace

IFicHost* Host() { return gHost; }
// Keeps a bare pointer and takes no ownership: the host object has to outlive the loaded bundle.
// NewMachOPlugIn sets it, and both a failed start and CloseMachOPlugIn set it back to null.
void SetHost(IFicHost* host) { gHost = host; }
const PendingProcess* Pending() { return gPending; }
void SetPending(const PendingProcess* pending) { gPending = pending; }
}  // namespace fic

int16_t FicGetVersion() {
  IFicHost* host = fic::Host();
  // Without a host the answer is 0, which a caller has to tell apart from a real version word.
  // Major 10, minor 3 would come back as 0x0A03.
  return host ? host->GetVersion() : 0;
}

ComponentResult FicSDSDispatchToken(const void* token) {
  IFicHost* host = fic::Host();
  if (!host || !token) return kFicUnexpectedErr;
  return host->DispatchToken(token);
}

ComponentResult DirectMidi_RegisterClient(int32_t version, CProcess* process, void* refCon, DirectMidiClient** client) {
  IFicHost* host = fic::Host();
  if (!host || !process || !client) return kFicUnexpectedErr;
  // The host knows nothing of CProcess, so the process is named to it by the host reference that
  // came with its setup. The refCon goes through unread.
  return host->RegisterMidiClient(version, process->GetHostRef(), refCon, client);
}

void DirectMidi_FreeClient(DirectMidiClient* client) {
  IFicHost* host = fic::Host();
  if (host && client) host->FreeMidiClient(client);
}

namespace {

// Runs a callable that returns a result code and turns an exception of any type into
// kFicUnexpectedErr, so that none crosses into the host. It takes no lock itself;
// FicProcessPort::Call adds that for the process calls.
template <class F>
ComponentResult Guarded(F f) {
  try {
    return f();
  } catch (...) {
    return kFicUnexpectedErr;
  }
}

// Null both when no group is set and when the group is not a CEffectGroup, so callers need a
// single test for the two cases.
CEffectGroup* TheGroup() { return dynamic_cast<CEffectGroup*>(CProcessGroup::GetProcessGroup()); }

// Adapts one CEffectProcess to the interface the host drives. It owns the process from
// construction until Release, which deletes both; the effect type is only borrowed and has to
// outlive the port.
class FicProcessPort : public IFicProcess {
 public:
  // The cast to CEffectProcessRTAS is done once here, so the render call needs no cast per block.
  // A process of another class leaves mRTAS null, and RenderAudio then returns without touching
  // the outputs.
  FicProcessPort(CEffectProcess* process, const CEffectType* type)
      : mProcess(process), mRTAS(dynamic_cast<CEffectProcessRTAS*>(process)), mType(type) {}

  ComponentResult Initialize() override {
    return Call([&] {
      mProcess->EffectInit();
      return noErr;
    });
  }

  long GetNumControls() override {
    CGroupCriticalSection cs;
    return mProcess->GetNumControls();
  }

  ComponentResult GetControlInfo(long index, SFicControlInfo* info) override {
    return Call([&]() -> ComponentResult {
      CPluginControl* control = mProcess->GetControl(index);
      // Nothing is written to info for an unknown index. Past this test the record is cleared
      // first, so fields that do not apply to a kind, such as fNumEntries for a linear control,
      // read as 0.
      if (!control || !info) return kFicControlIndexErr;
      *info = SFicControlInfo{};
      info->fID = control->GetID();
      info->fName = control->GetName();
      info->fDefaultValue = control->GetDefaultValue();
      info->fAutomatable = control->IsAutomatable();
      info->fStep = 1.0;
      // The order of the casts matters: list and on/off are tried before the general discrete
      // class, so a control that is also a CPluginControl_Discrete still reports its narrower
      // kind.
      if (auto* list = dynamic_cast<CPluginControl_List*>(control)) {
        info->fKind = kFicControl_List;
        info->fNumEntries = list->GetNumEntries();
      } else if (dynamic_cast<CPluginControl_OnOff*>(control)) {
        info->fKind = kFicControl_OnOff;
      } else if (dynamic_cast<CPluginControl_Discrete*>(control)) {
        info->fKind = kFicControl_Discrete;
      } else if (auto* linear = dynamic_cast<CPluginControl_Linear*>(control)) {
        info->fKind = kFicControl_Linear;
        info->fStep = linear->GetStep();
      } else {
        // The record is already partly filled at this point, so a caller may use it only when the
        // result is noErr.
        return kFicControlIndexErr;
      }
      // The range comes from a second chain of casts because it depends on the value family,
      // discrete or continuous, and not on the exact kind chosen above.
      if (auto* discrete = dynamic_cast<CPluginControl_Discrete*>(control)) {
        info->fMin = static_cast<double>(discrete->GetMin());
        info->fMax = static_cast<double>(discrete->GetMax());
      } else if (auto* continuous = dynamic_cast<CPluginControl_Continuous*>(control)) {
        info->fMin = continuous->GetMin();
        info->fMax = continuous->GetMax();
      }
      return noErr;
    });
  }

  const char* GetControlListEntry(long index, int entry) override {
    CGroupCriticalSection cs;
    // dynamic_cast of a null pointer gives null, so an unknown index and a control that is not a
    // list both end in the empty string.
    auto* list = dynamic_cast<CPluginControl_List*>(mProcess->GetControl(index));
    return list ? list->GetEntry(entry) : "";
  }

  ComponentResult SetControlValue(long index, long value) override {
    return Call([&]() -> ComponentResult {
      // Tested here because TakeControlValue's result is not looked at: this is how the host
      // learns that the index names no control.
      if (!mProcess->GetControl(index)) return kFicControlIndexErr;
      mProcess->TakeControlValue(index, value);
      return noErr;
    });
  }

  ComponentResult GetControlValue(long index, long* value) override {
    // The qualified name calls CProcess's own version directly, even if a derived class overrides
    // it. The default-value call below does the same.
    return Call([&] { return mProcess->CProcess::GetControlValue(index, value); });
  }

  ComponentResult GetControlDefaultValue(long index, long* value) override {
    return Call([&] { return mProcess->CProcess::GetControlDefaultValue(index, value); });
  }

  ComponentResult ControlValueToPlain(long index, long value, double* plain) override {
    return Call([&]() -> ComponentResult {
      // The control is not tested for null here: both casts of a null pointer fail, so an unknown
      // index falls through to kFicControlIndexErr together with controls of other classes.
      CPluginControl* control = mProcess->GetControl(index);
      if (!plain) return kFicUnexpectedErr;
      if (auto* discrete = dynamic_cast<CPluginControl_Discrete*>(control)) {
        *plain = static_cast<double>(discrete->ConvertControlToDiscrete(value));
      } else if (auto* continuous = dynamic_cast<CPluginControl_Continuous*>(control)) {
        *plain = continuous->ConvertControlToContinuous(value);
      } else {
        return kFicControlIndexErr;
      }
      return noErr;
    });
  }

  ComponentResult PlainToControlValue(long index, double plain, long* value) override {
    return Call([&]() -> ComponentResult {
      CPluginControl* control = mProcess->GetControl(index);
      if (!value) return kFicUnexpectedErr;
      if (auto* discrete = dynamic_cast<CPluginControl_Discrete*>(control)) {
        // Clamped while still a double, because converting an out-of-range double to long is
        // undefined. With a range of 0 to 10, 12.5 becomes 10 and -3 becomes 0; the cast then
        // drops the fraction, so 2.7 becomes 2.
        double lo = static_cast<double>(discrete->GetMin());
        double hi = static_cast<double>(discrete->GetMax());
        double clamped = plain > lo ? (plain < hi ? plain : hi) : lo;  // NaN takes the lower end
        *value = discrete->ConvertDiscreteToControl(static_cast<long>(clamped));
      } else if (auto* continuous = dynamic_cast<CPluginControl_Continuous*>(control)) {
        *value = continuous->ConvertContinuousToControl(plain);
      } else {
        return kFicControlIndexErr;
      }
      return noErr;
    });
  }

  ComponentResult IsControlAutomatable(long index, short* automatable) override {
    return Call([&] {
      if (!mProcess->GetControl(index)) return kFicControlIndexErr;
      return mProcess->IsControlAutomatable(index, automatable);
    });
  }

  ComponentResult ChooseControl(Point where, long* index) override {
    return Call([&] { return mProcess->ChooseControl(where, index); });
  }

  ComponentResult GetViewRect(Rect* viewRect) override {
    return Call([&]() -> ComponentResult {
      if (!viewRect) return kFicUnexpectedErr;
      mProcess->GetViewRect(viewRect);
      return noErr;
    });
  }

  ComponentResult CreateView(IFicView** view) override {
    return Call([&] { return mProcess->MakeViewForHost(view); });
  }

  ComponentResult SetViewPort(GrafPtr port) override {
    return Call([&] {
      mProcess->SetViewPort(port);
      return noErr;
    });
  }

  ComponentResult GetNumChunks(long* count) override {
    return Call([&] { return mProcess->GetNumChunks(count); });
  }

  ComponentResult GetIndexedChunkID(long index, OSType* chunkID) override {
    return Call([&] { return mProcess->GetIndexedChunkID(index, chunkID); });
  }

  ComponentResult GetChunkSize(OSType chunkID, long* size) override {
    return Call([&] { return mProcess->GetChunkSize(chunkID, size); });
  }

  // The header words other than the size are the library's.
  ComponentResult GetChunk(OSType chunkID, SFicPlugInChunk* chunk) override {
    return Call([&] {
      if (!chunk) return kFicChunkErr;
      // The header is stamped before the process writes its data. Without a group or an effect
      // type the words concerned are set to 0, and SetChunk later compares fPlugInID with the
      // type's own.
      CEffectGroup* group = TheGroup();
      chunk->fVersion = group ? static_cast<int32_t>(group->GetVersion()) : 0;
      chunk->fManufacturerID = group ? group->GetManufacturerID() : 0;
      chunk->fPlugInID = mType ? mType->GetPlugInID() : 0;
      chunk->fTypeID = mType ? mType->GetTypeID() : 0;
      chunk->fChunkID = chunkID;
      for (int i = 0; i < 4; ++i) chunk->fName[i] = 0;
      return mProcess->GetChunk(chunkID, chunk);
    });
  }

  ComponentResult SetChunk(OSType chunkID, SFicPlugInChunk* chunk) override {
    return Call([&] {
      // Stops a state of another plug-in before the process sees it. The plug-in ID is the only
      // header word compared here; the chunk ID goes on to the process as given.
      if (!chunk || !mType || chunk->fPlugInID != mType->GetPlugInID()) return kFicChunkErr;
      return mProcess->SetChunk(chunkID, chunk);
    });
  }

  ComponentResult CompareActiveChunk(SFicPlugInChunk* chunk, Boolean* isEqual) override {
    return Call([&] {
      if (!chunk || !mType || chunk->fPlugInID != mType->GetPlugInID()) return kFicChunkErr;
      return mProcess->CompareActiveChunk(chunk, isEqual);
    });
  }

  long GetNumChanges() override { return mProcess->GetNumChanges(); }

  ComponentResult GetDelaySamplesLong(long* samples) override {
    return Call([&] { return mProcess->GetDelaySamplesLong(samples); });
  }

  void ConnectSidechain() override {
    Call([&] {
      mProcess->ConnectSidechain();
      return noErr;
    });
  }

  void DisconnectSidechain() override {
    Call([&] {
      mProcess->DisconnectSidechain();
      return noErr;
    });
  }

  void Idle() override {
    Call([&] {
      mProcess->DoTokenIdle();
      return noErr;
    });
  }

  bool IsBypassed() override { return mProcess->IsBypassed(); }

  // The real-time worker: no lock; an exception stops here.
  void RenderAudio(float** inputs, float** outputs, long nFrames) override {
    // Uses mRTAS alone, which Release does not clear. The host therefore has to end rendering
    // before it calls Release.
    if (!mRTAS) return;
    try {
      mRTAS->RenderAudio(inputs, outputs, nFrames);
    } catch (...) {
    }
  }

  void Release() override {
    {
      // The lock lives in this inner block, so it is given up before the port deletes itself. The
      // process is destroyed under it, like the other serialised calls, and an exception from its
      // destructor does not stop the port from being deleted.
      CGroupCriticalSection cs;
      try {
        delete mProcess;
      } catch (...) {
      }
      mProcess = nullptr;
    }
    delete this;
  }

 private:
  template <class F>
  ComponentResult Call(F f) {
    // The section is entered before f and left after Guarded has caught what f threw, so the error
    // path is serialised too.
    CGroupCriticalSection cs;
    return Guarded(f);
  }

  CEffectProcess* mProcess;
  CEffectProcessRTAS* mRTAS;
  const CEffectType* mType;
};

// Holds no state: each call looks the group up again, so one static object serves the bundle
// through repeated opening and closing. Without a group the answers are empty strings, 0, false or
// an error.
class FicPlugInPort : public IFicPlugIn {
 public:
  const char* GetManufacturerName() override {
    CEffectGroup* group = TheGroup();
    return group ? group->GetManufacturerNames() : "";
  }
  OSType GetManufacturerID() override {
    CEffectGroup* group = TheGroup();
    return group ? group->GetManufacturerID() : 0;
  }
  const char* GetProductName() override {
    CEffectGroup* group = TheGroup();
    return group ? group->GetPlugInNames() : "";
  }
  long GetVersion() override {
    CEffectGroup* group = TheGroup();
    return group ? group->GetVersion() : 0;
  }
  bool HasGestalt(long gestalt) override {
    CEffectGroup* group = TheGroup();
    return group && group->HasGestalt(gestalt);
  }
  int GetNumEffectTypes() override {
    CEffectGroup* group = TheGroup();
    return group ? group->GetNumEffectTypes() : 0;
  }
  ComponentResult GetEffectTypeInfo(int index, SFicEffectTypeInfo* info) override {
    CEffectGroup* group = TheGroup();
    const CEffectType* type = group ? group->GetEffectType(index) : nullptr;
    // This one test covers no group, a bad index and a null record; group is known to be set below
    // it, since type can only come from a group.
    if (!type || !info) return kFicUnexpectedErr;
    info->fTypeID = type->GetTypeID();
    info->fPlugInID = type->GetPlugInID();
    info->fManufacturerID = group->GetManufacturerID();
    info->fCategory = type->GetCategory();
    info->fPlugInType = type->GetPlugInType();
    info->fInputStemFormat = type->GetInputStemFormat();
    info->fOutputStemFormat = type->GetOutputStemFormat();
    info->fSideChainStemFormat = type->GetSideChainStemFormat();
    info->fNumInputs = type->GetNumInputs();
    info->fNumOutputs = type->GetNumOutputs();
    info->fSampleRateSupport = type->GetSampleRateSupport();
    info->fName = type->GetTypeNames();
    return noErr;
  }
  bool EffectTypeHasGestalt(int index, long gestalt) override {
    CEffectGroup* group = TheGroup();
    const CEffectType* type = group ? group->GetEffectType(index) : nullptr;
    return type && type->HasGestalt(gestalt);
  }
  ComponentResult CreateProcess(OSType typeID, const SFicProcessSetup& setup, IFicProcess** process) override {
    if (!process) return kFicUnexpectedErr;
    *process = nullptr;
    CGroupCriticalSection cs;
    CEffectGroup* group = TheGroup();
    const CEffectType* type = group ? group->FindEffectType(typeID) : nullptr;
    if (!type || !type->GetEffectProcessCreator()) return kFicUnexpectedErr;
    // Holds pointers to the caller's setup and to the group's effect type. Both stay valid for the
    // creator call below, which is the only time the record is published.
    fic::PendingProcess pending{&setup, type};
    fic::SetPending(&pending);
    CEffectProcess* made = nullptr;
    // Guarded keeps a throwing constructor from skipping the reset of the pending record below. A
    // creator that returns null is reported like one that throws.
    ComponentResult result = Guarded([&] {
      made = type->GetEffectProcessCreator()();
      return made ? noErr : kFicUnexpectedErr;
    });
    fic::SetPending(nullptr);
    if (result != noErr) return result;
    *process = new FicProcessPort(made, type);
    return noErr;
  }
};

FicPlugInPort gPlugInPort;

}  // namespace

extern "C" FIC_EXPORT ComponentResult NewMachOPlugIn(void* bundleRef) {
  // A second call while a group is set succeeds and changes nothing: the host from the first call
  // stays in use, and the new bundle reference is ignored.
  if (CProcessGroup::GetProcessGroup()) return noErr;
  const SFicBundleRef* ref = static_cast<const SFicBundleRef*>(bundleRef);
  // Set before the group is made, so that host calls such as FicGetVersion already work while the
  // group is created and initialised.
  fic::SetHost(ref ? ref->fHost : nullptr);
  std::unique_ptr<CProcessGroup> group;
  ComponentResult result = Guarded([&]() -> ComponentResult {
    group.reset(CProcessGroup::CreateProcessGroup());
    if (!group) return kFicNoGroupErr;
    // Published before Initialize, so that code run by it can find the group. The unique_ptr still
    // owns the group until everything has succeeded.
    CProcessGroup::SetProcessGroup(group.get());
    group->Initialize();
    return noErr;
  });
  if (result != noErr) {
    // Undoes the steps above. The published pointer goes first, since the group itself is
    // destroyed by the unique_ptr only when this function returns.
    CProcessGroup::SetProcessGroup(nullptr);
    CCustomView::RemoveAllViewProcs();
    fic::SetHost(nullptr);
    return result;
  }
  // From here on the published pointer is the owner, and CloseMachOPlugIn deletes the group
  // through it.
  group.release();
  return noErr;
}

extern "C" FIC_EXPORT ComponentResult CloseMachOPlugIn() {
  CProcessGroup* group = CProcessGroup::GetProcessGroup();
  // Unpublished before it is deleted, so lookups during the destructor find no group. The host is
  // cleared last and can still be called while the group goes. Deleting null is harmless, so
  // closing without a group works.
  CProcessGroup::SetProcessGroup(nullptr);
  delete group;
  CCustomView::RemoveAllViewProcs();
  fic::SetHost(nullptr);
  return noErr;
}

// The host gets the address of a static object and must not delete it. Null tells it that no
// CEffectGroup is set.
extern "C" FIC_EXPORT IFicPlugIn* FicGetPlugIn() { return TheGroup() ? &gPlugInPort : nullptr; }
