#include "raster/geometry/RstJoinList.h"

#include <algorithm>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

bool rst_join_list_ok(const std::vector<RstRead*>& list, const char* text) {
  if (list.empty() || std::find(list.begin(), list.end(), nullptr) != list.end()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return false;
  }
  return true;
}

bool rst_join_matches(const RstHeader& first, const RstHeader& other, bool stacking) {
  if (stacking ? other.width != first.width : other.height != first.height) return false;
  if (other.bits_per_sample != first.bits_per_sample ||
      other.samples_per_pixel != first.samples_per_pixel ||
      other.sample_format != first.sample_format || other.encode_type != first.encode_type ||
      other.color_type != first.color_type) {
    return false;
  }
  // Colour maps both ways: an unmapped image next to a mapped one would have
  // its pixels read as indices, or the indices as grey.
  if (!first.colormap || !other.colormap) return !first.colormap && !other.colormap;
  return first.colormap.get() == other.colormap.get() || *other.colormap == *first.colormap;
}
