#pragma once
// Multichannel delay line that keeps a bypassed plug-in aligned with its latency.
#include "heapbuf.h"

class NChanDelayLine {
 public:
  NChanDelayLine(int nInputs, int nOutputs, int delay);

  // Delays the inputs into the outputs; with outputs null it only stores the inputs.
  void ProcessBlock(double** inputs, double** outputs, int nFrames);
  // New delay: the ring is resized, zeroed and its position reset.
  void SetDelay(int delay);

  WDL_TypedBuf<double> mBuffer;  // channel k's sample at position p is element k * mDelay + p
  int mWritePos = 0;
  int mNInputs = 0;
  int mNOutputs = 0;
  int mDelay = 0;
};
