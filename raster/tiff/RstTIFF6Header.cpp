/*
 * Translates the fields of a TIFF directory into what the raster library works with: strip layout,
 * resolution, encoding code, colour type, colormap, raster header and decoder options, and partly
 * back again. The photometric interpretation, the samples per pixel and the colour map together
 * select the colour type, which rst_header() and coding_option() both use. The tile specs and the
 * colormap are built on first use and then returned from a cache, so the fields they come from
 * must be set before the first call. The raster header and the coding option are instead made anew
 * on each call. Failures are reported and answered with false, null or a fallback value; nothing
 * is thrown on purpose.
 */
#include "raster/tiff/RstTIFF6Header.h"

#include <algorithm>
#include <limits>
#include <new>

#include "raster/codec/RstCCITTBWOption.h"
#include "raster/codec/RstJPEGOption.h"
#include "raster/core/RstStatusCenter.h"

RstTIFF6Header::RstTIFF6Header(int order) : byte_order(order) {}

// A value of 0 means the whole image is one strip. The image length is then stored in the field,
// so image_length must be final before the first call: a later change is not followed.
uint32_t RstTIFF6Header::rows_per_strip() {
  if (rows_per_strip_ == 0) rows_per_strip_ = image_length;
  return rows_per_strip_;
}

uint32_t RstTIFF6Header::strips_count(uint32_t /*width*/, uint32_t length) {
  uint32_t r = rows_per_strip();
  // This is still 0 only when image_length is 0 too; the length passed in then counts as a single
  // strip.
  if (r == 0) r = length;
  // An empty image with no strip size has no strip (and nothing to divide by).
  if (r == 0) return 0;
  // Rounds up, so a partly filled last strip counts: 100 rows in strips of 32 give (100 + 31) / 32
  // = 4. The sum is made in 64 bits because rows per strip may be 2**32 - 1, which would wrap a
  // 32-bit sum.
  return static_cast<uint32_t>((uint64_t{length} + r - 1) / r);
}

uint32_t RstTIFF6Header::image_strips_count() {
  // The largest 32-bit length is answered with one strip, whatever the rows per strip are.
  if (image_length == 0xFFFFFFFFu) return 1;
  return strips_count(image_width, image_length);
}

// Gives the number of rows in each strip. The number of strips comes from strip_offsets, not from
// the image length: 100 rows, 32 per strip and four offsets give 32, 32, 32 and 4.
bool RstTIFF6Header::strip_rows(std::vector<uint32_t>& rows) {
  const uint32_t r = rows_per_strip();
  const size_t n = strip_offsets.size();
  try {
    // resize() gives r only to the elements it adds, so the vector must come in empty, as it does
    // from tile_specs().
    rows.resize(n, r);
  } catch (const std::bad_alloc&) {
    rst_report(-1, "RstReadTIFFHeader::tile_specs()");
    return false;
  }
  if (n == 0) return true;
  // The rows left for the last strip, never below 0 when the offsets promise
  // more strips than the length fills.
  const uint64_t before_last = uint64_t{r} * (n - 1);
  rows[n - 1] = before_last < image_length ? static_cast<uint32_t>(image_length - before_last) : 0;
  return true;
}

// Bytes of one row with all samples of a pixel together, rounded up to a whole byte. Samples
// beyond the end of bits_per_sample take the width of the first: three samples with the list {8}
// and a width of 10 make 240 bits, or 30 bytes. A single 1-bit sample at the same width makes 2
// bytes. An empty list gives 0.
uint64_t RstTIFF6Header::row_bytes() const {
  uint64_t bits = 0;
  const uint16_t first = bits_per_sample.empty() ? 0 : bits_per_sample[0];
  for (uint32_t i = 0; i < samples_per_pixel; ++i) {
    bits += i < bits_per_sample.size() ? bits_per_sample[i] : first;
  }
  return (bits * image_width + 7) / 8;
}

