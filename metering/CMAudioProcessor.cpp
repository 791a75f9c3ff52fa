#include "CMAudioProcessor.h"

#include <cstring>

void CMAudioProcessor::CopyAudioBuffer(double** in, double** out, unsigned long n, int nChannels,
                                       unsigned long offset) {
  if (!in || !out || n == 0) return;
  for (int c = 0; c < nChannels; ++c) {
    // Test the buffer itself: a null buffer plus a non-zero offset is not null.
    if (!in[c] || !out[c]) continue;
    // memmove: the host may hand the same buffer as input and output.
    std::memmove(out[c] + offset, in[c], n * sizeof(double));
  }
}
