// Rounding as BASIC's CINT does it: to the nearest whole number, a half to
// the even one. Done here in integers so that the door needs no maths
// library for its two roundings (each loaded library costs every door its
// own relocated pages).
#pragma once

#include <cstdint>

namespace glintra {

// value must lie within +-2^62 (callers clamp to their own range first).
constexpr int64_t RoundHalfEven(double value) {
  const auto whole = static_cast<int64_t>(value);  // toward zero
  const double rest = value - static_cast<double>(whole);
  const bool odd = (whole & 1) != 0;
  if (rest > 0.5 || (rest == 0.5 && odd)) return whole + 1;
  if (rest < -0.5 || (rest == -0.5 && odd)) return whole - 1;
  return whole;
}

}  // namespace glintra
