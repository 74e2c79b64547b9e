// Interleaves N one-channel 8-bit planes into one image of N samples per
// pixel and a given colour type: byte j of plane i becomes sample i of pixel
// j. The JPEG writer merges its luma and filtered chroma planes with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/RstCompose.h"

class RstColorType;

class RstMerge8bitPlanes : public RstCompose {
 public:
  // Guard form over every plane. An empty list or no colour type: -2; a
  // single plane is returned itself (the colour type is not applied); a null
  // plane: -1; a plane that is not raw 8-bit lines of one sample without a
  // colour map, or whose width or height differs from the first's, or an
  // output line that does not fit: -3. All "RstMerge8bitPlanes::create()".
  static RstRead* create(const std::vector<RstRead*>& planes, const RstColorType* color_type);

  // The first plane's header with the plane count as samples per pixel and
  // the given colour type.
  void header(RstHeader& header) override;
  // 0 when a plane gives less than a whole line (the planes before it have
  // moved on).
  unsigned read(void* line) override;
  // Every plane skips; the last plane's count is returned.
  unsigned skip(unsigned n) override;
  void reset() override;
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  RstMerge8bitPlanes(std::uint32_t width, std::uint32_t plane_count, const RstColorType* color_type)
      : width_(width),
        plane_count_(plane_count),
        line_bytes_(width * plane_count),
        color_type_(color_type) {}
  ~RstMerge8bitPlanes() override = default;
  bool initiate() override;

 private:
  std::uint32_t width_;
  std::uint32_t plane_count_;
  unsigned line_bytes_;
  const RstColorType* color_type_;
  // Plane i's line at i x plane_stride_; the stride is the longest line a
  // plane says it may hand out, so no plane writes into the next one's.
  std::unique_ptr<std::uint8_t[]> planes_line_;
  std::size_t plane_stride_ = 0;
};
