/*
 * Takes the effect type from the library's pending record at construction and answers the channel
 * and type queries through it, or with 0 if there was none.
 */
#include "CEffectProcess.h"

#include "CEffectType.h"
#include "FicLibrary.h"

CEffectProcess::CEffectProcess() {
  const fic::PendingProcess* pending = fic::Pending();
  // Borrowed, not owned: the destructor does not delete it.
  mEffectType = pending ? pending->fType : nullptr;
}

CEffectProcess::~CEffectProcess() {}

void CEffectProcess::EffectInit() {}

void CEffectProcess::ConnectSidechain() { SetSideChainConnected(true); }

void CEffectProcess::DisconnectSidechain() { SetSideChainConnected(false); }

int CEffectProcess::GetNumInputs() const { return mEffectType ? mEffectType->GetNumInputs() : 0; }

int CEffectProcess::GetNumOutputs() const { return mEffectType ? mEffectType->GetNumOutputs() : 0; }

int CEffectProcess::GetPlugInType() const { return mEffectType ? mEffectType->GetPlugInType() : 0; }
