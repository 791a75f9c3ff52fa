#pragma once
// The arithmetic of the readings as shown, in one place: the floors below which a reading is
// silence, the level and loudness conversions and the rounding to a tenth. The meters, the
// plug-in's readouts, OUT parameters and calibration, and the tests all use these.

#include <cmath>

// The reading of silence, in dB (levels) and LUFS (loudness) alike.
constexpr double SILENCE_DB = -144.0;
// Amplitude at and below which a level reads SILENCE_DB (about -144 dB).
constexpr double SILENCE_AMPLITUDE = 6.309e-8;
// Mean square at and below which a loudness reads SILENCE_DB.
constexpr double SILENCE_MEAN_SQUARE = 4.667e-15;
// Absolute gate of the integrated loudness and the loudness range, LUFS: blocks below it are
// left out, and an integrated loudness at or below it reads as silence.
constexpr double LOUDNESS_ABSOLUTE_GATE = -70.0;

constexpr double DB_TO_GAIN = 0.11512925464970228;  // ln 10 / 20
constexpr double GAIN_TO_DB = 8.685889638065037;    // 20 / ln 10
// 10 / ln 10 cut to ten digits, as the readouts have always used it.
constexpr double MS_TO_LOUDNESS = 4.342944819;
// BS.1770's offset of the K-weighted loudness, LU.
constexpr double LOUDNESS_OFFSET = 0.691;

// Level in dB of an amplitude: 20 log10(a), SILENCE_DB at and below the amplitude floor.
inline double AmplitudeToDb(double a) { return a > SILENCE_AMPLITUDE ? std::log(a) * GAIN_TO_DB : SILENCE_DB; }

// Loudness in LUFS of a mean square: 10 log10(m) - 0.691, SILENCE_DB for (near) silence. A
// mean square that is no number has no loudness either (NaN), and reads as below every floor.
inline double MeanSquareToLoudness(double m) {
  if (std::fabs(m) <= SILENCE_MEAN_SQUARE) return SILENCE_DB;
  return std::log(m) * MS_TO_LOUDNESS - LOUDNESS_OFFSET;
}

// The mean square whose loudness is lufs (the inverse of MeanSquareToLoudness above the floor).
inline double LoudnessToMeanSquare(double lufs) { return std::exp((lufs + LOUDNESS_OFFSET) / MS_TO_LOUDNESS); }

// Linear gain of a gain in dB; SILENCE_DB and below mute.
inline double DbToGain(double db) { return db > SILENCE_DB ? std::exp(db * DB_TO_GAIN) : 0.0; }

// A reading rounded to a tenth as shown: halves round up, also below zero (-0.25 gives -0.2).
inline double RoundToTenth(double x) { return std::floor(x * 10.0 + 0.5) / 10.0; }
