/*
 * Converts between the host's control range, 0 to kControlValueMax, and the values a plug-in works
 * with: whole numbers, switches, list entries and real numbers. The base class stores only the
 * clamped host value, and the derived classes compute their own value from it on each read.
 * Constructors store the range first and then set the default through the same conversion, so a
 * default outside the range ends up on its nearest end. Display texts are made from a host value
 * passed in, not from the stored one.
 */
#include "CPluginControl.h"

#include <cmath>
#include <cstdio>

// clang-format off
const SPrefixDictionaryEntry kStandardSIPrefixDictionary[] = {
    {'a', 1e-18}, {'f', 1e-15}, {'p', 1e-12}, {'n', 1e-9}, {'u', 1e-6}, {'m', 1e-3}, {0, 1.0},
    {'k', 1e3},   {'M', 1e6},   {'G', 1e9},   {'T', 1e12}, {'P', 1e15}, {'E', 1e18},
};
// clang-format on
const int kStandardSIPrefixCount =
    static_cast<int>(sizeof(kStandardSIPrefixDictionary) / sizeof(kStandardSIPrefixDictionary[0]));
// Both indices are positions in the table above and must change with it: six prefixes stand before
// the unit entry, and 'E' is the last of thirteen.
const int kStandardSIPrefixUnitIndex = 6;
const int kStandardSIPrefixExaIndex = 12;

namespace {

long ClampControlValue(long value) {
  if (value < 0) return 0;
  if (value > kControlValueMax) return kControlValueMax;
  return value;
}

}  // namespace

CPluginControl::CPluginControl(OSType id, const char* name, bool automatable)
    : mID(id), mName(name ? name : ""), mAutomatable(automatable) {}

CPluginControl::~CPluginControl() {}

// The atomic lets threads read and write the value without a lock, but relaxed order publishes no
// other data along with it.
void CPluginControl::SetValue(long value) { mValue.store(ClampControlValue(value), std::memory_order_relaxed); }

CPluginControl_Discrete::CPluginControl_Discrete(OSType id, const char* name, long min, long max, long defaultValue,
                                                 bool automatable)
    : CPluginControl(id, name, automatable), mMin(min), mMax(max < min ? min : max), mDefault(defaultValue) {
  // Inside a constructor the virtual call reaches this class's version, which needs the three
  // members initialised above.
  SetValue(GetDefaultValue());
}

long CPluginControl_Discrete::ConvertDiscreteToControl(long discrete) const {
  // A range of one value has no width to divide by.
  if (mMax == mMin) return 0;
  if (discrete <= mMin) return 0;
  if (discrete >= mMax) return kControlValueMax;
  // In a range of 0 to 4, discrete 1 gives n = 0.25 and the control value 536870912.
  double n = static_cast<double>(discrete - mMin) / static_cast<double>(mMax - mMin);
  return static_cast<long>(std::llround(n * kControlValueMax));
}

long CPluginControl_Discrete::ConvertControlToDiscrete(long value) const {
  double n = static_cast<double>(ClampControlValue(value)) / kControlValueMax;
  // Rounds to the nearest discrete value. For a range of 0 to 1, 1073741823 still gives 0 and
  // 1073741824 gives 1.
  return mMin + static_cast<long>(std::llround(n * static_cast<double>(mMax - mMin)));
}

std::string CPluginControl_Discrete::GetValueString(long value) const {
  return std::to_string(ConvertControlToDiscrete(value));
}

CPluginControl_OnOff::CPluginControl_OnOff(OSType id, const char* name, bool defaultOn, bool automatable)
    : CPluginControl_Discrete(id, name, 0, 1, defaultOn ? 1 : 0, automatable) {}

std::string CPluginControl_OnOff::GetValueString(long value) const {
  return ConvertControlToDiscrete(value) ? "on" : "off";
}

// An empty list gets the range 0 to 0, and its value text is then the empty string GetEntry
// returns for a bad index.
CPluginControl_List::CPluginControl_List(OSType id, const char* name, const std::vector<std::string>& entries,
                                         long defaultIndex, bool automatable)
    : CPluginControl_Discrete(id, name, 0, entries.empty() ? 0 : static_cast<long>(entries.size()) - 1, defaultIndex,
                              automatable),
      mEntries(entries) {}

