/*
 * Turns a page's TIFF fields into an IFD and keeps the strip offsets and byte counts in the file
 * up to date while the strips are written. The fields are filled from a link, validated so that
 * the strip vectors have one slot per strip, laid out in the file and then encoded. Encoding also
 * records where the offset and count fields lie, and strip_start and strip_end patch values there,
 * so write has to come before them and they must alternate, once per strip. snapshot_ decides
 * whether a header is validated again, which matters because validation zeroes the strip offsets.
 */
#include "raster/tiff/RstWriteTIFFHeader.h"

#include <new>
#include <numeric>

#include "raster/core/RstStatusCenter.h"
#include "raster/tiff/RstTIFFByteSink.h"

namespace {

constexpr const char* kConstructorText = "RstWriteTIFFHeader::RstWriteTIFFHeader()";
constexpr const char* kValidateText = "RstWriteTIFFHeader::validate_attributes()";
constexpr const char* kTileSpecsText = "RstWriteTIFFHeader::tile_specs()";
constexpr const char* kCreateIfdText = "RstWriteTIFFHeader::create_ifd()";
constexpr const char* kRstHeaderText = "RstWriteTIFFHeader::rst_header()";

// The most strips a page can have: their offsets and byte counts alone must
// fit in a file whose offsets are TIFF LONGs.
constexpr uint64_t kMaxStrips = RstTIFFTypes::kMaxOffset / 8;

// Rounds up to the next even offset: 209 becomes 210 and 210 stays.
uint64_t even(uint64_t offset) { return (offset + 1) & ~uint64_t{1}; }

// Turns a failed allocation into a false return, so that validation can report it instead of
// throwing.
template <typename T>
bool assign_zeros(std::vector<T>& v, size_t n) {
  try {
    v.assign(n, 0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

RstWriteTIFFHeader::RstWriteTIFFHeader()
    : RstTIFFFXHeader(RstTIFFTypes::kLittleEndian), snapshot_(RstTIFFTypes::kLittleEndian) {
  // A fresh header always differs from its snapshot.
  snapshot_.artist = "initial values";
}

// The global parameters are dropped after the base assignment and made again from `from`, so the
// object held here is a write-side one that can build its own IFD. Without parameters in `from`,
// the header has none.
RstWriteTIFFHeader::RstWriteTIFFHeader(const RstTIFFFXHeader& from) : RstWriteTIFFHeader() {
  RstTIFFFXHeader::operator=(from);
  global_parameters_.reset();
  if (from.global_parameters() != nullptr) set_global_parameters(*from.global_parameters());
}

// Delegates first, so that snapshot_ has its starting value; the assignment does not copy it, and
// the copy therefore builds its own IFD on first use.
RstWriteTIFFHeader::RstWriteTIFFHeader(const RstWriteTIFFHeader& other) : RstWriteTIFFHeader() {
  *this = other;
}

// Makes a page header from a preset for one link. The link is checked here with adjustment on, so
// rst_header is told not to check again. A constructor cannot return a failure: a link that does
// not fit is reported, and the size and colour fields keep the preset's values.
RstWriteTIFFHeader::RstWriteTIFFHeader(const RstWriteTIFFHeader& preset, const RstHeader& link,
                                       int order)
    : RstWriteTIFFHeader() {
  *this = preset;
  byte_order = order;
  if (!valid_link(link, true)) {
    rst_report(-3, kRstHeaderText);
  } else {
    rst_header(link, false);
  }
  // The preset may have been written already. Its file positions and strip counter mean nothing
  // for this page, which starts again at strip 0.
  strip_offsets_position = 0;
  strip_byte_counts_position = 0;
  jpeg_length_position = 0;
  current_strip = 0;
}

// snapshot_ and ifd_ are left alone, so the target's entries are rebuilt from its own fields. The
// children are shared: both headers hold the same counted objects afterwards.
RstWriteTIFFHeader& RstWriteTIFFHeader::operator=(const RstWriteTIFFHeader& other) {
  if (this == &other) return *this;
  RstTIFFFXHeader::operator=(other);
  strip_offsets_position = other.strip_offsets_position;
  strip_byte_counts_position = other.strip_byte_counts_position;
  jpeg_length_position = other.jpeg_length_position;
  current_strip = other.current_strip;
  children = other.children;
  // The table is copied rather than shared. The reset comes first so that a failed copy leaves no
  // table, and tile_specs then builds a new one.
  write_tile_spec_cache_.reset();
  if (other.write_tile_spec_cache_) {
    try {
      write_tile_spec_cache_ = make_counted<RstTileSpecArray>(*other.write_tile_spec_cache_);
    } catch (const std::bad_alloc&) {
    }
    if (!write_tile_spec_cache_) rst_report(-1, kConstructorText);
  }
  return *this;
}

// Makes the write-side kind of parameters, which has an IFD of its own. Null when memory runs out.
RstTIFFGlobalParameters* RstWriteTIFFHeader::create_global_parameters() {
  return new (std::nothrow) RstWriteTIFFGlobalParameters();
}

// Null both when there are no parameters and when the ones held are a plain read-side object;
// callers that must tell these apart have to look at global_parameters_ itself.
RstWriteTIFFGlobalParameters* RstWriteTIFFHeader::write_global_parameters() const {
  return dynamic_cast<RstWriteTIFFGlobalParameters*>(global_parameters_.get());
}

bool RstWriteTIFFHeader::set_global_parameters(const RstTIFFGlobalParameters& values) {
  // Parameters held as a plain read-side object are replaced by a write-side
  // copy, which can build its own IFD.
  if (RstWriteTIFFGlobalParameters* held = write_global_parameters()) {
    held->assign_values(values);
    return true;
  }
  CountedPointer<RstTIFFGlobalParameters> made;
  try {
    made.reset(new (std::nothrow) RstWriteTIFFGlobalParameters(values));
  } catch (const std::bad_alloc&) {
  }
  // A null from new and a bad_alloc thrown while the values are copied both end here, with the
  // parameters held before left in place.
  if (!made) {
    rst_report(-1, kTileSpecsText);
    return false;
  }
  global_parameters_ = std::move(made);
  return true;
}

// Copies the link's size, samples and colour into the TIFF fields. `check` is false when the
// caller has already run valid_link. The colour type is looked at last, so after a false return
// the size and sample fields may already have changed.
bool RstWriteTIFFHeader::rst_header(const RstHeader& link, bool check) {
  if (check && !valid_link(link, true)) {
    rst_report(-3, kRstHeaderText);
    return false;
  }
  image_width = link.width;
  // A link whose height is not known yet writes an open length.
  image_length = link.height == 0 ? 0xFFFFFFFFu : link.height;
  samples_per_pixel = link.samples_per_pixel;
  try {
    // One value per sample, as build_entries requires: three samples of 8 bits give {8, 8, 8}.
    bits_per_sample.assign(link.samples_per_pixel, static_cast<uint16_t>(link.bits_per_sample));
  } catch (const std::bad_alloc&) {
    rst_report(-1, kRstHeaderText);
    return false;
  }
  rst_colormap(link.colormap);
  const RstColorType* t = link.color_type;
  // Factors of 1 and 1 mean that chroma is not subsampled. They are filled in where the header has
  // none, so a subsampling that was set beforehand survives.
  auto ensure_subsampling = [this] {
    if (ycbcr_subsampling.empty()) ycbcr_subsampling = {1, 1};
  };
  // The first matching branch decides. An RGB type with a colormap becomes a palette image, since
  // the colours are then in the map and the samples are indexes.
  if (t != nullptr && t->is_rgb()) {
    photometric_interpretation = link.colormap ? kPhotometricPalette : kPhotometricRGB;
  } else if (t != nullptr && t->is_ycbcr()) {
    photometric_interpretation = kPhotometricYCbCr;
    ensure_subsampling();
  } else if (t != nullptr && t->is_lstar()) {
    photometric_interpretation = kPhotometricITULab;
  } else if (t != nullptr && t == RstColorType::itu_lab()) {
    photometric_interpretation = kPhotometricITULab;
    ensure_subsampling();
  } else if (t != nullptr && t == RstColorType::lab()) {
    photometric_interpretation = kPhotometricICCLab;
    ensure_subsampling();
  } else if (t != nullptr && (t->is_cmyk() || t->is_cmy())) {
    photometric_interpretation = kPhotometricSeparated;
  } else if (t != nullptr && t->is_gray()) {
    photometric_interpretation = kPhotometricBlackIsZero;
  } else if (t != nullptr && t->is_gray_reverse()) {
    photometric_interpretation = kPhotometricWhiteIsZero;
  } else {
    rst_report(-50, "RstWriteTIFFHeader::rst_header() - not supported color type.");
    return false;
  }
  return true;
}

// Tells whether the link's data can be stored under the current Compression. With `adjust`, the
// check may also change t4_options to suit the link; otherwise the header is not touched.
bool RstWriteTIFFHeader::valid_link(const RstHeader& link, bool adjust) {
  // The TIFF fields hold samples and bits as SHORTs.
  if (link.samples_per_pixel == 0 || link.samples_per_pixel > 0xFFFF || link.bits_per_sample == 0 ||
      link.bits_per_sample > 0xFFFF) {
    return false;
  }
  // A page smaller than its halftone cell or tile is refused. Fields that are 0 never refuse
  // anything here, since the sizes are unsigned.
  if (link.width < cell_width || link.width < tile_width || link.height < cell_length ||
      link.height < tile_length) {
    return false;
  }
  const int e = link.encode_type;
  const uint32_t b = link.bits_per_sample;
  const uint32_t s = link.samples_per_pixel;
  const bool m = static_cast<bool>(link.colormap);
  const RstColorType* t = link.color_type;
  // Raw here means that the writer still has to code the data. Run-length input counts as raw for
  // the CCITT compressions, but the JPEG and JBIG cases below test for kRaw itself and refuse it.
  const bool raw = e == RstEncodeType::kRaw || e == RstEncodeType::kRunLength;
  const bool bilevel = b == 1 && s == 1 && !m;
  auto is = [t](bool (RstColorType::*predicate)() const) {
    return t != nullptr && (t->*predicate)();
  };
  switch (compression_) {
    case kCompressionCCITTRLE:
      if (!(raw || e == RstEncodeType::kMH) || !bilevel) return false;
      break;
    case kCompressionCCITTT4:
      if (!(raw || e == RstEncodeType::kMH || e == RstEncodeType::kMR) || !bilevel) return false;
      // Coded T.4 data is copied as it is, so the option must say what it holds: MR data sets the
      // two-dimensional bit and MH data clears it. Raw input leaves the caller's choice, because
      // the encoding is still to be done.
      if (adjust && e == RstEncodeType::kMR) t4_options |= kT4TwoDimensional;
      if (adjust && e == RstEncodeType::kMH) t4_options &= ~kT4TwoDimensional;
      break;
    case kCompressionCCITTT6:
      if (!(raw || e == RstEncodeType::kMMR) || !bilevel) return false;
      break;
    case kCompressionOJPEG:
    case kCompressionJPEG:
      if (!(e == RstEncodeType::kRaw || e == RstEncodeType::kJPEG)) return false;
      // Samples of 8 or 12 bits, in one, three or four components and without a palette. An 8-bit
      // RGB link passes; the same link with a colormap does not.
      if (!(b == 8 || b == 12) || !(s == 1 || s == 3 || s == 4) || m) return false;
      // The old JPEG form takes fewer colour types than the new one: a Lab link passes under
      // kCompressionJPEG and fails here. validate_attributes applies the matching limit to the
      // photometric value.
      if (compression_ == kCompressionOJPEG &&
          !(is(&RstColorType::is_gray) || is(&RstColorType::is_gray_reverse) ||
            is(&RstColorType::is_rgb) || is(&RstColorType::is_ycbcr) ||
            is(&RstColorType::is_cmyk) || is(&RstColorType::is_cmy))) {
        return false;
      }
      break;
    case kCompressionJBIGT85:
      if (!(e == RstEncodeType::kRaw || e == RstEncodeType::kJBIGT85) || !bilevel) return false;
      break;
    case kCompressionJBIGT43: {
      if (!(e == RstEncodeType::kRaw || e == RstEncodeType::kJBIGT43)) return false;
      // The accepted shapes are one bit per component for RGB, CMY and CMYK, 2 to 12 bits for
      // three-component ITULab, a palette of ITULab colours, and gray of 2 to 16 bits. An 8-bit
      // ITULab link with three samples passes, while 8-bit RGB and one-bit gray do not.
      const bool rgb_or_cmy =
          (is(&RstColorType::is_rgb) || is(&RstColorType::is_cmy)) && b == 1 && s == 3;
      const bool cmyk = is(&RstColorType::is_cmyk) && b == 1 && s == 4;
      const bool itu_lab =
          t == RstColorType::itu_lab() && ((b >= 2 && b <= 12 && s == 3) || (s == 1 && m));
      const bool gray = (is(&RstColorType::is_gray) || is(&RstColorType::is_gray_reverse)) &&
                        b >= 2 && b <= 16 && !m;
      if (!(rgb_or_cmy || cmyk || itu_lab || gray)) return false;
      break;
    }
    default:
      break;
  }
  // Coded data is copied into the strips as it comes, so several strips need
  // every strip's byte count beforehand.
  if (!raw) {
    const bool several_strips = (rows_per_strip_ >= 2 && link.height > rows_per_strip_) ||
                                strip_row_counts.size() >= 2 ||
                                (tile_width >= 2 && link.width > tile_width) ||
                                (tile_length >= 2 && link.height > tile_length);
    if (several_strips) {
      if (strip_byte_counts.empty()) return false;
      for (uint32_t count : strip_byte_counts) {
        // A count of 0 stands for a size not known yet, so a single zero is enough to refuse the
        // link.
        if (count == 0) return false;
      }
    }
  }
  // CMYK with a single sample is refused under every Compression, with or without a colormap.
  return !(is(&RstColorType::is_cmyk) && s == 1);
}

// The child takes the parent's byte order, because one TIFF file has one order throughout.
// Children belong in the header before it is validated, as that is when sub_ifds gets a slot for
// each.
bool RstWriteTIFFHeader::add_child(const RstHeader& link, const RstWriteTIFFHeader& preset) {
  CountedPointer<RstWriteTIFFHeader> child(new (std::nothrow)
                                               RstWriteTIFFHeader(preset, link, byte_order));
  if (child) {
    try {
      children.push_back(child);
      return true;
    } catch (const std::bad_alloc&) {
    }
  }
  rst_report(-1, "RstWriteTIFFHeader::add_child()");
  return false;
}

// Mends the strip layout instead of refusing it. Row counts must add up to the image length:
// {1000, 1000, 200} fits 2200 rows, while any other total drops the list and rows_per_strip_ takes
// over. False means that something was mended with a report, and validate_attributes carries on
// regardless.
bool RstWriteTIFFHeader::validate_strip_attrs() {
  bool result = true;
  if (!strip_row_counts.empty()) {
    const uint64_t total =
        std::accumulate(strip_row_counts.begin(), strip_row_counts.end(), uint64_t{0});
    if (total != image_length) {
      rst_report(202,
                 "RstWriteTIFFHeader::validate_strip_attrs() - strip_row_counts' total != "
                 "image_length.");
      strip_row_counts.clear();
      result = false;
    }
  }
  if (!strip_row_counts.empty()) return result;
  if (rows_per_strip_ != 0 && image_length >= rows_per_strip_) return result;
  if (image_length < rows_per_strip_) {
    rst_report(202, "RstWriteTIFFHeader::validate_strip_attrs() -  rows_per_strip > image_length.");
    result = false;
  }
  // Reached with 0 rows per strip, which is changed silently, or with more rows than the image
  // has. Both make the page a single strip.
  rows_per_strip_ = image_length;
  return result;
}

// Brings the fields into a state that can be written, and is not a pure check: it mends strips,
// drops subsampling, fills in byte counts and clears offsets. The strip layout is settled first
// because the strip count depends on it.
bool RstWriteTIFFHeader::validate_attributes() {
  validate_strip_attrs();
  if (image_length == 0 || image_width == 0) return false;
  const uint64_t n = image_strips_count();
  if (n == 0 || n > kMaxStrips) return false;
  // A list of two or more counts must match the strips exactly. A shorter list is extended with
  // zeros further down, so with three strips a single count c becomes {c, 0, 0} before any sizes
  // are calculated.
  if (strip_byte_counts.size() >= 2 && strip_byte_counts.size() != n) return false;
  if (n > 1 && (tile_length != 0 || tile_width != 0)) return false;
  if (compression_ == kCompressionOJPEG) {
    switch (photometric_interpretation) {
      case kPhotometricWhiteIsZero:
      case kPhotometricBlackIsZero:
      case kPhotometricRGB:
      case kPhotometricSeparated:
      case kPhotometricYCbCr:
        break;
      default:
        return false;
    }
  }
  // Subsampling describes chroma planes, so for other photometric values it is removed and
  // build_entries writes no tag for it.
  if (photometric_interpretation != kPhotometricYCbCr &&
      photometric_interpretation != kPhotometricICCLab &&
      photometric_interpretation != kPhotometricITULab) {
    ycbcr_subsampling.clear();
  }
  if (strip_byte_counts.size() < n) {
    try {
      strip_byte_counts.resize(n, 0);
    } catch (const std::bad_alloc&) {
      rst_report(-1, kValidateText);
      return false;
    }
    // An open image length is left out, since the size of its last strip cannot be known; those
    // counts stay 0 until strip_end fills them in.
    if (compression_ == kCompressionNone && image_length != 0xFFFFFFFFu) {
      // Uncompressed strips have known sizes; each must fit a TIFF LONG.
      const uint64_t row = row_bytes();
      auto fits = [](uint64_t bytes) { return bytes <= RstTIFFTypes::kMaxOffset; };
      if (strip_row_counts.empty()) {
        const uint64_t r = rows_per_strip_;
        // The last strip takes what is left. With 2200 rows, 1000 per strip and 250 bytes per row,
        // n is 3, last_rows is 200 and the counts are 250000, 250000 and 50000. Both sizes are
        // tested before the casts, which would cut a larger value silently.
        const uint64_t last_rows = image_length - r * (n - 1);
        if (!fits(r * row) || !fits(last_rows * row)) return false;
        for (uint64_t i = 0; i + 1 < n; ++i) strip_byte_counts[i] = static_cast<uint32_t>(r * row);
        strip_byte_counts[n - 1] = static_cast<uint32_t>(last_rows * row);
      } else {
        for (uint64_t i = 0; i < n; ++i) {
          const uint64_t bytes = row * strip_row_counts[i];
          if (!fits(bytes)) return false;
          strip_byte_counts[i] = static_cast<uint32_t>(bytes);
        }
      }
    }
  }
  // Offsets hold for one place in the file, so they start again from 0, meaning not known. Calling
  // this after layout therefore loses what layout assigned.
  jpeg_interchange_format = 0;
  if (!assign_zeros(strip_offsets, n) || !assign_zeros(sub_ifds, children.size())) {
    rst_report(-1, kValidateText);
    return false;
  }
  return true;
}

// Returns the strip table, built on the first successful call and handed out unchanged after that.
// Failures, and an empty table, are not cached: the caller gets null, and the next call tries
// again.
CountedPointer<RstTileSpecArray> RstWriteTIFFHeader::tile_specs() {
  if (write_tile_spec_cache_) return write_tile_spec_cache_;
  if (!validate_attributes()) {
    rst_report(-13, kTileSpecsText);
    return write_tile_spec_cache_;
  }
  try {
    CountedPointer<RstTileSpecArray> table;
    // Old-style JPEG is one interchange stream, so the table has a single entry covering the whole
    // image. Its size is 0 while the stream's length is unknown.
    if (compression_ == kCompressionOJPEG) {
      table = make_counted<RstTileSpecArray>(std::vector<uint32_t>{jpeg_interchange_format_length},
                                             image_width, image_length);
    } else if (is_tiled()) {
      rst_report(-50, "RstWriteTIFFHeader::tile_specs() - writing tiled image is not supported.");
      return write_tile_spec_cache_;
    } else {
      std::vector<uint32_t> rows = strip_row_counts;
      if (rows.empty()) {
        const uint32_t n = image_strips_count();
        rows.assign(n, rows_per_strip_);
        // Validation has ruled out a strip count of 0, so this index is in range. For 2200 rows at
        // 1000 per strip the list becomes {1000, 1000, 200}.
        rows[n - 1] = image_length - rows_per_strip_ * (n - 1);
      }
      table = make_counted<RstTileSpecArray>(strip_byte_counts, image_width, rows);
    }
    if (!table) {
      rst_report(-1, kTileSpecsText);
    } else if (!table->empty()) {
      write_tile_spec_cache_ = std::move(table);
    }
  } catch (const std::bad_alloc&) {
    rst_report(-1, kTileSpecsText);
  }
  return write_tile_spec_cache_;
}

bool RstWriteTIFFHeader::create_ifd() {
  if (!validate_attributes()) {
    rst_report(-13, kTileSpecsText);
    return false;
  }
  if (!build_entries()) return false;
  // Taken last for two reasons: validation itself changes fields, which must not count as later
  // changes, and a failed build has to leave the header looking changed so that the next attempt
  // validates again.
  snapshot_ = static_cast<const RstTIFFFXHeader&>(*this);
  return true;
}

// Fills the entry list from the fields as they stand, without validating, so offsets already
// assigned survive. It may run any number of times, since the list is emptied first.
bool RstWriteTIFFHeader::build_entries() {
  // Fields written with a fixed count must hold that many values; a shorter
  // field would be read past its end.
  const uint64_t spp = samples_per_pixel;
  const bool short_field = bits_per_sample.size() < spp ||
                           (!page_number.empty() && page_number.size() < 2) ||
                           (!decode.empty() && decode.size() < spp) ||
                           (!default_image_color.empty() && default_image_color.size() < spp) ||
                           (!ycbcr_coefficients.empty() && ycbcr_coefficients.size() < 3) ||
                           (!ycbcr_subsampling.empty() && ycbcr_subsampling.size() < 2) ||
                           (!image_layer.empty() && image_layer.size() < 2) || spp > 0xFFFF;
  if (short_field) {
    rst_report(-13,
               "RstWriteTIFFHeader::create_ifd() - a field holds fewer values than "
               "its tag is written with.");
    return false;
  }

  auto& entries = ifd_.entries;
  entries.clear();
  try {
    // Enough for all the add calls below, so push_back in the lambda, outside this try block,
    // never has to allocate. Raise it when new tags would exceed it.
    entries.reserve(52);
  } catch (const std::bad_alloc&) {
    rst_report(-1, kCreateIfdText);
    return false;
  }
  bool too_long = false;
  auto add = [&entries, &too_long](uint32_t tag, uint32_t type, uint64_t count, uint32_t value,
                                   const void* data) {
    // The count is cut to 32 bits just below, so an oversized one is remembered here and the whole
    // list is thrown away at the end.
    if (count > 0xFFFFFFFFu) too_long = true;
    RstWriteTIFFIFDEntry e;
    e.set(tag, type, static_cast<uint32_t>(count), value, data);
    entries.push_back(e);
  };
  auto add_text = [&add](uint32_t tag, const std::string& text) {
    // A TIFF ASCII count includes the closing NUL, so "scan" is written with a count of 5. Empty
    // texts get no entry.
    if (!text.empty()) add(tag, kAscii, text.size() + 1, 0, text.c_str());
  };
  const bool layer_with_position = is_background_layer() || is_foreground_layer();
  const RstRational zero{0, 1};

  // TIFF wants the entries of an IFD in ascending tag order and the calls below follow it, so a
  // new tag has to go in at its numeric place.
  add(kNewSubfileType, kLong, 1, new_subfile_type, nullptr);
  add(kImageWidth, kLong, 1, image_width, nullptr);
  add(kImageLength, kLong, 1, image_length, nullptr);
  add(kBitsPerSample, kShort, spp, 0, bits_per_sample.data());
  add(kCompression, kShort, 1, compression_, nullptr);
  add(kPhotometricInterpretation, kShort, 1, photometric_interpretation, nullptr);
  // 1 is the TIFF default for this tag, so leaving the entry out says the same.
  if (threshholding != 1) add(kThreshholding, kShort, 1, threshholding, nullptr);
  add(kFillOrder, kShort, 1, fill_order, nullptr);
  add_text(kDocumentName, document_name);
  add_text(kImageDescription, image_description);
  add_text(kMake, make);
  add_text(kModel, model);
  add(kStripOffsets, kLong, strip_offsets.size(), 0, strip_offsets.data());
  add(kOrientation, kShort, 1, orientation, nullptr);
  add(kSamplesPerPixel, kShort, 1, samples_per_pixel, nullptr);
  // RowsPerStrip and StripRowCounts exclude each other: strips of varying height are described by
  // the second, which is added further down.
  if (strip_row_counts.empty() && rows_per_strip_ != 0) {
    add(kRowsPerStrip, kLong, 1, rows_per_strip_, nullptr);
  }
  if (!strip_byte_counts.empty()) {
    add(kStripByteCounts, kLong, strip_byte_counts.size(), 0, strip_byte_counts.data());
  }
  add(kXResolution, kRational, 1, 0, &x_resolution);
  add(kYResolution, kRational, 1, 0, &y_resolution);
  // An ordinary page leaves out a position of 0, but a background or foreground layer states it
  // even then.
  if (!(x_position == zero) || layer_with_position) {
    add(kXPosition, kRational, 1, 0, &x_position);
  }
  if (!(y_position == zero) || layer_with_position) {
    add(kYPosition, kRational, 1, 0, &y_position);
  }
  if (compression_ == kCompressionCCITTT4) add(kT4Options, kLong, 1, t4_options, nullptr);
  if (compression_ == kCompressionCCITTT6) add(kT6Options, kLong, 1, t6_options, nullptr);
  add(kResolutionUnit, kShort, 1, resolution_unit, nullptr);
  if (!page_number.empty()) add(kPageNumber, kShort, 2, 0, page_number.data());
  add_text(kSoftware, software);
  add_text(kDateTime, date_time);
  add_text(kArtist, artist);
  add_text(kHostComputer, host_computer);
  if (!color_map.empty()) add(kColorMap, kShort, color_map.size(), 0, color_map.data());
  // These three fields use kAbsent for "not set", because 0 is a meaningful value and is written.
  if (bad_fax_lines != kAbsent) add(kBadFaxLines, kLong, 1, bad_fax_lines, nullptr);
  if (clean_fax_data != kAbsent) add(kCleanFaxData, kShort, 1, clean_fax_data, nullptr);
  if (consecutive_bad_fax_lines != kAbsent) {
    add(kConsecutiveBadFaxLines, kLong, 1, consecutive_bad_fax_lines, nullptr);
  }
  if (!sub_ifds.empty()) add(kSubIFDs, kLong, sub_ifds.size(), 0, sub_ifds.data());
  add_text(kTargetPrinter, target_printer);
  if (indexed != 0) add(kIndexed, kShort, 1, indexed, nullptr);
  if (global_parameters_) add(kGlobalParametersIFD, kLong, 1, 0, &global_parameters_ifd);
  if (!decode.empty()) add(kDecode, kSRational, 2 * spp, 0, decode.data());
  if (!default_image_color.empty()) {
    add(kDefaultImageColor, kShort, spp, 0, default_image_color.data());
  }
  if (compression_ == kCompressionOJPEG) {
    add(kJPEGProc, kShort, 1, jpeg_proc, nullptr);
    add(kJPEGInterchangeFormat, kLong, 1, 0, &jpeg_interchange_format);
    // May still be 0 here; strip_end then patches the real length into the file.
    add(kJPEGInterchangeFormatLength, kLong, 1, jpeg_interchange_format_length, nullptr);
    add(kJPEGRestartInterval, kShort, 1, jpeg_restart_interval, nullptr);
  }
  if (!ycbcr_coefficients.empty()) {
    add(kYCbCrCoefficients, kRational, 3, 0, ycbcr_coefficients.data());
  }
  if (!ycbcr_subsampling.empty()) {
    add(kYCbCrSubSampling, kShort, 2, 0, ycbcr_subsampling.data());
  }
  if (ycbcr_positioning != 1) add(kYCbCrPositioning, kShort, 1, ycbcr_positioning, nullptr);
  if (!strip_row_counts.empty()) {
    add(kStripRowCounts, kLong, strip_row_counts.size(), 0, strip_row_counts.data());
  }
  add_text(kCopyright, copyright);
  if (!icc_profile.empty()) {
    add(kInterColorProfile, kUndefined, icc_profile.size(), 0, icc_profile.data());
  }
  if (!image_layer.empty()) add(kImageLayer, kLong, 2, 0, image_layer.data());
  if (too_long) {
    entries.clear();
    rst_report(-13, "RstWriteTIFFHeader::create_ifd() - a field is too long for a TIFF file.");
    return false;
  }
  return true;
}

// A changed header goes through validation again, which clears its offsets. An unchanged one has
// just its entries rebuilt and keeps them.
bool RstWriteTIFFHeader::ensure_ifd() {
  if (differs(snapshot_)) return create_ifd();
  return build_entries();
}

uint64_t RstWriteTIFFHeader::ifd_size() { return ensure_ifd() ? ifd_.size() : 0; }

// Assigns file offsets in the order own IFD, global parameters, children, strip data. If the IFD
// starts at 8 and takes 201 bytes, the next free byte is 209 and the global parameters go to 210.
// Each offset is compared with kMaxOffset before it is narrowed to 32 bits.
bool RstWriteTIFFHeader::layout(uint32_t position) {
  // Every offset below is even only when the IFD starts on an even one.
  if (position % 2 != 0) return false;
  const uint64_t own_size = ifd_size();
  if (own_size == 0) return false;
  uint64_t a = position + own_size;
  if (RstWriteTIFFGlobalParameters* globals = write_global_parameters()) {
    const uint64_t at = even(a);
    const uint64_t size = globals->ifd_size();
    if (at > kMaxOffset || size == 0) return false;
    global_parameters_ifd = static_cast<uint32_t>(at);
    a = at + size;
  }
  // Children added after the strip vectors were sized have no SubIFDs slot.
  if (sub_ifds.size() != children.size()) return false;
  for (size_t i = 0; i < children.size(); ++i) {
    const uint64_t at = even(a);
    if (at > kMaxOffset || !children[i]->ensure_ifd()) return false;
    sub_ifds[i] = static_cast<uint32_t>(at);
    a = at + children[i]->ifd_.size();
  }
  // A layer's strip offsets are not predicted here. Those that are 0 are filled in by strip_start.
  if (is_mrc_layer()) return true;
  if (a > kMaxOffset || strip_offsets.empty()) return false;
  jpeg_interchange_format = static_cast<uint32_t>(a);
  strip_offsets[0] = static_cast<uint32_t>(a);
  // A strip's offset is known when the one before it and that one's byte
  // count are known; the others stay 0 until their strip is written.
  for (size_t j = 1; j < strip_offsets.size(); ++j) {
    const uint64_t before = strip_offsets[j - 1];
    const uint64_t count = j - 1 < strip_byte_counts.size() ? strip_byte_counts[j - 1] : 0;
    const uint64_t at = before != 0 && count != 0 ? before + count : 0;
    if (at > kMaxOffset) return false;
    strip_offsets[j] = static_cast<uint32_t>(at);
  }
  return true;
}

// Appends the IFD, followed by that of the global parameters, to `bytes` as they will stand at
// `position` in the file. The children's IFDs are given offsets by the layout but are not among
// these bytes.
bool RstWriteTIFFHeader::encode(uint64_t position, std::vector<uint8_t>& bytes) {
  if (position > kMaxOffset) {
    rst_report(-11, "RstWriteTIFFHeader::write() - can't write anymore. size too large");
    return false;
  }
  if (!ensure_ifd()) return false;
  if (!layout(static_cast<uint32_t>(position))) {
    rst_report(-11, "RstWriteTIFFHeader::write() - can't write anymore. size too large");
    return false;
  }
  // The layout filled in offsets: point the entries at them once more, but
  // do not rebuild (a rebuild clears the offsets it has just assigned).
  if (!build_entries()) return false;
  const size_t start = bytes.size();
  RstIFDValuePositions positions;
  if (!ifd_.encode(position, is_little_endian(), bytes, positions)) return false;
  // These are the places that strip_start, strip_end and the JPEG length patch write to later, so
  // they are valid for this position in the file alone.
  strip_offsets_position = positions.strip_offsets;
  strip_byte_counts_position = positions.strip_byte_counts;
  jpeg_length_position = positions.jpeg_length;
  if (RstWriteTIFFGlobalParameters* globals = write_global_parameters()) {
    RstWriteTIFFImageFileDirectory* ifd = globals->current_ifd();
    RstIFDValuePositions dropped;
    if (ifd == nullptr || !ifd->encode(global_parameters_ifd, is_little_endian(), bytes, dropped)) {
      // Takes back the page's own IFD too, so the caller is not left with half a header.
      bytes.resize(start);
      return false;
    }
  }
  return true;
}

// Writes the header at the storage's current position, which must be even for the layout to accept
// it. Returns the bytes written, or 0 on failure. All bytes are built in memory first, so a header
// that cannot be encoded leaves the storage untouched.
int64_t RstWriteTIFFHeader::write(OutputStorage& out) {
  const int64_t start = out.tell();
  if (start < 0 || static_cast<uint64_t>(start) > kMaxOffset) {
    rst_report(-11, "RstWriteTIFFHeader::write() - can't write anymore. size too large");
    return 0;
  }
  std::vector<uint8_t> bytes;
  if (!encode(static_cast<uint64_t>(start), bytes)) return 0;
  const auto n = static_cast<int64_t>(bytes.size());
  if (out.write(bytes.data(), n) != n) {
    rst_report(-11, "RstWriteTIFFImageFileDirectory::write() - can't write IFD Entry");
    return 0;
  }
  return out.tell() - start;
}

// Overwrites one LONG, in the file's byte order, and goes back to where the storage stood, after a
// failed write as well. The strip data can then continue as if nothing had happened.
bool RstWriteTIFFHeader::patch(OutputStorage& out, uint32_t position, uint32_t value) {
  const int64_t here = out.tell();
  std::vector<uint8_t> bytes;
  RstTIFFByteSink(bytes, is_little_endian()).put32(value);
  if (out.seek(position) != position) return false;
  const bool written = out.write(bytes.data(), 4) == 4;
  return out.seek(here) == here && written;
}

// Call with the storage at the strip's first byte. An offset of 0 is replaced by the current
// position, in the file as well as in memory; one that the layout has already worked out is kept.
bool RstWriteTIFFHeader::strip_start(OutputStorage& out) {
  std::vector<uint32_t>& offsets = strip_offsets.empty() ? tile_offsets : strip_offsets;
  if (current_strip >= offsets.size()) return false;
  if (offsets[current_strip] == 0) {
    const int64_t here = out.tell();
    if (here < 0 || static_cast<uint64_t>(here) > kMaxOffset) return false;
    const auto offset = static_cast<uint32_t>(here);
    if (!patch(out, strip_offsets_position, offset)) return false;
    offsets[current_strip] = offset;
  }
  // Moves on to the next strip's LONG even when nothing was patched, so the position stays in step
  // with the strip number.
  strip_offsets_position += 4;
  return true;
}

// Call when the strip's last byte has been written. An unknown count is the distance from the
// strip's offset: a start at 300 and an end at 1300 give 1000. current_strip advances here and not
// in strip_start, so both calls of a pair see the same strip.
bool RstWriteTIFFHeader::strip_end(OutputStorage& out) {
  const std::vector<uint32_t>& offsets = strip_offsets.empty() ? tile_offsets : strip_offsets;
  if (current_strip >= strip_byte_counts.size() || current_strip >= offsets.size()) return false;
  if (strip_byte_counts[current_strip] == 0) {
    const int64_t here = out.tell();
    const int64_t count = here - offsets[current_strip];
    // A strip that ends before it starts, or beyond a LONG, cannot be counted.
    if (count < 0 || static_cast<uint64_t>(here) > kMaxOffset) return false;
    if (!patch(out, strip_byte_counts_position, static_cast<uint32_t>(count))) return false;
    strip_byte_counts[current_strip] = static_cast<uint32_t>(count);
  }
  // The JPEG stream's length becomes known together with the strip's count. Once it is set, or if
  // it was given beforehand, it is not patched again.
  if (compression_ == kCompressionOJPEG && jpeg_interchange_format_length == 0) {
    const uint32_t length = strip_byte_counts[current_strip];
    if (!patch(out, jpeg_length_position, length)) return false;
    jpeg_interchange_format_length = length;
  }
  strip_byte_counts_position += 4;
  ++current_strip;
  return true;
}
