// The in-memory field set of one TIFF 6.0 image file directory, shared by the
// IFD readers, which fill it from a file, and the TIFF writers, which fill it
// from a write preset and a link and turn it into an IFD. Fields are named
// after their tags; a fresh header holds the TIFF 6.0 defaults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/codec/RstCodingOption.h"
#include "raster/codec/RstJPEGTables.h"
#include "raster/core/CountedPointer.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstColormap.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstPrivateHeader.h"
#include "raster/core/RstStripTable.h"
#include "raster/tiff/RstRational.h"
#include "raster/tiff/RstTIFFTypes.h"

// A Compression value with the predicates the readers and writers ask.
class RstTIFFCompression {
 public:
  explicit RstTIFFCompression(uint32_t value) : value_(value) {}
  uint32_t value() const { return value_; }
  bool is_none() const { return value_ == 1; }
  bool is_mh_rle() const { return value_ == 2; }
  bool is_ccitt() const { return value_ >= 2 && value_ <= 4; }
  bool is_jpeg() const { return value_ == 6 || value_ == 7; }
  bool is_jbig_t85() const { return value_ == 9; }
  bool is_jbig_t43() const { return value_ == 10; }

 private:
  uint32_t value_;
};

class RstTIFF6Header : public RstPrivateHeader {
 public:
  explicit RstTIFF6Header(int byte_order);
  RstTIFF6Header(const RstTIFF6Header&) = default;
  RstTIFF6Header& operator=(const RstTIFF6Header&) = default;
  ~RstTIFF6Header() override = default;

  // Number of strips of an image of `length` rows: a RowsPerStrip of 0 first
  // becomes ImageLength; an image whose rows per strip and length are both 0
  // has no strip. The width is not used.
  virtual uint32_t strips_count(uint32_t width, uint32_t length);
  // Fills `rows` with the rows of each strip: one entry per StripOffsets
  // entry, the last one holding the rows that remain.
  virtual bool strip_rows(std::vector<uint32_t>& rows);

  RstTIFFCompression compression() const { return RstTIFFCompression(compression_); }
  void set_compression(uint32_t value) { compression_ = value; }

  // RowsPerStrip, after a 0 (the whole image) has been resolved to ImageLength.
  uint32_t rows_per_strip();
  bool is_tiled() const { return tile_width != 0; }
  bool is_little_endian() const { return byte_order == RstTIFFTypes::kLittleEndian; }
  // Bytes of one row of uncompressed chunky data. A BitsPerSample field with
  // fewer values than samples counts its first value for the missing ones.
  uint64_t row_bytes() const;
  // Resolution in dots per inch (inch or centimetre units; 0 otherwise).
  int x_dpi() const;
  int y_dpi() const;
  // Strips of the whole image; 1 while ImageLength is still open (0xFFFFFFFF).
  uint32_t image_strips_count();

  // The encode type of the strips: raw lines for Compression 1, the coded
  // type otherwise; -1 (with warning 14) for a Compression it does not know.
  int encode_type() const;
  // Compression (and the two-dimensional bit of T4Options) for an encode
  // type; false (reported, Compression unchanged) for one TIFF cannot carry.
  bool set_encode_type(int encode_type);
  // The colour type of the image by PhotometricInterpretation; null (with
  // -304) for one the library does not know.
  const RstColorType* rst_color_type() const;
  // True when each pixel is one index into the ColorMap: a palette image, or
  // a one-sample ITU L*a*b* image with a ColorMap (the indexed Lab of
  // TIFF-FX, which MRC layers use).
  bool is_colour_mapped() const;
  // Samples a pixel needs for its colour: 1 for a colour-mapped image, else
  // the channels of `type` (the image's colour type).
  uint32_t colour_samples(const RstColorType& type) const;
  // PhotometricInterpretation for a link's header; 2 (with -304) for a colour
  // type TIFF cannot name.
  static uint32_t photometric_for(const RstHeader& header);
  // Fills `out` from the TIFF fields; false when the colour type is unknown.
  bool rst_header(RstHeader& out);
  // rst_header into the header's own cache, which it returns.
  const RstHeader& rst_header_ref();
  // The colour map of the ColorMap field (8 bits, 3 channels, the high byte
  // of each value); made once and kept, empty without a ColorMap.
  CountedPointer<RstColormap> rst_colormap();
  // Stores a colour map as the cache and into the ColorMap field (each 8-bit
  // value v as the 16-bit value v v); false when it cannot be stored.
  bool rst_colormap(const CountedPointer<RstColormap>& map);
  // The coding option that decodes or encodes the strips, rebuilt on every
  // call; empty for a Compression that has none.
  CountedPointer<RstCodingOption> coding_option();
  // RowsPerStrip as the int the JPEG decoder takes, capped at its largest value.
  int jpeg_rows_per_strip();
  // The strip table of the image as a reader sees it; made once and kept.
  // Empty when it cannot be made (tiled images, short vectors).
  CountedPointer<RstTileSpecArray> tile_specs();

