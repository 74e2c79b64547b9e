/*
 * Ends a view's second output before the view when the first ends it.
 */
#include "raster/core/RstNestedProcess.h"

void RstNestedProcess::end(RstRoot* from) {
  const auto& outs = outputs();
  if (outs.size() == 2 && from == outs[0]) {
    RstRoot* encoder = outs[1];
    encoder->end(this);
  }
  RstProcess::end(from);
}
