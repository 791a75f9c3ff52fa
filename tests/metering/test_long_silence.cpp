// A programme followed by a long silence, run through the meters the way the plug-in runs them
// (many frames at once) on every vector unit: the guards keep every recursive filter's state
// and every falling bar out of subnormal numbers, which would slow each sample down until the
// next signal. The state is looked at after every block of the silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RMSMM6.h"
#include "W_Filter.h"
#include "ebu_test_support.h"
#include "programme_signal.h"
#include "vector_units.h"

using namespace ebutest;

namespace {

const int kBlock = 512;

bool Subnormal(double v) { return std::fpclassify(v) == FP_SUBNORMAL; }

// The first subnormal value of the named states, or an empty text.
std::string FirstSubnormal(const std::vector<std::pair<std::string, double>>& states) {
  for (const auto& s : states)
    if (Subnormal(s.second)) return s.first;
  return "";
}

void AddStage(std::vector<std::pair<std::string, double>>* out, const std::string& name, const KFilterStage& k) {
  out->push_back({name + ".x1", k.x1});
  out->push_back({name + ".x2", k.x2});
  out->push_back({name + ".y1", k.y1});
  out->push_back({name + ".y2", k.y2});
}

void AddBars(std::vector<std::pair<std::string, double>>* out, const ChannelPeakHold* holds) {
  for (int c = 0; c < 6; ++c) out->push_back({"bar " + std::to_string(c), holds[c].mBar.load()});
}

// One of the meters' run paths: fed blocks of six interleaved channels, then asked for its state.
struct Path {
  std::function<void(const double* frames, int n)> feed;
  std::function<std::vector<std::pair<std::string, double>>()> state;
};

Path EBUPath(double rate) {
  std::shared_ptr<EBUMM6> m = MakeMeter(rate);
  return {[m](const double* f, int n) { m->ProcessFrames(f, n, EBU_CH_5_1, 1); },
          [m] {
            std::vector<std::pair<std::string, double>> s;
            for (int c = 0; c < 6; ++c) {
              AddStage(&s, "shelf " + std::to_string(c), m->mKShelf[c]);
              AddStage(&s, "high-pass " + std::to_string(c), m->mKHighPass[c]);
            }
            AddBars(&s, m->mChannelPeak);
            return s;
          }};
}

Path RMSHoldPath(double rate) {
  auto m = std::make_shared<RMSMM6>();
  m->Init(10.0, 10000.0, rate);
  return {[m](const double* f, int n) { m->HoldFrames(f, n, RMS_CH_6); },
          [m] {
            std::vector<std::pair<std::string, double>> s;
            AddBars(&s, m->mChannelPeak);
            return s;
          }};
}

Path WeightingPath(int type, double rate) {
  auto filters = std::make_shared<std::vector<W_Filter>>(6);
  for (W_Filter& f : *filters) f.Init(type, rate);
  auto y = std::make_shared<std::vector<double>>(8 * kBlock);
  return {[filters, y](const double* f, int n) { W_Filter::ProcessChannels(filters->data(), 0, 6, f, n, y->data()); },
          [filters, type] {
            std::vector<std::pair<std::string, double>> s;
            for (int c = 0; c < 6; ++c) {
              const W_Filter& f = (*filters)[c];
              const std::string name = "channel " + std::to_string(c);
              if (type == 1) {
                AddStage(&s, name + " shelf", f.mKShelf);
                AddStage(&s, name + " high-pass", f.mKHighPass);
              } else {
                for (int k = 0; k < 6; ++k)
                  for (int i = 0; i < 6; ++i)
                    s.push_back({name + " section " + std::to_string(k), f.mSections[k].mState[i]});
              }
            }
            return s;
          }};
}

}  // namespace

// The filters are left after 20 s of silence at 48 kHz without their guards; a falling bar,
// 40 dB a second from full scale, after about 154 s (it is looked at at 8 kHz, where the
// silence costs less).
TEST(LongSilence, NoFilterStateOrBarTurnsSubnormalOnAnyVectorUnit) {
  // clang-format off
  const struct {
    const char* what;
    double rate;
    double silenceSeconds;
    std::function<Path(double)> make;
  } cases[] = {
      {"EBU meter, K-weighting",       48000.0,  30.0, EBUPath},
      {"EBU meter, bars",               8000.0, 175.0, EBUPath},
      {"RMS meter, bars",               8000.0, 175.0, RMSHoldPath},
      {"weighting BS1770",             48000.0,  30.0, [](double r) { return WeightingPath(1, r); }},
      {"weighting Leq(A)",             48000.0,  30.0, [](double r) { return WeightingPath(2, r); }},
      {"weighting Leq(B)",             48000.0,  30.0, [](double r) { return WeightingPath(3, r); }},
      {"weighting Leq(C)",             48000.0,  30.0, [](double r) { return WeightingPath(4, r); }},
      {"weighting Leq(M)",             48000.0,  30.0, [](double r) { return WeightingPath(5, r); }},
  };
  // clang-format on
  for (VectorUnit unit : AvailableUnits()) {
    UnitInUse use(unit);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + UnitName(unit));
      Path path = c.make(c.rate);
      const std::vector<double> programme = programme::Make51(3.0, c.rate);
      const int programmeFrames = static_cast<int>(programme.size() / 6);
      for (int at = 0; at < programmeFrames; at += kBlock)
        path.feed(&programme[6 * static_cast<size_t>(at)], std::min(kBlock, programmeFrames - at));
      const std::vector<double> silence(6 * kBlock, 0.0);
      const long silentBlocks = static_cast<long>(c.silenceSeconds * c.rate) / kBlock;
      for (long b = 0; b < silentBlocks; ++b) {
        path.feed(silence.data(), kBlock);
        const std::string subnormal = FirstSubnormal(path.state());
        if (!subnormal.empty()) {
          ADD_FAILURE() << subnormal << " is subnormal after " << (b + 1) * kBlock / c.rate << " s of silence";
          break;
        }
      }
    }
  }
}
