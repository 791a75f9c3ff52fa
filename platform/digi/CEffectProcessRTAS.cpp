/*
 * Takes the largest block from the pending set-up, or 1024 without one.
 */
#include "CEffectProcessRTAS.h"

#include "FicLibrary.h"

CEffectProcessRTAS::CEffectProcessRTAS() {
  const fic::PendingProcess* pending = fic::Pending();
  mMaxQuantum = pending && pending->fSetup ? pending->fSetup->fMaxQuantum : 1024;
}

CEffectProcessRTAS::~CEffectProcessRTAS() {}
