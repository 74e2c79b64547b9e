/*
 * Forwards a sink's header request to its input; without an input the header stays as passed.
 */
#include "raster/core/RstWrite.h"

void RstWrite::header(RstHeader& header) {
  if (RstRoot* input = RstRoot::link()) input->header(header);
}
