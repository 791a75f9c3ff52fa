#include "AnnouncedFrames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Chunks looked at before the one sought: more is no header a writer makes.
const int kMaxChunks = 1024;

// Reads of a regular file's bytes that never reach past its end.
class Bytes {
 public:
  explicit Bytes(int fd) : mFd(fd) {
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
      mSize = static_cast<uint64_t>(status.st_size);
  }
  uint64_t Size() const { return mSize; }
  // n bytes from offset on into out; false unless the file holds them all.
  bool Read(uint64_t offset, void* out, size_t n) const {
    if (offset > mSize || n > mSize - offset) return false;
    size_t got = 0;
    while (got < n) {
      const ssize_t r = pread(mFd, static_cast<char*>(out) + got, n - got, static_cast<off_t>(offset + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      got += static_cast<size_t>(r);
    }
    return true;
  }

 private:
  int mFd;
  uint64_t mSize = 0;
};

// The unsigned number of bytes bytes at p, in either byte order.
uint64_t Number(const unsigned char* p, int bytes, bool big) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[big ? bytes - 1 - i : i]) << (8 * i);
  return v;
}

// A count as the library's type holds it, a larger one at its largest.
sf_count_t Count(uint64_t v) {
  return v > static_cast<uint64_t>(SF_COUNT_MAX) ? SF_COUNT_MAX : static_cast<sf_count_t>(v);
}

// Bytes a sample of the library's subtype takes where every sample takes the same; else 0.
int SampleBytes(int subtype) {
  switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
      return 1;
    case SF_FORMAT_PCM_16:
      return 2;
    case SF_FORMAT_PCM_24:
      return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
      return 4;
    case SF_FORMAT_DOUBLE:
      return 8;
    default:
      return 0;
  }
}

// The statement of dataBytes of sound data from offset at on, and of frames.
Announced Stating(const Bytes& bytes, uint64_t frames, uint64_t dataBytes, uint64_t at) {
  Announced s;
  s.frames = Count(frames);
  s.dataBytes = dataBytes;
  const uint64_t there = at < bytes.Size() ? bytes.Size() - at : 0;
  s.dataBytesThere = there < dataBytes ? there : dataBytes;
  return s;
}

// The chunks of a RIFF, RIFX, RF64, AIFF or AIFF-C file after its 12 bytes of head, one at a
// time: a 4-byte id and size, at even offsets.
struct IffChunks {
  IffChunks(const Bytes& b, bool bigEndian) : bytes(b), big(bigEndian) {}
  bool Next() {
    unsigned char head[8];
    if (n++ >= kMaxChunks || !bytes.Read(at, head, sizeof(head))) return false;
    std::memcpy(id, head, 4);
    size = Number(head + 4, 4, big);
    body = at + 8;
    at = body + size + (size & 1);
    return true;
  }
  bool Is(const char* name) const { return std::memcmp(id, name, 4) == 0; }

  const Bytes& bytes;
  bool big;
  uint64_t at = 12;
  int n = 0;
  unsigned char id[4] = {};
  uint64_t size = 0;
  uint64_t body = 0;
};

// What a WAV, W64 or RF64 header says of its sound data.
struct WaveHeader {
  bool data = false;  // a data size stated
  uint64_t dataBytes = 0;
  uint64_t dataAt = 0;  // where the data start
  uint64_t blockAlign = 0;
  uint64_t blockFrames = 0;  // the format's samples per block, where it has them
  bool format = false;       // a format chunk read
  uint64_t rate = 0;
};

void TakeFormat(const unsigned char* fmt, uint64_t size, bool big, WaveHeader* header) {
  header->format = true;
  header->rate = Number(fmt + 4, 4, big);
  if (size >= 16) header->blockAlign = Number(fmt + 12, 2, big);
  if (size >= 20 && Number(fmt + 16, 2, big) >= 2) header->blockFrames = Number(fmt + 18, 2, big);
}

