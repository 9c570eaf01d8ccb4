#include "Line.h"

namespace glintra {

void Line::DeliverCarrier() {
  if (!raised_ || !enabled_) return;
  raised_ = false;
  if (handler_) handler_();
}

}  // namespace glintra
