// A TIFF 6.0 header with the TIFF-FX (RFC 2301) fields on top: MRC layers,
// strip row counts, fax quality fields, Decode and the global parameters.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/color/RstColorRange.h"
#include "raster/core/CountedPointer.h"
#include "raster/tiff/RstTIFF6Header.h"
#include "raster/tiff/RstTIFFGlobalParameters.h"

// One Decode pair: the SRATIONAL values of a channel's minimum and maximum.
struct RstDecodePair {
  RstRational minimum;
  RstRational maximum;

  bool operator==(const RstDecodePair&) const = default;
};

class RstTIFFFXHeader : public RstTIFF6Header {
 public:
  explicit RstTIFFFXHeader(int byte_order);
  RstTIFFFXHeader(const RstTIFFFXHeader&) = default;
  RstTIFFFXHeader& operator=(const RstTIFFFXHeader&) = default;
  ~RstTIFFFXHeader() override = default;

  // The number of StripRowCounts entries when there are any, else the TIFF 6
  // rule.
  uint32_t strips_count(uint32_t width, uint32_t length) override;
  // A new global-parameters object for this kind of header; none here.
  virtual RstTIFFGlobalParameters* create_global_parameters();

  // The primary IFD of an MRC page: the MRC subfile bit and layer 2 (mask).
  bool is_mrc_mask_layer() const;
  bool is_background_layer() const;
  bool is_foreground_layer() const;
  bool is_mrc_layer() const;
  bool is_jbig_t85_image() const;
  bool is_jbig_t43_image() const;
  bool is_jpeg_image() const;
  bool is_2d_ccitt_image() const;
  bool is_mh_image() const;

  // The colour range of a Lab image from its Decode pairs: the default ITU
  // Lab range for every channel without a pair (or whose pair gives no
  // range), 8 bits for every channel.
  void color_range(RstColorRange& out) const;

  RstTIFFGlobalParameters* global_parameters() const { return global_parameters_.get(); }

  // Equal TIFF 6 parts, equal TIFF-FX fields, and equal global parameters
  // held by both: a header without global parameters equals nothing, so the
  // write side rebuilds its IFD every time for it.
  bool equals(const RstTIFFFXHeader& other) const;
  bool differs(const RstTIFFFXHeader& other) const { return !equals(other); }

  uint32_t global_parameters_ifd = 0;
  // Layer number, then the order within the layer.
  std::vector<uint32_t> image_layer;
  std::vector<uint32_t> strip_row_counts;
  // Shared by copies of the header.
  CountedPointer<RstTIFFGlobalParameters> global_parameters_;
  uint32_t bad_fax_lines = RstTIFFFXTypes::kAbsent;
  uint32_t consecutive_bad_fax_lines = RstTIFFFXTypes::kAbsent;
  uint32_t clean_fax_data = RstTIFFFXTypes::kAbsent;
  uint32_t indexed = 0;
  std::vector<uint16_t> default_image_color;
  // One pair per channel.
  std::vector<RstDecodePair> decode;
};
