// The private header of a PDF file: made over a named file storage and a
// page number, it tells the page's raster attributes as the painted page
// will have them, its geometry (rotation, resolution, size and image area),
// the number of image layers, whether it carries a thumbnail, and the
// document information shared by the headers of all pages of the document.
// Asked for page 0, it describes page 1 and also builds the headers of all
// further pages, chained through next().
//
// The result of initialize() is its answer with the status: false is not
// usable; true with status 1 usable; true with another status carries it
// (-50 an encrypted file or unsupported content, -13 a damaged file, -105 a
// page without images, -3 a page without image layers).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "raster/core/CountedPointer.h"
#include "raster/core/InputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstPrivateHeader.h"
#include "raster/mrc/RstPDFDocumentInfo.h"

class RstPDFDocumentRun;

class RstReadPDFHeader : public RstPrivateHeader {
 public:
  // The storage (a named storage, not owned) must outlive the header.
  RstReadPDFHeader(InputStorage* storage, uint32_t page);
  // Deletes the chain of following headers one by one, however long.
  ~RstReadPDFHeader() override;
  RstReadPDFHeader(const RstReadPDFHeader&) = delete;
  RstReadPDFHeader& operator=(const RstReadPDFHeader&) = delete;

  // Fills the header; holds the PDF lock throughout and leaves the core
  // closed on every way out.
  bool initialize();
  // The header of the following page, made and initialized on the first
  // call; null after the last page or when it could not be made.
  RstReadPDFHeader* next();

  uint32_t page() const { return page_; }
  int32_t rotation() const { return rotation_; }
  int32_t x_resolution() const { return x_resolution_; }
  int32_t y_resolution() const { return y_resolution_; }
  int32_t layers() const { return layers_; }
  bool has_thumbnail() const { return has_thumbnail_; }
  int32_t page_width() const { return page_width_; }
  int32_t page_height() const { return page_height_; }
  int32_t area_left() const { return area_left_; }
  int32_t area_top() const { return area_top_; }
  InputStorage* storage() const { return storage_; }
  // The following header already made, or null.
  RstReadPDFHeader* next_header() const { return next_.get(); }
  int32_t status() const { return status_; }
  const RstHeader& header() const { return header_; }
  const RstPDFDocumentInfo* document_info() const { return document_info_.get(); }
  const RstHeader* thumbnail_header() const { return thumbnail_header_.get(); }

 private:
  // initialize and next with the page read on the document that `run`
  // keeps open, when one is given.
  bool initialize(RstPDFDocumentRun* run);
  RstReadPDFHeader* next(RstPDFDocumentRun* run);
  // The steps of initialize. The document part answers nothing to go on
  // with the page part, or the answer of initialize; the page part answers
  // as initialize does.
  std::optional<bool> read_document();
  bool read_page(RstPDFDocumentRun* run);

  uint32_t page_;
  int32_t rotation_ = 0;
  int32_t x_resolution_ = 0;
  int32_t y_resolution_ = 0;
  int32_t layers_ = 0;
  bool has_thumbnail_ = false;
  int32_t page_width_ = 0;
  int32_t page_height_ = 0;
  int32_t area_left_ = 0;
  int32_t area_top_ = 0;
  bool core_open_ = false;
  InputStorage* storage_;
  std::unique_ptr<RstReadPDFHeader> next_;
  int32_t status_ = 1;
  RstHeader header_;
  CountedPointer<RstPDFDocumentInfo> document_info_;
  std::unique_ptr<RstHeader> thumbnail_header_;
};
