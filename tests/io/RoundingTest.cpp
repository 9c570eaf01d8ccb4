#include <gtest/gtest.h>

#include <cmath>

#include "Rounding.h"

namespace glintra {
namespace {

// The door's rounding takes the place of nearbyint in the default rounding
// mode: the same whole number for every value the door rounds (bookmarks up
// to 32767, centring pads), halves and values next to them included.
TEST(RoundHalfEven, AgreesWithNearbyint) {
  for (double v = -40000.0; v <= 40000.0; v += 0.25) {
    SCOPED_TRACE(v);
    EXPECT_EQ(RoundHalfEven(v), static_cast<int64_t>(std::nearbyint(v)));
  }
  for (double v :
       {0.49999999999999994, -0.49999999999999994, 0.5000000000000001, 1.4999999999999998,
        2.5000000000000004, 32767.5, 32766.5, -32768.5, 4503599627370495.5, 1e15 + 0.5}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(RoundHalfEven(v), static_cast<int64_t>(std::nearbyint(v)));
  }
}

}  // namespace
}  // namespace glintra
