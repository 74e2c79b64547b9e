/*
 * Keeps the IFDs of several pages in one storage chained together. set_link records where the
 * latest next-IFD field is and what it holds, and page_start patches that field when the new page
 * begins elsewhere. A page then ends in page_done, which counts it, or drop_page, which unlinks
 * it. finish zeroes a link to a page that never came.
 */
#include "raster/tiff/RstWriteTIFFMultiPageManager.h"

#include <memory>
#include <new>

#include "raster/core/RstByteSwapper.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/tiff/RstTIFFTypes.h"

namespace {

constexpr const char* kForwardText =
    "RstWriteTIFFMultiPageManager::page_start() - can't seek forward.";
constexpr const char* kBackwardText =
    "RstWriteTIFFMultiPageManager::page_start() - can't seek backward.";
constexpr const char* kFinishText =
    "RstWriteTIFFMultiPageManager::~RstWriteTIFFMultiPageManager() - can't seek backward.";

}  // namespace

RstWriteTIFFMultiPageManager* RstWriteTIFFMultiPageManager::create(OutputStorage* storage,
                                                                   unsigned expected_pages,
                                                                   unsigned short byte_order) {
  if (storage == nullptr || storage->fail()) {
    rst_report(RST_STATUS_BAD_ARGUMENT,
               "RstWriteTIFFMultiPageManager* RstWriteTIFFMultiPageManager()");
    return nullptr;
  }
  auto* manager = new (std::nothrow)
      RstWriteTIFFMultiPageManager(storage, static_cast<int>(expected_pages), byte_order);
  if (manager == nullptr) {
    rst_report(RST_STATUS_NO_MEMORY,
               "RstWriteTIFFMultiPageManager* RstWriteTIFFMultiPageManager()");
  }
  return manager;
}

RstWriteTIFFMultiPageManager::RstWriteTIFFMultiPageManager(OutputStorage* storage,
                                                           int expected_pages, int byte_order)
    : RstWriteMultiPageManager(storage),
      expected_pages_(static_cast<uint32_t>(expected_pages)),
      byte_order_(byte_order) {}

RstWriteTIFFMultiPageManager::~RstWriteTIFFMultiPageManager() {
  try {
    finish();
  } catch (...) {
    // Reported to the status centre; a destructor lets nothing out.
  }
}

// Unlike the destructor, this lets an exception from the report reach the caller. The destructor's
// own finish then finds the link value cleared and does nothing.
void RstWriteTIFFMultiPageManager::release() {
  // Deleted also when the finishing report is thrown.
  std::unique_ptr<RstWriteTIFFMultiPageManager> self(this);
  finish();
}

bool RstWriteTIFFMultiPageManager::write_link(uint32_t position, uint32_t value) {
  OutputStorage* out = storage();
  const int64_t here = out->tell();
  if (here < 0 || out->seek(position) != position) return false;
  uint32_t v = value;
  // Swaps a local copy; every byte order but kBigEndian is handled as little-endian.
  rst_byte_swapper(byte_order_ != RstTIFFTypes::kBigEndian ? 1 : 0)(&v, sizeof v);
  const bool written = out->write(&v, sizeof v) == static_cast<int64_t>(sizeof v);
  // The seek comes first in the expression so that the position is restored even when the write
  // failed.
  return out->seek(here) == here && written;
}

bool RstWriteTIFFMultiPageManager::page_start() {
  page_link_position_ = 0;
  // The image file header points at the first IFD, so there is no earlier link to patch.
  if (page_count_ == 0) return true;
  OutputStorage* out = storage();
  int64_t pos = out->tell();
  if (pos < 0) {
    rst_report(RST_STATUS_IO_ERROR, kForwardText);
    return false;
  }
  // TIFF wants an IFD on an even offset: a page that would start at 1001 gets one pad byte and
  // starts at 1002.
  if (pos % 2 != 0) {
    if (out->pad(1) != 1) {
      rst_report(RST_STATUS_IO_ERROR, kForwardText);
      return false;
    }
    ++pos;
  }
  if (static_cast<uint64_t>(pos) > RstTIFFTypes::kMaxOffset) {
    // An IFD there could not be pointed at.
    rst_report(RST_STATUS_IO_ERROR, kForwardText);
    return false;
  }
  const auto offset = static_cast<uint32_t>(pos);
  // No seek is needed when the recorded value was right. If it was 1000 and the page starts at
  // 1002, the field is rewritten.
  if (offset != link_value_) {
    if (link_position_ == 0 || !write_link(link_position_, offset)) {
      rst_report(RST_STATUS_IO_ERROR, kBackwardText);
      return false;
    }
    link_value_ = offset;
  }
  // Kept apart because set_link may move link_position_ on to the new page's own field, while
  // drop_page needs the one that leads to this page.
  page_link_position_ = link_position_;
  return true;
}

void RstWriteTIFFMultiPageManager::set_link(unsigned value, unsigned position) {
  link_value_ = value;
  link_position_ = position;
}

void RstWriteTIFFMultiPageManager::page_done() {
  ++page_count_;
  page_link_position_ = 0;
}

bool RstWriteTIFFMultiPageManager::drop_page() {
  if (page_count_ == 0) {
    // The image file header already names this IFD.
    page_done();
    return true;
  }
  const uint32_t field = page_link_position_;
  page_link_position_ = 0;
  if (field == 0) return true;  // the page was never linked
  // Goes back to the previous page's field, so the next page is linked from there.
  link_value_ = 0;
  link_position_ = field;
  if (!write_link(field, 0)) {
    rst_report(RST_STATUS_IO_ERROR,
               "RstWriteTIFFMultiPageManager::drop_page() - can't seek backward.");
    return false;
  }
  return true;
}

void RstWriteTIFFMultiPageManager::finish() {
  if (link_value_ == 0) return;
  // Cleared before the write, so a second call does nothing even if the report throws.
  link_value_ = 0;
  if (!write_link(link_position_, 0)) rst_report(RST_STATUS_IO_ERROR, kFinishText);
}
