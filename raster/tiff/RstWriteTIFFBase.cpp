/*
 * Reports the end of a page to its manager and releases a manager made for a single page.
 * close_page acts once per started page, so after a derived destructor has closed a complete page,
 * the base destructor's close_page(false) does nothing.
 */
#include "raster/tiff/RstWriteTIFFBase.h"

RstWriteTIFFBase::RstWriteTIFFBase(const RstWriteTIFFOption& prepared, const RstHeader& link,
                                   int byte_order, RstWriteTIFFMultiPageManager* manager,
                                   OutputStorage* storage)
    : header_(prepared, link, byte_order),
      manager_(manager),
      storage_(storage),
      encoder_option_(prepared.encoder_option) {}

RstWriteTIFFBase::~RstWriteTIFFBase() {
  close_page(false);
  if (owns_manager_ && manager_ != nullptr) {
    try {
      manager_->release();
    } catch (...) {
      // Reported to the status centre; the manager is deleted all the same.
    }
  }
  manager_ = nullptr;
}

void RstWriteTIFFBase::close_page(bool complete) {
  if (manager_ == nullptr || !page_started_) return;
  // Cleared before the manager is called, so an exception cannot lead to a second report.
  page_started_ = false;
  try {
    if (complete) {
      manager_->page_done();
    } else {
      manager_->drop_page();
    }
  } catch (...) {
    // Reported to the status centre.
  }
}
