// The counts headers state, read from their bytes: what each kind of header says, and damaged
// headers and the values writers put in a stream's header read as stating nothing, without a
// read past the file's end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "AnnouncedFrames.h"
#include "TempHome.h"

namespace {

// The low bytes of v, lowest first, as RIFF and W64 store numbers: LE(40000, 4) gives 40 9C 00 00.
// Higher bytes that do not fit are dropped, so a count too large for its field wraps.
std::string LE(uint64_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
  return s;
}

// The same with the highest byte first, for RIFX, AIFF and the MP3 tag: BE(40000, 4) gives 00 00
// 9C 40.
std::string BE(uint64_t v, int bytes) {
  std::string s;
  for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>(v >> (8 * i) & 0xFF);
  return s;
}

// The stated size is apart from the body, so that a chunk can claim 40000 bytes and hold 400, or
// end at its header. No pad byte is added after an odd body; a case that puts another chunk behind
// one must append the zero itself, or the next chunk would start one byte early.
std::string Riff(const std::string& id, const std::string& body, uint64_t size) { return id + LE(size, 4) + body; }
std::string Riff(const std::string& id, const std::string& body) { return Riff(id, body, body.size()); }

// A WAV format chunk's body: tag, channels, rate, bytes a second, block, bits, and for the
// block codecs the extra size and samples per block.
std::string Format(int tag, int channels, int block, int bits, int blockFrames = 0) {
  // The rate is fixed at 44100, so the bytes a second are right for PCM (176400 for blocks of 4
  // bytes) but not for the block codecs, where a block holds many frames.
  std::string fmt = LE(tag, 2) + LE(channels, 2) + LE(44100, 4) + LE(44100 * block, 4) + LE(block, 2) + LE(bits, 2);
  // Two more bytes of extra data, holding the block's frames, make the body 20 bytes instead of
  // 16. With blockFrames 0 both fields are absent, which is how a case gets a block codec that
  // does not say how many frames a block has.
  if (blockFrames) fmt += LE(2, 2) + LE(blockFrames, 2);
  return fmt;
}

const std::string kPcm16Stereo = Riff("fmt ", Format(1, 2, 4, 16));
// A stereo block of 2048 bytes has 1024 for each channel: 4 bytes of header that hold the first
// sample, then 1020 bytes of two samples each, so 1 + 2040 = 2041 frames.
const std::string kImaStereo = Riff("fmt ", Format(0x11, 2, 2048, 4, 2041));

// The RIFF size leaves out its own 8-byte header but counts the four letters "WAVE". It is made
// from the bytes really in chunks, so a data chunk that claims more than it holds disagrees with
// it.
std::string Wave(const std::string& chunks) { return "RIFF" + LE(4 + chunks.size(), 4) + "WAVE" + chunks; }

// The length is given because the bytes contain a zero, at which a string built from the pointer
// alone would end. A four-letter name before these 12 bytes makes the 16-byte id of a W64 chunk.
const std::string kW64Suffix("\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A", 12);
// The size goes in as given, however impossible, which lets cases try values that wrap when
// rounded or added to an offset. The body is padded to a multiple of 8 with -size & 7 zeros: none
// after 400 bytes, 4 after 20. The header of 16 + 8 = 24 bytes keeps that alignment.
std::string W64Chunk(const std::string& name, const std::string& body, uint64_t size) {
  return name + kW64Suffix + LE(size, 8) + body + std::string(-body.size() & 7, '\0');
}
// Unlike a RIFF size, a W64 size counts the chunk's own header, hence the 24. Padding is not
// counted.
std::string W64Chunk(const std::string& name, const std::string& body) {
  return W64Chunk(name, body, 24 + body.size());
}
// The size covers the whole file: 16 bytes of id, 8 of size and 16 for the "wave" id make the 40
// before the chunks.
std::string W64(const std::string& chunks) {
  return std::string("riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00", 16) + LE(40 + chunks.size(), 8) + "wave" +
         kW64Suffix + chunks;
}

// An AIFF chunk, and its pad byte after a body of odd length.
std::string Iff(const std::string& id, const std::string& body) {
  return id + BE(body.size(), 4) + body + std::string(body.size() & 1, '\0');
}
std::string Aiff(const std::string& chunks) { return "FORM" + BE(4 + chunks.size(), 4) + "AIFF" + chunks; }
// The body is 2 + 4 + 2 + 10 = 18 bytes, the last ten being the rate as an 80-bit float: exponent
// 0x400E stands for 2 to the 15th and the mantissa starts with 0xAC44, which gives 44100. Another
// size changes only the number stated, not the bytes that follow it.
std::string Comm(uint32_t frames, uint32_t size = 18) {
  return "COMM" + BE(size, 4) + BE(2, 2) + BE(frames, 4) + BE(16, 2) + std::string("\x40\x0E\xAC\x44", 4) +
         std::string(6, '\0');
}

// An MPEG-1 Layer III stereo frame of 128 kbit/s at 44.1 kHz (417 bytes) with a Xing or Info
// tag after its 32 bytes of side information, and its check word before them where it has one.
std::string XingFrame(const char* name, uint32_t flags, uint32_t frames, bool checked = false) {
  // The lowest bit of the second byte is set when there is no check word, so FA announces one and
  // FB does not. The two bytes of the check word move the tag from offset 36 to 38, and a reader
  // that ignored the bit would miss it.
  std::string f = std::string(checked ? "\xFF\xFA\x90\x00" : "\xFF\xFB\x90\x00", 4) +
                  std::string(checked ? 34 : 32, '\0') + name + BE(flags, 4) + BE(frames, 4);
  // Zeros fill the frame to its full length: 4 + 32 + 4 + 4 + 4 = 48 bytes are in use without a
  // check word, so 369 follow.
  return f + std::string(417 - f.size(), '\0');
}
// The tag size is spread over four bytes of 7 bits each, with the top bit clear. 20 becomes 00 00
// 00 14, and 1 << 27 becomes 40 00 00 00, far more than the file holds.
std::string Id3(uint32_t size) {
  return std::string("ID3\x04\x00\x00", 6) + static_cast<char>(size >> 21 & 0x7F) +
         static_cast<char>(size >> 14 & 0x7F) + static_cast<char>(size >> 7 & 0x7F) + static_cast<char>(size & 0x7F);
}

}  // namespace

