/*
 * Turns the directory entries of a TIFF 6.0 page into header fields, then checks those fields
 * against each other. Entries come first: take_entry stores each one through the tag table or one
 * of two hand-written readers. validate_consistency then makes two silent repairs, reads the
 * embedded JPEG header from level 3 up, and hands over to apply_rules. The rules change the shared
 * header_ in place and run in a fixed order, since later ones work on values that earlier ones
 * have repaired. The JPEG side is reached through one process-wide probe pointer, and without it
 * the embedded streams are skipped.
 */
#include "raster/tiff/RstTIFF6IFDReader.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <string>

#include "raster/core/NestedInputStorage.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/tiff/RstTIFFTagField.h"

namespace {

using H = RstTIFF6Header;
using C = RstTIFFTypeCheck;
using Field = RstTIFFTagField<H>;

// The TIFF 6.0 tags a page may carry (TIFF 6.0 sections 8 and 16 to 22),
// apart from JPEGTables and ReferenceBlackWhite, which are read by hand.
constexpr Field kFields[] = {
    {.tag = 254, .check = C::kLong, .single = &H::new_subfile_type},
    {.tag = 255, .check = C::kShort, .single = &H::subfile_type},
    {.tag = 256, .check = C::kShortOrLong, .single = &H::image_width},
    {.tag = 257, .check = C::kShortOrLong, .single = &H::image_length},
    {.tag = 258, .check = C::kShort, .shorts = &H::bits_per_sample},
    {.tag = 259, .check = C::kShort, .single = &H::compression_},
    {.tag = 262, .check = C::kShort, .single = &H::photometric_interpretation},
    {.tag = 263, .check = C::kShort, .single = &H::threshholding},
    {.tag = 264, .check = C::kShort, .single = &H::cell_width},
    {.tag = 265, .check = C::kShort, .single = &H::cell_length},
    {.tag = 266, .check = C::kShort, .single = &H::fill_order},
    {.tag = 269, .check = C::kAscii, .text = &H::document_name},
    {.tag = 270, .check = C::kAscii, .text = &H::image_description},
    {.tag = 271, .check = C::kAscii, .text = &H::make},
    {.tag = 272, .check = C::kAscii, .text = &H::model},
    {.tag = 273, .check = C::kShortOrLong, .longs = &H::strip_offsets},
    {.tag = 274, .check = C::kShort, .single = &H::orientation},
    {.tag = 277, .check = C::kShort, .single = &H::samples_per_pixel},
    {.tag = 278, .check = C::kShortOrLong, .single = &H::rows_per_strip_},
    {.tag = 279, .check = C::kShortOrLong, .longs = &H::strip_byte_counts},
    {.tag = 280, .check = C::kShort, .shorts = &H::min_sample_value},
    {.tag = 281, .check = C::kShort, .shorts = &H::max_sample_value},
    {.tag = 282, .check = C::kRational, .rational = &H::x_resolution},
    {.tag = 283, .check = C::kRational, .rational = &H::y_resolution},
    {.tag = 284, .check = C::kShort, .single = &H::planar_configuration},
    {.tag = 285, .check = C::kAscii, .text = &H::page_name},
    {.tag = 286, .check = C::kRational, .rational = &H::x_position},
    {.tag = 287, .check = C::kRational, .rational = &H::y_position},
    {.tag = 288, .check = C::kLong, .single = &H::free_offsets},
    {.tag = 289, .check = C::kLong, .single = &H::free_byte_counts},
    {.tag = 290, .check = C::kShort, .single = &H::gray_response_unit},
    {.tag = 291, .check = C::kShort, .shorts = &H::gray_response_curve},
    {.tag = 292, .check = C::kLong, .single = &H::t4_options},
    {.tag = 293, .check = C::kLong, .single = &H::t6_options},
    {.tag = 296, .check = C::kShort, .single = &H::resolution_unit},
    {.tag = 297, .check = C::kShort, .shorts = &H::page_number},
    {.tag = 301, .check = C::kShort, .shorts = &H::transfer_function},
    {.tag = 305, .check = C::kAscii, .text = &H::software},
    {.tag = 306, .check = C::kAscii, .text = &H::date_time},
    {.tag = 315, .check = C::kAscii, .text = &H::artist},
    {.tag = 316, .check = C::kAscii, .text = &H::host_computer},
    {.tag = 317, .check = C::kShort, .single16 = &H::predictor},
    {.tag = 318, .check = C::kRational, .rationals = &H::white_point},
    {.tag = 319, .check = C::kRational, .rationals = &H::primary_chromaticities},
    {.tag = 320, .check = C::kShort, .shorts = &H::color_map},
    {.tag = 321, .check = C::kShort, .shorts = &H::halftone_hints},
    {.tag = 322, .check = C::kShortOrLong, .single = &H::tile_width},
    {.tag = 323, .check = C::kShortOrLong, .single = &H::tile_length},
    {.tag = 324, .check = C::kLong, .longs = &H::tile_offsets},
    {.tag = 325, .check = C::kShortOrLong, .longs = &H::tile_byte_counts},
    {.tag = 330, .check = C::kLongOrIFD, .longs = &H::sub_ifds},
    {.tag = 332, .check = C::kShort, .single16 = &H::ink_set},
    {.tag = 333, .check = C::kAscii, .text = &H::ink_names},
    {.tag = 334, .check = C::kShort, .single = &H::number_of_inks},
    {.tag = 336, .check = C::kByteOrShort, .shorts = &H::dot_range},
    {.tag = 337, .check = C::kAscii, .text = &H::target_printer},
    {.tag = 338, .check = C::kByteOrShort, .shorts = &H::extra_samples},
    {.tag = 339, .check = C::kShort, .shorts = &H::sample_format},
    {.tag = 340, .check = C::kByteShortOrLong, .longs = &H::s_min_sample_value},
    {.tag = 341, .check = C::kByteShortOrLong, .longs = &H::s_max_sample_value},
    {.tag = 342, .check = C::kShort, .shorts = &H::transfer_range},
    {.tag = 512, .check = C::kShort, .single = &H::jpeg_proc},
    {.tag = 513, .check = C::kLong, .single = &H::jpeg_interchange_format},
    {.tag = 514, .check = C::kLong, .single = &H::jpeg_interchange_format_length},
    {.tag = 515, .check = C::kShort, .single = &H::jpeg_restart_interval},
    {.tag = 517, .check = C::kShort, .shorts = &H::jpeg_lossless_predictors},
    {.tag = 518, .check = C::kShort, .shorts = &H::jpeg_point_transforms},
    {.tag = 519, .check = C::kLong, .longs = &H::jpeg_q_tables},
    {.tag = 520, .check = C::kLong, .longs = &H::jpeg_dc_tables},
    {.tag = 521, .check = C::kLong, .longs = &H::jpeg_ac_tables},
    {.tag = 529, .check = C::kRational, .rationals = &H::ycbcr_coefficients},
    {.tag = 530, .check = C::kShort, .shorts = &H::ycbcr_subsampling},
    {.tag = 531, .check = C::kShort, .single = &H::ycbcr_positioning},
    {.tag = 33432, .check = C::kAscii, .text = &H::copyright},
    {.tag = 34675, .check = C::kUndefined, .bytes = &H::icc_profile},
};

// Shared by all readers in the process. The atomic covers the pointer itself, not the probe it
// points to.
std::atomic<const RstTIFFJPEGProbe*> g_jpeg_probe{nullptr};

// Prefix of the rule messages. apply_rules reports under this name too, and the tests compare the
// full text.
const std::string kRules = "RstTIFF6IFDReader::validate_consistency()";

// In TIFF, Compression 2, 3 and 4 are the CCITT codings: modified Huffman, T.4 and T.6.
bool is_ccitt(uint32_t compression) { return compression >= 2 && compression <= 4; }

// A resolution that reads as exactly 0.0; 0/0 and n/0 do not.
bool is_zero(const RstRational& r) { return r.numerator == 0 && r.denominator != 0; }

}  // namespace

