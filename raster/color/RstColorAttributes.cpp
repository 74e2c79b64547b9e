/*
 * Copies the attributes out of the node's header once; later header changes do not show.
 */
#include "raster/color/RstColorAttributes.h"

#include "raster/core/RstHeader.h"

RstColorAttributes::RstColorAttributes(RstRoot& node) {
  const RstHeader h(node);
  bits_ = static_cast<int>(h.bits_per_sample);
  channels_ = static_cast<int>(h.samples_per_pixel);
  format_ = h.sample_format;
}
