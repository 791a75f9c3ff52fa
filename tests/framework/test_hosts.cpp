/*
 * Checks the host-name lookup, the lower-casing helper, the time stamp text and the multi-channel
 * delay line, each by calling it directly. The stamp tests set the process-wide TZ variable, so
 * they share a fixture that puts the old value back afterwards. The delay line tests also read its
 * ring buffer and write position, because what is stored there does not always show in the output.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "Hosts.h"
#include "NChanDelayLine.h"

// Matching ignores case and accepts a known word anywhere in the name, so a name can match several
// entries and the first in the table wins: "Reaper Live" gives HOST_REAPER although "live" alone
// would match. A space inside a word breaks the match, as "Pro Tools" shows.
TEST(LookUpHost, TableOrderDecides) {
  // clang-format off
  struct Case {
    const char* name;
    int id;
  } cases[] = {
      {"ProTools", HOST_PROTOOLS},
      {"Pro Tools", HOST_UNKNOWN},
      {"PROTOOLS", HOST_PROTOOLS},
      {"Nuendo and Cubase", HOST_CUBASE},
      {"Digital Logic", HOST_LOGIC},
      {"Deliver", HOST_ABLETONLIVE},  // "live" inside a longer word
      {"Reaper Live", HOST_REAPER},
      {"Cakewalk", 5},
      {"Samplitude", 8},
      {"FruityLoops", 7},
      {"Melodyne", 12},
      {"vstmanlib", 13},
      {"AULab", 14},
      {"GarageBand", 22},
      {"Forte", 15},
      {"Chainer", 16},
      {"Audition", 17},
      {"Orion", 18},
      {"SAWStudio", 20},
      {"Digital Performer", 23},
      {"AudioMulch", 25},
      {"PreSonus Studio One", 26},
      {"VST3PluginTestHost", 27},
      {"Ardour", 28},
      {"Standalone", 24},
      {"WaveLab", 29},
      {"Reason", HOST_REASON},
      {"gwvst", 31},
      {"", HOST_UNKNOWN},
      {nullptr, HOST_UNKNOWN},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(LookUpHost(c.name), c.id) << (c.name ? c.name : "(null)");
}

TEST(LookUpHost, OverlongNameIsCutNotOverrun) {
  std::string name(1000, 'a');
  EXPECT_EQ(LookUpHost(name.c_str()), HOST_UNKNOWN);
  name.replace(900, 8, "protools");  // beyond the 256-byte buffer
  EXPECT_EQ(LookUpHost(name.c_str()), HOST_UNKNOWN);
  // The length stays 1000, but the word now lies within the part that is kept, so it is found.
  name.replace(10, 8, "protools");
  EXPECT_EQ(LookUpHost(name.c_str()), HOST_PROTOOLS);
}

TEST(ToLower, HighBytesAreSafe) {
  // Where char is signed, the last two bytes are negative, and the C tolower is undefined for such
  // values unless they are first converted to unsigned char.
  const char in[] = "AbC\xC4\xD6";
  char out[sizeof(in)];
  ToLower(out, in);
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(out[2], 'c');
  EXPECT_EQ(out[5], '\0');
}

class TimeStamp : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Kept apart from the string, so that an unset TZ is not restored as an empty one.
    mHadTZ = tz != nullptr;
    if (tz) mOldTZ = tz;
  }
  void TearDown() override {
    if (mHadTZ) {
      setenv("TZ", mOldTZ.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // The C library caches the zone, so a restored TZ must be read again before later tests use
    // local time.
    tzset();
  }
  // TZ strings in POSIX form count hours west of UTC as positive, so the sign is the reverse of
  // the stamp's: "CET-1" gives +0100.
  static std::string Stamp(const char* tz, time_t when) {
    setenv("TZ", tz, 1);
    tzset();
    char out[32];
    FormatTimeStamp(when, out);
    return out;
  }
  bool mHadTZ = false;
  std::string mOldTZ;
};

TEST_F(TimeStamp, OffsetsFromUtc) {
  const time_t midsummer = 1750000000;  // 2025-06-15 15:06:40 UTC
  EXPECT_EQ(Stamp("UTC0", midsummer), "20250615 15:06 +0000");
  EXPECT_EQ(Stamp("CET-1", midsummer), "20250615 16:06 +0100");
  EXPECT_EQ(Stamp("XST5:30", midsummer), "20250615 09:36 -0530");
  // New Year's Eve 23:30 one hour west of UTC: UTC is already in the new year.
  const time_t newYear = 1767227400;  // 2026-01-01 00:30 UTC
  EXPECT_EQ(Stamp("XST1", newYear), "20251231 23:30 -0100");
  // Twelve hours earlier is 12:30 UTC on 31 December; adding 14 hours gives 02:30 on 1 January.
  EXPECT_EQ(Stamp("XST-14", newYear - 3600 * 12), "20260101 02:30 +1400");
  EXPECT_EQ(Stamp("XST-3", midsummer).size(), 20u);
}

TEST_F(TimeStamp, CurrentTimeHasTheStampForm) {
  setenv("TZ", "CET-1", 1);
  tzset();
  std::string s = CurrentTime();
  ASSERT_EQ(s.size(), 20u) << s;
  EXPECT_EQ(s.substr(15), "+0100");
  EXPECT_EQ(s[8], ' ');
  EXPECT_EQ(s[11], ':');
}

TEST(NChanDelayLine, DelaysEachSharedChannel) {
  NChanDelayLine mono(1, 1, 3);
  double in[5] = {1, 2, 3, 4, 5};
  double out[5] = {-1, -1, -1, -1, -1};
  double* ins[] = {in};
  double* outs[] = {out};
  mono.ProcessBlock(ins, outs, 5);
  EXPECT_EQ(std::vector<double>(out, out + 5), (std::vector<double>{0, 0, 0, 1, 2}));

  NChanDelayLine twoToOne(2, 1, 2);
  double a[3] = {1, 2, 3};
  double b[3] = {7, 8, 9};
  double o[3] = {};
  double* ins2[] = {a, b};
  double* outs2[] = {o};
  twoToOne.ProcessBlock(ins2, outs2, 3);
  EXPECT_EQ(std::vector<double>(o, o + 3), (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(twoToOne.mBuffer.Get()[2], 0.0) << "input 1 is not stored";

  // Storing only, then a new delay clears the ring.
  NChanDelayLine store(1, 1, 2);
  store.ProcessBlock(ins, nullptr, 5);
  // Five samples go round a ring of two, into slots 0, 1, 0, 1, 0, so slot 0 ends with the fifth.
  EXPECT_EQ(store.mBuffer.Get()[0], 5.0);
  store.SetDelay(4);
  EXPECT_EQ(store.mBuffer.GetSize(), 4);
  EXPECT_EQ(store.mWritePos, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(store.mBuffer.Get()[i], 0.0);
}
