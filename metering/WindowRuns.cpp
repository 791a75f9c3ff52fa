#include "WindowRuns.h"

#include <cmath>

int WindowRuns::BlockStep(int windowSamples, double updateRatio) {
  // The same comparison as the meters make: a count above x, in doubles.
  const double x = (1.0 - updateRatio) * windowSamples;
  if (!(x >= 0.0)) return 1;
  if (x >= windowSamples) return windowSamples + 1;
  return static_cast<int>(std::floor(x)) + 1;
}

bool WindowRuns::Fits(int windowSamples, double updateRatio) {
  const int step = BlockStep(windowSamples, updateRatio);
  // Only a step within the window puts the first block, on the sample that fills it, on the grid.
  return windowSamples >= 1 && step <= windowSamples && windowSamples / step <= kMaxRuns;
}

void WindowRuns::Start(int windowSamples, double updateRatio) {
  mStep = BlockStep(windowSamples, updateRatio);
  mExact = Fits(windowSamples, updateRatio);
  mRunsPerWindow = mExact ? windowSamples / mStep : 0;
  for (double& r : mRuns) r = 0.0;
  mNext = 0;
  mCurrentCount = 0;
  mCurrent = 0.0;
}