// Stores the pointer without copying or owning the probe, so the caller must keep the probe alive
// until it is replaced or removed with null.
void RstTIFF6IFDReader::set_jpeg_probe(const RstTIFFJPEGProbe* probe) { g_jpeg_probe = probe; }

const RstTIFFJPEGProbe* RstTIFF6IFDReader::jpeg_probe() { return g_jpeg_probe; }

// False means that the tag is not one of this reader's, and the header is left as it was. True
// means the tag was recognised, not that its value could be read.
bool RstTIFF6IFDReader::take_entry(const RstReadTIFFIFDEntry& entry, RstTIFFDataInput& in) {
  if (entry.tag == RstTIFF6Types::kJPEGTables) {
    take_jpeg_tables(entry, in);
    return true;
  }
  if (entry.tag == RstTIFF6Types::kReferenceBlackWhite) {
    take_reference_black_white(entry, in);
    return true;
  }
  const Field* field = rst_find_tag_field(kFields, entry.tag);
  if (field == nullptr) return false;
  rst_store_tag_field(*field, entry, in, header_);
  return true;
}

void RstTIFF6IFDReader::take_jpeg_tables(const RstReadTIFFIFDEntry& entry, RstTIFFDataInput& in) {
  check_tag_type(RstTIFFTypeCheck::kUndefined, entry);
  // Stored before any of the early returns below, so the offset is known even when no probe is
  // installed or the stream lies outside the storage.
  header_.jpeg_tables_offset = entry.value;
  // Loaded once into a local, so that the null test and the call below use the same pointer even
  // if another thread installs a different one in between.
  const RstTIFFJPEGProbe* probe = jpeg_probe();
  if (probe == nullptr || probe->tables == nullptr) return;
  // The extent is checked before the seek, so a damaged offset or count is dropped here without a
  // read.
  if (!entry.values_inside_storage(in, entry.values_size())) return;
  in.seek(entry.value);
  // Limits the probe to the entry's own count of bytes; it gets a stream of its own over that part
  // of the file.
  NestedInputStorage stream(&in, entry.count);
  CountedPointer<RstJPEGTables> tables;
  if (!probe->tables(stream, tables)) return;
  if (tables) header_.jpeg_tables = tables;
  // Reached when the stream is JPEG. Tables found now replace earlier ones; if it held none and
  // the header has none from before, the page is marked as failed. A stream that is not JPEG
  // returned above and leaves status alone.
  if (!header_.jpeg_tables) header_.status = -1;
}

