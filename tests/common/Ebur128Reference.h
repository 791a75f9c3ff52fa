#pragma once
// libebur128 set up as the reference for the plug-in's 5.1 layout (L, R, C, LFE, Ls, Rs), with
// every mode on. The caller destroys it with ebur128_destroy.
#include <ebur128.h>

inline ebur128_state* MakeEbur128Reference51(double rate) {
  ebur128_state* st =
      ebur128_init(6, static_cast<unsigned long>(rate),
                   EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
  const int map[6] = {EBUR128_LEFT,   EBUR128_RIGHT,         EBUR128_CENTER,
                      EBUR128_UNUSED, EBUR128_LEFT_SURROUND, EBUR128_RIGHT_SURROUND};
  for (unsigned c = 0; st && c < 6; ++c) ebur128_set_channel(st, c, map[c]);
  return st;
}
