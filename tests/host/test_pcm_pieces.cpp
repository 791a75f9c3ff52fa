// The runner's file reading: the floats it converts from 16- and 24-bit files are the library's,
// to the bit, in pieces of every size; other files go through the library.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "PcmPieces.h"
#include "TempHome.h"

namespace {

// Checks the runner's piecewise reader against libsndfile as the reference. Each test writes a
// file of chosen samples, has the library read it whole, then reopens it for each of four piece
// sizes and joins what PcmPieces returns until a read gives 0. The joined values must match the
// reference byte for byte. The table of cases also pins which formats are read directly and which
// go through the library.
struct Case {
  const char* name;
  int format;
  int channels;
  bool direct;
};

// Samples as 32-bit ints (the library keeps the top bits): every 16-bit value; for 24 bits the
// ends and the middle of the range whole, and a spread of the rest.
std::vector<int> Samples(bool wide) {
  std::vector<int> s;
  if (!wide) {
    // Both ends fit an int: -32768 * 65536 is exactly -2^31, and 32767 * 65536 is 2147418112.
    for (int v = -32768; v <= 32767; ++v) s.push_back(v * 65536);
    return s;
  }
  const int lo = -8388608, hi = 8388607;
  for (int v = lo; v < lo + 5000; ++v) s.push_back(v * 256);
  for (int v = -5000; v <= 5000; ++v) s.push_back(v * 256);
  for (int v = hi - 5000; v <= hi; ++v) s.push_back(static_cast<int>(static_cast<unsigned>(v) << 8));
  uint32_t x = 12345;
  for (int i = 0; i < 60000; ++i) {
    // The unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every run.
    x = x * 1664525u + 1013904223u;
    // Clearing the low byte leaves a value that 24 bits hold exactly.
    s.push_back(static_cast<int>(x & 0xFFFFFF00u));
  }
  return s;
}

std::vector<float> ByLibrary(const std::string& path, SF_INFO* info) {
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, info);
  std::vector<float> all(static_cast<size_t>(info->frames * info->channels));
  // A short read would leave zeros at the end of the reference, so the count is checked here.
  EXPECT_EQ(sf_readf_float(f, all.data(), info->frames), info->frames);
  sf_close(f);
  return all;
}