// Fills both forms of the tag whichever type the file uses: the rationals and the whole numbers.
// The two vectors end up with the same length, index for index.
void RstTIFF6IFDReader::take_reference_black_white(const RstReadTIFFIFDEntry& entry,
                                                   RstTIFFDataInput& in) {
  check_tag_type(RstTIFFTypeCheck::kLongOrRational, entry);
  RstTIFF6Header& h = header_;
  try {
    if (entry.type == RstTIFFTypes::kRational) {
      if (!entry.read_values(in, h.reference_black_white)) return;
      // Sized after the read, because the number of values comes from the entry.
      h.reference_black_white_values.resize(h.reference_black_white.size());
      for (size_t i = 0; i < h.reference_black_white.size(); ++i) {
        const RstRational& r = h.reference_black_white[i];
        // n/0 has no value; it is taken as 0 rather than converted.
        const double v =
            r.denominator == 0 ? 0.0 : static_cast<double>(r.numerator) / r.denominator + 0.5;
        // The added 0.5 rounds to nearest when the cast truncates: 255/2 gives 127.5, then 128.0,
        // stored as 128. The cap matters because converting a double beyond the uint32_t range is
        // undefined: 4294967295/1 becomes 4294967295.5 and is brought back to 4294967295.
        h.reference_black_white_values[i] = static_cast<uint32_t>(std::min(v, 4294967295.0));
      }
    } else {
      if (!rst_read_tiff_ifd_entry_values(entry, in, h.reference_black_white_values)) return;
      h.reference_black_white.resize(h.reference_black_white_values.size());
      for (size_t i = 0; i < h.reference_black_white_values.size(); ++i) {
        // A LONG value n becomes the rational n/1, so 255 is kept exactly as 255/1.
        h.reference_black_white[i] = {h.reference_black_white_values[i], 1};
      }
    }
  } catch (const std::exception&) {
    // The vectors grow with a count taken from the file, so an allocation can fail here; the
    // exception is turned into a report and does not leave this method.
    rst_report(RST_STATUS_NO_MEMORY, "RstTIFF6IFDReader::take_entry()");
  }
}