namespace {

// Dots per inch rounded to the nearest integer, or 0 when the denominator is 0 or the unit is
// neither inch nor centimeter. An inch value of 300/1 gives 300.
int dpi_of(const RstRational& resolution, uint32_t unit) {
  if (resolution.denominator == 0) return 0;
  double dpi = 0.0;
  if (unit == RstTIFF6Types::kResolutionInch) {
    dpi = resolution.to_double() + 0.5;
  } else if (unit == RstTIFF6Types::kResolutionCentimeter) {
    // 39.37 is the number of inches in a meter, so 100 / 39.37 is the 2.54 centimeters of an inch:
    // 118 per centimeter is 299.72 per inch and rounds to 300.
    dpi = resolution.to_double() * 100.0 / 39.37007874015748 + 0.5;
  } else {
    return 0;
  }
  // The limit has to come before the cast, because converting a double beyond the range of int is
  // undefined. A resolution of 4294967295/1 would be such a value.
  return static_cast<int>(std::min(dpi, static_cast<double>(std::numeric_limits<int>::max())));
}

}  // namespace

int RstTIFF6Header::x_dpi() const { return dpi_of(x_resolution, resolution_unit); }

int RstTIFF6Header::y_dpi() const { return dpi_of(y_resolution, resolution_unit); }

// Compares the directory fields only. The byte order and the cached objects take no part, so
// headers from files of opposite byte order can be equal. A field added to the header must be
// added here as well, or a difference in it goes unnoticed.
bool RstTIFF6Header::equals(const RstTIFF6Header& o) const {
  return new_subfile_type == o.new_subfile_type && x_resolution == o.x_resolution &&
         y_resolution == o.y_resolution && x_position == o.x_position &&
         y_position == o.y_position && image_description == o.image_description &&
         model == o.model && software == o.software && artist == o.artist &&
         target_printer == o.target_printer && copyright == o.copyright &&
         ink_names == o.ink_names && host_computer == o.host_computer && date_time == o.date_time &&
         document_name == o.document_name && make == o.make && page_name == o.page_name &&
         primary_chromaticities == o.primary_chromaticities && white_point == o.white_point &&
         ycbcr_coefficients == o.ycbcr_coefficients && ycbcr_subsampling == o.ycbcr_subsampling &&
         jpeg_lossless_predictors == o.jpeg_lossless_predictors &&
         sample_format == o.sample_format && dot_range == o.dot_range && color_map == o.color_map &&
         transfer_function == o.transfer_function && gray_response_curve == o.gray_response_curve &&
         strip_byte_counts == o.strip_byte_counts && s_min_sample_value == o.s_min_sample_value &&
         reference_black_white_values == o.reference_black_white_values &&
         jpeg_point_transforms == o.jpeg_point_transforms && transfer_range == o.transfer_range &&
         extra_samples == o.extra_samples && halftone_hints == o.halftone_hints &&
         page_number == o.page_number && max_sample_value == o.max_sample_value &&
         min_sample_value == o.min_sample_value && tile_byte_counts == o.tile_byte_counts &&
         s_max_sample_value == o.s_max_sample_value && bits_per_sample == o.bits_per_sample &&
         image_width == o.image_width && image_length == o.image_length &&
         cell_width == o.cell_width && cell_length == o.cell_length &&
         samples_per_pixel == o.samples_per_pixel && rows_per_strip_ == o.rows_per_strip_ &&
         free_byte_counts == o.free_byte_counts && gray_response_unit == o.gray_response_unit &&
         t4_options == o.t4_options && t6_options == o.t6_options && predictor == o.predictor &&
         tile_width == o.tile_width && tile_length == o.tile_length && ink_set == o.ink_set &&
         number_of_inks == o.number_of_inks && jpeg_proc == o.jpeg_proc &&
         jpeg_interchange_format_length == o.jpeg_interchange_format_length &&
         jpeg_restart_interval == o.jpeg_restart_interval && compression_ == o.compression_ &&
         photometric_interpretation == o.photometric_interpretation &&
         planar_configuration == o.planar_configuration && orientation == o.orientation &&
         fill_order == o.fill_order && threshholding == o.threshholding &&
         ycbcr_positioning == o.ycbcr_positioning && resolution_unit == o.resolution_unit &&
         jpeg_interchange_format == o.jpeg_interchange_format && free_offsets == o.free_offsets &&
         jpeg_tables_offset == o.jpeg_tables_offset;
}

