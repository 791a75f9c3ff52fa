#include "ExactSum.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {
// x = mantissa x 2^(shift - 1074), with the mantissa below 2^53, as the bits low at word w and
// high at word w + 1 of the sum.
struct Placed {
  int w;
  uint64_t low, high;
};

inline Placed Place(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  const uint64_t mantissa = exponent ? fraction | (uint64_t{1} << 52) : fraction;
  const int shift = exponent ? exponent - 1 : 0;
  const int b = shift & 63;
  // The high part is below 2^53: adding a carry to it cannot wrap.
  return {shift >> 6, mantissa << b, b ? mantissa >> (64 - b) : 0};
}
}  // namespace

void ExactSum::Clear() {
  for (uint64_t& w : mWord) w = 0;
  mInfinities = 0;
}

void ExactSum::Add(double x) {
  if (std::isinf(x)) {
    ++mInfinities;
    return;
  }
  const Placed p = Place(x);
  mWord[p.w] += p.low;
  uint64_t carry = p.high + (mWord[p.w] < p.low);
  for (int i = p.w + 1; carry && i < kWords; ++i) {
    mWord[i] += carry;
    carry = mWord[i] < carry;
  }
}

void ExactSum::Subtract(double x) {
  if (std::isinf(x)) {
    --mInfinities;
    return;
  }
  const Placed p = Place(x);
  uint64_t borrow = p.high + (mWord[p.w] < p.low);
  mWord[p.w] -= p.low;
  for (int i = p.w + 1; borrow && i < kWords; ++i) {
    const uint64_t next = mWord[i] < borrow;
    mWord[i] -= borrow;
    borrow = next;
  }
}

double ExactSum::Value() const {
  if (mInfinities > 0) return std::numeric_limits<double>::infinity();
  int w = kWords - 1;
  while (w >= 0 && mWord[w] == 0) --w;
  if (w < 0) return 0.0;
  int top = 63;
  while ((mWord[w] >> top) == 0) --top;
  top += 64 * w;
  // The 64 bits from the highest set bit down, and whether any bit below them is set.
  const int start = top - 63;
  uint64_t bits;
  bool sticky = false;
  if (start < 0) {
    bits = mWord[0] << -start;
  } else {
    const int sw = start >> 6, sb = start & 63;
    bits = mWord[sw] >> sb;
    if (sb) {
      if (sw + 1 < kWords) bits |= mWord[sw + 1] << (64 - sb);
      sticky = (mWord[sw] & ((uint64_t{1} << sb) - 1)) != 0;
    }
    for (int i = 0; i < sw && !sticky; ++i) sticky = mWord[i] != 0;
  }
  // Round the top 53 bits to nearest, ties to even; ldexp is exact, or overflows to infinity.
  uint64_t mantissa = bits >> 11;
  const uint64_t rest = bits & 0x7FF;
  if (rest > 0x400 || (rest == 0x400 && (sticky || (mantissa & 1)))) ++mantissa;
  return std::ldexp(static_cast<double>(mantissa), start + 11 - 1074);
}
