#pragma once
// The frames a sound file's header states it holds, read from the file's own bytes, for a file
// cut short to be told from a whole one. The library's frame count is no such statement: it
// counts what a cut file holds, and for MPEG without a Xing frame it is a guess from the size.
#include <sndfile.h>

// For the file open at fd, opened by the library as info says: the frames its header states,
// 0 when it states none, or states them in a way this does not read, or the header is damaged.
// Stated: a WAV's (RIFF, RIFX), W64's and RF64's data size (ds64's in an RF64) over the frame's
// bytes, for IMA and MS ADPCM and GSM 6.10 the data's whole blocks or the fact chunk's count if
// larger; AIFF's and AIFF-C's COMM count (not for IMA ADPCM or DWVW); FLAC's STREAMINFO count;
// MPEG's Xing or Info frame. Nothing is read beyond the file's end.
sf_count_t AnnouncedFrames(int fd, const SF_INFO& info);
