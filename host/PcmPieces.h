#pragma once
// A sound file's frames as floats, a piece at a time. 16- and 24-bit PCM stored in the
// processor's byte order is converted here from the file's bytes: the floats the library gives
// for it (each sample times 2^-15 or 2^-23, exact in a float), at a fraction of its cost. A file
// of doubles is read as doubles, kept for what a float cannot hold, and rounded to floats as the
// library rounds them. Any other file is read through the library.
#include <sndfile.h>

#include <vector>

class PcmPieces {
 public:
  PcmPieces(SNDFILE* file, const SF_INFO& info);
  // Up to frames frames into out, interleaved; the frames read, 0 at the end.
  sf_count_t Read(float* out, sf_count_t frames);
  // Whether the file's bytes are converted here.
  bool Direct() const { return mWidth != 0; }
  // The file's own samples of the last piece read, for a file of doubles; else null.
  const double* Doubles() const { return mDoubles ? mDoubleSamples.data() : nullptr; }

 private:
  SNDFILE* mFile;
  int mChannels;
  int mWidth = 0;  // bytes a sample when converted here, else 0
  bool mDoubles = false;
  sf_count_t mLeft;  // frames the file still holds
  std::vector<unsigned char> mRaw;
  std::vector<double> mDoubleSamples;
};
