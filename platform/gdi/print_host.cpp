#include "platform/gdi/print_host.h"

#include <GlobalParams.h>
#include <PDFDoc.h>
#include <fontconfig/fontconfig.h>
#include <goo/GooString.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gdi/band_output_dev.h"
#include "platform/gdi/ddi_device.h"
#include "platform/gdi/eng_surface.h"
#include "platform/gdi/pdf_fonts.h"
#include "platform/spooler/spooler_api.h"
#include "platform/text/wide_string.h"

namespace platform::gdi {
namespace {

// Largest number of pages a job plays, and of bands a page may take.
constexpr int kMaxPages = 100000;
constexpr int kMaxBands = 1 << 20;

void init_poppler() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    // poppler finds the fonts a document does not embed through fontconfig,
    // whose configuration is loaded once; it is released when the process
    // ends.
    std::atexit([] { FcFini(); });
  });
}

// The document at `path`, or null with a message. A file whose
// cross-reference had to be rebuilt is damaged and refused: what it would
// print is a guess.
std::unique_ptr<PDFDoc> open_document(const std::string& path, std::string* error) {
  init_poppler();
  bool rebuilt = false;
  auto doc =
      std::make_unique<PDFDoc>(std::make_unique<GooString>(path), std::optional<GooString>{},
                               std::optional<GooString>{}, nullptr, [&rebuilt] { rebuilt = true; });
  if (!doc->isOk()) {
    *error =
        path + ": not a readable PDF document (error " + std::to_string(doc->getErrorCode()) + ")";
    return nullptr;
  }
  if (rebuilt) {
    *error = path + ": damaged PDF document (its cross-reference table is broken or cut short)";
    return nullptr;
  }
  int pages = doc->getNumPages();
  if (pages < 1 || pages > kMaxPages) {
    *error = path + ": the document has no pages or too many (" + std::to_string(pages) + ")";
    return nullptr;
  }
  return doc;
}

std::string driver_path_of(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W) || needed > (1u << 20)) return "";
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return "";
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  return info->pDriverPath != nullptr ? platform::utf16_to_utf8(info->pDriverPath) : "";
}

// One job's calls; `failed` names the call that failed first.
class Job {
 public:
  Job(SURFOBJ* surface, const DdiDevice& device, PdfFonts* fonts)
      : so_(surface), device_(device), fonts_(fonts) {}

  // What the job left out, each told once.
  std::vector<std::string> problems() const {
    std::vector<std::string> all = problems_;
    if (fonts_ != nullptr)
      all.insert(all.end(), fonts_->problems().begin(), fonts_->problems().end());
    return all;
  }

  template <typename F>
  F fn(ULONG index) const {
    return device_.driver().function_as<F>(index);
  }

  // Plays the page through every band.
  bool play_page(PDFDoc* doc, int page, double dpi, std::string* error) {
    auto start_page = fn<PFN_DrvStartPage>(INDEX_DrvStartPage);
    auto send_page = fn<PFN_DrvSendPage>(INDEX_DrvSendPage);
    auto start_banding = fn<PFN_DrvStartBanding>(INDEX_DrvStartBanding);
    auto next_band = fn<PFN_DrvNextBand>(INDEX_DrvNextBand);
    if (start_banding == nullptr || next_band == nullptr) {
      *error = "the driver does not print in bands (no DrvStartBanding or DrvNextBand)";
      return false;
    }
    if (start_page != nullptr && !start_page(so_)) {
      *error = "DrvStartPage failed on page " + std::to_string(page);
      return false;
    }
    const GDIINFO& gi = device_.gdi_info();
    BandOutputDev out(so_, device_.dev_info().hpalDefault, fonts_, &problems_);
    out.set_halftone(gi.ulHTOutputFormat, gi.ulHTPatternSize);
    POINTL band{0, 0};
    if (!start_banding(so_, &band)) {
      *error = "DrvStartBanding failed on page " + std::to_string(page);
      return false;
    }
    for (int n = 0;; ++n) {
      if (n >= kMaxBands) {
        *error = "the driver did not end the bands of page " + std::to_string(page);
        return false;
      }
      LONG rows = so_->sizlBitmap.cy, cols = so_->sizlBitmap.cx;
      out.set_page_origin(POINTL{-(gi.ptlPhysOffset.x + band.x), -(gi.ptlPhysOffset.y + band.y)});
      doc->displayPageSlice(&out, page, dpi, dpi, 0, true, false, true, gi.ptlPhysOffset.x + band.x,
                            gi.ptlPhysOffset.y + band.y, cols, rows);
      if (!out.ok()) {
        *error = "a drawing call failed on page " + std::to_string(page);
        return false;
      }
      if (!next_band(so_, &band)) {
        *error = "DrvNextBand failed on page " + std::to_string(page);
        return false;
      }
      if (band.x == -1 && band.y == -1) break;
    }
    if (send_page != nullptr && !send_page(so_)) {
      *error = "DrvSendPage failed on page " + std::to_string(page);
      return false;
    }
    return true;
  }

