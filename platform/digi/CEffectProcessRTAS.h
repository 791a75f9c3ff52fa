#pragma once
// A process whose audio runs on the host's real-time render thread.
#include "CEffectProcess.h"

class CEffectProcessRTAS : public virtual CEffectProcess {
 public:
  CEffectProcessRTAS();
  ~CEffectProcessRTAS() override;

  // One block of audio: as many buffers as the effect type has inputs and outputs.
  virtual void RenderAudio(float** inputs, float** outputs, long nFrames) = 0;

  // The largest block the host will render.
  long GetMaximumRTASQuantum() const { return mMaxQuantum; }

 private:
  long mMaxQuantum;
};
