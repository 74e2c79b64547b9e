// A PDF file for tests of the PDF page reader and header: the bytes written
// to a file in a temporary folder and a named storage open on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "raster/core/FileInputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/geometry/RstScale.h"
#include "raster/mrc/RstComposeMRCCanvas.h"
#include "raster/mrc/RstMRCCanvas.h"

class RstPDFTestFile {
 public:
  explicit RstPDFTestFile(const std::string& bytes, const std::string& name = "page.pdf")
      : path_(dir_.write_file(name, std::vector<uint8_t>(bytes.begin(), bytes.end()))) {
    storage_.open(path_);
  }
  // A storage named after a file that does not exist.
  static std::unique_ptr<RstPDFTestFile> missing() {
    auto f = std::make_unique<RstPDFTestFile>("");
    f->storage_.open(f->dir_.path("absent.pdf"));
    return f;
  }
  FileInputStorage* storage() { return &storage_; }
  const std::string& path() const { return path_; }

 private:
  RstTestTempDir dir_;
  std::string path_;
  FileInputStorage storage_;
};

// The lines of a canvas painted at scale 1 with the linear scaling command,
// as the PDF reader node paints it; empty when it cannot be painted. The
// canvas is taken.
inline std::vector<std::vector<uint8_t>> rst_test_paint(RstMRCCanvas* made) {
  std::unique_ptr<RstMRCCanvas, RstCanvasDelete> canvas(made);
  RstScale::Linear linear;
  std::unique_ptr<RstRead, RstEnd> page(RstComposeMRCCanvas::create(canvas.get(), 1.0, linear));
  if (!page) return {};
  canvas.release();  // the page owns it now
  return rst_test_read_all(page.get());
}