bool RstTIFF6IFDReader::create_nested_info(int8_t check_level, RstTIFFDataInput& in) {
  RstTIFF6Header& h = header_;
  // Other compressions have no embedded stream of this kind, which counts as success.
  if (h.compression_ != RstTIFF6Types::kCompressionOJPEG) return true;
  if (h.jpeg_interchange_format == 0 ||
      (!h.strip_offsets.empty() && h.jpeg_interchange_format > h.strip_offsets[0])) {
    // A stream offset of 0 counts as missing, and one beyond the first strip as a conflict. With a
    // first strip at 200, an offset of 300 is reported and moved to 200, while 150 is kept.
    rst_report(check_level <= 1 ? -13 : 13,
               "RstTIFF6IFDReader::create_nested_info()- jpeg_interchange_format doesn't exist "
               "or conflicts with strip_offsets.");
    // Without strips there is nothing to move the offset to, so it stays; the first rule in
    // apply_rules refuses such a page.
    if (!h.strip_offsets.empty()) h.jpeg_interchange_format = h.strip_offsets[0];
  }
  const RstTIFFJPEGProbe* probe = jpeg_probe();
  if (probe == nullptr || probe->nested_header == nullptr) return true;
  const int64_t size = in.size();
  // A negative size is raised to 0 before the unsigned comparison; cast directly it would become a
  // huge number and let every offset pass. It also keeps the length given to the nested stream
  // above 0.
  if (h.jpeg_interchange_format >= static_cast<uint64_t>(std::max<int64_t>(size, 0))) return true;
  // The position is put back on both ways out after the seek, so the caller can go on reading
  // where it was.
  const int64_t back = in.tell();
  in.seek(h.jpeg_interchange_format);
  // Filled apart from nested_info_, so a probe that gives up halfway leaves no half-read header
  // for the rules to use.
  CountedPointer<NestedInfo> info = make_counted<NestedInfo>();
  if (!info) {
    in.seek(back);
    rst_report(RST_STATUS_NO_MEMORY, "RstTIFF6IFDReader::create_nested_info()");
    return false;
  }
  bool found;
  {
    // The inner block ends this stream's life before the outer input is moved back. It runs from
    // the JPEG offset to the end of the file, not just to the end of the strip.
    NestedInputStorage stream(&in, size - h.jpeg_interchange_format);
    found = probe->nested_header(stream, *info);
  }
  in.seek(back);
  if (found) nested_info_ = std::move(info);
  return true;
}

bool RstTIFF6IFDReader::validate_consistency(int8_t check_level, RstTIFFDataInput& in) {
  // A negative level skips even the two silent repairs below.
  if (check_level < 0) return true;
  RstTIFF6Header& h = header_;
  const uint32_t rows = h.rows_per_strip();
  // With one strip, a count of 0 or 0xFFFFFFFF means the whole image, so an image of 4 rows gets
  // 4. With several strips the split cannot be told from this, and the value is left alone.
  if ((rows == 0 || rows == 0xFFFFFFFFu) && h.strip_offsets.size() == 1) {
    h.rows_per_strip_ = h.image_length;
  }
  if (h.bits_per_sample.empty()) {
    try {
      // One bit per sample is the TIFF default for a missing tag. The sample rules later extend
      // this single value to the sample count.
      h.bits_per_sample.assign(1, 1);
    } catch (const std::exception&) {
      rst_report(RST_STATUS_NO_MEMORY, "RstTIFFIFDToTIFF6Header::validate_consistency()");
      return false;
    }
  }
  if (check_level == 0) return true;
  // Must run before the rules, which read nested_info_. It returns false when memory runs out, not
  // when the stream is unreadable.
  if (check_level >= 3 && !create_nested_info(check_level, in)) return false;
  return apply_rules(check_level);
}

