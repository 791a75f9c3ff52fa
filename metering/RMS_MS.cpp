#include "RMS_MS.h"

#include "LoudnessMath.h"

void RMS_MS::Init(double windowMs, double updateRatio, double sampleRate) {
  mWindowMs = windowMs;
  mWindowSamples = static_cast<int>(windowMs / 1000.0 * sampleRate);
  if (mWindowSamples < 1) mWindowSamples = 1;
  mUpdateRatio = updateRatio;
  delete[] mBuffer;
  mBuffer = new double[mWindowSamples]();
  Reset();
}

void RMS_MS::Reset() {
  for (int i = 0; i < mWindowSamples; ++i) mBuffer[i] = 0.0;
  mPos = 0;
  mSum = 0.0;
  mValue.store(0.0, std::memory_order_relaxed);
  mMax.store(0.0, std::memory_order_relaxed);
  mFull.store(0, std::memory_order_relaxed);
  mBlockReady = 0;
  mSinceBlock = 0;
  mMaxDb.store(SILENCE_DB, std::memory_order_relaxed);
  mValueDb.store(SILENCE_DB, std::memory_order_relaxed);
}

int RMS_MS::Process1(double y1, double y2, double y3, double y4, double y5, double y6, int channelConfig) {
  const double y[6] = {y1, y2, y3, y4, y5, y6};
  return ProcessSum(WeightedSum(y, channelConfig));
}
