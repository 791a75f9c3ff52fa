#pragma once

#include "BiQuad_Filter.h"
#include "KFilterStage.h"

// Frequency weighting of the RMS meter's loudness path: a cascade of second-order
// sections designed at run time for the weighting type and the sample rate, with a
// constant normalisation factor at the end.
//
// Types: 0 "---" (pass-through), 1 "BS1770" (K), 2 "Leq(A)", 3 "Leq(B)", 4 "Leq(C)",
// 5 "Leq(M)", 6 "Leq(A)+3"; 7 and above pass through like 0.
//
// Plain class: no constructor, set up by Init (which may be called any number of
// times), no allocated memory.
class W_Filter {
 public:
  // Designs the sections that the type uses for the rate, clears their history and
  // sets the normalisation. Sections the type does not use are left untouched.
  void Init(int type, double sampleRate);

  // One sample through the cascade of the type, times the normalisation. The reference the audio
  // path's kernel equals bit for bit; the audio path runs ProcessChannels.
  inline double Process(double x);

  // Types 0 and 7 and above: the output is the input, to the bit.
  bool PassesThrough() const { return mType < 1 || mType > 6; }

  // Clears the history of every section and both K stages; designs and gain stay.
  void ClearState();

  // n frames of six interleaved inputs (frame i at frames + 6 i) through the filters of channels
  // [first, first + count) (0 <= first, first + count <= 6), one per channel: y[8 i + k] =
  // filters[k].Process(frames[6 i + k]), the channels side by side in vector lanes, to the last
  // bit; the others' filters and outputs are left as they are. The filters share the type and
  // design of filters[first], as those of one meter do.
  static void ProcessChannels(W_Filter* filters, int first, int count, const double* frames, int n, double* y);

  KFilterStage mKShelf;        // K-weighting high shelf, type 1
  KFilterStage mKHighPass;     // K-weighting high-pass, type 1
  BiQuad_Filter mSections[6];  // sections S0 to S5 of the curves of types 2 to 6 (each uses some)
  int mType;                   // weighting type (above)
  double mGain;                // linear normalisation factor applied after the cascade
};

inline double W_Filter::Process(double x) {
  BiQuad_Filter* s = mSections;
  double y;
  switch (mType) {
    case 1:  // the K stages as the EBU meter designs them, but with the weighting filters' guard
      y = x;
      KFilterStage::Step(mKHighPass, y, BiQuad_Filter::kGuard);
      KFilterStage::Step(mKShelf, y, BiQuad_Filter::kGuard);
      break;
    case 2:
    case 6:
      y = s[5].Process(s[4].Process(s[3].Process(s[2].Process(s[1].Process(s[0].Process(x))))));
      break;
    case 3:
      y = s[5].Process(s[4].Process(s[3].Process(s[1].Process(x))));
      break;
    case 4:
      y = s[5].Process(s[4].Process(s[3].Process(s[1].Process(s[0].Process(x)))));
      break;
    case 5:
      y = s[5].Process(s[4].Process(s[3].Process(s[2].Process(s[1].Process(x)))));
      break;
    default:
      return x;
  }
  return y * mGain;
}