// The mapping is not one to one: RLE and one-dimensional T.4 both give 1, and both JPEG
// compressions give 4. Passing the result to set_encode_type() can therefore select another
// compression than the one that was read.
int RstTIFF6Header::encode_type() const {
  switch (compression_) {
    case RstTIFF6Types::kCompressionNone:
      return 0;
    case RstTIFF6Types::kCompressionCCITTRLE:
      return 1;
    case RstTIFF6Types::kCompressionCCITTT4:
      // T.4 covers two encodings under one compression value; only this option bit tells them
      // apart.
      return (t4_options & RstTIFF6Types::kT4TwoDimensional) != 0 ? 2 : 1;
    case RstTIFF6Types::kCompressionCCITTT6:
      return 3;
    case RstTIFF6Types::kCompressionLZW:
      return 12;
    case RstTIFF6Types::kCompressionOJPEG:
    case RstTIFF6Types::kCompressionJPEG:
      return 4;
    case RstTIFF6Types::kCompressionJBIGT85:
      return 6;
    case RstTIFF6Types::kCompressionJBIGT43:
      return 7;
    case RstTIFF6Types::kCompressionPackBits:
      return 10;
    default:
      rst_report(14, "RstTIFFHeader::encode_type() - unknown compression");
      return -1;
  }
}

// Sets the compression for an encoding code. A code that is not listed is reported and leaves the
// compression as it was.
bool RstTIFF6Header::set_encode_type(int encode_type) {
  switch (encode_type) {
    case 0:
      compression_ = RstTIFF6Types::kCompressionNone;
      return true;
    case 1:
      compression_ = RstTIFF6Types::kCompressionCCITTT4;
      // Only the two-dimensional bit is changed here and in the next case, so the
      // uncompressed-mode and fill-bit options survive a switch between codes 1 and 2.
      t4_options &= ~RstTIFF6Types::kT4TwoDimensional;
      return true;
    case 2:
      compression_ = RstTIFF6Types::kCompressionCCITTT4;
      t4_options |= RstTIFF6Types::kT4TwoDimensional;
      return true;
    case 3:
      compression_ = RstTIFF6Types::kCompressionCCITTT6;
      return true;
    case 4:
      compression_ = RstTIFF6Types::kCompressionJPEG;
      return true;
    case 6:
      compression_ = RstTIFF6Types::kCompressionJBIGT85;
      return true;
    case 7:
      compression_ = RstTIFF6Types::kCompressionJBIGT43;
      return true;
    case 10:
      compression_ = RstTIFF6Types::kCompressionPackBits;
      return true;
    // Two codes lead to LZW, but encode_type() answers 12 for it.
    case 11:
    case 12:
      compression_ = RstTIFF6Types::kCompressionLZW;
      return true;
    default:
      rst_report(-2, "RstWriteRasterOptionTIFF");
      return false;
  }
}

// Returns the position, byte count and rows of each piece of image data. Once a table is cached it
// is returned without another look at the fields. Null means tiling, a failed allocation or an
// image without strips; the last case is not reported.
CountedPointer<RstTileSpecArray> RstTIFF6Header::tile_specs() {
  if (tile_spec_cache) return tile_spec_cache;
  try {
    CountedPointer<RstTileSpecArray> table;
    // This test comes before the one for tiles, so an old-style JPEG image is described by its
    // interchange stream even if tile fields are present.
    if (compression_ == RstTIFF6Types::kCompressionOJPEG) {
      // One spec for the whole JPEG stream.
      table = make_counted<RstTileSpecArray>(std::vector<uint32_t>{jpeg_interchange_format},
                                             std::vector<uint32_t>{jpeg_interchange_format_length},
                                             image_width, std::vector<uint32_t>{image_length});
    } else if (is_tiled()) {
      rst_report(-50, "RstTIFF6Header::tile_specs() - tiling is not supported");
      return tile_spec_cache;
    } else {
      std::vector<uint32_t> rows;
      // strip_rows() has already reported its failure, so returning here avoids a second report.
      if (!strip_rows(rows)) return tile_spec_cache;
      table = make_counted<RstTileSpecArray>(strip_offsets, strip_byte_counts, image_width, rows);
    }
    if (table) {
      // An empty table is not kept, so a later call tries again once the strip offsets have been
      // filled in.
      if (!table->empty()) tile_spec_cache = std::move(table);
      return tile_spec_cache;
    }
  } catch (const std::bad_alloc&) {
  }
  // Reached when memory ran out, whether as an exception or as a null table.
  rst_report(-1, compression_ == RstTIFF6Types::kCompressionOJPEG
                     ? "RstTIFF6Header::tile_specs()"
                     : "RstReadTIFFHeader::tile_specs()");
  return tile_spec_cache;
}

