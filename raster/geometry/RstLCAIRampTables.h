// Ramp tables of the LCAI 2x edge-repair enlargement, shared by every node of
// the process and built once, on first use, under std::call_once.
//
// For n = 1 to 16, in single precision with the quotient taken first and the
// result truncated toward zero:
//   low[n][j]  = (255 / n) x j        and high[n][j] = 255 - (255 / n) x j,
//     for j = 0 to n (linear ramps from one value of an edge to the other);
//   qlow[n][j] = (j - n)^2 x (255 / (2n(n + 1)))   and qhigh[n][j] = 255 - that,
//     for j = 0 to n - 1 (the quadratic profile of 45-degree bands).
#pragma once

#include <cstdint>

struct RstLCAIRampTables {
  static constexpr int kMaxLength = 16;

  uint8_t low[kMaxLength + 1][kMaxLength + 1];
  uint8_t high[kMaxLength + 1][kMaxLength + 1];
  uint8_t qlow[kMaxLength + 1][kMaxLength + 1];
  uint8_t qhigh[kMaxLength + 1][kMaxLength + 1];

  // The process's tables; the first call builds them, on any thread.
  static const RstLCAIRampTables& get();
};