  // True when the fields a reader or writer cares for are equal (offsets,
  // byte order, caches and status are not compared).
  bool equals(const RstTIFF6Header& other) const;

  uint32_t image_width = 0;
  uint32_t image_length = 0;
  uint32_t samples_per_pixel = 1;
  uint32_t jpeg_interchange_format = 0;
  uint32_t compression_ = RstTIFF6Types::kCompressionNone;
  uint32_t photometric_interpretation = 0;
  std::vector<uint32_t> sub_ifds;
  std::vector<uint32_t> strip_offsets;
  std::vector<uint32_t> tile_offsets;
  std::string image_description;
  std::string model;
  std::vector<uint16_t> ycbcr_subsampling;
  std::vector<uint16_t> bits_per_sample{1};
  std::vector<uint16_t> min_sample_value;
  std::string document_name;
  std::string make;
  std::vector<uint16_t> max_sample_value;
  std::vector<uint32_t> strip_byte_counts;
  std::vector<uint32_t> tile_byte_counts;
  uint32_t new_subfile_type = 0;
  uint32_t subfile_type = 0;
  uint32_t cell_width = 0;
  uint32_t cell_length = 0;
  uint32_t rows_per_strip_ = 0;
  uint32_t free_byte_counts = 0;
  uint32_t free_offsets = 0;
  uint32_t t4_options = 0;
  uint32_t t6_options = 0;
  uint16_t predictor = 0;
  uint32_t tile_width = 0;
  uint32_t tile_length = 0;
  uint16_t ink_set = 0;
  uint32_t number_of_inks = 0;
  uint32_t jpeg_interchange_format_length = 0;
  uint32_t jpeg_restart_interval = 0;
  uint32_t jpeg_tables_offset = 0;
  int byte_order;
  uint32_t gray_response_unit = 2;
  uint32_t jpeg_proc = 1;
  uint32_t planar_configuration = 1;
  uint32_t orientation = 1;
  uint32_t fill_order = 1;
  uint32_t threshholding = 1;
  uint32_t ycbcr_positioning = 1;
  uint32_t resolution_unit = RstTIFF6Types::kResolutionInch;
  bool jpeg_strips_separate = false;
  // Set when the IFD said BlackIsZero for CCITT-coded strips and the reading
  // rules made it WhiteIsZero: the decoded bits are then still those of a
  // BlackIsZero image, which a page reader must honour.
  bool ccitt_black_is_zero = false;
  // The JPEGTables set of a Compression 7 image, empty when it has none.
  CountedPointer<RstJPEGTables> jpeg_tables;
  std::vector<uint32_t> jpeg_q_tables;
  std::vector<uint32_t> jpeg_dc_tables;
  std::vector<uint32_t> jpeg_ac_tables;
  RstRational x_resolution;
  RstRational y_resolution;
  RstRational x_position;
  RstRational y_position;
  std::vector<RstRational> reference_black_white;
  std::string software;
  std::string artist;
  std::string target_printer;
  std::string copyright;
  std::string ink_names;
  std::string host_computer;
  std::string date_time;
  std::vector<uint16_t> jpeg_lossless_predictors;
  std::vector<uint16_t> sample_format;
  std::vector<uint16_t> dot_range;
  // All red values, then all green, then all blue.
  std::vector<uint16_t> color_map;
  std::vector<uint16_t> transfer_function;
  std::vector<uint16_t> gray_response_curve;
  std::string page_name;
  std::vector<uint16_t> jpeg_point_transforms;
  std::vector<uint16_t> transfer_range;
  std::vector<uint16_t> extra_samples;
  std::vector<uint16_t> halftone_hints;
  std::vector<uint16_t> page_number;
  // The reader's verdict on this header (1 good).
  int status = 1;
  std::vector<uint8_t> icc_profile;
  std::vector<uint32_t> s_min_sample_value;
  std::vector<uint32_t> reference_black_white_values;
  std::vector<uint32_t> s_max_sample_value;
  std::vector<RstRational> primary_chromaticities;
  std::vector<RstRational> white_point;
  std::vector<RstRational> ycbcr_coefficients;

 protected:
  CountedPointer<RstTileSpecArray> tile_spec_cache;
  RstHeader rst_header_cache;
  CountedPointer<RstCodingOption> coding_option_cache;
  CountedPointer<RstColormap> colormap_cache;
};
