#pragma once
// The frames a sound file's header states it holds, read from the file's own bytes, for a file
// cut short to be told from a whole one. The library's frame count is no such statement: it
// counts what a cut file holds, and for MPEG without a Xing frame it is a guess from the size.
#include <sndfile.h>

#include <cstdint>
#include <string>

// What a header states of its sound data, and how much of that the file holds.
struct Announced {
  sf_count_t frames = 0;        // 0 where it states none
  uint64_t dataBytes = 0;       // the data chunk's (SSND's) size; 0 where it states none
  uint64_t dataBytesThere = 0;  // of them in the file, at most dataBytes
};

// For the regular file open at fd, as the library opened it (info): the frames its header
// states; none where it states none, states them in a way not read here, or is damaged. Read: a
// WAV's (RIFF, RIFX), W64's and RF64's data size (an RF64's in ds64) over a frame's bytes, and
// for IMA and MS ADPCM and GSM 6.10 the data's whole blocks; the COMM count of AIFF and AIFF-C
// (not for IMA ADPCM or DWVW); FLAC's STREAMINFO count, and an MP3's Xing or Info frame's, both
// as the library gives them. The value a writer puts in a header for a length it does not know
// (to a pipe, where it cannot go back to fill it in) states none. Nothing beyond the file's end
// is read, nor more than 1024 chunks before the one sought.
// For the same files and AIFF-C's IMA ADPCM, the size the data chunk (SSND in AIFF) states: a
// file that holds fewer of its bytes is cut, though the library may read as many frames from it
// as announced (it decodes a partial IMA ADPCM or GSM 6.10 block as a whole one).
Announced AnnouncedFrames(int fd, const SF_INFO& info);

// Why the library is not to open the regular file open at fd, read from its header's own bytes;
// empty where nothing is found. A RIFF or RF64 header with a LIST (or INFO) chunk on which the
// library's open would never return, its walk of the sub-chunks going round for good, and a
// header whose sample rate the library cannot take or reads as another: the rate of a WAV's,
// RF64's or W64's format chunk, an AIFF's COMM chunk, an AU header.
std::string HeaderFault(int fd);

// For the regular file open at fd, which the library opened as info and reads no frames from:
// where it is a WAV or RF64 written to a pipe, the frames of its sound, else 0. Such a writer
// cannot go back to put the sizes in: they end where its sound data start (at soundAt; an RF64's
// in its ds64 chunk), and the bytes from there to the file's end are its sound, here samples of
// a fixed width.
sf_count_t StreamedFrames(int fd, const SF_INFO& info, uint64_t soundAt);
