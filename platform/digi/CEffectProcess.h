#pragma once
// A process of an effect type: channel counts, master bypass, side chain, set-up.
#include <atomic>

#include "CProcess.h"

class CEffectType;

class CEffectProcess : public virtual CProcess {
 public:
  CEffectProcess();
  ~CEffectProcess() override;

  // Called once by the library while it initialises the instance.
  virtual void EffectInit();
  virtual void ConnectSidechain();
  virtual void DisconnectSidechain();

  void DefineMasterBypassControlIndex(long index) { mMasterBypassIndex = index; }
  long GetMasterBypassControlIndex() const { return mMasterBypassIndex; }
  int GetNumInputs() const;
  int GetNumOutputs() const;
  // Set while the master-bypass control holds a value above 0.
  bool IsBypassed() const { return IsBypassedState(); }
  bool IsSideChainConnected() const { return mSideChainConnected.load(std::memory_order_relaxed); }
  void SetSideChainConnected(bool connected) { mSideChainConnected.store(connected, std::memory_order_relaxed); }
  const CEffectType* GetEffectType() const { return mEffectType; }
  // The plug-in type that the process's effect type reports.
  int GetPlugInType() const;

 private:
  const CEffectType* mEffectType;
  std::atomic<bool> mSideChainConnected{false};
};
