// Chains the pages of one TIFF file that several page writers write into one
// storage: the file's first page writes the image file header, every later
// page's IFD starts at an even offset and is linked from the previous page's
// next-IFD field, and a link to an IFD that was never completed is taken back
// so that the file ends at its last complete page.
//
// A page writer calls page_start before it writes its IFD, set_link after,
// and page_done (or drop_page, when the page could not be completed) when it
// goes away.
#pragma once

#include <cstdint>

#include "raster/core/OutputStorage.h"
#include "raster/tiff/RstWriteMultiPageManager.h"

class RstWriteTIFFMultiPageManager : public RstWriteMultiPageManager {
 public:
  // A manager for the pages of one file in `storage`, which must be open:
  // `expected_pages` 0 means no limit; every byte order but "MM" (0x4D4D) is
  // written "II". A null or failed storage: -2
  // "RstWriteTIFFMultiPageManager* RstWriteTIFFMultiPageManager()" and null.
  static RstWriteTIFFMultiPageManager* create(OutputStorage* storage, unsigned expected_pages,
                                              unsigned short byte_order);

  // The storage is not tested here; create does.
  RstWriteTIFFMultiPageManager(OutputStorage* storage, int expected_pages, int byte_order);
  // Finishes (see finish); never throws.
  ~RstWriteTIFFMultiPageManager() override;

  // Finishes, then deletes the manager.
  void release() override;

  // Before a page's IFD: for every page but the first, pads the storage to an
  // even offset and points the previous page's next-IFD field here. False
  // when that fails (reported, -11): the page is not linked.
  bool page_start();
  // After a page's IFD: `value` is what its next-IFD field holds (0) and
  // `position` where that field lies.
  void set_link(unsigned value, unsigned position);
  // The page's writer has completed it.
  void page_done();
  // The page's writer could not complete it: the link to it is taken back
  // (the previous next-IFD field gets 0 again) so that the file ends at the
  // last complete page, and later pages link from there. The file's first
  // page cannot be taken back: it is counted like a complete one. False when
  // the link could not be written back (reported, -11).
  bool drop_page();
  // Takes back a link to an IFD that was never completed.
  void finish();

  bool write_file_header() const { return write_file_header_; }
  uint32_t page_count() const { return page_count_; }
  uint32_t expected_pages() const { return expected_pages_; }
  int byte_order() const { return byte_order_; }
  uint32_t link_position() const { return link_position_; }
  uint32_t link_value() const { return link_value_; }

 protected:
  bool write_file_header_ = true;

 private:
  // Writes `value` as a 32-bit number in the file's byte order at `position`
  // and comes back; false when the storage cannot.
  bool write_link(uint32_t position, uint32_t value);

  uint32_t page_count_ = 0;
  uint32_t expected_pages_;
  uint32_t link_position_ = 0;
  int byte_order_;
  uint32_t link_value_ = 0;
  // The next-IFD field that points at the page being written, 0 when none.
  uint32_t page_link_position_ = 0;
};

// The manager of the stripes of one layer of an MRC page: its first IFD is
// reached from the page's SubIFDs entry, so it writes no image file header.
class RstWriteTIFFChildMultiPageManager : public RstWriteTIFFMultiPageManager {
 public:
  RstWriteTIFFChildMultiPageManager(OutputStorage* storage, int expected_pages, int byte_order)
      : RstWriteTIFFMultiPageManager(storage, expected_pages, byte_order) {
    write_file_header_ = false;
  }
  ~RstWriteTIFFChildMultiPageManager() override = default;
};