// The colour type of the decoded pixels, or null after a report for an unknown interpretation.
// Palette images count as RGB because that is what their map entries hold.
const RstColorType* RstTIFF6Header::rst_color_type() const {
  switch (photometric_interpretation) {
    case RstTIFF6Types::kPhotometricWhiteIsZero:
      return RstColorType::gray_reverse();
    case RstTIFF6Types::kPhotometricBlackIsZero:
    case RstTIFF6Types::kPhotometricMask:
      return RstColorType::gray();
    case RstTIFF6Types::kPhotometricRGB:
    case RstTIFF6Types::kPhotometricPalette:
      return RstColorType::rgb();
    case RstTIFF6Types::kPhotometricSeparated:
      return samples_per_pixel == 4 ? RstColorType::cmyk() : RstColorType::cmy();
    case RstTIFF6Types::kPhotometricYCbCr:
      return RstColorType::ycbcr();
    case RstTIFF6Types::kPhotometricCIELab:
    case RstTIFF6Types::kPhotometricICCLab:
      // One sample without a colour map can only be lightness. With a map, the single sample is an
      // index into full Lab colours, so the Lab type is returned.
      return samples_per_pixel == 1 && color_map.empty() ? RstColorType::lstar()
                                                         : RstColorType::lab();
    case RstTIFF6Types::kPhotometricITULab:
      return samples_per_pixel == 1 && color_map.empty() ? RstColorType::lstar()
                                                         : RstColorType::itu_lab();
    default:
      rst_report(-304, "RstReadTIFFHeader::rst_header()");
      return nullptr;
  }
}

bool RstTIFF6Header::is_colour_mapped() const {
  if (photometric_interpretation == RstTIFF6Types::kPhotometricPalette) return true;
  // A one-sample ITULab image with a colour map stores indices, just like a palette image.
  return photometric_interpretation == RstTIFF6Types::kPhotometricITULab &&
         samples_per_pixel == 1 && !color_map.empty();
}

// A mapped pixel is one index, however many channels its colours have. Otherwise the colour type
// decides, not samples_per_pixel, so extra samples such as alpha are not counted.
uint32_t RstTIFF6Header::colour_samples(const RstColorType& type) const {
  return is_colour_mapped() ? 1 : static_cast<uint32_t>(type.channels());
}

// The reverse of rst_color_type(), with some interpretations merged: a mask comes back as
// BlackIsZero and CIELab as ICCLab. A null or unknown colour type is reported and answered with
// RGB, so the return value alone does not show the failure.
uint32_t RstTIFF6Header::photometric_for(const RstHeader& header) {
  const RstColorType* t = header.color_type;
  if (t != nullptr) {
    if (t->is_rgb()) {
      return header.colormap ? RstTIFF6Types::kPhotometricPalette : RstTIFF6Types::kPhotometricRGB;
    }
    if (t->is_cmyk() || t->is_cmy()) return RstTIFF6Types::kPhotometricSeparated;
    if (t->is_ycbcr()) return RstTIFF6Types::kPhotometricYCbCr;
    if (t->is_lstar()) return RstTIFF6Types::kPhotometricITULab;
    if (t->is_gray()) return RstTIFF6Types::kPhotometricBlackIsZero;
    if (t->is_gray_reverse()) return RstTIFF6Types::kPhotometricWhiteIsZero;
    // The two Lab types are recognized by address, so the header must point to the very objects
    // these functions return.
    if (t == RstColorType::itu_lab()) return RstTIFF6Types::kPhotometricITULab;
    if (t == RstColorType::lab()) return RstTIFF6Types::kPhotometricICCLab;
  }
  rst_report(-304, "RstTIFFHeader::encode_type()");
  return RstTIFF6Types::kPhotometricRGB;
}

