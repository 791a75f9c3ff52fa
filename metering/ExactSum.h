#pragma once

#include <cstdint>

// Exact sum of non-negative doubles that come and go: every finite value is added into one
// wide fixed-point integer whose lowest bit is the smallest subnormal, so adding and taking
// away lose nothing, and the sum is rounded once when read. The result depends only on
// which values are held, never on the order in which they came and went, and a huge value
// that has gone leaves no trace on the small ones.
class ExactSum {
 public:
  void Clear();

  // x >= 0 (+infinity allowed; never NaN).
  void Add(double x);

  // Takes away a value added earlier.
  void Subtract(double x);

  // The sum rounded to the nearest double (ties to even); +infinity while one is held.
  double Value() const;

 private:
  // Bits 0..2097 hold any finite double; the words above take the carries of 2^78 additions.
  static constexpr int kWords = 34;

  uint64_t mWord[kWords] = {};  // the finite values' sum in units of 2^-1074, lowest word first
  int mInfinities = 0;          // infinite values held
};