// RIFF, RIFX and RF64: chunks of a 4-byte id and size, at even offsets. A data size of
// 0xFFFFFFFF is RF64's pointer to its ds64 chunk, and in a WAV the size of a stream whose
// length its writer did not know (ffmpeg's; its RF64 stream has 0 in ds64, which states
// nothing). Other writers' sizes for such a stream are named beside their writers: the even
// ones are taken for one with the RIFF size that data's size makes (a whole file of exactly
// that size reads the same, and is taken for one), the odd ones only where they are no whole
// number of blocks, as no real data size of whole frames is (lame's RIFF size is 0x80000023,
// opusdec's 0x7FFFFFFF, oggdec's 0x7FFFFFF7).
WaveHeader ReadRiff(const Bytes& bytes, bool rf64) {
  WaveHeader header;
  unsigned char head[8];
  if (!bytes.Read(0, head, sizeof(head))) return header;
  const bool big = std::memcmp(head, "RIFX", 4) == 0;
  const uint64_t riffSize = Number(head + 4, 4, big);
  bool ds64 = false;
  uint64_t ds64Data = 0;
  IffChunks chunks(bytes, big);
  while (chunks.Next()) {
    const uint64_t size = chunks.size;
    const uint64_t body = chunks.body;
    if (chunks.Is("data")) {
      header.dataAt = body;
      const uint64_t align = header.blockAlign;
      const bool evenStream = (align && size == 0x7FFFF000u / align * align) ||  // sox, mplayer, mpv, espeak-ng
                              size == 0x7FFF0000u ||                             // GStreamer's wavenc
                              size == 0x80000000u;                               // arecord
      const bool oddStream = size == 0x7FFFFFFFu ||                              // lame --decode, opusdec
                             size == 0x7FFFFFD3u;                                // oggdec
      const bool stream = !rf64 && ((evenStream && riffSize == body - 8 + size + (size & 1)) ||
                                    (oddStream && align && size % align != 0));
      if (size != 0xFFFFFFFFu && !stream) {
        header.data = true;
        header.dataBytes = size;
      } else if (rf64 && ds64) {
        header.data = true;
        header.dataBytes = ds64Data;
      }
      break;
    }
    unsigned char field[20];
    if (chunks.Is("fmt ")) {
      if (size >= 16 && bytes.Read(body, field, size >= 20 ? 20 : 16)) TakeFormat(field, size, big, &header);
    } else if (rf64 && chunks.Is("ds64")) {
      ds64 = size >= 16 && bytes.Read(body, field, 16);
      if (ds64) ds64Data = Number(field + 8, 8, false);
    }
  }
  return header;
}