bool RstTIFF6IFDReader::apply_rules(int8_t check_level) {
  RstTIFF6Header& h = header_;
  // Null unless an embedded header was read. Where it is set, its values override those of the
  // page in most rules below.
  const NestedInfo* n = nested_info_.get();
  const bool strict = check_level <= 1;
  int status = 1;
  auto report = [&status](int code, const char* words) {
    status = rst_report(code, kRules + " - " + words);
  };
  // Gives the code its sign by level: 204 is reported as -204 at level 1 and as 204 at level 2.
  // Codes passed without it keep their sign at every level.
  auto s = [strict](int code) { return strict ? -code : code; };

  // 1: nothing to read without strips.
  if (h.strip_offsets.empty()) {
    rst_report(-13, kRules + " - strip_offsets doesn't exist.");
    // Leaves at once, because the old-style JPEG rule further down indexes strip_offsets[0].
    return false;
  }
  // 2: the photometric interpretation of the embedded image wins; CCITT
  // codings are always WhiteIsZero.
  if (n != nullptr && n->color_type != nullptr) {
    const uint32_t photometric = RstTIFF6Header::photometric_for(*n);
    if (h.photometric_interpretation != photometric) {
      report(s(204), "photometric_interpretation conflicts with the nested image's one.");
      h.photometric_interpretation = photometric;
    }
  } else if (h.photometric_interpretation != 0 && is_ccitt(h.compression_)) {
    report(s(204), "photometric_interpretation conflicts with the nested image's one.");
    // Taken before the next line overwrites the value, so the header still records that the page
    // had asked for BlackIsZero.
    h.ccitt_black_is_zero = h.photometric_interpretation == RstTIFF6Types::kPhotometricBlackIsZero;
    h.photometric_interpretation = 0;
  }
  // 3 and 4: resolutions.
  const int x_dpi = h.x_dpi();
  // An embedded resolution of 0 means that the stream gives none, and the page's value is then
  // kept. Code 200 marks a conflict, 100 a value that was absent.
  if (n != nullptr && n->x_resolution != 0 && static_cast<int64_t>(n->x_resolution) != x_dpi) {
    report(x_dpi != 0 ? 200 : 100, "x_resolution conflicts with the nested image's one.");
    // The embedded value is in dots per inch, so the unit has to change together with the number.
    h.x_resolution = {n->x_resolution, 1};
    h.resolution_unit = RstTIFF6Types::kResolutionInch;
  } else if (is_zero(h.x_resolution)) {
    report(s(100), "no x_resolution.");
  }
  const int y_dpi = h.y_dpi();
  if (n != nullptr && n->y_resolution != 0 && static_cast<int64_t>(n->y_resolution) != y_dpi) {
    report(y_dpi != 0 ? 200 : 100,
           "y_resolution doesn't exist or conflicts with the nested image's one.");
    h.y_resolution = {n->y_resolution, 1};
    h.resolution_unit = RstTIFF6Types::kResolutionInch;
  } else if (is_zero(h.y_resolution)) {
    report(s(100), "no y_resolution.");
  }
  // 5: the size, taken from the embedded image where there is one.
  if (n == nullptr || h.tile_offsets.size() > 1) {
    // An empty image is refused, and stays refused under an observer that
    // returns.
    if (h.image_width == 0) status = rst_report(-201, kRules);
    if (h.image_length == 0) status = rst_report(-202, kRules);
  } else {
    if (h.image_width != n->width) {
      report(h.image_width != 0 ? 201 : 101,
             "width doesn't exist or conflicts with the nested image's one.");
      h.image_width = n->width;
    }
    // The height is taken over for a page of one strip; with several, one embedded stream need not
    // cover the whole page.
    if (h.strip_offsets.size() == 1 && h.image_length != n->height) {
      report(h.image_length != 0 ? 202 : 102,
             "height doesn't exist or conflicts with the nested image's one.");
      h.image_length = n->height;
      // The strip follows the new height. Otherwise a page corrected from 4 rows to 6 would still
      // claim 4 rows in its one strip and break the rows rule below as well.
      h.rows_per_strip_ = h.image_length;
    }
  }
  // 6: samples per pixel.
  if (n != nullptr) {
    if (h.samples_per_pixel != n->samples_per_pixel) {
      report(h.samples_per_pixel != 0 ? 203 : 103,
             "samples_per_pixel doesn't exist or conflicts with the nested image's one.");
      h.samples_per_pixel = n->samples_per_pixel;
    }
  } else if (const RstColorType* type = h.rst_color_type(); type != nullptr) {
    const uint32_t needed = h.colour_samples(*type);
    const bool gray = type->is_gray() || type->is_gray_reverse();
    // Too few samples are raised to what the colour type needs. Extra samples are cut for one-bit
    // gray alone, so RGB with a fourth sample keeps its 4, while bilevel with 3 drops to 1.
    if (h.samples_per_pixel < needed || (gray && h.samples_per_pixel > needed &&
                                         !h.bits_per_sample.empty() && h.bits_per_sample[0] == 1)) {
      report(s(203),
             "samples_per_pixel doesn't exist or conflicts with photometric_interpretation.");
      h.samples_per_pixel = needed;
    }
  }
  // 7: one BitsPerSample value per sample. A sample count no SHORT can hold
  // is damage, not something to size a vector by.
  if (h.bits_per_sample.size() != h.samples_per_pixel) {
    // Also reached when the rule above has just changed the sample count, so one damaged count can
    // give two reports of 203.
    report(s(203), "bits_per_sample doesn't exist or conflicts with samples_per_pixel.");
    if (h.samples_per_pixel > 0xFFFF) {
      rst_report(-13, kRules + " - samples_per_pixel is out of range.");
      return false;
    }
    try {
      const uint16_t last = h.bits_per_sample.empty() ? 1 : h.bits_per_sample.back();
      // Repeats the last value or cuts the surplus: {8} for 3 samples becomes {8, 8, 8}, and {1,
      // 1, 1} for 1 sample becomes {1}.
      h.bits_per_sample.resize(h.samples_per_pixel, last);
    } catch (const std::exception&) {
      rst_report(RST_STATUS_NO_MEMORY, kRules);
      return false;
    }
  }
  // 8: bits per sample.
  if (!h.bits_per_sample.empty()) {
    if (n != nullptr) {
      if (h.bits_per_sample[0] != n->bits_per_sample) {
        report(203, "bits_per_sample conflicts with the nested image's one.");
        std::fill(h.bits_per_sample.begin(), h.bits_per_sample.end(),
                  static_cast<uint16_t>(n->bits_per_sample));
      }
    } else if (h.bits_per_sample[0] != 1 &&
               (is_ccitt(h.compression_) || h.compression_ == RstTIFF6Types::kCompressionJBIGT85)) {
      report(s(203), "bits_per_sample conflicts with compression.");
      // These codings hold one-bit images, so a depth such as 8 cannot describe their data.
      h.bits_per_sample[0] = 1;
    }
  }
  // 9: rows per strip.
  if (h.rows_per_strip() > h.image_length ||
      (h.strip_offsets.size() == 1 && h.image_length != h.rows_per_strip())) {
    // A single strip has to span the image exactly; with several, a strip may be shorter than the
    // image but not longer.
    report(s(13), "rows_per_strip conflicts with image_length.");
    h.rows_per_strip_ = h.image_length;
  }
  // 10: planar configuration.
  if (h.planar_configuration != 1 && (n != nullptr || h.samples_per_pixel == 1)) {
    report(s(13), "planar_configuration conflicts with other attributes.");
    // With one sample there are no planes to separate, and an embedded image is taken as
    // interleaved.
    h.planar_configuration = 1;
  }
  // 11: the interchange stream of an old-style JPEG page and its strips.
  if (h.compression_ == RstTIFF6Types::kCompressionOJPEG && !h.strip_byte_counts.empty() &&
      h.jpeg_interchange_format != 0) {
    // Widened to 64 bits so that j + l cannot wrap around for large offsets.
    const uint64_t j = h.jpeg_interchange_format;
    const uint64_t l = h.jpeg_interchange_format_length;
    const uint64_t first = h.strip_offsets[0];
    if (j > first || first > j + l) {
      report(13, "jpeg_interchange_format_length is too small or something wrong.");
      // The first strip starts before the stream or past its stated end, so the strips are marked
      // as lying apart from it.
      h.jpeg_strips_separate = true;
    } else if (j + l == first) {
      report(s(13), "jpeg_interchange_format_length is too small.");
      // The stream is stated to end just where the first strip begins, so the strip's bytes are
      // added: with j = 100, l = 50 and a strip of 30 bytes at 150, the length becomes 80. The sum
      // is capped at the largest 32-bit value.
      h.jpeg_interchange_format_length =
          static_cast<uint32_t>(std::min<uint64_t>(l + h.strip_byte_counts[0], 0xFFFFFFFFu));
    }
  }
  // 12: one byte count per strip.
  if (h.strip_byte_counts.size() != h.strip_offsets.size()) {
    report(13, "invalid strip_byte_counts.");
    try {
      // Missing counts become 0 and surplus ones are dropped, so both vectors can share one index
      // afterwards.
      h.strip_byte_counts.resize(h.strip_offsets.size(), 0);
    } catch (const std::exception&) {
      rst_report(RST_STATUS_NO_MEMORY, kRules);
      return false;
    }
  }
  // 13: YCbCr sub-sampling when the page gives none.
  if (h.ycbcr_subsampling.empty() &&
      h.photometric_interpretation == RstTIFF6Types::kPhotometricYCbCr) {
    const bool whole = h.compression_ == RstTIFF6Types::kCompressionNone &&
                       !h.strip_byte_counts.empty() &&
                       h.row_bytes() * h.rows_per_strip() == h.strip_byte_counts[0];
    // Uncompressed data whose first strip is exactly full-size rows has no reduced chroma, so the
    // factor is 1. Otherwise the TIFF default of 2 by 2 applies. Nothing is reported.
    const uint16_t factor = whole ? 1 : 2;
    h.ycbcr_subsampling.assign(2, factor);
  }
  return status > 0;
}
