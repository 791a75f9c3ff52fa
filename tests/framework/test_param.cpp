/*
 * Pins down how a parameter is set up, converted between plain and normalised values, and turned
 * into text for the host. Most tests build an IParam with one of its Init calls and compare
 * results from tables, with NaN and infinities among the inputs. The order of calls matters: an
 * Init clears display texts and may reset the shape, so texts are set after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "IParam.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Returns the host text as a string, so that tables can compare it by content. The defaults treat
// the value as plain and let a display text replace the number.
std::string Display(const IParam& p, double value, bool normalized = false, bool withText = true) {
  char out[MAX_PARAM_DISPLAY_LEN];
  p.GetDisplayForHost(value, normalized, out, withText);
  return out;
}

// An enum with the values 0 and 1, both with a text. It starts at 1, so its current text is "EBU".
IParam TypeParam() {
  IParam p;
  p.InitEnum("Type", 1, 2, "lbl");
  p.SetDisplayText(0, "RMS");
  p.SetDisplayText(1, "EBU");
  return p;
}

}  // namespace

TEST(IParam, FreshParameter) {
  IParam p;
  EXPECT_EQ(p.mKind, PARAM_KIND_NONE);
  EXPECT_EQ(p.mMin, 0.0);
  EXPECT_EQ(p.mMax, 1.0);
  EXPECT_EQ(p.mStep, 1.0);
  EXPECT_EQ(p.mShape, 1.0);
  EXPECT_EQ(p.mDefault, 0.0);
  EXPECT_TRUE(p.mCanAutomate);
  EXPECT_TRUE(p.mRestoreFromPreset);
  EXPECT_EQ(p.GetNDisplayTexts(), 0);
  // With a range of 0 to 1 and a step of 1, 0.7 rounds to 1 and 0.4 to 0.
  EXPECT_EQ(p.Value(0.7), 1.0) << "kind 0 is rounded to the step";
  EXPECT_EQ(p.Value(0.4), 0.0);
}

TEST(IParam, InitRangesAndKinds) {
  IParam i;
  i.InitInt("n", 5, 3, 3, "", "");
  EXPECT_EQ(i.mMin, 3.0);
  EXPECT_EQ(i.mMax, 4.0) << "max widens to min + 1";
  EXPECT_EQ(i.mValue, 5.0) << "the default is not clamped";
  // The stored 5 lies above the range 3 to 4, and the conversion limits it to 1 without changing
  // mValue.
  EXPECT_EQ(i.GetNormalized(), 1.0);

  IParam e1;
  e1.InitEnum("e", 0, 1);
  EXPECT_EQ(e1.mMax, 1.0);
  IParam e5;
  e5.InitEnum("e", 0, 5);
  EXPECT_EQ(e5.mMax, 4.0);
  // Five values span 0 to 4, so position 0.3 is 1.2, which rounds to 1.
  EXPECT_EQ(e5.Value(0.3), 1.0);

  // A second Init keeps the first kind but clears the texts.
  IParam t = TypeParam();
  t.InitInt("t", 0, 0, 3);
  // The kind can be chosen before an Init for this reason: InitInt leaves a kind that is already
  // set.
  EXPECT_EQ(t.mKind, PARAM_KIND_ENUM);
  EXPECT_EQ(t.GetNDisplayTexts(), 0);

  // Shape: InitDouble with 0 keeps it, InitInt and InitEnum reset it.
  IParam d;
  d.SetShape(2.5);
  d.InitDouble("w", 300, 10, 10000, 1, "ms", "", 0.0);
  EXPECT_EQ(d.mShape, 2.5);
  // A shape of 0 is ignored, so the 2.5 set earlier stays.
  d.SetShape(0.0);
  EXPECT_EQ(d.mShape, 2.5);
  IParam r;
  r.SetShape(2.5);
  r.InitInt("i", 0, 0, 1);
  EXPECT_EQ(r.mShape, 1.0);
}

// The number of decimals is what the step needs, up to six: 0.05 needs two, while 1e-9 would need
// nine and gets six.
TEST(IParam, DisplayPrecisionFollowsTheStep) {
  struct Case {
    double step;
    int precision;
  } cases[] = {{1, 0}, {0.5, 1}, {0.1, 1}, {0.01, 2}, {0.05, 2}, {0.001, 3}, {1e-9, 6}};
  for (const Case& c : cases) {
    IParam p;
    p.InitDouble("d", 0, -10, 10, c.step);
    EXPECT_EQ(p.mDisplayPrecision, c.precision) << "step " << c.step;
  }
}

TEST(IParam, ValueAndNormalizedTable) {
  IParam intParam;
  intParam.InitInt("i", 0, 0, 1);
  // The last argument is the shape, an exponent on the position: 0.5 gives 10 + 9990 * 0.5^2.5,
  // about 1776, well below the middle of the range. The inverse takes the 1/2.5 power.
  IParam window;
  window.InitDouble("RMS Window", 300, 10, 10000, 1, "ms", "", 2.5);
  IParam gain;
  gain.InitDouble("RMS Gain", 0, -60, 60, 0.1, "dB");

  // clang-format off
  struct Case {
    const char* what;
    const IParam* p;
    bool toPlain;  // Value(x) when true, GetNormalized(x) otherwise
    double in;
    double expected;
    // A tolerance of 0 asks for the exact number, as in the rows that are limited to an end of the
    // range.
    double tol;
  } cases[] = {
      {"int halves round up", &intParam, true, 0.5, 1.0, 0},
      {"int below half", &intParam, true, 0.49, 0.0, 0},
      {"shaped double is not rounded", &window, true, 0.5, 10 + 9990 * std::pow(0.5, 2.5), 1e-9},
      {"shaped double inverse", &window, false, 600, std::pow(590.0 / 9990.0, 1 / 2.5), 1e-12},
      {"below range", &window, false, 5, 0.0, 0},
      {"above range", &window, false, 20000, 1.0, 0},
      {"position above 1", &gain, true, 3.0, 60.0, 0},
      {"position below 0", &gain, true, -1.0, -60.0, 0},
      {"NaN position gives the minimum", &gain, true, kNaN, -60.0, 0},
      {"NaN value gives 0", &gain, false, kNaN, 0.0, 0},
      {"+inf value", &gain, false, kInf, 1.0, 0},
      {"-inf value", &gain, false, -kInf, 0.0, 0},
      {"+inf position", &gain, true, kInf, 60.0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    double got = c.toPlain ? c.p->Value(c.in) : c.p->GetNormalized(c.in);
    EXPECT_NEAR(got, c.expected, c.tol) << c.what;
    EXPECT_FALSE(std::isnan(got)) << c.what;
  }
  EXPECT_NEAR(window.Value(0.5), 1776.0, 0.5);

  IParam g = gain;
  // A NaN position must not reach the stored value, where it would spread into later calculations;
  // the minimum is stored instead.
  g.SetNormalized(kNaN);
  EXPECT_EQ(g.mValue, -60.0);
}

TEST(IParam, DisplayTable) {
  IParam tenth;
  tenth.InitDouble("d", 0, -60, 60, 0.1);
  IParam whole;
  whole.InitDouble("d", 0, -60, 60, 1);
  IParam negated = whole;
  negated.mNegateDisplay = true;
  IParam type = TypeParam();
  IParam emptyText = TypeParam();
  emptyText.SetDisplayText(2, "x");
  // Written straight into the stored entry, so that the entry for 1 still exists but has no
  // characters. The display must then use the number.
  emptyText.mDisplayTexts.Get()[1].mText[0] = '\0';  // the text for 1 is empty

  // clang-format off
  struct Case {
    const char* what;
    const IParam* p;
    // Whole numbers are rounded as floor(x + 0.5), so 2.5 shows 3 but -2.5 shows -2. A normalised
    // input goes through the range without a limit: 1.5 gives -60 + 1.5 * 120 = 120, above the
    // maximum of 60. Plus infinity does show the maximum, and a whole number too large for an int
    // shows the largest int.
    double value;
    bool normalized;
    bool withText;
    const char* expected;
  } cases[] = {
      {"one decimal", &tenth, -3.5, false, true, "-3.5"},
      {"whole rounds half up", &whole, 2.5, false, true, "3"},
      {"whole negative half", &whole, -2.5, false, true, "-2"},
      {"negated", &negated, 12, false, true, "-12"},
      {"display text", &type, 1.0, false, true, "EBU"},
      {"number without texts", &type, 1.0, false, false, "1"},
      {"text by truncation toward zero", &type, 1.9, false, true, "EBU"},
      {"normalised in", &tenth, 0.75, true, true, "30.0"},
      {"normalised, not clamped", &tenth, 1.5, true, true, "120.0"},
      {"empty display text falls back", &emptyText, 1.0, false, true, "1"},
      {"NaN", &tenth, kNaN, false, true, "-inf"},
      {"-inf", &whole, -kInf, false, true, "-inf"},
      {"+inf shows the top", &whole, kInf, false, true, "60"},
      {"NaN with texts", &type, kNaN, false, true, "-inf"},
      {"huge whole", &whole, 1e300, false, true, "2147483647"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(Display(*c.p, c.value, c.normalized, c.withText), c.expected) << c.what;
}

TEST(IParam, LabelsTextsAndMapping) {
  IParam type = TypeParam();
  EXPECT_STREQ(type.GetLabelForHost(), "") << "a value with a display text has no label";
  // No text belongs to 5, so the value is shown as a number and the label applies again.
  type.mValue = 5.0;
  EXPECT_STREQ(type.GetLabelForHost(), "lbl");

  IParam emptyText = TypeParam();
  emptyText.mDisplayTexts.Get()[1].mText[0] = '\0';
  EXPECT_STREQ(emptyText.GetLabelForHost(), "lbl");

  EXPECT_STREQ(type.GetDisplayText(0), "RMS");
  EXPECT_STREQ(type.GetDisplayText(7), "");
  int value = -1;
  // Looks up by position in the list and reports the value through the pointer, unlike
  // GetDisplayText, which looks up by value. A position past the end gives an empty string.
  EXPECT_STREQ(type.GetDisplayTextAtIdx(1, &value), "EBU");
  EXPECT_EQ(value, 1);
  EXPECT_STREQ(type.GetDisplayTextAtIdx(2, &value), "");

  value = 42;
  // The comparison is case-sensitive, so "ebu" does not find "EBU".
  EXPECT_FALSE(type.MapDisplayText("ebu", &value));
  EXPECT_EQ(value, 42) << "a failed lookup leaves the value alone";
  EXPECT_TRUE(type.MapDisplayText("EBU", &value));
  EXPECT_EQ(value, 1);
}

TEST(IParam, LongTextsAreCutToFit) {
  const std::string longText(100, 'x');
  IParam p;
  p.InitEnum(longText.c_str(), 0, 2, longText.c_str(), longText.c_str());
  p.SetDisplayText(0, longText.c_str());
  // Each text keeps 31 characters and its terminator.
  EXPECT_EQ(std::string(p.mName), std::string(31, 'x'));
  EXPECT_EQ(std::string(p.mLabel), std::string(31, 'x'));
  EXPECT_EQ(std::string(p.mGroup), std::string(31, 'x'));
  EXPECT_EQ(std::string(p.GetDisplayText(0)), std::string(31, 'x'));
}
