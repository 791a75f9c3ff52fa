/*
 * Turns a sound file into interleaved floats by one of three routes, chosen once in the
 * constructor and kept in mDoubles and mWidth. Read follows that route on each call: doubles are
 * read and narrowed, packed PCM bytes are fetched raw and scaled, and the rest is left to the
 * library. The raw route alone counts mLeft down; its 24-bit samples go eight at a time through
 * AVX2 where the processor has it, and the scalar loop takes what remains.
 */
#include "PcmPieces.h"

#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {
#if defined(__x86_64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Eight samples at a time: each sample's three bytes moved to the top of a 32-bit lane, shifted
// down with its sign, converted and scaled as the scalar form does.
__attribute__((target("avx2"))) size_t Floats24Avx2(const unsigned char* p, float* out, size_t n) {
  // clang-format off
  const __m256i order = _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11,
                                         -1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
  // clang-format on
  const __m256 scale = _mm256_set1_ps(1.0f / 8388608.0f);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3 * i));
    // This load ends at byte 28 of a group of 24, so the last group can read 4 bytes past the
    // samples; the slack Read adds to mRaw covers them.
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3 * i + 12));
    const __m256i words = _mm256_shuffle_epi8(_mm256_set_m128i(high, low), order);
    _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srai_epi32(words, 8)), scale));
  }
  return i;
}
#endif
}  // namespace

PcmPieces::PcmPieces(SNDFILE* file, const SF_INFO& info) : mFile(file), mChannels(info.channels), mLeft(info.frames) {
  mDoubles = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_DOUBLE && mChannels > 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  const int container = info.format & SF_FORMAT_TYPEMASK;
  const int subtype = info.format & SF_FORMAT_SUBMASK;
  // Containers whose sound data are the samples one after the other, nothing between them.
  const bool plain = container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX || container == SF_FORMAT_W64 ||
                     container == SF_FORMAT_RF64;
  const int width = subtype == SF_FORMAT_PCM_16 ? 2 : subtype == SF_FORMAT_PCM_24 ? 3 : 0;
  // A file in the other byte order keeps mWidth at 0 and goes through the library, since the
  // conversions in Read do no swapping.
  if (plain && width && mChannels > 0 && sf_command(file, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_FALSE)
    mWidth = width;
#endif
}

sf_count_t PcmPieces::Read(float* out, sf_count_t frames) {
  if (mDoubles) {
    if (frames <= 0) return 0;
    const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(mChannels);
    if (mDoubleSamples.size() < samples) mDoubleSamples.resize(samples);
    const sf_count_t got = sf_readf_double(mFile, mDoubleSamples.data(), frames);
    // The library's own conversion: a plain rounding, whatever its normalisation.
    const size_t n = got > 0 ? static_cast<size_t>(got) * static_cast<size_t>(mChannels) : 0;
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>(mDoubleSamples[i]);
    return got;
  }
  if (!mWidth) return sf_readf_float(mFile, out, frames);
  if (frames > mLeft) frames = mLeft;
  if (frames <= 0) return 0;
  const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(mChannels);
  // Bytes to spare: 24-bit samples are taken by 4- and 16-byte loads.
  if (mRaw.size() < samples * static_cast<size_t>(mWidth) + 16) mRaw.resize(samples * static_cast<size_t>(mWidth) + 16);
  const sf_count_t bytes = sf_read_raw(mFile, mRaw.data(), static_cast<sf_count_t>(samples) * mWidth);
  // Whole frames only: of 20 bytes of 24-bit stereo, at 6 a frame, 3 frames count and 2 bytes are
  // dropped.
  const sf_count_t got = bytes > 0 ? bytes / (static_cast<sf_count_t>(mWidth) * mChannels) : 0;
  // A short read is taken as the end: later calls return 0 without asking the library again.
  mLeft = got < frames ? 0 : mLeft - got;
  const size_t n = static_cast<size_t>(got) * static_cast<size_t>(mChannels);
  const unsigned char* p = mRaw.data();
  if (mWidth == 2) {
    for (size_t i = 0; i < n; ++i) {
      int16_t v;
      std::memcpy(&v, p + 2 * i, 2);
      out[i] = static_cast<float>(v) * (1.0f / 32768.0f);
    }
  } else {
    size_t i = 0;
#if defined(__x86_64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) i = Floats24Avx2(p, out, n);
#endif
    for (; i < n; ++i) {
      uint32_t w;
      // Four bytes are loaded for three; the left shift below pushes the extra one out and brings
      // the sign to the top. Bytes 00 00 80 become 0x80000000, then -8388608, and so -1.0.
      std::memcpy(&w, p + 3 * i, 4);
      const int32_t v = static_cast<int32_t>(w << 8) >> 8;
      out[i] = static_cast<float>(v) * (1.0f / 8388608.0f);
    }
  }
  return got;
}