// W64: chunks of a 16-byte GUID and an 8-byte size that counts the 24 bytes of both, at
// offsets of whole 8 bytes. The GUIDs of its own chunks: their name, then these 12 bytes.
const unsigned char kW64Suffix[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

bool IsW64(const unsigned char* guid, const char* name) {
  return std::memcmp(guid, name, 4) == 0 && std::memcmp(guid + 4, kW64Suffix, sizeof(kW64Suffix)) == 0;
}

// A data size that reaches past the largest file there can be states nothing: ffmpeg's for a
// stream is 0x7FFFFFFFFFFFFFFF (and all ones for the riff size).
WaveHeader ReadW64(const Bytes& bytes) {
  WaveHeader header;
  uint64_t at = 40;  // the riff GUID, the file's size, the wave GUID
  for (int n = 0; n < kMaxChunks; ++n) {
    unsigned char chunk[24];
    if (!bytes.Read(at, chunk, sizeof(chunk))) break;
    const uint64_t size = Number(chunk + 16, 8, false);
    if (size < 24) break;
    const uint64_t body = at + 24;
    if (IsW64(chunk, "data")) {
      header.dataAt = body;
      header.data = size - 24 <= static_cast<uint64_t>(INT64_MAX) - body;
      if (header.data) header.dataBytes = size - 24;
      break;
    }
    unsigned char field[20];
    if (IsW64(chunk, "fmt ") && size - 24 >= 16 && bytes.Read(body, field, size - 24 >= 20 ? 20 : 16))
      TakeFormat(field, size - 24, false, &header);
    const uint64_t step = size + (-size & 7);
    if (step < size || step > bytes.Size() - at) break;
    at += step;
  }
  return header;
}

// A fact chunk is not read: writers put other things there (the library and sox a W64 MS
// ADPCM's 0x7FFFFFFFFFFFD8EF, the library an IMA ADPCM count over the channels), and the
// data's size says more: its whole blocks are the frames, and its bytes must all be there.
Announced WaveAnnounced(const Bytes& bytes, const WaveHeader& header, const SF_INFO& info) {
  if (!header.data || info.channels <= 0) return Announced();
  const int subtype = info.format & SF_FORMAT_SUBMASK;
  const uint64_t width = static_cast<uint64_t>(SampleBytes(subtype));
  if (width)
    return Stating(bytes, header.dataBytes / (width * static_cast<uint64_t>(info.channels)), header.dataBytes,
                   header.dataAt);
  if (subtype != SF_FORMAT_IMA_ADPCM && subtype != SF_FORMAT_MS_ADPCM && subtype != SF_FORMAT_GSM610)
    return Announced();
  // The library reads whole blocks, and a partial last one as if it were whole.
  uint64_t frames = 0;
  if (header.blockAlign && header.blockFrames) {
    const uint64_t blocks = header.dataBytes / header.blockAlign;
    frames = blocks > UINT64_MAX / header.blockFrames ? UINT64_MAX : blocks * header.blockFrames;
  }
  return Stating(bytes, frames, header.dataBytes, header.dataAt);
}

// AIFF and AIFF-C: chunks of a 4-byte id and a big-endian size, at even offsets. COMM counts
// sample frames for samples of a fixed width and GSM 6.10; for IMA ADPCM it counts blocks (the
// library's own files half as many for two channels), so that is left unread, as is DWVW. SSND
// states its data's bytes after 8 of its own, for IMA ADPCM too. sox writes 0x7F000000 bytes in
// whole frames (COMM, SSND and FORM alike) into every header first, and leaves them in a stream;
// ffmpeg writes 0 into a stream's, which states nothing.
Announced AiffAnnounced(const Bytes& bytes, const SF_INFO& info) {
  const int subtype = info.format & SF_FORMAT_SUBMASK;
  const uint64_t width = static_cast<uint64_t>(SampleBytes(subtype));
  const bool blocksCounted = subtype == SF_FORMAT_IMA_ADPCM;
  if (!width && subtype != SF_FORMAT_GSM610 && !blocksCounted) return Announced();
  unsigned char head[8];
  if (!bytes.Read(0, head, sizeof(head))) return Announced();
  const uint64_t formSize = Number(head + 4, 4, true);
  bool comm = false, ssnd = false;
  uint64_t frames = 0, ssndSize = 0, ssndAt = 0;
  IffChunks chunks(bytes, true);
  while (!(comm && ssnd) && chunks.Next()) {
    if (chunks.Is("COMM") && !comm) {
      unsigned char fields[6];  // channels, frames
      if (chunks.size < 18 || !bytes.Read(chunks.body, fields, sizeof(fields))) break;
      comm = true;
      if (!blocksCounted) frames = Number(fields + 2, 4, true);
    } else if (chunks.Is("SSND") && !ssnd) {
      ssnd = true;
      ssndSize = chunks.size;
      ssndAt = chunks.body;
    }
  }
  if (!comm) return Announced();
  if (!ssnd || ssndSize < 8) return Stating(bytes, frames, 0, 0);
  const uint64_t frameBytes = width * static_cast<uint64_t>(info.channels > 0 ? info.channels : 0);
  if (frameBytes && frames == 0x7F000000u / frameBytes && ssndSize == frames * frameBytes + 8 &&
      formSize == ssndAt - 8 + ssndSize)
    return Announced();
  return Stating(bytes, frames, ssndSize - 8, ssndAt + 8);
}

// An MPEG file states its frames in a Xing (or Info) frame, its first, after any ID3v2 tag:
// the library's count comes from there. Without one the library's count is a guess.
bool HasXingCount(const Bytes& bytes) {
  uint64_t at = 0;
  unsigned char id3[10];
  if (bytes.Read(0, id3, sizeof(id3)) && std::memcmp(id3, "ID3", 3) == 0) {
    if ((id3[6] | id3[7] | id3[8] | id3[9]) & 0x80) return false;
    at = 10 + (static_cast<uint64_t>(id3[6]) << 21 | id3[7] << 14 | id3[8] << 7 | id3[9]) + (id3[5] & 0x10 ? 10 : 0);
  }
  unsigned char frame[4];
  if (!bytes.Read(at, frame, sizeof(frame)) || frame[0] != 0xFF || (frame[1] & 0xE0) != 0xE0) return false;
  const int version = frame[1] >> 3 & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  const int layer = frame[1] >> 1 & 3;    // 1: Layer III
  if (version == 1 || layer != 1) return false;
  const bool mono = frame[3] >> 6 == 3;
  // The tag follows the side information, and the check word where there is one.
  const uint64_t side = (version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17)) + (frame[1] & 1 ? 0 : 2);
  unsigned char tag[12];  // name, flags, frames
  if (!bytes.Read(at + 4 + side, tag, sizeof(tag))) return false;
  if (std::memcmp(tag, "Xing", 4) != 0 && std::memcmp(tag, "Info", 4) != 0) return false;
  return (tag[7] & 1) && Number(tag + 8, 4, true) > 0;
}

