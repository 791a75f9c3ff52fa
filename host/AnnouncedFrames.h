#pragma once
// The frames a sound file's header states it holds, read from the file's own bytes, for a file
// cut short to be told from a whole one. The library's frame count is no such statement: it
// counts what a cut file holds, and for MPEG without a Xing frame it is a guess from the size.
#include <sndfile.h>

#include <cstdint>

// For the regular file open at fd, as the library opened it (info): the frames its header
// states; 0 where it states none, states them in a way not read here, or is damaged. Read: a
// WAV's (RIFF, RIFX), W64's and RF64's data size (an RF64's in ds64) over a frame's bytes, and
// for IMA and MS ADPCM and GSM 6.10 the data's whole blocks; the COMM count of AIFF and AIFF-C
// (not for IMA ADPCM or DWVW); FLAC's STREAMINFO count, and an MP3's Xing or Info frame's, both
// as the library gives them. The value a writer puts in a header for a length it does not know
// (to a pipe, where it cannot go back to fill it in) states none. Nothing beyond the file's end
// is read, nor more than 1024 chunks before the one sought.
sf_count_t AnnouncedFrames(int fd, const SF_INFO& info);

// The bytes of sound data a header states, and how many of them the file holds.
struct AnnouncedBytes {
  uint64_t stated = 0;  // 0 where it states none
  uint64_t there = 0;   // at most stated
};

// For the same files and sound data: the size the data chunk (SSND in AIFF) states. A file
// that holds fewer is cut, though the library may read as many frames from it as announced: it
// decodes a partial IMA ADPCM or GSM 6.10 block as a whole one.
AnnouncedBytes AnnouncedDataBytes(int fd, const SF_INFO& info);
