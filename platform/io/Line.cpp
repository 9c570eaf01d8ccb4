#include "Line.h"

namespace glintra {

// A loss raised while the event is off is dropped: the next call that finds
// the carrier still down raises it again.
void Line::DeliverCarrier() {
  if (!raised_) return;
  raised_ = false;
  if (enabled_ && handler_) handler_();
}

}  // namespace glintra
