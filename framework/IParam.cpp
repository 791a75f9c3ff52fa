/*
 * Holds a parameter's range, step and curve, and converts between its plain value, the host's 0 to
 * 1 position and display text. The Init methods share InitCommon and then set the range that Value
 * and GetNormalized map through a power curve. Display texts pair an integer with a word, which
 * replaces the number wherever one is found.
 */
#include "IParam.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

// The size counts the terminator, so longer text is cut to size - 1 characters. Null text gives an
// empty string, and a size of zero or less leaves dest untouched.
void CopyBounded(char* dest, const char* text, int size) {
  if (size <= 0) return;
  if (!text) text = "";
  std::snprintf(dest, static_cast<size_t>(size), "%s", text);
}

namespace {

// Integer of a value truncated toward zero, or false when it has none.
bool TruncatedInt(double value, int* out) {
  // The limits lie one beyond the int range because truncation pulls fractions back in:
  // 2147483647.9 still becomes INT_MAX. Outside them the cast would be undefined.
  if (!std::isfinite(value) || value <= static_cast<double>(INT_MIN) - 1.0 ||
      value >= static_cast<double>(INT_MAX) + 1.0) {
    return false;
  }
  *out = static_cast<int>(value);
  return true;
}

}  // namespace

void IParam::InitCommon(int kind, const char* name, double defaultValue, const char* label, const char* group) {
  // The first Init fixes the kind; a later one of another sort changes the range but not the kind,
  // which decides whether Value rounds.
  if (mKind == PARAM_KIND_NONE) mKind = kind;
  // Drops earlier display texts, so SetDisplayText has to come after Init.
  mDisplayTexts.Resize(0);
  CopyBounded(mName, name, MAX_PARAM_NAME_LEN);
  CopyBounded(mLabel, label, MAX_PARAM_LABEL_LEN);
  CopyBounded(mGroup, group, MAX_PARAM_GROUP_LEN);
  mValue = defaultValue;
  mDefault = defaultValue;
}

void IParam::InitEnum(const char* name, int defaultValue, int nEnums, const char* label, const char* group) {
  InitCommon(PARAM_KIND_ENUM, name, defaultValue, label, group);
  mMin = 0.0;
  // Fewer than two entries still get a range of 0 to 1, since GetNormalized divides by its width.
  mMax = nEnums < 2 ? 1.0 : static_cast<double>(nEnums - 1);
  mStep = 1.0;
  mDisplayPrecision = 0;
  mShape = 1.0;
}

void IParam::InitInt(const char* name, int defaultValue, int minVal, int maxVal, const char* label, const char* group) {
  InitCommon(PARAM_KIND_INT, name, defaultValue, label, group);
  mMin = minVal;
  mMax = std::fmax(static_cast<double>(maxVal), static_cast<double>(minVal) + 1.0);
  mStep = 1.0;
  mDisplayPrecision = 0;
  mShape = 1.0;
}

void IParam::InitDouble(const char* name, double defaultValue, double minVal, double maxVal, double step,
                        const char* label, const char* group, double shape) {
  InitCommon(PARAM_KIND_DOUBLE, name, defaultValue, label, group);
  mMin = minVal;
  mMax = std::fmax(maxVal, minVal + step);
  mStep = step;
  if (shape != 0.0) mShape = shape;
  mDisplayPrecision = 0;
  // Counts the decimals needed to write the step, at most six: 0.25 goes to 2.5 and then 25,
  // giving 2.
  for (double s = step; s != std::floor(s) && mDisplayPrecision < 6; s *= 10.0) ++mDisplayPrecision;
}

void IParam::SetDisplayText(int value, const char* text) {
  int n = mDisplayTexts.GetSize();
  DisplayText* texts = mDisplayTexts.Resize(n + 1);
  texts[n].mValue = value;
  CopyBounded(texts[n].mText, text, MAX_PARAM_DISPLAY_LEN);
}

void IParam::SetShape(double shape) {
  // Zero is ignored because GetNormalized raises to 1 / mShape.
  if (shape != 0.0) mShape = shape;
}

