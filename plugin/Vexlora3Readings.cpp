/*
 * Turns the meters' state into readouts, each with a level, a shown value, a unit and flags that
 * decide how it is displayed. ReadActiveShown walks the OUT parameters of the selected meter type
 * and calls ReadShown for each, which hands over to ReadEBU or ReadRMS by index range and marks a
 * readout it cannot make with param -1. The level is what a gain is matched to, and the value is
 * what is displayed. KeepShown later writes levels back through the pointer each readout carries,
 * so a readout must not outlive the meter it came from.
 */
#include "Vexlora3Readings.h"

#include <cmath>
#include <cstdio>
#include <iterator>

#include "LoudnessMath.h"
#include "Vexlora3.h"

namespace {

// The OUT parameters of each meter type, in the order they are shown and sent.
const int kEBUOutParams[] = {PARAM_OUT_EBU_IL,     PARAM_OUT_EBU_ML,     PARAM_OUT_EBU_ML_MAX, PARAM_OUT_EBU_SL,
                             PARAM_OUT_EBU_SL_MAX, PARAM_OUT_EBU_TP_MAX, PARAM_OUT_EBU_LRA};
// The EBU list above has seven entries and this one six. ShownReadings holds seven items and
// ReadActiveShown checks no bound, so a longer list needs a larger array first.
const int kRMSOutParams[] = {PARAM_OUT_RMS_IL,       PARAM_OUT_RMS_ML,     PARAM_OUT_RMS_ML_MAX,
                             PARAM_OUT_RMS_PEAK_MAX, PARAM_OUT_RMS_TP_MAX, PARAM_OUT_RMS_CREST};

// Relaxed order makes each load whole but orders nothing between fields, so two fields read in a
// row may belong to different updates of the meter.
inline double Load(const std::atomic<double>& v) { return v.load(std::memory_order_relaxed); }

// Expects six detectors behind the pointer. std::fmax returns the other operand when one is NaN,
// so a single NaN peak does not spoil the maximum.
double LargestMaxPeak(const ISPD_ITU* detectors) {
  double m = Load(detectors[0].mMaxPeak);
  for (int i = 1; i < 6; ++i) m = std::fmax(m, Load(detectors[i].mMaxPeak));
  return m;
}

// The integrators hold data once they have stored a block.
template <class Integrator>
bool HoldsBlocks(const Integrator& integrator) {
  // Either test is enough: the wrapped flag keeps the answer true even while the count reads zero.
  return integrator.mWrapped.load(std::memory_order_relaxed) != 0 ||
         integrator.mCount.load(std::memory_order_relaxed) > 0;
}

// Momentary and short-term readouts: the loudness of one of the window's mean squares.
void ReadWindow(ShownReading& r, const RMS_MS& window, double meanSquare, std::atomic<double>& shownIn,
                double reference, const char* unit) {
  // Rounding comes before the reference is subtracted, so the level is itself a tenth. A loudness
  // of -20.04 gives the level -20.0 and, with a reference of -23.0, the value 3.0.
  r.level = RoundToTenth(MeanSquareToLoudness(meanSquare));
  r.value = r.level - reference;
  r.hasData = window.mFull.load(std::memory_order_relaxed) != 0;
  // Tested on the level, not the value, so the choice of reference cannot turn a signal into
  // "-inf".
  r.hasSignal = r.aboveFloor = r.level > SILENCE_DB;
  r.unit = unit;
  r.shownIn = &shownIn;
}

void ReadEBU(ShownReading& r, Vexlora3& plug, EBUMM6& m) {
  // Offset setting 1 selects relative readouts; otherwise the reference is 0.0, and the same
  // subtraction leaves the level unchanged.
  const bool relative = plug.mEBUOffset.Get() == 1;
  const double reference = relative ? plug.mEBURefLevel.Get() : 0.0;
  const char* loudnessUnit = relative ? "LU" : "LUFS";
  switch (r.param) {
    case PARAM_OUT_EBU_IL:
      r.level = RoundToTenth(Load(m.mIntegrated.mLoudness));
      r.value = r.level - reference;
      r.hasData = HoldsBlocks(m.mIntegrated);
      // The integrated loudness has the absolute gate as its floor instead of SILENCE_DB; a level
      // exactly at the gate counts as no signal.
      r.hasSignal = r.aboveFloor = r.level > LOUDNESS_ABSOLUTE_GATE;
      r.unit = loudnessUnit;
      break;
    case PARAM_OUT_EBU_ML:
      ReadWindow(r, m.mMomentary, Load(m.mMomentary.mValue), m.mMomentary.mValueDb, reference, loudnessUnit);
      break;
    case PARAM_OUT_EBU_ML_MAX:
      ReadWindow(r, m.mMomentary, Load(m.mMomentary.mMax), m.mMomentary.mMaxDb, reference, loudnessUnit);
      break;
    case PARAM_OUT_EBU_SL:
      ReadWindow(r, m.mShortTerm, Load(m.mShortTerm.mValue), m.mShortTerm.mValueDb, reference, loudnessUnit);
      break;
    case PARAM_OUT_EBU_SL_MAX:
      ReadWindow(r, m.mShortTerm, Load(m.mShortTerm.mMax), m.mShortTerm.mMaxDb, reference, loudnessUnit);
      break;
    case PARAM_OUT_EBU_TP_MAX:
      // Shown and sent as measured; only a gain matched to it takes it rounded.
      r.value = AmplitudeToDb(std::fmax(LargestMaxPeak(m.mTruePeak), 0.0));
      r.level = RoundToTenth(r.value);
      r.hasSignal = r.level > SILENCE_DB;
      r.aboveFloor = r.value > SILENCE_DB;
      r.unit = "dBTP";
      break;
    case PARAM_OUT_EBU_LRA:
      // The range takes no reference, so level and value are equal. With shownIn left null,
      // KeepShown passes over it.
      r.level = r.value = RoundToTenth(Load(m.mRange.mRange));
      r.hasData = HoldsBlocks(m.mRange);
      r.hasSignal = r.aboveFloor = r.level > SILENCE_DB;
      r.unit = "LU";
      break;
    default:
      r.param = -1;
      break;
  }
}

// Integrated, momentary and momentary-maximum levels: the level of a mean square. As for the
// peaks, "-inf" marks no signal, the level before the mode's offset at the floor; a low
// reference or the offset must not hide a level the meter measures.
void ReadLevel(ShownReading& r, const RMSMM6& m, double meanSquare, std::atomic<double>& shownIn, bool relative,
               double refLevel) {
  // The square root turns the mean square into an amplitude before the conversion: 0.25 becomes
  // 0.5, about -6.0 dB. With a mode offset of 3.0 and a relative reference of -20.0, the level is
  // then -3.0 and the value 17.0.
  const double db = RoundToTenth(AmplitudeToDb(std::sqrt(meanSquare)));
  r.level = db + Load(m.mLevelOffsetDb);
  r.value = r.level - (relative ? refLevel : 0.0);
  r.hasSignal = r.aboveFloor = db > SILENCE_DB;
  r.unit = relative ? "dB" : "dBFS";
  r.shownIn = &shownIn;
}

// Sample and true peak maxima, never relative.
void ReadPeak(ShownReading& r, const RMSMM6& m, double amplitude, const char* unit) {
  const double db = RoundToTenth(AmplitudeToDb(amplitude));
  r.level = r.value = db + Load(m.mPeakOffsetDb);
  r.hasSignal = db > SILENCE_DB;
  r.aboveFloor = r.level > SILENCE_DB;
  r.unit = unit;
}

// None of these cases changes hasData, so it keeps its default of true and an RMS readout is not
// shown as "---".
void ReadRMS(ShownReading& r, Vexlora3& plug, RMSMM6& m) {
  const bool relative = plug.mRMSOffset.Get() == 1;
  const double refLevel = plug.mRMSRefLevel.Get();
  switch (r.param) {
    case PARAM_OUT_RMS_IL:
      ReadLevel(r, m, Load(m.mLongTermMS), m.mLongTermDb, relative, refLevel);
      break;
    case PARAM_OUT_RMS_ML:
      ReadLevel(r, m, Load(m.mMomentaryMS), m.mMomentaryDb, relative, refLevel);
      break;
    case PARAM_OUT_RMS_ML_MAX:
      ReadLevel(r, m, Load(m.mMomentaryMaxMS), m.mMomentaryMaxDb, relative, refLevel);
      break;
    case PARAM_OUT_RMS_PEAK_MAX:
      ReadPeak(r, m, Load(m.mPeakMax), "dBFS");
      // ReadPeak leaves shownIn alone, so it is set here; the true peak below has none and is not
      // kept.
      r.shownIn = &m.mPeakMaxDb;
      break;
    case PARAM_OUT_RMS_TP_MAX:
      ReadPeak(r, m, LargestMaxPeak(m.mTruePeak), "dBTP");
      break;
    case PARAM_OUT_RMS_CREST:
      r.level = r.value = m.GetCrestVal_db();
      // The crest has its floor at zero rather than at silence, which is why the floor text is
      // replaced as well.
      r.hasSignal = r.aboveFloor = r.value > 0.0;
      r.floorText = "0.0";
      r.unit = "dB";
      break;
    default:
      r.param = -1;
      break;
  }
}

}  // namespace

