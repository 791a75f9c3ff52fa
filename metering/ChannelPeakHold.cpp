#include "ChannelPeakHold.h"

#include <cmath>

void ChannelPeakHold::Init(double sampleRate) {
  mBarRelease = std::pow(10.0, 1.0 / (0.5 * sampleRate));
  Reset();
}
