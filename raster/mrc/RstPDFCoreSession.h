// Closes the open PDF core when it goes out of scope, whatever the way out
// (a status exception included). Made after the RstMutexLock on
// rst_pdf_mutex, so the core is closed before the lock is released.
#pragma once

#include <string>
#include <utility>

#include "raster/mrc/pdf/PdfCore.h"
#include "raster/mrc/pdf/PdfPageTable.h"

class RstPDFCoreSession {
 public:
  // `open` is the owner's flag: set it when pdfOpen succeeds.
  explicit RstPDFCoreSession(bool& open) : open_(open) {}
  ~RstPDFCoreSession() { close(); }
  RstPDFCoreSession(const RstPDFCoreSession&) = delete;
  RstPDFCoreSession& operator=(const RstPDFCoreSession&) = delete;

  // Closes the core now when it is open; pdfClose's result.
  int32_t close() {
    if (!open_) return kPdfOk;
    open_ = false;
    return pdfClose();
  }

 private:
  bool& open_;
};

// Keeps the core open on one document over the runs of several of its pages,
// so that the document is parsed once rather than once per page. Used under
// the PDF lock only, by one caller at a time. A run the core fails closes the
// document again (the next run reopens it) and answers null: the caller then
// runs that page on a core of its own, which reports the failure as a
// single run does.
class RstPDFDocumentRun {
 public:
  explicit RstPDFDocumentRun(std::string path) : path_(std::move(path)) {}
  RstPDFDocumentRun(const RstPDFDocumentRun&) = delete;
  RstPDFDocumentRun& operator=(const RstPDFDocumentRun&) = delete;

  // The page object table of page n (from 1), owned by the core and valid
  // until the next run or the end of this object; null when the core fails.
  PdfTableNode* run_page(int32_t n) {
    if (!open_) {
      if (path_.empty() || pdfOpen(path_.c_str()) != kPdfOk) return nullptr;
      open_ = true;
      PdfDocInfo info{};
      if (pdfGetInfo(&info) != kPdfOk || info.page_count < n) {
        session_.close();
        return nullptr;
      }
    }
    void* table = nullptr;
    if (pdfGetPage(n, &table) != kPdfOk || table == nullptr) {
      session_.close();
      return nullptr;
    }
    return static_cast<PdfTableNode*>(table);
  }

 private:
  std::string path_;
  bool open_ = false;
  RstPDFCoreSession session_{open_};
};
