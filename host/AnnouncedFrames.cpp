#include "AnnouncedFrames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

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

// What a WAV, W64 or RF64 header says of its sound data.
struct WaveHeader {
  bool data = false;  // a data size stated
  uint64_t dataBytes = 0;
  uint64_t dataAt = 0;  // where the data start
  uint64_t blockAlign = 0;
  uint64_t blockFrames = 0;  // the format's samples per block, where it has them
};

void TakeFormat(const unsigned char* fmt, uint64_t size, bool big, WaveHeader* header) {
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
  uint64_t at = 12;
  for (int n = 0; n < kMaxChunks; ++n) {
    unsigned char chunk[8];
    if (!bytes.Read(at, chunk, sizeof(chunk))) break;
    const uint64_t size = Number(chunk + 4, 4, big);
    const uint64_t body = at + 8;
    if (std::memcmp(chunk, "data", 4) == 0) {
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
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size >= 16 && bytes.Read(body, field, size >= 20 ? 20 : 16)) TakeFormat(field, size, big, &header);
    } else if (rf64 && std::memcmp(chunk, "ds64", 4) == 0) {
      ds64 = size >= 16 && bytes.Read(body, field, 16);
      if (ds64) ds64Data = Number(field + 8, 8, false);
    }
    at = body + size + (size & 1);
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
  uint64_t at = 12;
  for (int n = 0; n < kMaxChunks && !(comm && ssnd); ++n) {
    unsigned char chunk[8];
    if (!bytes.Read(at, chunk, sizeof(chunk))) break;
    const uint64_t size = Number(chunk + 4, 4, true);
    if (std::memcmp(chunk, "COMM", 4) == 0 && !comm) {
      unsigned char fields[6];  // channels, frames
      if (size < 18 || !bytes.Read(at + 8, fields, sizeof(fields))) break;
      comm = true;
      if (!blocksCounted) frames = Number(fields + 2, 4, true);
    } else if (std::memcmp(chunk, "SSND", 4) == 0 && !ssnd) {
      ssnd = true;
      ssndSize = size;
      ssndAt = at + 8;
    }
    at += 8 + size + (size & 1);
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
