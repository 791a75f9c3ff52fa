/*
 * Turns the levels held by the active meter into display text, with one function building the list
 * for each meter type. Amplitudes and mean squares are first converted to decibels or loudness,
 * then Level picks between a number, taken relative to the reference where asked, and "-inf". The
 * EBU list also puts "---" where a reading has nothing to show yet. The values are loaded one by
 * one, so a list taken while the meter runs may mix moments.
 */
#include "Readouts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Vexlora3.h"

namespace {

// Halves go up, toward plus infinity: -22.75 gives floor(-227.0) and so -22.7, where printf alone
// would give -22.8.
double Round01(double x) { return std::floor(x * 10.0 + 0.5) / 10.0; }

// Zero, a negative amplitude and NaN all fail the comparison, so no logarithm is taken of them.
double Db(double a) { return a > SILENCE_AMPLITUDE ? std::log(a) * GAIN_TO_DB : SILENCE_DB; }

double Loud(double m) { return std::fabs(m) > SILENCE_MEAN_SQUARE ? std::log(m) * MS_TO_LOUDNESS - 0.691 : SILENCE_DB; }

std::string Format(double value) {
  char text[20];
  std::snprintf(text, sizeof(text), "%.1lf", value);
  return text;
}

// value shown relative when above floor, else "-inf".
std::string Level(double value, double floor, double relativeTo) {
  // The floor is tested before the reference is taken off: -20.0 against a reference of -23.0
  // shows 3.0.
  return value > floor ? Format(value - relativeTo) : "-inf";
}

double LargestTruePeak(const ISPD_ITU* peaks) {
  double largest = 0.0;
  for (int k = 0; k < 6; ++k) largest = std::max(largest, peaks[k].mMaxPeak.load());
  return largest;
}

std::vector<Readout> EBUReadouts(Vexlora3* plug) {
  EBUMM6* m = plug->mEBUMeter;
  const bool relative = plug->mEBUOffset.Get() == 1;
  const double ref = relative ? plug->mEBURefLevel.Get() : 0.0;
  const std::string unit = relative ? "LU" : "LUFS";
  const bool momentaryFull = m->mMomentary.mFull.load() != 0;
  const bool shortTermFull = m->mShortTerm.mFull.load() != 0;

  const double il = Round01(m->mIntegrated.mLoudness.load());
  std::string ilText = Level(il, EBU_IL_FLOOR, ref);
  // A count of 0 alone does not give "---": once mWrapped is set, the value is shown whatever the
  // count.
  if (m->mIntegrated.mWrapped.load() == 0 && m->mIntegrated.mCount.load() <= 0) ilText = "---";

  auto windowed = [&](double meanSquare, bool full) {
    std::string text = Level(Round01(Loud(meanSquare)), SILENCE_DB, ref);
    return full ? text : std::string("---");
  };
  const double tp = Db(LargestTruePeak(m->mTruePeak));
  std::string lraText = Level(Round01(m->mRange.mRange.load()), SILENCE_DB, 0.0);
  if (m->mRange.mWrapped.load() == 0 && m->mRange.mCount.load() <= 0) lraText = "---";

  return {
      {"OUT:EBU IL", ilText, unit},
      {"OUT:EBU ML", windowed(m->mMomentary.mValue.load(), momentaryFull), unit},
      {"OUT:EBU ML Max", windowed(m->mMomentary.mMax.load(), momentaryFull), unit},
      {"OUT:EBU SL", windowed(m->mShortTerm.mValue.load(), shortTermFull), unit},
      {"OUT:EBU SL Max", windowed(m->mShortTerm.mMax.load(), shortTermFull), unit},
      {"OUT:EBU TP Max", Level(tp, SILENCE_DB, 0.0), "dBTP"},
      {"OUT:EBU LRA", lraText, "LU"},
  };
}

std::vector<Readout> RMSReadouts(Vexlora3* plug) {
  RMSMM6* m = plug->mRMSMeter;
  const bool relative = plug->mRMSOffset.Get() == 1;
  const double refLevel = plug->mRMSRefLevel.Get();
  const double ref = relative ? refLevel : 0.0;
  const std::string unit = relative ? "dB" : "dBFS";
  const double levelOffset = m->mLevelOffsetDb.load();
  const double peakOffset = m->mPeakOffsetDb.load();
  // The level readouts read "-inf" at or below -144 minus the reference, relative or not.
  const double floor = SILENCE_DB - refLevel;
  // Rounding comes before the offset, and the floor is tested with the offset in: -20.04 dB rounds
  // to -20.0, an offset of 3.0 makes it -17.0, and relative to -20.0 it shows 3.0.
  auto level = [&](double meanSquare) { return Level(Round01(Db(std::sqrt(meanSquare))) + levelOffset, floor, ref); };
  const double peak = Round01(Db(m->mPeakMax.load())) + peakOffset;
  const double tp = Round01(Db(LargestTruePeak(m->mTruePeak))) + peakOffset;
  const double crest = m->GetCrestVal_db();

  return {
      {"OUT:RMS IL", level(m->mLongTermMS.load()), unit},
      {"OUT:RMS ML", level(m->mMomentaryMS.load()), unit},
      {"OUT:RMS ML Max", level(m->mMomentaryMaxMS.load()), unit},
      {"OUT:RMS Peak Max", Level(peak, SILENCE_DB, 0.0), "dBFS"},
      {"OUT:RMS TP Max", Level(tp, SILENCE_DB, 0.0), "dBTP"},
      {"OUT:RMS Crest", crest > 0.0 ? Format(crest) : "0.0", "dB"},
  };
}

}  // namespace

// The list is empty when there is no plug-in, no meter of the active type, or a type other than
// these two.
std::vector<Readout> ActiveReadouts(Vexlora3* plug) {
  if (!plug) return {};
  switch (plug->mMeterType.Get()) {
    case METER_TYPE_EBU:
      return plug->mEBUMeter ? EBUReadouts(plug) : std::vector<Readout>();
    case METER_TYPE_RMS:
      return plug->mRMSMeter ? RMSReadouts(plug) : std::vector<Readout>();
    default:
      return {};
  }
}