 private:
  SURFOBJ* so_;
  const DdiDevice& device_;
  PdfFonts* fonts_;
  std::vector<std::string> problems_;
};

struct SurfaceLock {
  SURFOBJ* so;
  ~SurfaceLock() {
    if (so != nullptr) EngUnlockSurface(so);
  }
};

}  // namespace

bool print_document(HANDLE printer, const std::string& pdf_path, const std::string& output_path,
                    const PrintOptions& options, std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  error->clear();
  if (options.dpi < 50 || options.dpi > 4800 || options.copies < 1) {
    *error = "resolution or copies out of range";
    return false;
  }
  auto doc = open_document(pdf_path, error);
  if (!doc) return false;
  int pages = doc->getNumPages();
  int first = std::max(options.first_page, 1);
  int last = options.last_page <= 0 ? pages : std::min(options.last_page, pages);
  if (first > last) {
    *error = "no page of the document is in the range asked for";
    return false;
  }

  std::string driver_file =
      options.driver_path.empty() ? driver_path_of(printer) : options.driver_path;
  auto driver = driver_file.empty() ? nullptr : DdiDriver::load(driver_file);
  if (!driver) {
    *error = "the printer's driver does not load (" + driver_file + ")";
    return false;
  }
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY;
  dm.dmOrientation = options.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  dm.dmPaperSize = options.paper;
  dm.dmCopies = options.copies;
  dm.dmPrintQuality = static_cast<SHORT>(options.dpi);
  auto device = DdiDevice::enable(driver, &dm, options.device_name, printer);
  if (!device) {
    *error = "the driver refused the device (DrvEnablePDEV)";
    return false;
  }
  HSURF hs = device->enable_surface();
  SurfaceLock lock{hs != nullptr ? EngLockSurface(hs) : nullptr};
  if (lock.so == nullptr) {
    *error = "the driver made no surface (DrvEnableSurface)";
    return false;
  }

  // The job writes a temporary file that becomes the output at its end.
  std::string partial = output_path + ".part";
  std::u16string partial16 = platform::utf8_to_utf16(partial);
  std::u16string name16 = platform::utf8_to_utf16(pdf_path);
  DOC_INFO_1W info{name16.data(), partial16.data(), const_cast<LPWSTR>(u"RAW")};
  DWORD job_id = StartDocPrinterW(printer, 1, reinterpret_cast<const BYTE*>(&info));
  if (job_id == 0) {
    *error = "the spooler refused the job (StartDocPrinterW, error " +
             std::to_string(GetLastError()) + ")";
    return false;
  }
  // Fonts are read once for the whole job; without FreeType the text is
  // left out.
  std::unique_ptr<PdfFonts> fonts = PdfFonts::create();
  if (!fonts && options.warn) options.warn("FreeType does not start; the text is left out");
  Job job(lock.so, *device, fonts.get());
  auto start_doc = job.fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
  auto end_doc = job.fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
  bool ok = start_doc == nullptr || start_doc(lock.so, name16.data(), job_id);
  if (!ok) *error = "DrvStartDoc failed";
  bool doc_started = ok;
  for (int page = first; ok && page <= last; ++page)
    ok = job.play_page(doc.get(), page, double(options.dpi), error);
  if (ok && end_doc != nullptr && !end_doc(lock.so, 0)) {
    *error = "DrvEndDoc failed";
    ok = false;
    doc_started = false;
  }
  if (options.warn) {
    for (const std::string& p : job.problems()) options.warn(p);
  }
  if (!ok) {
    if (doc_started && end_doc != nullptr) end_doc(lock.so, ED_ABORTDOC);
    AbortPrinter(printer);
    std::remove(partial.c_str());
    return false;
  }
  if (!EndDocPrinter(printer)) {
    *error = "the spooler could not end the job (EndDocPrinter)";
    std::remove(partial.c_str());
    return false;
  }
  if (std::rename(partial.c_str(), output_path.c_str()) != 0) {
    *error = "cannot name the output " + output_path;
    std::remove(partial.c_str());
    return false;
  }
  return true;
}

}  // namespace platform::gdi
