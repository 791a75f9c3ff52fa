#pragma once

// Block copy of channel buffers, used to pass the processed input on to the outputs.
class CMAudioProcessor {
 public:
  // Copies n doubles from in[c] to out[c] + offset for c = 0 .. nChannels - 1,
  // skipping a channel whose input or output buffer is missing.
  static void CopyAudioBuffer(double** in, double** out, unsigned long n, int nChannels, unsigned long offset);
};