const char* CPluginControl_List::GetEntry(int idx) const {
  if (idx < 0 || idx >= GetNumEntries()) return "";
  return mEntries[static_cast<size_t>(idx)].c_str();
}

std::string CPluginControl_List::GetValueString(long value) const {
  return GetEntry(static_cast<int>(ConvertControlToDiscrete(value)));
}

CPluginControl_Continuous::CPluginControl_Continuous(OSType id, const char* name, double min, double max,
                                                     double defaultValue, bool automatable)
    : CPluginControl(id, name, automatable), mMin(min), mMax(max < min ? min : max), mDefault(defaultValue) {
  SetValue(GetDefaultValue());
}

long CPluginControl_Continuous::ConvertContinuousToControl(double continuous) const {
  // Comparisons with NaN are false, so the negated form sends NaN here together with an empty
  // range, before the division.
  if (!(mMax > mMin) || !(continuous > mMin)) return 0;
  if (continuous >= mMax) return kControlValueMax;
  double n = (continuous - mMin) / (mMax - mMin);
  return static_cast<long>(std::llround(n * kControlValueMax));
}

double CPluginControl_Continuous::ConvertControlToContinuous(long value) const {
  long v = ClampControlValue(value);
  // Returns the maximum itself, since adding the width to the minimum can miss it by a rounding
  // error.
  if (v == kControlValueMax) return mMax;
  return mMin + (mMax - mMin) * (static_cast<double>(v) / kControlValueMax);
}

CPluginControl_Linear::CPluginControl_Linear(OSType id, const char* name, double min, double max, double step,
                                             double defaultValue, bool automatable, const SPrefixDictionaryEntry* first,
                                             const SPrefixDictionaryEntry* last)
    : CPluginControl_Continuous(id, name, min, max, defaultValue, automatable), mStep(step) {
  // The last entry is included, hence the + 1. Both pointers must point into one array; null or
  // reversed ones leave the control without prefixes.
  if (first && last && first <= last) mPrefixes.assign(first, last + 1);
}

double CPluginControl_Linear::ConvertControlToContinuous(long value) const {
  const double v = CPluginControl_Continuous::ConvertControlToContinuous(value);
  // A step of zero, below zero or NaN turns snapping off.
  if (!(mStep > 0.0)) return v;
  const double snapped = GetMin() + std::round((v - GetMin()) / mStep) * mStep;
  const double controlStep = (GetMax() - GetMin()) / kControlValueMax;
  // Undoes the rounding of the control range. With 0 to 10 in steps of 0.5, setting 5 stores
  // 1073741824, which reads back as about 5.0000000023; that is within one control step (about
  // 4.7e-9) of 5, so 5 is returned. Values farther from a step stay as they are, and a step beyond
  // the maximum is not used.
  return std::fabs(snapped - v) <= controlStep && snapped <= GetMax() ? snapped : v;
}

// The value with the largest offered prefix that keeps it at 1 or above, with as many
// decimals as the step needs.
std::string CPluginControl_Linear::GetValueString(long value) const {
  double v = ConvertControlToContinuous(value);
  double factor = 1.0;
  char prefix = 0;
  for (const SPrefixDictionaryEntry& e : mPrefixes) {
    // Later matches overwrite earlier ones, so the entries must be in ascending order. The first
    // is taken unconditionally, to give values below every factor a prefix too.
    if (std::fabs(v) >= e.fFactor || (&e == &mPrefixes.front())) {
      factor = e.fFactor;
      prefix = e.fPrefix;
    }
  }
  int decimals = 0;
  // Counts how often the scaled step must be multiplied by ten to reach 1. For 1500 with a step of
  // 100 and the prefix 'k', 0.1 needs one decimal and the text is "1.5k". The tolerance stops a
  // product just under 1 from adding a digit.
  for (double s = mStep / factor; s > 0.0 && s < 1.0 - 1e-9 && decimals < 6; s *= 10.0) ++decimals;
  char text[64];
  std::snprintf(text, sizeof(text), "%.*f", decimals, v / factor);
  std::string out(text);
  if (prefix) out += prefix;
  return out;
}
