/*
 * Links one plug-in instance with the host: its controls, its gestures and its window. A value the
 * process sets is first offered to the host, and TakeControlValue then stores it and informs the
 * algorithm. Views reach the host wrapped in a HostView, which shares the job of deleting them
 * with the process, so each side can go first. The remaining virtual methods are neutral defaults
 * for a plug-in to override.
 */
#include "CProcess.h"

#include "CPlugInView.h"
#include "CProcessGroup.h"
#include "FicLibrary.h"

namespace fic {

// The host's handle on a view of a process.
class HostView : public IFicView {
 public:
  HostView(CPlugInView* view, CProcess* process) : mView(view), mProcess(process) {}

  void Draw(const Rect& area) override {
    CGroupCriticalSection cs;
    Rect r = area;
    // Exceptions from the plug-in's drawing code end here and do not reach the host.
    try {
      mView->DrawContents(&r);
    } catch (...) {
    }
  }

  void Release() override {
    {
      // The inner block leaves the critical section before the object deletes itself.
      CGroupCriticalSection cs;
      // While the process lives, it takes the view over and may make a new one from then on. Once
      // ProcessGone has cleared the pointer, nobody else owns the view, so it is deleted here.
      if (mProcess) {
        mProcess->mViewHeldByHost = nullptr;
        delete mProcess->mReleasedView;
        mProcess->mReleasedView = mView;
      } else {
        delete mView;
      }
    }
    delete this;
  }

  // The host keeps the view; it goes when the host releases it.
  void ProcessGone() { mProcess = nullptr; }

 private:
  // Private, so outside code cannot delete the object and has to end it through Release.
  ~HostView() override {}
  CPlugInView* mView;
  CProcess* mProcess;
};

}  // namespace fic

// The constructor takes no arguments, so the setup comes from fic::Pending() and must be pending
// while the process is constructed. Otherwise the sample rate is 44100 and the name handle and
// host reference are empty.
CProcess::CProcess() {
  const fic::PendingProcess* pending = fic::Pending();
  const SFicProcessSetup* setup = pending ? pending->fSetup : nullptr;
  mSampleRate = setup ? setup->fSampleRate : 44100;
  mRootName = setup ? setup->fRootName : 0;
  mHostRef = setup ? setup->fHostRef : nullptr;
}

CProcess::~CProcess() {
  // A view still held by the host is not deleted here. Its HostView must forget the process first,
  // or a later Release would write into a destroyed object.
  if (mViewHeldByHost) mViewHeldByHost->ProcessGone();
  delete mReleasedView;
  for (CPluginControl* control : mControls) delete control;
  mControls.clear();
}

void CProcess::SetViewPort(GrafPtr port) { mViewPort = port; }

void CProcess::GetViewRect(Rect*) {}

CPlugInView* CProcess::CreateCPlugInView() { return nullptr; }

void CProcess::DoTokenIdle() {}

ComponentResult CProcess::MakeViewForHost(IFicView** view) {
  if (!view) return kFicUnexpectedErr;
  *view = nullptr;
  if (mViewHeldByHost) return kFicViewErr;
  // Made before the released view is deleted, so when no view comes back the earlier one stays.
  CPlugInView* made = CreateCPlugInView();
  if (!made) return kFicViewErr;
  // The process keeps nothing of a view it has made another for.
  delete mReleasedView;
  mReleasedView = nullptr;
  mViewHeldByHost = new fic::HostView(made, this);
  *view = mViewHeldByHost;
  return noErr;
}

void CProcess::DoIdle(void*) {}

// The first control gets index 1; 0 is returned for null and belongs to no control.
long CProcess::AddControl(CPluginControl* control) {
  if (!control) return 0;
  mControls.push_back(control);
  return GetNumControls();
}

CPluginControl* CProcess::GetControl(long index) const {
  if (index < 1 || index > GetNumControls()) return nullptr;
  return mControls[static_cast<size_t>(index - 1)];
}

ComponentResult CProcess::SetControlValue(long index, long value) {
  CPluginControl* control = GetControl(index);
  if (!control) return kFicControlIndexErr;
  IFicHost* host = fic::Host();
  // The value is stored only if the host call returns true. Without a host, or on false, this call
  // changes nothing and still returns noErr, so a caller that needs the result must read it back.
  if (host && host->ControlSetByProcess(mHostRef, index, value)) TakeControlValue(index, value);
  return noErr;
}

ComponentResult CProcess::GetControlValue(long index, long* value) {
  CPluginControl* control = GetControl(index);
  if (!control) return kFicControlIndexErr;
  if (value) *value = control->GetValue();
  return noErr;
}

ComponentResult CProcess::GetControlDefaultValue(long index, long* value) {
  CPluginControl* control = GetControl(index);
  if (!control) return kFicControlIndexErr;
  if (value) *value = control->GetDefaultValue();
  return noErr;
}

// The order matters: SetValue clamps, the bypass flag is read from the clamped value, and the
// algorithm is told last so that it finds both up to date. For the bypass control, -5 is stored as
// 0 and leaves bypass off.
void CProcess::TakeControlValue(long index, long value) {
  CPluginControl* control = GetControl(index);
  if (!control) return;
  control->SetValue(value);
  // An mMasterBypassIndex of 0 means no bypass control, as indices start at 1.
  if (index == mMasterBypassIndex) mBypassed.store(control->GetValue() > 0, std::memory_order_relaxed);
  UpdateControlValueInAlgorithm(index);
}

void CProcess::UpdateControlValueInAlgorithm(long) {}

ComponentResult CProcess::SetControlHighliteInfo(long, short, short) { return noErr; }

ComponentResult CProcess::ChooseControl(Point, long* index) {
  if (index) *index = 0;
  return noErr;
}

ComponentResult CProcess::IsControlAutomatable(long index, short* automatable) {
  CPluginControl* control = GetControl(index);
  if (!control) return kFicControlIndexErr;
  if (automatable) *automatable = control->IsAutomatable() ? 1 : 0;
  return noErr;
}

ComponentResult CProcess::GetDelaySamplesLong(long* samples) {
  if (samples) *samples = 0;
  return noErr;
}

// Overriding the count alone is not enough: the chunk calls below would still answer kFicChunkErr.
ComponentResult CProcess::GetNumChunks(long* count) {
  if (count) *count = 0;
  return noErr;
}

ComponentResult CProcess::GetIndexedChunkID(long, OSType*) { return kFicChunkErr; }

ComponentResult CProcess::GetChunkSize(OSType, long*) { return kFicChunkErr; }

ComponentResult CProcess::GetChunk(OSType, SFicPlugInChunk*) { return kFicChunkErr; }

ComponentResult CProcess::SetChunk(OSType, SFicPlugInChunk*) { return kFicChunkErr; }

ComponentResult CProcess::CompareActiveChunk(SFicPlugInChunk*, Boolean*) { return kFicChunkErr; }

ComponentResult CProcess::TouchControl(long index) {
  // The index is checked first, so the host hears only of existing controls. Without a host the
  // gesture is dropped and noErr returned.
  if (!GetControl(index)) return kFicControlIndexErr;
  if (IFicHost* host = fic::Host()) host->ControlTouchedByProcess(mHostRef, index);
  return noErr;
}

ComponentResult CProcess::ReleaseControl(long index) {
  if (!GetControl(index)) return kFicControlIndexErr;
  if (IFicHost* host = fic::Host()) host->ControlReleasedByProcess(mHostRef, index);
  return noErr;
}

CProcessGroup* CProcess::GetProcessGroup() const { return CProcessGroup::GetProcessGroup(); }
