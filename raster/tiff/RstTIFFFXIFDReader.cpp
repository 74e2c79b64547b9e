/*
 * Reads the TIFF-FX tags of a page and the separate global parameters IFD it may point to. Entries
 * are offered in turn to the TIFF 6 reader, the global-parameters reader, the Decode code and the
 * field table, and the first taker ends the search. Once the page is done, read follows the stored
 * offset and replaces any global parameters gathered from the page itself. Validation is a later
 * step that fills in missing Lab sub-sampling.
 */
#include "raster/tiff/RstTIFFFXIFDReader.h"

#include <exception>
#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/tiff/RstReadTIFFGlobalParameters.h"
#include "raster/tiff/RstTIFFTagField.h"

namespace {

using X = RstTIFFFXHeader;
using C = RstTIFFTypeCheck;

// TIFF-FX page tags (RFC 2301), apart from Decode, which is read by hand.
constexpr RstTIFFTagField<X> kFields[] = {
    {.tag = 326, .check = C::kShortOrLong, .single = &X::bad_fax_lines},
    {.tag = 327, .check = C::kShort, .single = &X::clean_fax_data},
    {.tag = 328, .check = C::kShortOrLong, .single = &X::consecutive_bad_fax_lines},
    {.tag = 346, .check = C::kShort, .single = &X::indexed},
    {.tag = 400, .check = C::kLongOrIFD, .single = &X::global_parameters_ifd},
    {.tag = 434, .check = C::kShort, .shorts = &X::default_image_color},
    {.tag = 559, .check = C::kLong, .longs = &X::strip_row_counts},
    {.tag = 34732, .check = C::kShortOrLong, .longs = &X::image_layer},
};

}  // namespace

bool RstTIFFFXIFDReader::take_entry(const RstReadTIFFIFDEntry& entry, RstTIFFDataInput& in) {
  if (RstTIFF6IFDReader::take_entry(entry, in)) return true;
  // The offset is stored by an earlier entry of the same page, through kFields, so global tags
  // that come before it are not taken here.
  if (header_.global_parameters_ifd != 0) {
    RstTIFFGlobalParameteresReader* global = globalparam_reader();
    if (global != nullptr && global->take_entry(entry, in)) return true;
  }
  if (entry.tag == RstTIFFFXTypes::kDecode) {
    check_tag_type(C::kSRational, entry);
    read_decode_values(in, entry, header_.decode);
    return true;
  }
  const RstTIFFTagField<X>* field = rst_find_tag_field(kFields, entry.tag);
  if (field == nullptr) return false;
  rst_store_tag_field(*field, entry, in, header_);
  return true;
}

bool RstTIFFFXIFDReader::read(RstTIFFDataInput& in, int8_t check_level) {
  const bool read = RstTIFFIFDReader::read(in, check_level);
  // The global IFD is read last because it moves the input position, which the page's own entries
  // still need until then.
  if (read && header_.global_parameters_ifd != 0) {
    return read_global_parameters(in, header_.global_parameters_ifd);
  }
  return read;
}

RstTIFFGlobalParameteresReader* RstTIFFFXIFDReader::globalparam_reader() {
  if (!header_.global_parameters_) {
    header_.global_parameters_ = make_counted<RstTIFFGlobalParameters>();
    if (!header_.global_parameters_) {
      rst_report(RST_STATUS_NO_MEMORY, "RstTIFFFXIFDReader::globalparam_reader");
      return nullptr;
    }
  }
  if (!global_reader_) {
    global_reader_.reset(
        new (std::nothrow) RstTIFFGlobalParameteresReader(*header_.global_parameters_, directory_));
    if (!global_reader_) {
      rst_report(RST_STATUS_NO_MEMORY, "RstTIFFFXIFDReader::globalparam_reader()");
      return nullptr;
    }
  }
  // Fill whatever the header holds now, and keep it alive while it is filled.
  global_target_ = header_.global_parameters_;
  global_reader_->set_target(*global_target_);
  return global_reader_.get();
}

bool RstTIFFFXIFDReader::read_global_parameters(RstTIFFDataInput& in, uint32_t offset) {
  in.seek(offset);
  RstReadTIFFGlobalParameters* read =
      new (std::nothrow) RstReadTIFFGlobalParameters(in, header_.byte_order);
  if (read == nullptr) {
    header_.status = RST_STATUS_NO_MEMORY;
    return false;
  }
  // An unreadable global IFD is not an error of the page: the object is dropped and the result is
  // still true.
  if (read->status < 1) {
    delete read;
    read = nullptr;
  }
  // Runs for null as well, which also clears parameters that entries in the page had filled.
  header_.global_parameters_.reset(read);
  return true;
}

bool RstTIFFFXIFDReader::validate_with_global_parameters(int8_t check_level, RstTIFFDataInput& in) {
  if (!apply_rules(check_level)) return false;
  RstTIFFGlobalParameteresReader* global = globalparam_reader();
  if (global == nullptr || !global->validate_consistency(check_level, in)) return false;
  RstTIFFFXHeader& h = header_;
  if (h.ycbcr_subsampling.empty() &&
      (h.photometric_interpretation == RstTIFF6Types::kPhotometricITULab ||
       h.photometric_interpretation == RstTIFF6Types::kPhotometricICCLab)) {
    if (h.compression_ == RstTIFF6Types::kCompressionNone && !h.strip_byte_counts.empty()) {
      const uint64_t rows =
          !h.strip_row_counts.empty() ? h.strip_row_counts[0] : h.rows_per_strip();
      // A first strip that holds exactly its rows at full width has no reduced chroma, so the
      // factors are 1, 1. With 192 bytes a row and 4 rows that means 768 bytes.
      if (h.row_bytes() * rows == h.strip_byte_counts[0]) h.ycbcr_subsampling.assign(2, 1);
    }
    // Compressed pages, pages without byte counts and those whose size does not match get 2, 2.
    if (h.ycbcr_subsampling.empty()) h.ycbcr_subsampling.assign(2, 2);
  }
  return true;
}

bool RstTIFFFXIFDReader::read_decode_values(RstTIFFDataInput& in, const RstReadTIFFIFDEntry& entry,
                                            std::vector<RstDecodePair>& pairs) {
  // Seven values give n = 3, and the last value is ignored.
  const uint32_t n = entry.count / 2;
  // A pair takes 16 bytes: two rationals of two 32-bit words. The product is formed in 64 bits
  // because a large count would wrap in 32, and it is checked before the resize so that a false
  // count cannot demand memory for values the file does not hold.
  if (!entry.values_inside_storage(in, uint64_t{n} * 16)) {
    rst_report(-13,
               "RstReadTIFFHeader::read_decode_values() - values lie beyond the end of the file.");
    return false;
  }
  try {
    pairs.resize(n);
  } catch (const std::exception&) {
    rst_report(RST_STATUS_NO_MEMORY, "RstReadTIFFHeader::read_decode_values()");
    return false;
  }
  // The entry's value is an offset here, as even one pair is too big for the four-byte value
  // field.
  in.seek(entry.value);
  for (RstDecodePair& pair : pairs) {
    RstRational* values[2] = {&pair.minimum, &pair.maximum};
    for (RstRational* v : values) {
      // A failed read leaves the list at its full size, with the remaining pairs not filled from
      // the file.
      if (!in.read_u32(v->numerator) || !in.read_u32(v->denominator)) return false;
    }
  }
  return true;
}