// Each case writes its bytes to a file and passes AnnouncedFrames the descriptor with an SF_INFO
// filled in by hand. No sound library opens the file, so headers it would refuse can be tried too,
// and the format and library count are whatever the case says. A last part repeats a valid WAV
// through a pipe, which cannot be read and then rewound.
TEST(AnnouncedFrames, WhatEachHeaderStatesAndDamagedHeadersStateNothing) {
  TempHome home;
  const int wav = SF_FORMAT_WAV | SF_FORMAT_PCM_16, ima = SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM;
  const int w64 = SF_FORMAT_W64 | SF_FORMAT_PCM_16, aiff = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
  const int mp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  // 100 stereo 16-bit frames. Headers mostly claim 40000 bytes, or 10000 frames, so a count taken
  // from the bytes present could not pass for the stated one.
  const std::string samples(400, '\x11');
  // 24 bytes of header and 16 of format make 40. With the 40 before the chunks and the data
  // chunk's own 24, the sound starts at byte 104, the offset on which the cases near INT64_MAX
  // turn.
  const std::string w64Pcm16 = W64Chunk("fmt ", Format(1, 2, 4, 16));
  // What sox writes for a stream: 0x7FFFF000 bytes of data in whole blocks, the RIFF size they
  // make (with the pad byte of odd data), the fact count they make; for AIFF 0x7F000000 bytes
  // in whole frames, in COMM, SSND and FORM. GStreamer's wavenc and arecord write 0x7FFF0000
  // and 0x80000000 bytes of any frames, with the RIFF size they make.
  const uint64_t soxWave = 0x7FFFF000, soxAiff = 0x7F000000;
  // The RIFF size is worked out as if all the stated data were there: the samples' real length is
  // taken off and data put in its place, with a pad byte when data is odd. For plain stereo PCM
  // that is 36 + data, so 0x7FFFF000 gives 0x7FFFF024. This agreement between the two sizes is
  // what separates these streams from the cases where the same data size comes with another RIFF
  // size and counts as real.
  auto streamOf = [&](const std::string& fmt, uint64_t data, const std::string& fact = "") {
    const std::string chunks = fmt + fact + Riff("data", samples, data);
    return "RIFF" + LE(4 + chunks.size() - samples.size() + data + (data & 1), 4) + "WAVE" + chunks;
  };
  // Rounds down to whole blocks. For align 15 the data come to 2147479545 bytes, an odd number, so
  // the pad byte counts. For GSM's 65 bytes there are 33038146 blocks of 320 frames, 10572206720
  // in all, which wraps in the fact chunk's 32 bits to 0x76271280.
  auto soxStream = [&](const std::string& fmt, uint64_t align, const std::string& fact = "") {
    return streamOf(fmt, soxWave / align * align, fact);
  };
  // formMore: bytes the FORM size counts beyond those the data make.
  auto soxAiffStream = [&](const std::string& kind, const std::string& comm, uint64_t frameBytes,
                           uint64_t formMore = 0) {
    // Whole frames only, as for the WAV streams. The caller's COMM must state the same data
    // divided by frameBytes, or the header no longer looks like a stream's.
    const uint64_t data = soxAiff / frameBytes * frameBytes;
    // The SSND size includes the 8 bytes of offset and block size that precede the samples; both
    // are zero here.
    const std::string chunks = comm + "SSND" + BE(data + 8, 4) + BE(0, 8) + samples;
    return "FORM" + BE(4 + chunks.size() - samples.size() + data + formMore, 4) + kind + chunks;
  };
  // lame's and opusdec's, and oggdec's: odd data sizes with a RIFF size of their own.
  auto oddStream = [&](uint64_t riff, const std::string& fmt, uint64_t data) {
    // Both sizes are taken as they are, since these writers leave out the pad byte or do not
    // derive one size from the other: 0x7FFFFFFF + 36 is 0x80000023 and 0x7FFFFFD3 + 36 is
    // 0x7FFFFFF7, but one pair has 0x7FFFFFFF twice.
    return "RIFF" + LE(riff, 4) + "WAVE" + fmt + Riff("data", samples, data);
  };
  // Frames of 1 byte divide every data size, so the odd stream sizes become believable counts over
  // them. Frames of 3 bytes divide neither 0x7FFF0000 nor 0x80000000, yet those streams must still
  // be recognised.
  const std::string pcm8Mono = Riff("fmt ", Format(1, 1, 1, 8)), pcm24Mono = Riff("fmt ", Format(1, 1, 3, 24));
  const std::string rate(std::string("\x40\x0E\xAC\x44", 4) + std::string(6, '\0'));
  // The compression name is a counted string: a length byte of 12, the 12 letters, and a zero that
  // brings the 13 bytes to an even 14. The frame count divides by 8 for two channels of 32 bits.
  const std::string fl32 = Iff("COMM", BE(2, 2) + BE(soxAiff / 8, 4) + BE(32, 2) + rate + "fl32" +
                                           std::string(1, '\x0c') + "32-bit float" + std::string(1, '\0'));
  // A W64 MS ADPCM as the library and sox write it: its fact chunk's 8 bytes are no count.
  const std::string msW64 = W64Chunk("fmt ", Format(2, 2, 2048, 4, 2036)) +
                            W64Chunk("fact", std::string("\xEF\xD8\xFF\xFF\xFF\xFF\xFF\x7F", 8));
  // Three whole blocks, 6144 bytes. At 2041 frames a block they state 6123 frames, and 7 more
  // stated bytes add none because they do not fill a block.
  const std::string threeBlocks(3 * 2048, '\x22');
  // COMM states 960 frames, three blocks of 320, and the two zeros after the codec's id are an
  // empty name with its pad. The matching sound data are 3 * 65 = 195 bytes.
  const std::string gsmComm = Iff("COMM", BE(1, 2) + BE(3 * 320, 4) + BE(16, 2) + rate + "GSM " + std::string(2, '\0'));
  const std::string gsmBlocks(3 * 65, '\x33');
  // clang-format off
  struct Case {
    const char* what;
    // The whole file, byte for byte, including any cut in the middle of a field.
    std::string bytes;
    // Passed in as the library's finding. It decides how a header is read: the same AIFF bytes
    // state 12345 frames as PCM and none as IMA ADPCM.
    int format;
    sf_count_t libraryFrames;  // the library's count, for the headers it comes from
    // 0 means that no count is stated. The byte fields may still be set then, as for IMA ADPCM
    // without its block's frames: 0 frames, but 6144 bytes.
    sf_count_t stated;
    uint64_t statedBytes = 0;  // the bytes of sound data stated
    // Counted from the start of the data up to the stated size or the file's end, whichever comes
    // first. Where the stated size runs past a trailing LIST chunk, that chunk's 12 bytes count as
    // well, hence 412 and not 400.
    uint64_t there = 0;        // and those there
    // Comes last so that the many stereo cases can leave it out; a mono or 5-channel case must
    // spell out the two byte fields before it.
    int channels = 2;
  } cases[] = {
      {"a WAV's data size", Wave(kPcm16Stereo + Riff("data", samples, 40000)), wav, 100, 10000, 40000, 400},
      {"a RIFX's, big-endian", "RIFX" + BE(100, 4) + "WAVE" + "fmt " + BE(16, 4) + std::string(16, '\0') + "data" +
           BE(40000, 4) + samples, wav, 100, 10000, 40000, 400},
      {"ffmpeg's WAV stream, of no known length", "RIFF" + LE(0xFFFFFFFF, 4) + "WAVE" + kPcm16Stereo +
           Riff("data", samples, 0xFFFFFFFF), wav, 100, 0},
      {"chunks of odd length before the data", Wave(Riff("JUNK", "abc") + std::string(1, '\0') + kPcm16Stereo +
           Riff("LIST", "") + Riff("bext", "x") + std::string(1, '\0') + Riff("data", samples, 40000)), wav, 100, 10000,
           40000, 400},
      {"more chunks before the data than a writer makes", Wave([] {
           // 2000 empty chunks of 8 bytes each, all well formed. The data chunk behind them states
           // 10000 frames, but the expected 0 means that the search gives up before it gets there.
           std::string junk;
           for (int i = 0; i < 2000; ++i) junk += Riff("JUNK", "");
           return junk;
         }() + kPcm16Stereo + Riff("data", samples, 40000)), wav, 100, 0},
      {"a chunk beyond the end before the data", Wave(Riff("JUNK", "", 0xFFFFFFF0) + Riff("data", samples, 40000)),
           wav, 100, 0},
      {"the header alone, cut", "RIFF" + LE(100, 4) + "WA", wav, 0, 0},
      {"a data chunk's size cut", Wave(kPcm16Stereo) + "data" + LE(1, 2), wav, 0, 0},
      {"a WAV cut right after its data chunk's header", Wave(kPcm16Stereo + Riff("data", "", 40000)), wav, 0, 10000,
           40000, 0},
      {"no data chunk", Wave(kPcm16Stereo + Riff("LIST", "abcd")), wav, 0, 0},
      {"a format chunk cut", Wave("fmt " + LE(20, 4) + LE(0x11, 2)), ima, 0, 0},
      {"sox's WAV stream", soxStream(kPcm16Stereo, 4), wav, 100, 0},
      {"sox's RIFX stream", "RIFX" + BE(36 + soxWave, 4) + "WAVE" + "fmt " + BE(16, 4) + BE(1, 2) + BE(2, 2) +
           BE(44100, 4) + BE(176400, 4) + BE(4, 2) + BE(16, 2) + "data" + BE(soxWave, 4) + samples, wav, 100, 0},
      {"sox's WAV stream of 24-bit frames of 5 channels, of odd size", soxStream(Riff("fmt ", Format(1, 5, 15, 24)), 15,
           Riff("fact", LE(soxWave / 15, 4))), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 100, 0, 0, 0, 5},
      {"sox's WAV stream of IMA ADPCM", soxStream(Riff("fmt ", Format(0x11, 2, 512, 4, 505)), 512,
           Riff("fact", LE(0x7E3FF038, 4))), ima, 0, 0},
      {"sox's WAV stream of GSM 6.10", soxStream(Riff("fmt ", Format(0x31, 1, 65, 0, 320)), 65,
           Riff("fact", LE(0x76271280, 4))), SF_FORMAT_WAV | SF_FORMAT_GSM610, 0, 0, 0, 0, 1},
      {"sox's stream size with a RIFF size it does not make", Wave(kPcm16Stereo + Riff("data", samples, soxWave) +
           Riff("LIST", "abcd")), wav, 100, soxWave / 4, soxWave, 412},
      {"sox's stream size over frames it does not fill", soxStream(Riff("fmt ", Format(1, 2, 6, 24)), 4),
           SF_FORMAT_WAV | SF_FORMAT_PCM_24, 100, soxWave / 6, soxWave, 400},
      {"GStreamer wavenc's WAV stream, of 24-bit mono frames", streamOf(pcm24Mono, 0x7FFF0000),
           SF_FORMAT_WAV | SF_FORMAT_PCM_24, 100, 0, 0, 0, 1},
      {"arecord's WAV stream", streamOf(kPcm16Stereo, 0x80000000), wav, 100, 0},
      {"arecord's WAV stream of 24-bit mono frames", streamOf(pcm24Mono, 0x80000000), SF_FORMAT_WAV | SF_FORMAT_PCM_24,
           100, 0, 0, 0, 1},
      {"arecord's stream size with a RIFF size it does not make", Wave(kPcm16Stereo + Riff("data", samples, 0x80000000) +
           Riff("LIST", "abcd")), wav, 100, 0x20000000, 0x80000000, 412},
      {"lame's WAV stream", oddStream(0x80000023, kPcm16Stereo, 0x7FFFFFFF), wav, 100, 0},
      {"opusdec's WAV stream", oddStream(0x7FFFFFFF, kPcm16Stereo, 0x7FFFFFFF), wav, 100, 0},
      {"opusdec's WAV stream of floats", oddStream(0x7FFFFFFF, Riff("fmt ", Format(3, 2, 8, 32)), 0x7FFFFFFF),
           SF_FORMAT_WAV | SF_FORMAT_FLOAT, 100, 0},
      {"oggdec's WAV stream", oddStream(0x7FFFFFF7, kPcm16Stereo, 0x7FFFFFD3), wav, 100, 0},
      // 8-bit mono frames fill them: a real count.
      {"lame's stream size over 8-bit mono frames", oddStream(0x80000023, pcm8Mono, 0x7FFFFFFF),
           SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 100, 0x7FFFFFFF, 0x7FFFFFFF, 400, 1},
      {"oggdec's stream size over 8-bit mono frames", oddStream(0x7FFFFFF7, pcm8Mono, 0x7FFFFFD3),
           SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 100, 0x7FFFFFD3, 0x7FFFFFD3, 400, 1},
      {"IMA ADPCM's whole blocks", Wave(kImaStereo + Riff("fact", LE(1000, 4)) + Riff("data", threeBlocks, 2048 * 3 + 7)),
           ima, 0, 3 * 2041, 2048 * 3 + 7, 2048 * 3},
      {"IMA ADPCM's fact count, not read", Wave(kImaStereo + Riff("fact", LE(7000, 4)) + Riff("data", threeBlocks)),
           ima, 0, 3 * 2041, 2048 * 3, 2048 * 3},
      {"IMA ADPCM cut inside its last block", Wave(kImaStereo + Riff("data", threeBlocks.substr(0, 2048 * 3 - 1), 2048 * 3)),
           ima, 0, 3 * 2041, 2048 * 3, 2048 * 3 - 1},
      {"IMA ADPCM without its block's frames", Wave(Riff("fmt ", Format(0x11, 2, 2048, 4)) +
           Riff("fact", LE(5000, 4)) + Riff("data", samples, 2048 * 3)), ima, 0, 0, 2048 * 3, 400},
      {"IMA ADPCM with blocks of 0 bytes", Wave(Riff("fmt ", Format(0x11, 2, 0, 4, 2041)) +
           Riff("data", samples, 2048 * 3)), ima, 0, 0, 2048 * 3, 400},
      {"a codec read otherwise", Wave(Riff("fmt ", Format(0x40, 1, 64, 4, 256)) +
           Riff("fact", LE(5000, 4)) + Riff("data", samples, 40000)), SF_FORMAT_WAV | SF_FORMAT_G721_32, 0, 0},
      {"a fact chunk cut", Wave(kImaStereo) + "fact" + LE(4, 4) + LE(9, 2), ima, 0, 0},
      {"RF64's ds64 data size", "RF64" + LE(0xFFFFFFFF, 4) + "WAVE" +
           Riff("ds64", LE(0, 8) + LE(0x123456780ull, 8) + LE(0, 8) + LE(0, 4)) + kPcm16Stereo +
           Riff("data", samples, 0xFFFFFFFF), SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 100, 0x123456780ll / 4,
           0x123456780ull, 400},
      {"ffmpeg's RF64 stream, its ds64 sizes 0", "RF64" + LE(0xFFFFFFFF, 4) + "WAVE" + Riff("ds64", std::string(28, '\0')) +
           kPcm16Stereo + Riff("data", samples, 0xFFFFFFFF), SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 100, 0},
      {"RF64 with a ds64 chunk too short", "RF64" + LE(0xFFFFFFFF, 4) + "WAVE" + Riff("ds64", LE(0, 8)) +
           kPcm16Stereo + Riff("data", samples, 0xFFFFFFFF), SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 100, 0},
      {"RF64 without ds64", "RF64" + LE(0xFFFFFFFF, 4) + "WAVE" + kPcm16Stereo + Riff("data", samples, 0xFFFFFFFF),
           SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 100, 0},
      {"a W64's data size", W64(w64Pcm16 + W64Chunk("data", samples, 24 + 40000)), w64, 100, 10000, 40000, 400},
      {"a W64 cut right after its data chunk's header", W64(w64Pcm16 + W64Chunk("data", "", 24 + 40000)), w64, 0, 10000,
           40000, 0},
      {"ffmpeg's W64 stream", std::string("riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00", 16) +
           LE(UINT64_MAX, 8) + "wave" + kW64Suffix + w64Pcm16 + W64Chunk("data", samples, INT64_MAX), w64, 100, 0},
      // Its data start 104 bytes in.
      {"a W64 data size reaching past the largest file", W64(w64Pcm16 + W64Chunk("data", samples, INT64_MAX - 79)), w64,
           100, 0},
      {"a W64 data size as large as a file can take", W64(w64Pcm16 + W64Chunk("data", samples, INT64_MAX - 80)), w64,
           100, (INT64_MAX - 104) / 4, INT64_MAX - 104, 400},
      {"a W64 MS ADPCM's fact, as the library writes it", W64(msW64 + W64Chunk("data", threeBlocks)),
           SF_FORMAT_W64 | SF_FORMAT_MS_ADPCM, 0, 3 * 2036, 2048 * 3, 2048 * 3},
      {"a W64 MS ADPCM cut inside its last block", W64(msW64 + W64Chunk("data", threeBlocks.substr(0, 2048 * 3 - 8),
           24 + 2048 * 3)), SF_FORMAT_W64 | SF_FORMAT_MS_ADPCM, 0, 3 * 2036, 2048 * 3, 2048 * 3 - 8},
      {"a W64 chunk shorter than its own header", W64(W64Chunk("fmt ", "", 8) + W64Chunk("data", samples, 24 + 40000)),
           w64, 100, 0},
      {"a W64 chunk whose size wraps when rounded", W64(W64Chunk("JUNK", "", UINT64_MAX) + W64Chunk("data", samples, 40024)),
           w64, 100, 0},
      {"a W64 chunk beyond the end", W64(W64Chunk("JUNK", "", UINT64_MAX - 7) + W64Chunk("data", samples, 40024)),
           w64, 100, 0},
      // Its size takes the chunk after the fmt chunk round the end of the address space back to
      // a data chunk inside the JUNK chunk.
      {"a W64 chunk whose size wraps back to a data chunk", W64(w64Pcm16 + W64Chunk("JUNK", W64Chunk("data", "", 40024)) +
           W64Chunk("wrap", samples, 0 - uint64_t{24})), w64, 100, 0},
      {"AIFF's COMM count", Aiff(Comm(12345) + "SSND" + BE(408, 4) + BE(0, 8) + samples), aiff, 100, 12345, 400, 400},
      {"AIFF's chunks of odd length before COMM and SSND", Aiff(Iff("NAME", "abc") + Comm(12345) + Iff("ANNO", "x") +
           "SSND" + BE(408, 4) + BE(0, 8) + samples), aiff, 100, 12345, 400, 400},
      {"AIFF cut right after its SSND chunk's header", Aiff(Comm(100) + "SSND" + BE(408, 4)), aiff, 0, 100, 400, 0},
      {"sox's AIFF stream", soxAiffStream("AIFF", Comm(soxAiff / 4), 4), aiff, 100, 0},
      {"sox's AIFF-C stream of floats", soxAiffStream("AIFC", Iff("FVER", BE(0xA2805140, 4)) + fl32, 8),
           SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 100, 0},
      {"sox's AIFF counts with a FORM size they do not make", soxAiffStream("AIFF", Comm(soxAiff / 4), 4, 12), aiff, 100,
           soxAiff / 4, soxAiff, 400},
      {"sox's stream count with an SSND size it does not make", Aiff(Comm(soxAiff / 4) + "SSND" + BE(408, 4) + BE(0, 8) +
           samples), aiff, 100, soxAiff / 4, 400, 400},
      {"ffmpeg's AIFF stream, its sizes 0", "FORM" + BE(0, 4) + "AIFF" + Comm(0) + "SSND" + BE(0, 4) + BE(0, 8) + samples,
           aiff, 100, 0},
      {"AIFF-C's GSM 6.10", Aiff(gsmComm + "SSND" + BE(8 + gsmBlocks.size(), 4) + BE(0, 8) + gsmBlocks),
           SF_FORMAT_AIFF | SF_FORMAT_GSM610, 0, 960, 195, 195, 1},
      {"AIFF-C's GSM 6.10 cut inside its last block", Aiff(gsmComm + "SSND" + BE(8 + gsmBlocks.size(), 4) + BE(0, 8) +
           gsmBlocks.substr(0, 150)), SF_FORMAT_AIFF | SF_FORMAT_GSM610, 0, 960, 195, 150, 1},
      {"AIFF's COMM cut short", Aiff(Comm(12345).substr(0, 12)), aiff, 0, 0},
      {"AIFF's COMM too small", Aiff(Comm(12345, 6)), aiff, 0, 0},
      {"AIFF's COMM beyond a chunk beyond the end", Aiff("SSND" + BE(0xFFFFFFF0, 4) + Comm(12345)), aiff, 0, 0},
      {"AIFF-C's IMA ADPCM, counted in blocks", Aiff(Comm(12345)), SF_FORMAT_AIFF | SF_FORMAT_IMA_ADPCM, 100, 0},
      {"AIFF-C's IMA ADPCM's SSND bytes", Aiff(Comm(12345) + "SSND" + BE(408, 4) + BE(0, 8) + samples),
           SF_FORMAT_AIFF | SF_FORMAT_IMA_ADPCM, 100, 0, 400, 400},
      {"AIFF-C's IMA ADPCM cut", Aiff(Comm(12345) + "SSND" + BE(408, 4) + BE(0, 8) + samples.substr(0, 300)),
           SF_FORMAT_AIFF | SF_FORMAT_IMA_ADPCM, 100, 0, 400, 300},
      {"FLAC's count, as the library gives it", "fLaC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 4321, 4321},
      {"FLAC's unknown count", "fLaC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, SF_COUNT_MAX, 0},
      {"an MP3's Xing frame", XingFrame("Xing", 0xF, 80), mp3, 91000, 91000},
      {"an MP3's Info frame after an ID3 tag", Id3(20) + std::string(20, '\0') + XingFrame("Info", 1, 80), mp3, 91000,
           91000},
      {"an MP3's Xing frame with a check word", XingFrame("Xing", 1, 80, true), mp3, 91000, 91000},
      {"an MP3 without a Xing frame", XingFrame("Abcd", 1, 80), mp3, 91000, 0},
      {"an MP3's Xing frame without its count", XingFrame("Xing", 0xE, 80), mp3, 91000, 0},
      {"an MP3's Xing frame cut", XingFrame("Xing", 1, 80).substr(0, 40), mp3, 91000, 0},
      {"an ID3 tag beyond the end", Id3(1 << 27) + XingFrame("Xing", 1, 80), mp3, 91000, 0},
      {"an ID3 size not of 7-bit bytes", std::string("ID3\x04\x00\x00\x00\x00\x00\x80", 10) + XingFrame("Xing", 1, 80),
           mp3, 91000, 0},
      {"no MPEG frame", "ID3", mp3, 91000, 0},
      {"an Ogg file", "OggS", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1000, 0},
      {"an AU file", ".snd", SF_FORMAT_AU | SF_FORMAT_PCM_16, 1000, 0},
  };
  // clang-format on
  const std::string path = home.Path() + "/header";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is opened for reading. Truncating matters because all cases share one path: a
    // short header would otherwise keep the tail of a longer one before it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    // Exactly the bytes there, each read checked against the file's end.
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    SF_INFO info{};
    info.channels = c.channels;
    info.format = c.format;
    // The library's count matters only for some formats. FLAC passes it on, except SF_COUNT_MAX,
    // which means unknown; an MP3 passes it on only where its tag holds a count, so 91000 is
    // expected and not the tag's own 80.
    info.frames = c.libraryFrames;
    const Announced announced = AnnouncedFrames(fd, info);
    // These checks do not stop the loop, so one run reports every case that fails, each under its
    // name from the trace.
    EXPECT_EQ(announced.frames, c.stated);
    EXPECT_EQ(announced.dataBytes, c.statedBytes);
    EXPECT_EQ(announced.dataBytesThere, c.there);
    close(fd);
  }

  // A pipe's bytes are the library's to read: none taken, nothing stated.
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const std::string bytes = Wave(kPcm16Stereo + Riff("data", samples, 40000));
  // The 444 bytes fit in a pipe's buffer, so the write returns although nobody reads yet. The same
  // bytes in a file would state 10000 frames.
  ASSERT_EQ(write(pipeEnds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  SF_INFO info{};
  info.channels = 2;
  info.format = wav;
  const Announced announced = AnnouncedFrames(pipeEnds[0], info);
  EXPECT_EQ(announced.frames, 0);
  EXPECT_EQ(announced.dataBytes, 0u);
  char first;
  EXPECT_EQ(read(pipeEnds[0], &first, 1), 1);
  EXPECT_EQ(first, 'R');
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}