bool RstTIFF6Header::rst_header(RstHeader& out) {
  for (size_t i = 1; i < bits_per_sample.size(); ++i) {
    // Samples of different widths are reported but do not stop the conversion; the width of the
    // first sample is used for all. {5, 6, 5} gives one report and 5 bits.
    if (bits_per_sample[i] != bits_per_sample[0]) {
      rst_report(-303, "RstTIFFHeader::rst_header() - can't convert TIFFHeader to RstHeader");
    }
  }
  out.width = image_width;
  out.height = image_length;
  // 1 is the default TIFF gives BitsPerSample when the field is absent.
  out.bits_per_sample = bits_per_sample.empty() ? 1 : bits_per_sample[0];
  out.samples_per_pixel = samples_per_pixel;
  out.sample_format = RstSampleFormat::kUnsigned;
  out.encode_type = encode_type();
  out.color_type = rst_color_type();
  // The fields above are already written at this point, so on a false return the header is only
  // partly updated.
  if (out.color_type == nullptr) return false;
  if (out.color_type->is_gray() || out.color_type->is_gray_reverse()) {
    // Clears a map left in a header object that is being reused.
    out.colormap.reset();
  } else {
    out.colormap = rst_colormap();
  }
  return true;
}

// Refreshes the member on each call and returns a reference to it, so the next call changes what
// an earlier caller still holds. The result of the conversion is not passed on; a null color_type
// in the header shows the failure.
const RstHeader& RstTIFF6Header::rst_header_ref() {
  rst_header(rst_header_cache);
  return rst_header_cache;
}