// The library's walk of a LIST (or INFO) chunk's sub-chunks adds their sizes up in 32 bits and
// moves on by a size taken as a signed 32-bit step: a size near 0xFFFFFFFF passes its check that
// the sub-chunk fits, and steps the walk back into the chunk, where it may go round for good.
// That walk is followed here as the library takes it: strings and labels it reads into a
// 2048-byte buffer and stops at a larger one, at notes it stops, any other sub-chunk it steps
// over by its size. An exif sub-chunk it reads by rules of its own and goes on after it, at an
// even offset; there a size at any even offset that would step back counts as a step back.
class ListWalk {
 public:
  explicit ListWalk(const Bytes& bytes, const IffChunks& list) : mBytes(bytes), mList(list) {
    const uint64_t there = bytes.Size() - list.body;  // the library's walk ends with the file
    mLength = static_cast<uint32_t>(list.size < there ? list.size : there);
  }

  // Where the walk goes round, its words; none where it ends. The library keeps at most 64 KiB
  // of a header in store and stops where it would need more, so that its walk ends or goes round
  // within 2^16 turns (each reads 4 bytes or more, anew or again): here that is told within 2^18
  // (Brent's way), and a walk still going then is one the library ends.
  std::string Fault() {
    if (mLength <= 8) return std::string();
    uint32_t slow = 0, fast = 0;
    for (uint64_t power = 1, turns = 1, all = 0;; ++turns) {
      if (++all > (1u << 18) || !Turn(&fast)) return mExif;
      if (fast == slow) break;
      if (turns == power) {
        slow = fast;
        power *= 2;
        turns = 0;
      }
    }
    return "its " + std::string(reinterpret_cast<const char*>(mList.id), 4) +
           " chunk is damaged: a sub-chunk at byte " + std::to_string(mList.body + mBackAt) + " gives a size of " +
           std::to_string(mBackSize) + ", more than its " + std::to_string(mLength) + " bytes";
  }

