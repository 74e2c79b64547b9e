/*
 * Builds a node that pulls one line from each plane into a shared buffer and then weaves the bytes
 * into pixels. create() settles every format question up front, so read() only compares byte
 * counts. initiate() must have succeeded before the first read(), because it sets the stride and
 * allocates the buffer that read() fills. Skipping and resetting go to each plane in turn, which
 * keeps their rows in step.
 */
#include "raster/pixelops/RstMerge8bitPlanes.h"

#include <algorithm>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

namespace {

constexpr const char* kCreate = "RstMerge8bitPlanes::create()";

bool is_plain_plane(const RstHeader& h) {
  return h.bits_per_sample == 8 && h.samples_per_pixel == 1 && !h.colormap &&
         h.encode_type == RstEncodeType::kRaw;
}

// Sample i of pixel j from byte j of plane i, for a plane count known at
// compile time (the common three) and for any other.
template <std::uint32_t N>
void interleave_fixed(const std::uint8_t* planes, std::size_t stride, std::uint32_t width,
                      std::uint8_t* out) {
  for (std::uint32_t j = 0; j < width; ++j, out += N) {
    for (std::uint32_t i = 0; i < N; ++i) out[i] = planes[i * stride + j];
  }
}

// Works plane by plane: the outer loop starts at sample i of the first pixel and steps by the
// plane count. With 4 planes, plane 1 fills out[1], out[5], out[9] and so on.
void interleave(const std::uint8_t* planes, std::size_t stride, std::uint32_t count,
                std::uint32_t width, std::uint8_t* out) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* plane = planes + i * stride;
    std::uint8_t* sample = out + i;
    for (std::uint32_t j = 0; j < width; ++j, sample += count) *sample = plane[j];
  }
}

}  // namespace

RstRead* RstMerge8bitPlanes::create(const std::vector<RstRead*>& planes,
                                    const RstColorType* color_type) {
  RstCreateGuard guard(planes);
  if (planes.empty() || !color_type) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate);
    return nullptr;
  }
  if (!planes[0]) {
    rst_report(RST_STATUS_NO_MEMORY, kCreate);
    return nullptr;
  }
  // This returns before the format checks, so a lone plane may have any depth, sample count or
  // colour map.
  if (planes.size() == 1) return rst_create_end(planes[0], guard);
  // The first plane is the reference for the size, and header() later hands out its fields.
  const RstHeader first(*planes[0]);
  if (!is_plain_plane(first)) {
    rst_report(RST_STATUS_BAD_LINK, kCreate);
    return nullptr;
  }
  for (std::size_t i = 1; i < planes.size(); ++i) {
    if (!planes[i]) {
      rst_report(RST_STATUS_NO_MEMORY, kCreate);
      return nullptr;
    }
    const RstHeader h(*planes[i]);
    if (!is_plain_plane(h) || h.width != first.width || h.height != first.height) {
      rst_report(RST_STATUS_BAD_LINK, kCreate);
      return nullptr;
    }
  }
  // Multiplied in 64 bits so that a wide image cannot wrap below the limit. The constructor
  // repeats the product in 32 bits.
  if (std::uint64_t{first.width} * planes.size() > RstHeader::kMaxLineBytes) {
    rst_report(RST_STATUS_BAD_LINK, kCreate);
    return nullptr;
  }
  auto* node = new (std::nothrow)
      RstMerge8bitPlanes(first.width, static_cast<std::uint32_t>(planes.size()), color_type);
  if (node) {
    for (RstRead* plane : planes) node->add_link(plane);
  }
  return rst_create_end(node, guard);
}

void RstMerge8bitPlanes::header(RstHeader& header) {
  link(0)->header(header);
  header.samples_per_pixel = plane_count_;
  header.color_type = color_type_;
}

bool RstMerge8bitPlanes::initiate() {
  // The floor of width_ keeps interleaving inside each plane's slot even if a plane states a
  // shorter line. The floor of 1 avoids an empty buffer at width 0.
  plane_stride_ = std::max<std::size_t>(width_, 1);
  for (std::size_t i = 0; i < link_count(); ++i)
    plane_stride_ = std::max<std::size_t>(plane_stride_, link(i)->line_bytes());
  planes_line_.reset(new (std::nothrow) std::uint8_t[plane_stride_ * plane_count_]);
  if (!planes_line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstMerge8bitPlanes::initiate()");
    return false;
  }
  return true;
}

unsigned RstMerge8bitPlanes::read(void* line) {
  std::uint8_t* planes = planes_line_.get();
  for (std::uint32_t i = 0; i < plane_count_; ++i) {
    // The count must match exactly, so a longer line ends the image just as a short one does. The
    // caller's line is still untouched at this point.
    if (link(i)->read(planes + i * plane_stride_) != width_) return 0;
  }
  auto* out = static_cast<std::uint8_t*>(line);
  if (plane_count_ == 3) {
    interleave_fixed<3>(planes, plane_stride_, width_, out);
  } else {
    interleave(planes, plane_stride_, plane_count_, width_, out);
  }
  return line_bytes_;
}

unsigned RstMerge8bitPlanes::skip(unsigned n) {
  unsigned skipped = 0;
  for (std::size_t i = 0; i < link_count(); ++i) skipped = link(i)->skip(n);
  return skipped;
}

void RstMerge8bitPlanes::reset() {
  for (std::size_t i = 0; i < link_count(); ++i) link(i)->reset();
}
