#include "platform/gdi/print_host.h"

#include <GlobalParams.h>
#include <PDFDoc.h>
#include <fontconfig/fontconfig.h>
#include <goo/GooString.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// The printer's devmode (public part and the driver's own), or a public
// one when the printer has none, with the job's options in its public fields.
std::vector<BYTE> job_devmode(HANDLE printer, const PrintOptions& options, bool landscape) {
  std::vector<BYTE> dm(sizeof(DEVMODEW));
  DWORD needed = 0;
  const auto* given = reinterpret_cast<const DEVMODEW*>(options.devmode.data());
  if (options.devmode.size() >= sizeof(DEVMODEW) && given->dmSize == sizeof(DEVMODEW) &&
      std::size_t(given->dmSize) + given->dmDriverExtra <= options.devmode.size()) {
    dm.assign(options.devmode.begin(),
              options.devmode.begin() + std::ptrdiff_t(given->dmSize + given->dmDriverExtra));
  } else {
    GetPrinterW(printer, 2, nullptr, 0, &needed);
  }
  if (dm.size() == sizeof(DEVMODEW) && needed >= sizeof(PRINTER_INFO_2W) && needed <= (1u << 20)) {
    std::vector<BYTE> info(needed);
    if (GetPrinterW(printer, 2, info.data(), needed, &needed)) {
      const DEVMODEW* own = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode;
      if (own != nullptr && own->dmSize == sizeof(DEVMODEW)) {
        std::size_t size = std::size_t(own->dmSize) + own->dmDriverExtra;
        const BYTE* start = reinterpret_cast<const BYTE*>(own);
        if (start >= info.data() && start + size <= info.data() + info.size())
          dm.assign(start, start + size);
      }
    }
  }
  auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
  if (dm.size() == sizeof(DEVMODEW) && d->dmSize == 0) {
    d->dmSize = sizeof(DEVMODEW);
    d->dmSpecVersion = DM_SPECVERSION;
  }
  d->dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY | DM_YRESOLUTION;
  d->dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
  d->dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  d->dmPaperSize = options.paper;
  d->dmCopies = options.copies;
  d->dmPrintQuality = static_cast<SHORT>(options.dpi);
  d->dmYResolution = static_cast<SHORT>(options.dpi);
  return dm;
}

// Whether a page is wider than tall as it is shown.
bool page_is_landscape(PDFDoc* doc, int page) {
  double w = doc->getPageCropWidth(page), h = doc->getPageCropHeight(page);
  if (doc->getPageRotate(page) % 180 != 0) std::swap(w, h);
  return w > h;
}

// SETCOPYCOUNT: the number of copies a job asks of the driver.
constexpr ULONG kSetCopyCount = 17;

// One job's device and calls. The device may be replaced between pages (a
// page of the other orientation), as ResetDC does: a new PDEV takes over the
// document from the old one with DrvResetPDEV.
class Job {
 public:
  Job(HANDLE printer, std::shared_ptr<DdiDriver> driver, const PrintOptions& options,
      PdfFonts* fonts)
      : printer_(printer), driver_(std::move(driver)), options_(options), fonts_(fonts) {}
  ~Job() { close_device(); }
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  template <typename F>
  F fn(ULONG index) const {
    return driver_->function_as<F>(index);
  }
  SURFOBJ* surface() const { return so_; }
  bool landscape() const { return landscape_; }

  // Enables the device in an orientation and its surface.
  bool open_device(bool landscape, std::string* error) {
    auto device = enable(landscape);
    if (!device) {
      *error = "the driver refused the device (DrvEnablePDEV)";
      return false;
    }
    return take_device(std::move(device), landscape, error);
  }

  // A device of the other orientation takes over the running document.
  bool reset_device(bool landscape, std::string* error) {
    auto next = enable(landscape);
    if (!next) {
      *error = "the driver refused the device of the other orientation (DrvEnablePDEV)";
      return false;
    }
    auto reset = fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
    if (reset != nullptr && !reset(device_->dhpdev(), next->dhpdev())) {
      *error = "DrvResetPDEV failed";
      return false;
    }
    return take_device(std::move(next), landscape, error);
  }

  // Asks the driver for the job's copies, as an application's SETCOPYCOUNT
  // escape does; a driver without the escape prints the devmode's copies.
  void set_copy_count() {
    auto escape = fn<PFN_DrvEscape>(INDEX_DrvEscape);
    if (escape == nullptr || options_.copies <= 1) return;
    DWORD copies = DWORD(options_.copies), actual = 0;
    escape(so_, kSetCopyCount, sizeof copies, &copies, sizeof actual, &actual);
  }

  // What the job left out, each told once.
  std::vector<std::string> problems() const {
    std::vector<std::string> all = problems_;
    if (fonts_ != nullptr)
      all.insert(all.end(), fonts_->problems().begin(), fonts_->problems().end());
    return all;
  }

