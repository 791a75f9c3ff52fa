#pragma once
// The library's process: one per plug-in instance. It owns the instance's host controls and
// passes control values, gestures and changes between the host and the plug-in's algorithm.
#include <atomic>
#include <vector>

#include "CPluginControl.h"
#include "FicTypes.h"

class CPlugInView;
class CProcessGroup;
class IFicView;
namespace fic {
class HostView;
}

class CProcess {
 public:
  CProcess();
  virtual ~CProcess();
  CProcess(const CProcess&) = delete;
  CProcess& operator=(const CProcess&) = delete;

  // Host view.
  virtual void SetViewPort(GrafPtr port);
  virtual void GetViewRect(Rect* viewRect);
  virtual CPlugInView* CreateCPlugInView();
  virtual void DoTokenIdle();

  // Controls, numbered 1, 2, 3 ... in the order they were added.
  virtual ComponentResult SetControlValue(long index, long value);
  virtual ComponentResult GetControlValue(long index, long* value);
  virtual ComponentResult GetControlDefaultValue(long index, long* value);
  // The library has taken a new value for a control; the algorithm follows it here.
  virtual void UpdateControlValueInAlgorithm(long index);
  virtual ComponentResult SetControlHighliteInfo(long index, short isHighlighted, short color);
  virtual ComponentResult ChooseControl(Point where, long* index);
  virtual ComponentResult IsControlAutomatable(long index, short* automatable);
  virtual ComponentResult GetDelaySamplesLong(long* samples);

  // Saved state. The library offers no chunks of its own.
  virtual ComponentResult GetNumChunks(long* count);
  virtual ComponentResult GetIndexedChunkID(long index, OSType* chunkID);
  virtual ComponentResult GetChunkSize(OSType chunkID, long* size);
  virtual ComponentResult GetChunk(OSType chunkID, SFicPlugInChunk* chunk);
  virtual ComponentResult SetChunk(OSType chunkID, SFicPlugInChunk* chunk);
  virtual ComponentResult CompareActiveChunk(SFicPlugInChunk* chunk, Boolean* isEqual);

  // Takes ownership; returns the new control's index.
  long AddControl(CPluginControl* control);
  // Null for an index without a control.
  CPluginControl* GetControl(long index) const;
  long GetNumControls() const { return static_cast<long>(mControls.size()); }
  ComponentResult TouchControl(long index);
  ComponentResult ReleaseControl(long index);
  void DoIdle(void* event);

  long GetSampleRate() const { return mSampleRate; }
  long GetNumChanges() const { return mNumChanges.load(std::memory_order_relaxed); }
  void SetNumChanges(long n) { mNumChanges.store(n, std::memory_order_relaxed); }
  void IncrementNumChanges() { mNumChanges.fetch_add(1, std::memory_order_relaxed); }
  uint32_t GetRootNameHandle() const { return mRootName; }
  void* GetHostRef() const { return mHostRef; }
  CProcessGroup* GetProcessGroup() const;

  // The library's side of a control taking a value (from the host, or answering the
  // process's own SetControlValue): store it, follow the master bypass, tell the algorithm.
  void TakeControlValue(long index, long value);
  bool IsBypassedState() const { return mBypassed.load(std::memory_order_relaxed); }
  // The library's side of the plug-in window: a view from CreateCPlugInView handed to the
  // host, which holds at most one per process. A view the host released stays until the
  // process makes another or goes, so what the process keeps of it stays good.
  ComponentResult MakeViewForHost(IFicView** view);

 protected:
  long mMasterBypassIndex = 0;

 private:
  std::vector<CPluginControl*> mControls;
  std::atomic<long> mNumChanges{0};
  std::atomic<bool> mBypassed{false};
  long mSampleRate;
  uint32_t mRootName;
  void* mHostRef;
  GrafPtr mViewPort = nullptr;
  friend class fic::HostView;
  fic::HostView* mViewHeldByHost = nullptr;
  CPlugInView* mReleasedView = nullptr;  // owned
};
