// The factory the host binding's process object calls for each new instance. In a source of
// its own so that programs with a factory of their own can still use the plug-in class.
#include "Vexlora3.h"
#include "mutex.h"

IPlugBase* MakePlug() {
  // Instances are made one after the other, whichever threads ask for them.
  static WDL_Mutex sMutex;
  WDL_MutexLock lock(&sMutex);
  return new Vexlora3(IPlugInstanceInfo());
}
