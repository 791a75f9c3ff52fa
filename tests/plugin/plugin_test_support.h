#pragma once
// Shared by the meter plug-in's tests: a temporary user folder, instances made by MakePlug,
// parameter changes the way host and editor make them, and audio blocks through IPlugRTAS.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "IGraphics.h"
#include "TempHome.h"
#include "Vexlora3.h"

namespace plugin_test {

// A fresh application-support folder for one test, named by XDG_DATA_HOME.
using UserFolder = TempHome;

inline std::unique_ptr<Vexlora3> NewPlug() { return std::unique_ptr<Vexlora3>(static_cast<Vexlora3*>(MakePlug())); }

// What the host binding does with a host control value: show it in the editor's controls,
// store it and tell the plug-in.
inline void SetPlain(Vexlora3* p, int idx, double value) {
  WDL_MutexLock lock(p->GetMutex());
  if (IGraphics* graphics = p->GetGraphics()) graphics->SetParameterFromPlug(idx, value, false);
  p->GetParam(idx)->mValue = value;
  p->OnParamChange(idx);
}

// What an editor control does: the normalised value through the base's GUI entry point.
inline void SetFromEditor(Vexlora3* p, int idx, double value) {
  p->SetParameterFromGUI(idx, p->GetParam(idx)->GetNormalized(value));
}

inline double Value(Vexlora3* p, int idx) { return p->GetParam(idx)->mValue; }

inline double Relaxed(const std::atomic<double>& v) { return v.load(std::memory_order_relaxed); }

// Planar audio of a few seconds at most.
using Channels = std::vector<std::vector<float>>;

// Per channel a sine of its own frequency and level over a little noise, so that a channel
// metered in place of another, or missed, changes every reading.
inline Channels TestSignal(int nChannels, int nFrames, double rate, uint32_t seed = 1) {
  Channels out(static_cast<size_t>(nChannels), std::vector<float>(static_cast<size_t>(nFrames)));
  uint32_t state = seed;
  for (int c = 0; c < nChannels; ++c) {
    const double level = 0.08 * (c + 1);
    const double freq = 220.0 * (c + 1) + 37.0;
    for (int i = 0; i < nFrames; ++i) {
      state = state * 1664525u + 1013904223u;
      const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 0.02;
      out[c][i] = static_cast<float>(level * std::sin(2.0 * M_PI * freq * i / rate) + noise);
    }
  }
  return out;
}

inline Channels Constant(int nChannels, int nFrames, float value) {
  return Channels(static_cast<size_t>(nChannels), std::vector<float>(static_cast<size_t>(nFrames), value));
}

// Sets the host's channel count and rate as the process object's set-up does.
inline void ConnectHost(Vexlora3* p, int nChannels, double rate) {
  p->SetIO(nChannels, nChannels);
  p->SetSampleRate(rate);
  p->Reset();
}

// Plays the input through IPlugRTAS::ProcessAudio in blocks of the given lengths (repeated),
// from frame `from` to `to`, into out (sized like the input).
inline void Play(Vexlora3* p, const Channels& in, Channels* out, const std::vector<int>& blocks, int from = 0,
                 int to = -1) {
  const int nChannels = static_cast<int>(in.size());
  const int total = nChannels ? static_cast<int>(in[0].size()) : 0;
  if (to < 0) to = total;
  if (out->size() != in.size()) *out = Channels(in.size(), std::vector<float>(static_cast<size_t>(total)));
  // The host hands over writable buffers: a copy of the input per block.
  std::vector<float> scratch;
  std::vector<float*> inPtrs(static_cast<size_t>(nChannels));
  std::vector<float*> outPtrs(static_cast<size_t>(nChannels));
  size_t b = 0;
  for (int pos = from; pos < to;) {
    int n = blocks[b++ % blocks.size()];
    if (n > to - pos) n = to - pos;
    scratch.assign(static_cast<size_t>(nChannels) * static_cast<size_t>(n), 0.0f);
    for (int c = 0; c < nChannels; ++c) {
      std::copy(in[c].begin() + pos, in[c].begin() + pos + n, scratch.begin() + static_cast<long>(c) * n);
      inPtrs[c] = scratch.data() + static_cast<long>(c) * n;
      outPtrs[c] = (*out)[c].data() + pos;
    }
    p->ProcessAudio(inPtrs.data(), outPtrs.data(), n);
    pos += n;
  }
}

}  // namespace plugin_test