double IParam::Value(double normalized) const {
  // NaN takes the lower end, like any position below the range.
  double x = normalized > 0.0 ? (normalized < 1.0 ? normalized : 1.0) : 0.0;
  // With a range of 0 to 100 and shape 2, position 0.5 gives 25; GetNormalized takes 25 back to
  // 0.5.
  double v = mMin + (mMax - mMin) * std::pow(x, mShape);
  // Kinds other than double snap to the nearest step, halves upward: 1.5 with step 1 becomes 2.
  if (mKind != PARAM_KIND_DOUBLE) v = mStep * std::floor(v / mStep + 0.5);
  return v > mMax ? mMax : v;
}

double IParam::GetNormalized(double value) const {
  // Values outside the range are clamped, and NaN fails the comparison and becomes mMin.
  double v = value > mMin ? (value < mMax ? value : mMax) : mMin;
  return std::pow((v - mMin) / (mMax - mMin), 1.0 / mShape);
}

const IParam::DisplayText* IParam::FindDisplayText(double value) const {
  int key;
  // The fraction is dropped, so 2.9 finds the text for 2.
  if (!TruncatedInt(value, &key)) return nullptr;
  const DisplayText* texts = mDisplayTexts.Get();
  for (int i = 0, n = mDisplayTexts.GetSize(); i < n; ++i) {
    if (texts[i].mValue == key) return &texts[i];
  }
  return nullptr;
}

void IParam::GetDisplayForHost(double value, bool normalized, char* out, bool withDisplayText) const {
  if (normalized) value = mMin + (mMax - mMin) * std::pow(value, mShape);

  if (withDisplayText) {
    // Looked up before any negation, so texts are keyed by the plain value even when
    // mNegateDisplay is set.
    const DisplayText* dt = FindDisplayText(value);
    if (dt && dt->mText[0]) {
      CopyBounded(out, dt->mText, MAX_PARAM_DISPLAY_LEN);
      return;
    }
  }

  if (mNegateDisplay) value = -value;

  // A value with no level reads "-inf"; a runaway one is shown as the top of the range.
  if (std::isnan(value) || value == -HUGE_VAL) {
    CopyBounded(out, "-inf", MAX_PARAM_DISPLAY_LEN);
    return;
  }
  if (value == HUGE_VAL) value = mNegateDisplay ? -mMax : mMax;

  if (mDisplayPrecision > 0) {
    std::snprintf(out, MAX_PARAM_DISPLAY_LEN, "%.*f", mDisplayPrecision, value);
  } else {
    double rounded = std::floor(value + 0.5);
    // Clamped while still a double, so that the cast to int stays defined.
    if (rounded > INT_MAX) rounded = INT_MAX;
    if (rounded < INT_MIN) rounded = INT_MIN;
    std::snprintf(out, MAX_PARAM_DISPLAY_LEN, "%d", static_cast<int>(rounded));
  }
}

const char* IParam::GetDisplayText(int value) const {
  const DisplayText* texts = mDisplayTexts.Get();
  for (int i = 0, n = mDisplayTexts.GetSize(); i < n; ++i) {
    if (texts[i].mValue == value) return texts[i].mText;
  }
  return "";
}

const char* IParam::GetLabelForHost() const {
  const DisplayText* dt = FindDisplayText(mValue);
  // The label is left out when a text stands in for the number, so no unit follows a word.
  return (dt && dt->mText[0]) ? "" : mLabel;
}

const char* IParam::GetDisplayTextAtIdx(int idx, int* value) const {
  // A bad index returns an empty string and leaves value unwritten.
  if (idx < 0 || idx >= mDisplayTexts.GetSize()) return "";
  const DisplayText& dt = mDisplayTexts.Get()[idx];
  if (value) *value = dt.mValue;
  return dt.mText;
}

bool IParam::MapDisplayText(const char* text, int* value) const {
  if (!text) return false;
  const DisplayText* texts = mDisplayTexts.Get();
  for (int i = 0, n = mDisplayTexts.GetSize(); i < n; ++i) {
    // The match is exact, including case, and the earliest entry wins among equal texts; without a
    // match value is left unwritten.
    if (std::strcmp(texts[i].mText, text) == 0) {
      *value = texts[i].mValue;
      return true;
    }
  }
  return false;
}
