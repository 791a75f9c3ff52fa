// The process group and its effect types, as the host lists them.
#include <gtest/gtest.h>

#include <memory>

#include "CEffectType.h"
#include "HostedFixture.h"
#include "IPlugGroup.h"

namespace {

// Adds no effect types of its own, so a group built on it holds just what AddRTASEffectTypes
// derives from a channel string. The EffectTypes tests read such groups through TypesOf without a
// host, while the Hosted tests see the types through the engine's bundle.
class BareGroup : public CEffectGroup {
 public:
  void CreateEffectTypes() override {}
};

// Plain copies of the values, so a test can read its rows after the local group in TypesOf is
// gone.
struct TypeRow {
  OSType id;
  int in, out;
};

// Rows come back in the group's own order, so a row's index shows which type ID was handed out at
// that place.
std::vector<TypeRow> TypesOf(const char* channelIO) {
  BareGroup group;
  AddRTASEffectTypes(&group, channelIO, 'QV17', 0x200, "TestPlug");
  std::vector<TypeRow> rows;
  for (int i = 0; i < group.GetNumEffectTypes(); ++i) {
    const CEffectType* t = group.GetEffectType(i);
    rows.push_back({t->GetTypeID(), t->GetInputStemFormat(), t->GetOutputStemFormat()});
  }
  return rows;
}

}  // namespace

TEST_F(Hosted, BundleListsOneEffectTypePerChannelConfiguration) {
  IFicPlugIn* plugIn = mEngine.GetPlugIn();
  ASSERT_NE(plugIn, nullptr);
  EXPECT_STREQ(plugIn->GetManufacturerName(), "Kestravond");
  EXPECT_EQ(plugIn->GetManufacturerID(), static_cast<OSType>('QVSN'));
  EXPECT_STREQ(plugIn->GetProductName(), "TestPlug");
  EXPECT_EQ(plugIn->GetVersion(), 1);
  EXPECT_TRUE(plugIn->HasGestalt(14));

  // The stem is a format number, not a channel count: four channels go with format 3, but five
  // with format 5.
  const struct {
    OSType id;
    int stem;
    int channels;
  } expected[] = {{'EFN1', 0, 1}, {'EFN2', 1, 2}, {'EFN3', 3, 4}, {'EFN4', 5, 5}, {'EFN5', 6, 6}};
  std::vector<SFicEffectTypeInfo> types = mEngine.GetEffectTypes();
  // Stops the test on a wrong count, because the loop below indexes the five-entry table with i.
  ASSERT_EQ(types.size(), 5u);
  for (size_t i = 0; i < types.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(types[i].fTypeID, expected[i].id);
    EXPECT_EQ(types[i].fPlugInID, static_cast<OSType>('QV17'));
    EXPECT_EQ(types[i].fCategory, 0x200u);
    EXPECT_EQ(types[i].fPlugInType, kPlugInType_RTAS);
    EXPECT_EQ(types[i].fInputStemFormat, expected[i].stem);
    EXPECT_EQ(types[i].fOutputStemFormat, expected[i].stem);
    EXPECT_EQ(types[i].fNumInputs, expected[i].channels);
    EXPECT_EQ(types[i].fNumOutputs, expected[i].channels);
    EXPECT_EQ(types[i].fSampleRateSupport, 6);
    EXPECT_STREQ(types[i].fName, "TestPlug");
    for (long g : {8, 48, 55}) EXPECT_TRUE(plugIn->EffectTypeHasGestalt(static_cast<int>(i), g)) << g;
  }
}

TEST(EffectTypes, TokensThatAreNoPairUseNoTypeID) {
  // The middle token takes neither a row nor an ID: 6-6 becomes EFN2, not EFN3.
  std::vector<TypeRow> rows = TypesOf("2-2 x 6-6");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, static_cast<OSType>('EFN1'));
  EXPECT_EQ(rows[0].in, 1);
  EXPECT_EQ(rows[1].id, static_cast<OSType>('EFN2'));
  EXPECT_EQ(rows[1].in, 6);
}

TEST(EffectTypes, StemFormatsByChannelCount) {
  // The index is the channel count. 0 and 9 lie outside the known formats and give -1, as does a
  // negative count.
  const int expected[] = {-1, 0, 1, 2, 3, 5, 6, 8, 12, -1};
  for (int n = 0; n <= 9; ++n) EXPECT_EQ(StemFormatOfChannels(n), expected[n]) << n << " channels";
  EXPECT_EQ(StemFormatOfChannels(-1), -1);
  std::vector<TypeRow> rows = TypesOf("8-8 9-9");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].in, 12);
  // A 9-9 pair still gets its row, with -1 as its stem format.
  EXPECT_EQ(rows[1].out, -1);
}

TEST(EffectTypes, NoMoreTypesThanTypeIDs) {
  // Ten pairs go in and eight types come out. Repeated pairs are not merged, or only two rows
  // would be left.
  std::vector<TypeRow> rows = TypesOf("1-1 1-1 1-1 1-1 1-1 1-1 1-1 1-1 2-2 2-2");
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows.back().id, static_cast<OSType>('EFN8'));
}

TEST(EffectTypes, CategoryBitsByName) {
  EXPECT_EQ(CategoryBits("SoundField"), 0x200u);
  EXPECT_EQ(CategoryBits("None"), 0u);
  EXPECT_EQ(CategoryBits("EQ"), 0x1u);
  EXPECT_EQ(CategoryBits("Dither"), 0x100u);
  // Unmatched names and a null pointer share the fallback 0x2000, which differs from the 0 of
  // "None".
  EXPECT_EQ(CategoryBits("soundfield"), 0x2000u) << "names compare case-sensitively";
  EXPECT_EQ(CategoryBits("Meter"), 0x2000u);
  EXPECT_EQ(CategoryBits(nullptr), 0x2000u);
}

// The host reads the types' sample-rate support (6: 8 kHz to 384 kHz) before it makes an
// instance, and makes none at a rate outside it.
TEST_F(Hosted, HostMakesInstancesOnlyAtRatesTheEffectTypeSupports) {
  long lowest = 0;
  long highest = 0;
  ASSERT_TRUE(FicSampleRateRange(6, &lowest, &highest));
  EXPECT_EQ(lowest, 8000);
  EXPECT_EQ(highest, 384000);
  for (long rate : {3000L, 7999L, 384001L, 214748365L}) {
    SCOPED_TRACE(rate);
    // Cleared on each pass, so the check below can only see a plug-in made by this attempt.
    gLastPlug = nullptr;
    std::string error;
    EXPECT_EQ(mEngine.CreateInstance('EFN2', rate, 512, &error), nullptr);
    EXPECT_NE(error.find("does not run at " + std::to_string(rate) + " Hz (it takes 8000 to 384000 Hz)"),
              std::string::npos)
        << error;
    EXPECT_EQ(gLastPlug, nullptr) << "no plug-in was made";
  }
  // Both ends of the range are included: 8000 runs where 7999 is refused.
  for (long rate : {8000L, 384000L}) {
    SCOPED_TRACE(rate);
    DigiHostInstance* instance = Make('EFN2', rate);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(mPlug->mResetRate, static_cast<double>(rate));
  }
}
