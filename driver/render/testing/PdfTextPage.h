// Test helper: a PDF document made by Ghostscript from a small PostScript
// program, played a page at a time onto a surface through the print host's
// band output. Its text reaches the surface as glyph runs of the FreeType
// glyph source (embedded fonts, monochrome glyphs kept for the document's
// life): to DrvTextOut when the surface hooks it, to EngTextOut otherwise.
#pragma once

#include <GlobalParams.h>
#include <PDFDoc.h>
#include <fontconfig/fontconfig.h>
#include <goo/GooString.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/band_output_dev.h"
#include "platform/gdi/pdf_fonts.h"

namespace draw_test {

// Writes `postscript` to `dir`/`name`.ps and makes `dir`/`name`.pdf of it
// with Ghostscript's pdfwrite (fonts embedded), given `options` (such as
// the paper size); the PDF's path, or empty when Ghostscript fails.
inline std::string MakePdf(const std::filesystem::path& dir, const std::string& name,
                           const std::string& postscript, const std::string& options = {}) {
  const std::filesystem::path ps = dir / (name + ".ps");
  const std::filesystem::path pdf = dir / (name + ".pdf");
  std::ofstream(ps) << postscript;
  const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE " + options +
                              " -sDEVICE=pdfwrite -o '" + pdf.string() + "' '" + ps.string() +
                              "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return {};
  return pdf.string();
}

class PdfTextPage {
 public:
  explicit PdfTextPage(const std::string& path) {
    static std::once_flag once;
    std::call_once(once, [] {
      if (!globalParams) globalParams = std::make_unique<GlobalParams>();
      // fontconfig, which poppler starts, is released when the process ends.
      std::atexit([] { FcFini(); });
    });
    doc_ = std::make_unique<PDFDoc>(std::make_unique<GooString>(path), std::optional<GooString>{},
                                    std::optional<GooString>{});
    fonts_ = platform::gdi::PdfFonts::create();
  }
  bool ok() const { return doc_->isOk() && fonts_ != nullptr; }
  int pages() const { return doc_->getNumPages(); }

  // Plays page `page` (from 1) at `dpi` onto `surface` as one band of the
  // surface's size whose top-left corner is the page's. False when a
  // drawing call failed or something of the page was left out.
  bool play(SURFOBJ* surface, int page, double dpi) {
    std::vector<std::string> problems;
    platform::gdi::BandOutputDev out(surface, nullptr, fonts_.get(), &problems);
    doc_->displayPageSlice(&out, page, dpi, dpi, 0, true, false, true, 0, 0, surface->sizlBitmap.cx,
                           surface->sizlBitmap.cy);
    return out.ok() && problems.empty() && fonts_->problems().empty();
  }

 private:
  std::unique_ptr<PDFDoc> doc_;
  std::unique_ptr<platform::gdi::PdfFonts> fonts_;
};

}  // namespace draw_test
