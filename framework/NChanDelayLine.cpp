/*
 * Delays each channel through its own stretch of one shared buffer, with a single write position
 * stepping through all of them.
 */
#include "NChanDelayLine.h"

#include <algorithm>

NChanDelayLine::NChanDelayLine(int nInputs, int nOutputs, int delay)
    : mNInputs(std::max(nInputs, 0)), mNOutputs(std::max(nOutputs, 0)) {
  SetDelay(delay);
}

void NChanDelayLine::SetDelay(int delay) {
  mDelay = std::max(delay, 0);
  int n = mDelay * mNInputs;
  mBuffer.Resize(n);
  std::fill(mBuffer.Get(), mBuffer.Get() + n, 0.0);
  mWritePos = 0;
}

void NChanDelayLine::ProcessBlock(double** inputs, double** outputs, int nFrames) {
  if (mDelay <= 0) return;  // no ring position to delay through
  const int nChannels = std::min(mNInputs, mNOutputs);
  double* ring = mBuffer.Get();
  for (int j = 0; j < nFrames; ++j) {
    for (int k = 0; k < nChannels; ++k) {
      double& slot = ring[k * mDelay + mWritePos];
      // The slot still holds the input from mDelay frames ago: with a delay of 3, the input of
      // frame 0 comes out at frame 3.
      if (outputs) outputs[k][j] = slot;
      slot = inputs[k][j];
    }
    mWritePos = (mWritePos + 1) % mDelay;
  }
}
