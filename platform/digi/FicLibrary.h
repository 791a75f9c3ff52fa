#pragma once
// The library's own state behind its classes: the host of the loaded bundle and the instance
// being created. Not for the plug-in's use.
#include "FicHost.h"

class CEffectType;

namespace fic {

IFicHost* Host();
void SetHost(IFicHost* host);

// What the library knows of the instance whose process is being constructed; null outside
// the creation of a process.
struct PendingProcess {
  const SFicProcessSetup* fSetup;
  const CEffectType* fType;
};
const PendingProcess* Pending();
void SetPending(const PendingProcess* pending);

}  // namespace fic