ShownReading ReadShown(Vexlora3& plug, int param) {
  ShownReading r;
  r.param = param;
  // The range tests rely on each meter's OUT parameters being contiguous in the enum. The pointer
  // tests turn a meter that does not exist into param -1 instead of a null dereference.
  if (param >= PARAM_OUT_EBU_IL && param <= PARAM_OUT_EBU_LRA && plug.mEBUMeter)
    ReadEBU(r, plug, *plug.mEBUMeter);
  else if (param >= PARAM_OUT_RMS_IL && param <= PARAM_OUT_RMS_CREST && plug.mRMSMeter)
    ReadRMS(r, plug, *plug.mRMSMeter);
  else
    r.param = -1;
  return r;
}

ShownReadings ReadActiveShown(Vexlora3& plug) {
  ShownReadings shown;
  auto readAll = [&](const int* params, int count) {
    for (int i = 0; i < count; ++i) {
      const ShownReading r = ReadShown(plug, params[i]);
      // Only valid readouts advance the count, so the items stay packed from index 0.
      if (r.param >= 0) shown.items[shown.count++] = r;
    }
  };
  switch (plug.mMeterType.Get()) {
    case METER_TYPE_EBU:
      readAll(kEBUOutParams, static_cast<int>(std::size(kEBUOutParams)));
      break;
    case METER_TYPE_RMS:
      readAll(kRMSOutParams, static_cast<int>(std::size(kRMSOutParams)));
      break;
    default:
      break;
  }
  return shown;
}

void KeepShown(const ShownReading& reading) {
  // Stores the level, not the value, so the kept figure does not depend on the reference level.
  if (reading.shownIn) reading.shownIn->store(reading.level, std::memory_order_relaxed);
}

void KeepShown(const ShownReadings& readings) {
  for (int i = 0; i < readings.count; ++i) KeepShown(readings.items[i]);
}

void FormatShown(const ShownReading& reading, char* text, size_t size) {
  // Missing data is tested first and wins over the floor text. Otherwise a value of -1.26 prints
  // as "-1.3"; snprintf cuts longer text to the given size.
  if (!reading.hasData)
    std::snprintf(text, size, "---");
  else if (!reading.aboveFloor)
    std::snprintf(text, size, "%s", reading.floorText);
  else
    std::snprintf(text, size, "%.1lf", reading.value);
}
