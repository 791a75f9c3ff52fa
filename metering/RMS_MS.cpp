/*
 * Allocates, exchanges and clears the window's state, while the stepping of samples is inline in
 * the header.
 */
#include "RMS_MS.h"

#include <utility>

#include "LoudnessMath.h"

RMS_MS::~RMS_MS() { delete[] mBuffer; }

void RMS_MS::Init(double windowMs, double updateRatio, double sampleRate) {
  int windowSamples = static_cast<int>(windowMs / 1000.0 * sampleRate);
  // The mean square divides by this length: 0.01 ms at 48 kHz truncates from 0.48 to 0.
  if (windowSamples < 1) windowSamples = 1;
  double* ring = new double[windowSamples]();
  delete[] mBuffer;
  mBuffer = ring;
  mWindowMs = windowMs;
  mWindowSamples = windowSamples;
  mUpdateRatio = updateRatio;
  Reset();
}

// Position, sums and mRuns stay behind, still matching the old length until Reset.
void RMS_MS::SwapSetUp(RMS_MS& other) {
  std::swap(mBuffer, other.mBuffer);
  std::swap(mWindowMs, other.mWindowMs);
  std::swap(mWindowSamples, other.mWindowSamples);
  std::swap(mUpdateRatio, other.mUpdateRatio);
}

void RMS_MS::Reset() {
  mPos = 0;
  mSum = 0.0;
  mValue.store(0.0, std::memory_order_relaxed);
  mMax.store(0.0, std::memory_order_relaxed);
  mFull.store(0, std::memory_order_relaxed);
  mBlockReady = 0;
  mSinceBlock = 0;
  mMaxDb.store(SILENCE_DB, std::memory_order_relaxed);
  mValueDb.store(SILENCE_DB, std::memory_order_relaxed);
  // Needs the final length and ratio, so Init stores both before calling Reset.
  mRuns.Start(mWindowSamples, mUpdateRatio);
}
