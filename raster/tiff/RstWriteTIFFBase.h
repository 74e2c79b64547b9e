// What every TIFF page writer holds besides its strip loop: the page's TIFF
// header, the multi-page manager that chains the page into its file (the
// caller's, or one made for a single-page file), the storage and the coding
// option shared with the prepared write option.
#pragma once

#include "raster/codec/RstCodingOption.h"
#include "raster/core/CountedPointer.h"
#include "raster/core/OutputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/tiff/RstWriteTIFFHeader.h"
#include "raster/tiff/RstWriteTIFFMultiPageManager.h"
#include "raster/tiff/RstWriteTIFFOption.h"

class RstWriteTIFFBase {
 public:
  RstWriteTIFFBase(const RstWriteTIFFBase&) = delete;
  RstWriteTIFFBase& operator=(const RstWriteTIFFBase&) = delete;

  const RstWriteTIFFHeader& tiff_header() const { return header_; }
  RstWriteTIFFMultiPageManager* manager() const { return manager_; }

 protected:
  // `header` is built from the prepared option and the link in
  // `byte_order`; `manager` may be null (initialize makes one).
  RstWriteTIFFBase(const RstWriteTIFFOption& prepared, const RstHeader& link, int byte_order,
                   RstWriteTIFFMultiPageManager* manager, OutputStorage* storage);
  // Releases a manager the writer made; never throws.
  virtual ~RstWriteTIFFBase();

  // Tells the manager how the page ended: counted when complete, its link
  // taken back when it was started and not completed. Never throws.
  void close_page(bool complete);

  RstWriteTIFFHeader header_;
  RstWriteTIFFMultiPageManager* manager_;
  OutputStorage* storage_;
  bool first_strip_ = true;
  bool owns_manager_ = false;
  // page_start has run for this page.
  bool page_started_ = false;
  CountedPointer<RstCodingOption> encoder_option_;

 private:
  friend class RstWriteTIFF;
};