TEST(PcmPieces, FloatsEqualTheLibrarysInPiecesOfEverySize) {
  const TempHome dir;
  const Case cases[] = {
      {"wav16-mono", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, true},
      {"wav16-stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, true},
      {"wav24-mono", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, true},
      {"wav24-6ch", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 6, true},
      {"w64-24", SF_FORMAT_W64 | SF_FORMAT_PCM_24, 2, true},
      {"rf64-16", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 5, true},
      {"aiff24", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, false},  // big-endian bytes
      {"wav32", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, false},
      {"wav8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, false},
      {"flac16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // True for every subtype but 16-bit PCM, so the 32-bit and 8-bit files get the 24-bit set of
    // samples too.
    const bool wide = (c.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16;
    std::vector<int> samples = Samples(wide);
    // Only whole frames can be written: of the 80002 wide samples, six channels take 13333 frames,
    // 79998 samples, and the last 4 are dropped.
    samples.resize(samples.size() / c.channels * c.channels);
    const std::string path =
        dir.Path() + "/" + c.name + ((c.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF ? ".aiff" : ".snd");
    SF_INFO out{};
    out.samplerate = 48000;
    out.channels = c.channels;
    out.format = c.format;
    SNDFILE* w = sf_open(path.c_str(), SFM_WRITE, &out);
    ASSERT_NE(w, nullptr) << sf_strerror(nullptr);
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / c.channels;
    ASSERT_EQ(sf_writef_int(w, samples.data(), frames), frames);
    // Closing completes the header and flushes the data, so it has to come before the file is read
    // back.
    sf_close(w);

    SF_INFO info{};
    const std::vector<float> expected = ByLibrary(path, &info);
    ASSERT_EQ(info.frames, frames);
    // One frame at a time, a size that leaves a remainder (65536 mono frames in sevens end with a
    // read of 2), a large piece, and one longer than the file, which must return a short count.
    for (const sf_count_t piece : {sf_count_t{1}, sf_count_t{7}, sf_count_t{4096}, frames + 10}) {
      SF_INFO again{};
      // Reopened for every size, so that each pass starts at the first frame. The test keeps the
      // handle and closes it after the last Read.
      SNDFILE* f = sf_open(path.c_str(), SFM_READ, &again);
      PcmPieces pieces(f, again);
      EXPECT_EQ(pieces.Direct(), c.direct);
      std::vector<float> got;
      std::vector<float> buffer(static_cast<size_t>(piece * c.channels));
      // Read counts frames, not floats. Only n * channels values are taken, because a short last
      // piece leaves earlier data in the rest of the buffer.
      for (sf_count_t n; (n = pieces.Read(buffer.data(), piece)) > 0;)
        got.insert(got.end(), buffer.begin(), buffer.begin() + n * c.channels);
      EXPECT_EQ(pieces.Read(buffer.data(), piece), 0) << "nothing after the end";
      sf_close(f);
      // Stops the test on a mismatch, since the comparison below reads got.size() floats from both
      // vectors.
      ASSERT_EQ(got.size(), expected.size()) << "piece " << piece;
      // Comparing bytes tells -0.0 from 0.0.
      EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(float)), 0) << "piece " << piece;
    }
  }
}

// A file of doubles: the file's own values kept, and the floats the library gives for them, to
// the bit, for doubles of every pattern of bits (NaN, infinite, beyond a float's range, below
// its smallest), in either byte order, in pieces of every size.
TEST(PcmPieces, DoublesAreTheFilesAndTheirFloatsTheLibrarys) {
  const TempHome dir;
  std::vector<double> samples;
  uint64_t x = 88172645463325252ull;
  for (int i = 0; i < 60000; ++i) {
    // The xorshift steps never reach zero from a nonzero seed.
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    double d;
    // The raw bits become the double, which puts most of them far outside a float's range; hence
    // the scaling below. For i = 1 the exponent becomes 1 - 150 = -149, a float's smallest
    // subnormal; for i = 299 it becomes 149, beyond its largest.
    std::memcpy(&d, &x, sizeof(d));
    // Two in three brought to between 2^-150 and 2^150.
    samples.push_back(i % 3 && std::isnormal(d) ? std::ldexp(d, -std::ilogb(d) + i % 300 - 150) : d);
  }
  // The third value is the largest float; the fourth lies halfway to 2^128 and rounds to infinity
  // as a float.
  for (double d : {1e300, -1e39, 3.4028234663852886e38, 3.4028235677973366e38, 0.5, -0.0, 1e-320}) samples.push_back(d);
  for (const int container : {SF_FORMAT_WAV, SF_FORMAT_AIFF}) {
    SCOPED_TRACE(container == SF_FORMAT_WAV ? "WAV" : "AIFF");
    const std::string path = dir.Path() + (container == SF_FORMAT_WAV ? "/doubles.wav" : "/doubles.aiff");
    SF_INFO out{};
    out.samplerate = 48000;
    out.channels = 3;
    out.format = container | SF_FORMAT_DOUBLE;
    SNDFILE* w = sf_open(path.c_str(), SFM_WRITE, &out);
    ASSERT_NE(w, nullptr) << sf_strerror(nullptr);
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / 3;
    ASSERT_EQ(sf_writef_double(w, samples.data(), frames), frames);
    sf_close(w);

    SF_INFO info{};
    const std::vector<float> floats = ByLibrary(path, &info);
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<double> own(floats.size());
    // A second reference from the same file: the doubles themselves, beside the library's floats.
    ASSERT_EQ(sf_readf_double(f, own.data(), frames), frames);
    sf_close(f);
    for (const sf_count_t piece : {sf_count_t{1}, sf_count_t{7}, sf_count_t{4096}, frames + 10}) {
      SF_INFO again{};
      f = sf_open(path.c_str(), SFM_READ, &again);
      PcmPieces pieces(f, again);
      EXPECT_FALSE(pieces.Direct());
      std::vector<float> got;
      std::vector<double> gotOwn;
      std::vector<float> buffer(static_cast<size_t>(piece * 3));
      for (sf_count_t n; (n = pieces.Read(buffer.data(), piece)) > 0;) {
        got.insert(got.end(), buffer.begin(), buffer.begin() + n * 3);
        // Doubles() is checked and copied straight after each Read, while it belongs to the same n
        // frames as the buffer.
        ASSERT_NE(pieces.Doubles(), nullptr);
        gotOwn.insert(gotOwn.end(), pieces.Doubles(), pieces.Doubles() + n * 3);
      }
      EXPECT_EQ(pieces.Read(buffer.data(), piece), 0) << "nothing after the end";
      sf_close(f);
      ASSERT_EQ(got.size(), floats.size()) << "piece " << piece;
      EXPECT_EQ(std::memcmp(got.data(), floats.data(), got.size() * sizeof(float)), 0) << "piece " << piece;
      ASSERT_EQ(gotOwn.size(), own.size()) << "piece " << piece;
      // NaN compares unequal to itself, so only a comparison of bytes can show that its pattern
      // was kept.
      EXPECT_EQ(std::memcmp(gotOwn.data(), own.data(), own.size() * sizeof(double)), 0) << "piece " << piece;
    }
  }
  // Other files keep no doubles.
  SF_INFO out{};
  out.samplerate = 48000;
  out.channels = 1;
  out.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  const std::string path = dir.Path() + "/floats.wav";
  SNDFILE* w = sf_open(path.c_str(), SFM_WRITE, &out);
  ASSERT_NE(w, nullptr);
  const float one = 0.5f;
  sf_writef_float(w, &one, 1);
  sf_close(w);
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  PcmPieces pieces(f, info);
  float got = 0.0f;
  // A frame is read first, so the null pointer below is the answer for a file of floats and not
  // just for a reader that has read nothing.
  EXPECT_EQ(pieces.Read(&got, 1), 1);
  EXPECT_EQ(pieces.Doubles(), nullptr);
  sf_close(f);
}

}  // namespace
