// Closes the open PDF core when it goes out of scope, whatever the way out
// (a status exception included). Made after the RstMutexLock on
// rst_pdf_mutex, so the core is closed before the lock is released.
#pragma once

#include "raster/mrc/pdf/PdfCore.h"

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
