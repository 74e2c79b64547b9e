/*
 * Writes a page strip by strip, using the strip table taken from the TIFF header. initiate writes
 * the header and must succeed first; each next_strip then settles the strip just written, checks
 * where the next one starts and sets an encoder over the view's next part. The outcome gathers in
 * complete_ and status_, from which the destructor decides whether the page is counted or dropped.
 */
#include "raster/tiff/RstWriteTIFFBridge.h"

#include <cstdint>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/tiff/RstWriteTIFF.h"

namespace {

// A coded strip whose byte count is not known beforehand takes what the
// input has left.
constexpr uint32_t kRestOfInput = 0xFFFFFFFFu;

}  // namespace

RstWriteTIFFBridge::RstWriteTIFFBridge(RstNestedProcess* view, const RstWriteTIFFOption& prepared,
                                       const RstHeader& link, int byte_order,
                                       RstWriteTIFFMultiPageManager* manager,
                                       OutputStorage* storage, bool coded)
    : RstWriteTiles(view, storage, CountedPointer<RstTileSpecArray>()),
      RstWriteTIFFBase(prepared, link, byte_order, manager, storage),
      coded_(coded) {
  // header_ belongs to the second base, so the table cannot be passed to RstWriteTiles, which is
  // built first with a null pointer.
  strip_table_ = header_.tile_specs();
}

// Runs before the base destructor, whose own close_page(false) would otherwise drop a finished
// page.
RstWriteTIFFBridge::~RstWriteTIFFBridge() { close_page(complete_ && status_ > 0); }

bool RstWriteTIFFBridge::initiate() {
  if (!strip_table_ || strip_table_->empty()) return false;  // reported by tile_specs
  return RstWriteTIFF::initialize(*this);
}

bool RstWriteTIFFBridge::next_strip() {
  // Comes first so that the previous strip is finished before its size is measured.
  end_strip();
  if (strip_output_.lost()) {
    // The sink reported the bytes it could not write.
    fail_reported(RST_STATUS_IO_ERROR);
    return false;
  }
  if (first_strip_) {
    first_strip_ = false;
  } else {
    const int64_t written = RstWriteTiles::storage_->tell() - strip_start_;
    // An expected count of 0 means the size was not known beforehand, so there is nothing to
    // compare.
    if (strip_expected_ != 0 && written != strip_expected_) {
      fail(RST_STATUS_IO_ERROR,
           "RstWriteTIFF::next_strip() - the strip's size differs from its byte count.");
      return false;
    }
    if (!header_.strip_end(*RstWriteTiles::storage_)) {
      fail(RST_STATUS_IO_ERROR, "RstWriteTIFF::next_strip() - can't record the strip's size.");
      return false;
    }
  }
  if (!strip_recorded()) return false;
  if (!strips_remain()) {
    // Reached only when no strip is left, so a page that stops earlier stays incomplete.
    complete_ = status_ > 0;
    return false;
  }
  if (!strip_coming()) return false;
  if (!header_.strip_start(*RstWriteTiles::storage_)) {
    fail(RST_STATUS_IO_ERROR, "RstWriteTIFF::next_strip() - can't record the strip's offset.");
    return false;
  }
  strip_start_ = RstWriteTiles::storage_->tell();
  // The IFD may have named the strip's offset already; the data must go there.
  const uint32_t strip = header_.current_strip;
  if (strip >= header_.strip_offsets.size() || header_.strip_offsets[strip] != strip_start_) {
    fail(RST_STATUS_IO_ERROR,
         "RstWriteTIFF::next_strip() - the strip is not where its offset says.");
    return false;
  }
  const RstTileSpec& spec = *next_strip_spec();
  strip_expected_ = spec.byte_count;
  // Coded parts are measured in bytes and others in rows: a coded strip of 500 bytes asks for 500,
  // one with count 0 asks for the rest, and an uncoded strip of 16 rows asks for 16.
  const uint32_t part =
      coded_ ? (spec.byte_count != 0 ? spec.byte_count : kRestOfInput) : spec.rows;
  if (!view()->next_part(part)) {
    fail(RST_STATUS_BAD_DATA, "RstWriteTIFF::next_strip() - the link ended before the last strip.");
    return false;
  }
  // Created after next_part, so the encoder starts on a view already moved to this strip.
  strip_writer_ = create_encoder(view(), &strip_output_);
  if (strip_writer_ == nullptr) {
    // The failing create has reported; its code is the page's.
    const RstStatusCenter* center = RstStatusCenter::instance();
    fail_reported(center != nullptr ? center->last_code() : RST_STATUS_NOT_POSSIBLE);
    return false;
  }
  return true;
}