 private:
  // The library's walk from read to where its next turn starts; false where it ends there.
  bool Turn(uint32_t* read) {
    static const char* const kStrings[] = {"ISFT", "ICOP", "IARL", "IART", "ICMT", "ICRD", "IENG",
                                           "IGNR", "INAM", "IPRD", "ISBJ", "ISRC", "IAUT", "ITRK"};
    unsigned char head[12];
    const uint32_t at = *read;
    if (at >= mLength || !mBytes.Read(mList.body + at, head, 4)) return false;
    *read += 4;
    auto is = [&](const char* name) { return std::memcmp(head, name, 4) == 0; };
    if (is("INFO") || is("adtl")) return true;
    if (is("exif")) {
      for (uint32_t word = *read; word + 4 <= mLength && mBytes.Read(mList.body + word, head, 4); word += 2) {
        const uint32_t size = static_cast<uint32_t>(Number(head, 4, mList.big));
        const uint32_t step = size + (size & 1);
        if (step >= 0x80000000u && 0u - step <= word + 4) {
          mExif = "its " + std::string(reinterpret_cast<const char*>(mList.id), 4) +
                  " chunk is damaged: after its exif sub-chunk, a size at byte " + std::to_string(mList.body + word) +
                  " of " + std::to_string(size) + " is more than its " + std::to_string(mLength) + " bytes";
          break;
        }
      }
      return false;
    }
    if (is("data") || Number(head, 4, false) == 0 || is("DISP") || is("ltxt") || is("note")) return false;
    const bool label = is("labl");
    bool checked = label;
    for (const char* name : kStrings) checked = checked || is(name);
    if (!mBytes.Read(mList.body + *read, head + 4, label ? 8 : 4)) return false;
    const uint32_t size = static_cast<uint32_t>(Number(head + 4, 4, mList.big)) - (label ? 4 : 0);
    *read += label ? 8 : 4;
    const uint32_t step = size + (size & 1);
    if (static_cast<uint32_t>(*read + step) > mLength || (checked && (step >= 2048 || (label && step < 1))))
      return false;
    if (step >= 0x80000000u) {
      mBackAt = at;
      mBackSize = size + (label ? 4 : 0);
    }
    *read += step;
    return true;
  }

  const Bytes& mBytes;
  const IffChunks& mList;
  uint32_t mLength;
  uint32_t mBackAt = 0;  // the last sub-chunk that stepped back, and its size
  uint32_t mBackSize = 0;
  std::string mExif;  // the words for a size after an exif sub-chunk that would step back
};

// The sample rate a header gives, where it gives one the library cannot take: below 1 Hz (the
// library takes an AIFF's 0 Hz for 1 Hz), or beyond what its int holds (it reads a WAV's
// 2147483648 Hz as negative).
std::string RateFault(bool given, double rate) {
  if (!given || (rate >= 1.0 && rate <= INT32_MAX)) return std::string();
  char words[96];
  std::snprintf(words, sizeof(words), "its header gives a sample rate of %.10g Hz%s", rate,
                rate > INT32_MAX ? ", more than the library can take" : "");
  return words;
}

// An AIFF's COMM rate: an 80-bit extended float, sign and 15 bits of exponent, then 64 bits of
// mantissa with its integer bit.
double Extended(const unsigned char* p) {
  const int exponent = (p[0] & 0x7F) << 8 | p[1];
  const double value = std::ldexp(static_cast<double>(Number(p + 2, 8, true)), exponent - 16383 - 63);
  return p[0] & 0x80 ? -value : value;
}

}  // namespace