CountedPointer<RstColormap> RstTIFF6Header::rst_colormap() {
  if (colormap_cache) return colormap_cache;
  // The field holds all reds, then all greens, then all blues, so a third of its size is the
  // number of colours. Left-over values of an incomplete triple are ignored.
  const size_t n = color_map.size() / 3;
  if (n == 0) return colormap_cache;
  CountedPointer<RstColormap> map = n <= 0xFFFFFFFFu
                                        ? make_counted<RstColormap>(8, 3, static_cast<uint32_t>(n))
                                        : CountedPointer<RstColormap>();
  if (!map || !map->valid()) {
    rst_report(-1, "RstTIFFHeader::rst_colormap()");
    return colormap_cache;
  }
  uint8_t* rgb = map->data();
  // Turns the three channel blocks into interleaved RGB and keeps the high byte of each 16-bit
  // value. With four colours, entry 1 is read from positions 1, 5 and 9 and written to bytes 3, 4
  // and 5.
  for (size_t i = 0; i < n; ++i) {
    rgb[3 * i] = static_cast<uint8_t>(color_map[i] >> 8);
    rgb[3 * i + 1] = static_cast<uint8_t>(color_map[n + i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(color_map[2 * n + i] >> 8);
  }
  colormap_cache = std::move(map);
  return colormap_cache;
}

bool RstTIFF6Header::rst_colormap(const CountedPointer<RstColormap>& map) {
  colormap_cache = map;
  if (!map) return true;
  // The size of the field depends on the sample width, so the width has to be known first.
  if (bits_per_sample.empty()) {
    rst_report(-5, "RstTIFFHeader::rst_colormap() - bits_per_sample must be set before.");
    return false;
  }
  // The field holds 2^bits entries per channel: a map of other values, or
  // with more entries than that, cannot be stored.
  const uint32_t bits = bits_per_sample[0];
  // The order matters: bits is limited to 16 before it is used as a shift count, which also caps
  // the field at 3 * 65536 values.
  if (map->bits() != 8 || bits > 16 || map->entries() > (uint64_t{1} << bits)) {
    rst_report(-50, "RstTIFFHeader::rst_colormap()");
    return false;
  }
  const size_t a = size_t{1} << bits;
  try {
    // Starting from zeros makes the entries beyond the end of the map black. With 4 bits there are
    // 16 entries per channel, so a map of 3 colours leaves 13 of them at 0.
    color_map.assign(3 * a, 0);
  } catch (const std::bad_alloc&) {
    rst_report(-1, "RstTIFFHeader::rst_colormap()");
    return false;
  }
  for (uint32_t i = 0; i < map->entries(); ++i) {
    // A map of fewer channels reads 0 for the missing ones.
    color_map[i] = static_cast<uint16_t>(map->value(i, 0) * 257);
    // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and 128 becomes
    // 0x8080. Taking the high byte in the other rst_colormap() gives back the same value.
    color_map[a + i] = static_cast<uint16_t>(map->value(i, 1) * 257);
    color_map[2 * a + i] = static_cast<uint16_t>(map->value(i, 2) * 257);
  }
  return true;
}

int RstTIFF6Header::jpeg_rows_per_strip() {
  // RowsPerStrip may be 2**32 - 1 (one strip); the decoder takes an int, so a
  // value past its range is passed as the largest int, never as a negative.
  return static_cast<int>(std::min<uint32_t>(rows_per_strip(), std::numeric_limits<int>::max()));
}

// Builds the decoder options for the current compression. They are made again on each call, so
// changes to the T.4 or T.6 options take effect. Null is also the normal answer for compressions
// that need no options.
CountedPointer<RstCodingOption> RstTIFF6Header::coding_option() {
  const bool t4_uncompressed = (t4_options & RstTIFF6Types::kT4Uncompressed) != 0;
  const bool t4_fill = (t4_options & RstTIFF6Types::kT4FillBits) != 0;
  RstCodingOption* option = nullptr;
  switch (compression_) {
    case RstTIFF6Types::kCompressionCCITTRLE:
      // Rows start on byte boundaries, without EOL codes or an end marker.
      option = new (std::nothrow) RstMHOption(false, false, false, false, true);
      break;
    case RstTIFF6Types::kCompressionCCITTT4:
      if ((t4_options & RstTIFF6Types::kT4TwoDimensional) == 0) {
        option = new (std::nothrow) RstMHOption(true, t4_uncompressed, true, false, t4_fill);
      } else {
        // K sets how often a one-dimensional row is repeated in two-dimensional T.4 coding: every
        // 2 rows at the standard fax resolution of about 98 lines per inch, every 4 at higher
        // ones. 196 gives 4, and exactly 98 gives 2.
        const int k = y_resolution.to_double() > 98.0 ? 4 : 2;
        option = new (std::nothrow) RstMROption(true, t4_uncompressed, false, t4_fill, k);
      }
      break;
    case RstTIFF6Types::kCompressionCCITTT6:
      option = new (std::nothrow)
          RstMMROption(true, (t6_options & RstTIFF6Types::kT6Uncompressed) != 0, false);
      break;
    case RstTIFF6Types::kCompressionOJPEG:
      // Strips that lie outside the interchange stream are decoded strip by
      // strip, so the decoder needs the rows per strip.
      option = new (std::nothrow) RstJPEGOption(
          nullptr, rst_color_type(), 0,
          jpeg_strips_separate ? jpeg_rows_per_strip() : 0);
      break;
    case RstTIFF6Types::kCompressionJPEG:
      option = new (std::nothrow) RstJPEGOption(jpeg_tables.get(), rst_color_type(), 0, 0);
      break;
    default:
      // The option of an earlier compression is dropped, so it cannot be taken for one that
      // belongs to the present one.
      coding_option_cache.reset();
      return coding_option_cache;
  }
  CountedPointer<RstCodingOption> made(option);
  // The nothrow forms of new above return null when memory runs out, and all cases are checked
  // together here.
  if (!made) {
    rst_report(-1, "RstTIFFHeader::coding_option()");
    return coding_option_cache;
  }
  coding_option_cache = std::move(made);
  return coding_option_cache;
}
