// One page of an image-only PDF file as an RstMRCCanvas. Under the PDF lock
// the reader runs the PDF core on the named file, takes the page object
// table the core builds (image records placed at 600 dpi), rewrites it so
// that the page is measured in the native resolution of one of its images
// and cropped to the area its images cover, copies it into an in-memory IMT
// object file and closes the core. make() then reads that IMT file into a
// canvas whose objects read their coded or raw data straight from the PDF
// file (the source storage must outlive the canvas and every painting of
// it), or, for images the core decoded through their filters, from the
// decoded samples, which the readers of the canvas share and keep.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/InputStorage.h"
#include "raster/mrc/RstMRCCanvas.h"
#include "raster/mrc/RstObjectMaker.h"

struct PdfTableNode;
class RstPDFDocumentRun;

class RstReadPDFToMRCCanvasImpl : public RstObjectMaker<RstMRCCanvas*> {
 public:
  // The reader of page `page` (from 1) of the PDF file behind `storage`, which
  // must be a named storage (the core opens the file by its name). Null
  // storage or page 0: -2 "RstReadPDFToMRCCanvasImpl::create()" and null; a
  // storage without a name: null, nothing reported; a refused file or page:
  // the failure reported by the initiation, and null.
  static RstReadPDFToMRCCanvasImpl* create(InputStorage* storage, uint32_t page);
  // The same reader, run on a document that `run` keeps open (under the PDF
  // lock, which the caller holds): the same result without parsing the
  // document again. A page the core fails on is run alone, as by the first
  // form.
  static RstReadPDFToMRCCanvasImpl* create(InputStorage* storage, uint32_t page,
                                           RstPDFDocumentRun* run);

  // The canvas of the page, owned by the caller; once per reader: a second
  // call reports 0 "RstReadPDFToMRCCanvasImpl::make()" and answers null.
  RstMRCCanvas* make() override;

  using RstRoot::end;

  uint32_t page() const { return page_; }
  // The page's Rotate value, 0 when it has none.
  int32_t rotation() const { return rotation_; }
  // The whole page in pixels at the canvas resolution.
  int32_t page_width() const { return page_width_; }
  int32_t page_height() const { return page_height_; }
  // The top-left corner of the canvas area on the whole page.
  int32_t area_left() const { return area_left_; }
  int32_t area_top() const { return area_top_; }
  // The in-memory IMT object file of the page, or null before it is made.
  InputStorage* imt_storage() const { return imt_storage_.get(); }

 protected:
  RstReadPDFToMRCCanvasImpl(InputStorage* storage, uint32_t page) : page_(page), source_(storage) {}
  ~RstReadPDFToMRCCanvasImpl() override;
  // Runs the core on the page and makes the IMT file; false after a report
  // (or, for a storage without a name, without one).
  bool initiate() override;

 private:
  // Appends a storage over `length` bytes at `bytes` (not copied) to the
  // record storages; -1 "RstReadPDFToMRCCanvasImpl::add_strg()" when it
  // cannot be allocated.
  bool add_strg(const void* bytes, int64_t length);
  // Rewrites the page table in place (see the .cpp); false after a report.
  bool mod_imt(PdfTableNode* table);
  // Copies header, records and end node of the table into the IMT buffer,
  // and shares the decoded samples of the records with the core's table.
  bool make_imt_file(PdfTableNode* table);

  uint32_t page_;
  int32_t rotation_ = 0;
  std::vector<std::unique_ptr<ByteArrayInputStorage>> record_storages_;
  int32_t made_count_ = 0;
  std::unique_ptr<uint8_t[]> imt_buffer_;
  bool core_open_ = false;
  int32_t page_width_ = 0;
  int32_t page_height_ = 0;
  int32_t area_left_ = 0;
  int32_t area_top_ = 0;
  InputStorage* source_;
  std::unique_ptr<ByteArrayInputStorage> imt_storage_;
  // The decoded samples of each record in table order (records that draw
  // the same image share one copy); null for a record whose data is read
  // from the file.
  std::vector<std::shared_ptr<const uint8_t>> samples_;
  RstPDFDocumentRun* run_ = nullptr;  // during the initiation only
};