Announced AnnouncedFrames(int fd, const SF_INFO& info) {
  const Bytes bytes(fd);
  Announced fromLibrary;  // FLAC's and MP3's counts, as the library read them
  switch (info.format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
      return WaveAnnounced(bytes, ReadRiff(bytes, false), info);
    case SF_FORMAT_RF64:
      return WaveAnnounced(bytes, ReadRiff(bytes, true), info);
    case SF_FORMAT_W64:
      return WaveAnnounced(bytes, ReadW64(bytes), info);
    case SF_FORMAT_AIFF:
      return AiffAnnounced(bytes, info);
    case SF_FORMAT_FLAC:
      fromLibrary.frames = info.frames == SF_COUNT_MAX ? 0 : info.frames;
      return fromLibrary;
    case SF_FORMAT_MPEG:
      fromLibrary.frames = info.frames != SF_COUNT_MAX && HasXingCount(bytes) ? info.frames : 0;
      return fromLibrary;
    default:
      return Announced();
  }
}

std::string HeaderFault(int fd) {
  const Bytes bytes(fd);
  unsigned char head[20];
  if (!bytes.Read(0, head, sizeof(head))) return std::string();
  const bool riff = std::memcmp(head, "RIFF", 4) == 0, rifx = std::memcmp(head, "RIFX", 4) == 0;
  const bool rf64 = std::memcmp(head, "RF64", 4) == 0;
  if ((riff || rifx || rf64) && std::memcmp(head + 8, "WAVE", 4) == 0) {
    // The library walks on past the data, and stops at a chunk larger than the file.
    IffChunks chunks(bytes, rifx);
    while (chunks.Next()) {
      if (chunks.Is("LIST") || chunks.Is("INFO")) {
        const std::string fault = ListWalk(bytes, chunks).Fault();
        if (!fault.empty()) return fault;
      }
      if (chunks.size >= bytes.Size()) break;
    }
    const WaveHeader wave = ReadRiff(bytes, rf64);
    return RateFault(wave.format, static_cast<double>(wave.rate));
  }
  if (std::memcmp(head, "riff", 4) == 0) {
    const WaveHeader wave = ReadW64(bytes);
    return RateFault(wave.format, static_cast<double>(wave.rate));
  }
  if (std::memcmp(head, "FORM", 4) == 0 &&
      (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0)) {
    IffChunks chunks(bytes, true);
    unsigned char rate[10];
    while (chunks.Next()) {
      if (!chunks.Is("COMM")) continue;
      const bool given = chunks.size >= 18 && bytes.Read(chunks.body + 8, rate, sizeof(rate));
      return RateFault(given, given ? Extended(rate) : 0.0);
    }
    return std::string();
  }
  // AU: its rate after the data's offset and size and the encoding, in either byte order.
  if (std::memcmp(head, ".snd", 4) == 0 || std::memcmp(head, "dns.", 4) == 0)
    return RateFault(true, static_cast<double>(Number(head + 16, 4, head[0] == '.')));
  return std::string();
}

sf_count_t StreamedFrames(int fd, const SF_INFO& info, uint64_t soundAt) {
  const int container = info.format & SF_FORMAT_TYPEMASK;
  if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX && container != SF_FORMAT_RF64) return 0;
  const uint64_t frameBytes = static_cast<uint64_t>(SampleBytes(info.format & SF_FORMAT_SUBMASK)) *
                              static_cast<uint64_t>(info.channels > 0 ? info.channels : 0);
  const Bytes bytes(fd);
  unsigned char head[28];
  if (!frameBytes || !bytes.Read(0, head, sizeof(head)) || soundAt > bytes.Size()) return 0;
  // An RF64's sizes are in its ds64 chunk, the first.
  const bool rf64 = std::memcmp(head, "RF64", 4) == 0;
  if (rf64 && std::memcmp(head + 12, "ds64", 4) != 0) return 0;
  const uint64_t riffSize = rf64 ? Number(head + 20, 8, false) : Number(head + 4, 4, std::memcmp(head, "RIFX", 4) == 0);
  return riffSize + 8 <= soundAt ? Count((bytes.Size() - soundAt) / frameBytes) : 0;
}