  // Plays the page through every band.
  bool play_page(PDFDoc* doc, int page, std::string* error) {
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
    const GDIINFO& gi = device_->gdi_info();
    const double dpi = double(options_.dpi);
    // A page of the other orientation than the device's is turned onto it.
    const int rotate = page_is_landscape(doc, page) != landscape_ ? 90 : 0;
    BandOutputDev out(so_, device_->dev_info().hpalDefault, fonts_, &problems_);
    // Greys become halftone pattern brushes when the device's halftone
    // output is 1-bit (ulHTOutputFormat), whatever its surface's pixels: a
    // device printing in one bit keeps a solid brush's grey only where it
    // halftones greys itself, and prints it as solid ink otherwise. A
    // device of colour output gets solid brushes.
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
      doc->displayPageSlice(&out, page, dpi, dpi, rotate, true, false, true,
                            gi.ptlPhysOffset.x + band.x, gi.ptlPhysOffset.y + band.y, cols, rows);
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
  // A PDEV of the job's devmode in an orientation.
  std::shared_ptr<DdiDevice> enable(bool landscape) {
    std::vector<BYTE> dm = job_devmode(printer_, options_, landscape);
    return DdiDevice::enable(driver_, reinterpret_cast<DEVMODEW*>(dm.data()), options_.device_name,
                             printer_);
  }
  bool take_device(std::shared_ptr<DdiDevice> device, bool landscape, std::string* error) {
    HSURF hs = device->enable_surface();
    SURFOBJ* so = hs != nullptr ? EngLockSurface(hs) : nullptr;
    if (so == nullptr) {
      *error = "the driver made no surface (DrvEnableSurface)";
      return false;
    }
    close_device();
    device_ = std::move(device);
    so_ = so;
    landscape_ = landscape;
    return true;
  }
  void close_device() {
    if (so_ != nullptr) EngUnlockSurface(so_);
    so_ = nullptr;
    if (device_) device_->disable();
    device_.reset();
  }

  HANDLE printer_;
  std::shared_ptr<DdiDriver> driver_;
  const PrintOptions& options_;
  PdfFonts* fonts_;
  std::shared_ptr<DdiDevice> device_;
  SURFOBJ* so_ = nullptr;
  bool landscape_ = false;
  std::vector<std::string> problems_;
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
  // Fonts are read once for the whole job; without FreeType the text is
  // left out.
  std::unique_ptr<PdfFonts> fonts = PdfFonts::create();
  if (!fonts && options.warn) options.warn("FreeType does not start; the text is left out");
  Job job(printer, driver, options, fonts.get());
  bool landscape =
      options.follow_page_orientation ? page_is_landscape(doc.get(), first) : options.landscape;
  if (!job.open_device(landscape, error)) return false;
  job.set_copy_count();

  // The job writes a temporary file that becomes the output at its end.
  std::string partial = output_path + ".part";
  std::u16string partial16 = platform::utf8_to_utf16(partial);
  // The document's name is its file's name, as an application titles the
  // document it prints; the folder is no part of it.
  std::u16string name16 =
      platform::utf8_to_utf16(std::filesystem::path(pdf_path).filename().string());
  DOC_INFO_1W info{name16.data(), partial16.data(), const_cast<LPWSTR>(u"RAW")};
  DWORD job_id = StartDocPrinterW(printer, 1, reinterpret_cast<const BYTE*>(&info));
  if (job_id == 0) {
    *error = "the spooler refused the job (StartDocPrinterW, error " +
             std::to_string(GetLastError()) + ")";
    return false;
  }
  auto start_doc = job.fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
  auto end_doc = job.fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
  bool ok = start_doc == nullptr || start_doc(job.surface(), name16.data(), job_id);
  if (!ok) *error = "DrvStartDoc failed";
  bool doc_started = ok;
  for (int page = first; ok && page <= last; ++page) {
    if (options.follow_page_orientation && page_is_landscape(doc.get(), page) != job.landscape())
      ok = job.reset_device(!job.landscape(), error);
    if (ok) ok = job.play_page(doc.get(), page, error);
    if (ok && options.cancel_after > 0 && page - first + 1 == options.cancel_after) {
      *error = "the document was cancelled after page " + std::to_string(page);
      ok = false;
    }
  }
  if (ok && end_doc != nullptr && !end_doc(job.surface(), 0)) {
    *error = "DrvEndDoc failed";
    ok = false;
    doc_started = false;
  }
  if (options.warn) {
    for (const std::string& p : job.problems()) options.warn(p);
  }
  if (!ok) {
    if (doc_started && end_doc != nullptr) end_doc(job.surface(), ED_ABORTDOC);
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
