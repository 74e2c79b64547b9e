#include "platform/gdi/print_host.h"

#include <Error.h>
#include <ErrorCodes.h>
#include <GfxState.h>
#include <GlobalParams.h>
#include <OutputDev.h>
#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <fontconfig/fontconfig.h>
#include <goo/GooString.h>
#include <splash/SplashBitmap.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/files/file_api.h"
#include "platform/files/partial_files.h"
#include "platform/gdi/band_output_dev.h"
#include "platform/gdi/ddi_device.h"
#include "platform/gdi/eng_surface.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/pdf_fonts.h"
#include "platform/gdi/printer_dc.h"
#include "platform/modules/module_loader.h"
#include "platform/spooler/spooler_api.h"
#include "platform/system/system_root.h"
#include "platform/text/wide_string.h"
#include "platform/ui/display.h"
#include "platform/ui/user_agent.h"

namespace platform::gdi {
namespace {

// Largest number of pages a job plays, and of bands a page may take.
constexpr int kMaxPages = 100000;
constexpr int kMaxBands = 1 << 20;
// Rows of a band rendered at once for a page of transparency: the slice's
// pixels (3 bytes each) are all the memory the rendering keeps.
constexpr LONG kRenderRows = 512;
// A page is of a paper's size when both sides are within this many points.
constexpr double kPaperMatchPoints = 3.0;
// Papers of a printer taken into account, and the first id of the custom
// sizes (DMPAPER_USER), which never match a page.
constexpr DWORD kMaxPapers = 1000;
constexpr WORD kFirstCustomPaper = 256;
// DeviceCapabilities queries of the user-interface library.
constexpr WORD kCapPapers = 2;       // DC_PAPERS
constexpr WORD kCapPaperSize = 3;    // DC_PAPERSIZE, tenths of a millimetre
constexpr WORD kCapPaperNames = 16;  // DC_PAPERNAMES, 64 characters each
constexpr std::size_t kPaperNameChars = 64;
constexpr WORD kCapResolutions = 13;  // DC_ENUMRESOLUTIONS, pairs of dots per inch
constexpr DWORD kMaxResolutions = 64;

// The interpreter's complaints about the page being played: counted for the
// job of this thread, not printed.
struct PopplerErrors {
  unsigned long count = 0;
  // Some complaint was of a compressed stream that cannot be decoded.
  bool decode = false;
  // Some complaint was of the syntax of the drawing instructions.
  bool syntax = false;
};
thread_local PopplerErrors* t_errors = nullptr;

void on_poppler_error(ErrorCategory category, Goffset, const char* message) {
  // Warnings are flaws that the interpreter works round; the others leave
  // something undrawn.
  if (t_errors == nullptr || category == errSyntaxWarning || category == errConfig ||
      category == errCommandLine)
    return;
  ++t_errors->count;
  if (category == errSyntaxError) t_errors->syntax = true;
  if (message == nullptr) return;
  // The interpreter names the decoder whose data is damaged ("Bad block
  // header in flate stream", "Bad white code in CCITTFax stream"); other
  // messages that speak of a stream ("Leftover args in content stream")
  // are of the drawing instructions themselves.
  static constexpr const char* kDecoderWords[] = {"flate", "Flate", "LZW",   "DCT",      "JPX",
                                                  "JPEG",  "JBIG2", "CCITT", "RunLength"};
  for (const char* word : kDecoderWords)
    if (std::strstr(message, word) != nullptr) t_errors->decode = true;
}

// What the interpreter's complaints about a page mean, in words.
std::string damage_in_words(const PopplerErrors& errors) {
  if (errors.decode) return "a compressed stream of the page cannot be decoded";
  if (errors.syntax) return "its drawing instructions hold syntax errors";
  return "its drawing instructions cannot be read";
}

class ErrorScope {
 public:
  explicit ErrorScope(PopplerErrors* errors) : previous_(t_errors) { t_errors = errors; }
  ~ErrorScope() { t_errors = previous_; }
  ErrorScope(const ErrorScope&) = delete;
  ErrorScope& operator=(const ErrorScope&) = delete;

 private:
  PopplerErrors* previous_;
};

void init_poppler() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    // The interpreter's messages would go to standard error, hundreds of
    // lines for one damaged page; the host tells the page instead.
    setErrorCallback(&on_poppler_error);
    // poppler finds the fonts a document does not embed through fontconfig,
    // whose configuration is loaded once; it is released when the process
    // ends, unless a display was shown (a question of the printer's): the
    // display's toolkit keeps fontconfig's caches to the end, and releasing
    // the configuration under them aborts.
    std::atexit([] {
      if (platform::loaded_display_backend() == nullptr) FcFini();
    });
  });
}

// What the file at `path` starts and ends with: whether a PDF header
// ("%PDF-") lies in its first kilobyte, and an end-of-file marker ("%%EOF")
// in its last.
struct FileMarks {
  bool header = false;
  bool end = false;
};
FileMarks file_marks(const std::string& path) {
  FileMarks marks;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return marks;
  char buffer[1024];
  std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
  marks.header = std::string_view(buffer, n).find("%PDF-") != std::string_view::npos;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    const long from = size > long(sizeof buffer) ? size - long(sizeof buffer) : 0;
    if (size >= 0 && std::fseek(f, from, SEEK_SET) == 0) {
      n = std::fread(buffer, 1, sizeof buffer, f);
      marks.end = std::string_view(buffer, n).find("%%EOF") != std::string_view::npos;
    }
  }
  std::fclose(f);
  return marks;
}

// The document at `path`, or null with a message. A whole file (ending in
// its end-of-file marker) whose cross-reference table poppler had to rebuild
// is printed, and `warn` told that it was repaired; a file cut short, or one
// whose pages cannot all be found after the rebuild, is refused: what it
// would print is a guess.
std::unique_ptr<PDFDoc> open_document(const std::string& path,
                                      const std::function<void(const std::string&)>& warn,
                                      std::string* error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    *error = path + ": a folder, not a PDF file; name the document in it";
    return nullptr;
  }
  init_poppler();
  bool rebuilt = false;
  auto doc =
      std::make_unique<PDFDoc>(std::make_unique<GooString>(path), std::optional<GooString>{},
                               std::optional<GooString>{}, nullptr, [&rebuilt] { rebuilt = true; });
  const int code = doc->isOk() ? errNone : doc->getErrorCode();
  if (code == errEncrypted) {
    *error = path + ": the PDF document needs a password";
    return nullptr;
  }
  if (code == errOpenFile) {
    *error = path + ": cannot open the document (" + std::strerror(errno) + ")";
    return nullptr;
  }
  const FileMarks marks = code != errNone || rebuilt ? file_marks(path) : FileMarks{true, true};
  if (!marks.header) {
    *error = path + ": not a PDF file";
    return nullptr;
  }
  const std::string damaged = path + ": the PDF document is damaged or cut short";
  if (code != errNone || (rebuilt && !marks.end)) {
    *error = damaged;
    return nullptr;
  }
  int pages = doc->getNumPages();
  if (rebuilt) {
    for (int page = 1; page <= pages && page <= kMaxPages; ++page) {
      if (doc->getPage(page) == nullptr) {
        *error = damaged + " (page " + std::to_string(page) + " cannot be found)";
        return nullptr;
      }
    }
  }
  if (pages < 1 || pages > kMaxPages) {
    *error = rebuilt
                 ? damaged
                 : path + ": the document has no pages or too many (" + std::to_string(pages) + ")";
    return nullptr;
  }
  if (rebuilt && warn)
    warn(path + ": the document's cross-reference table is damaged; it was repaired to print");
  return doc;
}

// The devmode a job starts from: the one the options give (public part and
// the driver's own), else the printer's own, else a public one.
std::vector<BYTE> base_devmode(HANDLE printer, const PrintOptions& options) {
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
  return dm;
}

// The job's options with the resolution, copies and collation they leave
// to the printer taken from the devmode the job starts from: its print
// quality (600 dpi when it names none in dots per inch), its copies (one
// when it has none) and its collation (collated unless it says otherwise).
PrintOptions with_printer_settings(const PrintOptions& options, const std::vector<BYTE>& devmode) {
  PrintOptions job = options;
  const auto* d = reinterpret_cast<const DEVMODEW*>(devmode.data());
  if (job.dpi == 0)
    job.dpi =
        (d->dmFields & DM_PRINTQUALITY) != 0 && d->dmPrintQuality > 0 ? d->dmPrintQuality : 600;
  if (job.copies == 0) {
    job.copies = (d->dmFields & DM_COPIES) != 0 && d->dmCopies > 0 ? d->dmCopies : SHORT(1);
    job.collate = (d->dmFields & DM_COLLATE) == 0 || d->dmCollate != DMCOLLATE_FALSE;
  }
  return job;
}

// The job's devmode in an orientation on a paper: the one it starts from
// with the job's options (their resolution and copies given) in its public
// fields.
std::vector<BYTE> job_devmode(HANDLE printer, const PrintOptions& options, bool landscape,
                              SHORT paper) {
  std::vector<BYTE> dm = base_devmode(printer, options);
  auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
  d->dmFields |=
      DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLLATE | DM_PRINTQUALITY | DM_YRESOLUTION;
  d->dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
  d->dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  d->dmPaperSize = paper;
  // Copies the host makes are one copy to the driver; those the driver
  // makes come in the job's collation.
  d->dmCopies = options.host_copies ? SHORT(1) : options.copies;
  d->dmCollate = options.collate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
  d->dmPrintQuality = static_cast<SHORT>(options.dpi);
  d->dmYResolution = static_cast<SHORT>(options.dpi);
  return dm;
}

// A page's size as it is shown, in points.
void page_size(PDFDoc* doc, int page, double* w, double* h) {
  *w = doc->getPageCropWidth(page);
  *h = doc->getPageCropHeight(page);
  if (doc->getPageRotate(page) % 180 != 0) std::swap(*w, *h);
}

// Whether a page is wider than tall as it is shown.
bool page_is_landscape(PDFDoc* doc, int page) {
  double w, h;
  page_size(doc, page, &w, &h);
  return w > h;
}

// The page's MediaBox as the document gives it (inherited from its parents
// when it has none), before the interpreter puts a default paper in place
// of an empty one: false with its width and height when that box is empty.
bool page_has_size(PDFDoc* doc, int page, double* w, double* h) {
  *w = doc->getPageMediaWidth(page);
  *h = doc->getPageMediaHeight(page);
  Page* p = doc->getPage(page);
  if (p == nullptr) return false;
  XRef* xref = doc->getXRef();
  Object node = xref->fetch(p->getRef());
  for (int depth = 0; depth < 64 && node.isDict(); ++depth) {
    Object box = node.dictLookup("MediaBox");
    if (box.isArray()) {
      double v[4] = {};
      bool numbers = box.arrayGetLength() == 4;
      for (int i = 0; numbers && i < 4; ++i) {
        Object n = box.arrayGet(i);
        numbers = n.isNum() && std::isfinite(n.getNum());
        if (numbers) v[i] = n.getNum();
      }
      if (!numbers) break;
      // Any two opposite corners name a rectangle.
      *w = std::abs(v[2] - v[0]);
      *h = std::abs(v[3] - v[1]);
      break;
    }
    node = node.dictLookup("Parent");
  }
  return *w > 0 && *h > 0 && std::isfinite(*w) && std::isfinite(*h);
}

// A paper of the printer, portrait, in tenths of a millimetre, and its
// name as the printer gives it.
struct Paper {
  SHORT id;
  LONG width, length;
  std::string name;
};

using CapabilitiesFn = DWORD (*)(HANDLE, LPWSTR, WORD, void*, DEVMODEW*);

// The printer's user-interface library (the driver information's
// configuration file), loaded; null for a driver without one.
HMODULE load_ui_library(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_3W) || needed > (1u << 20)) return nullptr;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed)) return nullptr;
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  if (info->pConfigFile == nullptr || info->pConfigFile[0] == 0) return nullptr;
  return LoadLibraryW(info->pConfigFile);
}

// Asks the printer's capabilities as an application does: the driver's
// user-interface library answers DeviceCapabilities. `ask` is not called
// for a driver without one.
template <typename Ask>
void with_capabilities(HANDLE printer, Ask&& ask) {
  HMODULE ui = load_ui_library(printer);
  if (ui == nullptr) return;
  auto capabilities = reinterpret_cast<CapabilitiesFn>(GetProcAddress(ui, "DrvDeviceCapabilities"));
  if (capabilities != nullptr) ask(capabilities);
  FreeLibrary(ui);
}

// The document events a printing device context sends the printer's
// user-interface library, and their answers.
enum DocumentEvent : int {
  kCreateDcPre = 1,
  kCreateDcPost = 2,
  kResetDcPre = 3,
  kResetDcPost = 4,
  kStartDoc = 5,
  kStartPage = 6,
  kEndPage = 7,
  kEndDoc = 8,
};
constexpr int kEventFailed = -1;
// Largest devmode taken back from the library.
constexpr std::size_t kMaxDevmodeBytes = 1 << 16;

// The input of CREATEDCPRE: the device context's creation arguments, the
// devmode third.
struct CreateDcInput {
  const WCHAR* driver;
  const WCHAR* device;
  const void* devmode;
  void* init_data;
};

// The printer's user-interface library for one job: its DrvDocumentEvent is
// called where an application's printing device context calls it. A driver
// without the library, or a library without the export, gets no events.
class DocumentEvents {
 public:
  explicit DocumentEvents(HANDLE printer) : printer_(printer), ui_(load_ui_library(printer)) {
    if (ui_ != nullptr) event_ = reinterpret_cast<EventFn>(GetProcAddress(ui_, "DrvDocumentEvent"));
  }
  ~DocumentEvents() {
    if (ui_ != nullptr) FreeLibrary(ui_);
  }
  DocumentEvents(const DocumentEvents&) = delete;
  DocumentEvents& operator=(const DocumentEvents&) = delete;

  // The library's answer (1 when there is none to ask).
  int send(HDC dc, int event, ULONG in_size = 0, void* in = nullptr, ULONG out_size = 0,
           void* out = nullptr) const {
    return event_ != nullptr ? event_(printer_, dc, event, in_size, in, out_size, out) : 1;
  }

  // A PRE event of a devmode (`input` its input record): the devmode the
  // library hands back (with what it adds for the driver, as its margin
  // tail) in place of `devmode`; `copy` receives the library's own, to be
  // handed back by the POST event.
  void take_devmode(HDC dc, int event, ULONG in_size, void* input, std::vector<BYTE>* devmode,
                    void** copy) const {
    *copy = nullptr;
    send(dc, event, in_size, input, sizeof *copy, copy);
    const auto* given = static_cast<const DEVMODEW*>(*copy);
    if (given == nullptr || given->dmSize != sizeof(DEVMODEW)) return;
    const std::size_t size = std::size_t(given->dmSize) + given->dmDriverExtra;
    if (size > kMaxDevmodeBytes) return;
    const auto* bytes = static_cast<const BYTE*>(*copy);
    devmode->assign(bytes, bytes + size);
  }

 private:
  using EventFn = int (*)(HANDLE, HDC, int, ULONG, PVOID, ULONG, PVOID);
  HANDLE printer_;
  HMODULE ui_;
  EventFn event_ = nullptr;
};

// The resolutions the printer offers, the same across and down, in dots
// per inch (DC_ENUMRESOLUTIONS). Empty for a driver that does not say.
std::vector<LONG> printer_resolutions(HANDLE printer) {
  std::vector<LONG> resolutions;
  with_capabilities(printer, [&](CapabilitiesFn capabilities) {
    const DWORD n = capabilities(printer, nullptr, kCapResolutions, nullptr, nullptr);
    if (n == 0 || n > kMaxResolutions) return;
    std::vector<LONG> pairs(2 * n);
    if (capabilities(printer, nullptr, kCapResolutions, pairs.data(), nullptr) != n) return;
    for (DWORD i = 0; i < n; ++i)
      if (pairs[2 * i] > 0 && pairs[2 * i] == pairs[2 * i + 1]) resolutions.push_back(pairs[2 * i]);
  });
  return resolutions;
}

// The papers the printer offers (DC_PAPERS, DC_PAPERSIZE, DC_PAPERNAMES),
// custom sizes left out. Empty for a driver that does not say.
std::vector<Paper> printer_papers(HANDLE printer) {
  std::vector<Paper> papers;
  with_capabilities(printer, [&](CapabilitiesFn capabilities) {
    DWORD n = capabilities(printer, nullptr, kCapPapers, nullptr, nullptr);
    if (n > 0 && n <= kMaxPapers) {
      std::vector<WORD> ids(n);
      std::vector<POINT> sizes(n);
      std::vector<WCHAR> names(n * kPaperNameChars);
      if (capabilities(printer, nullptr, kCapPapers, ids.data(), nullptr) == n &&
          capabilities(printer, nullptr, kCapPaperSize, sizes.data(), nullptr) == n) {
        // A driver that names no papers still gives their sizes.
        const bool named =
            capabilities(printer, nullptr, kCapPaperNames, names.data(), nullptr) == n;
        for (DWORD i = 0; i < n; ++i) {
          if (ids[i] == 0 || ids[i] >= kFirstCustomPaper || sizes[i].x <= 0 || sizes[i].y <= 0)
            continue;
          const WCHAR* name = names.data() + i * kPaperNameChars;
          std::size_t length = 0;
          while (named && length < kPaperNameChars && name[length] != 0) ++length;
          papers.push_back(Paper{SHORT(ids[i]), std::min(sizes[i].x, sizes[i].y),
                                 std::max(sizes[i].x, sizes[i].y),
                                 platform::utf16_to_utf8(std::u16string(name, length))});
        }
      }
    }
  });
  return papers;
}

// The printer's paper of a page's size (either way round), or 0.
SHORT paper_of_size(const std::vector<Paper>& papers, double w_points, double h_points) {
  const double tolerance = kPaperMatchPoints * 254.0 / 72.0;
  const double shorter = std::min(w_points, h_points) * 254.0 / 72.0;
  const double longer = std::max(w_points, h_points) * 254.0 / 72.0;
  for (const Paper& p : papers)
    if (std::abs(p.width - shorter) <= tolerance && std::abs(p.length - longer) <= tolerance)
      return p.id;
  return 0;
}

std::string millimetres(double w_points, double h_points) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f x %.0f mm", w_points * 25.4 / 72.0,
                h_points * 25.4 / 72.0);
  return text;
}

// SETCOPYCOUNT: the number of copies a job asks of the driver.
constexpr ULONG kSetCopyCount = 17;
// The most pages one sheet takes: 8 on a side, two sides.
constexpr int kMostPagesOnSheet = 16;

// Finds whether a page uses transparency: a fill or stroke under an opacity
// below 1 or a blend mode other than normal, a soft mask, a transparency
// group or an image with a soft mask. It interprets the page without drawing
// anything and reads no image's data.
class TransparencyScan : public OutputDev {
 public:
  bool found() const { return found_; }

  bool upsideDown() override { return true; }
  bool useDrawChar() override { return true; }
  bool interpretType3Chars() override { return true; }
  bool needNonText() override { return true; }
  bool useShadedFills(int) override { return true; }
  void stroke(GfxState* state) override { check(state, state->getStrokeOpacity()); }
  void fill(GfxState* state) override { check(state, state->getFillOpacity()); }
  void eoFill(GfxState* state) override { check(state, state->getFillOpacity()); }
  void drawChar(GfxState* state, double, double, double, double, double, double, CharCode, int,
                const Unicode*, int) override {
    // Render modes 0-7: fill, stroke, both, neither, and the same adding to
    // the clip.
    const int mode = state->getRender() & 3;
    if (mode == 0 || mode == 2) check(state, state->getFillOpacity());
    if (mode == 1 || mode == 2) check(state, state->getStrokeOpacity());
  }
  bool functionShadedFill(GfxState* state, GfxFunctionShading*) override { return shaded(state); }
  bool axialShadedFill(GfxState* state, GfxAxialShading*, double, double) override {
    return shaded(state);
  }
  bool radialShadedFill(GfxState* state, GfxRadialShading*, double, double) override {
    return shaded(state);
  }
  bool gouraudTriangleShadedFill(GfxState* state, GfxGouraudTriangleShading*) override {
    return shaded(state);
  }
  bool patchMeshShadedFill(GfxState* state, GfxPatchMeshShading*) override { return shaded(state); }
  // The base class's image calls skip an inline image's data.
  void drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height, bool invert,
                     bool interpolate, bool inline_image) override {
    check(state, state->getFillOpacity());
    OutputDev::drawImageMask(state, ref, str, width, height, invert, interpolate, inline_image);
  }
  void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                 GfxImageColorMap* colour_map, bool interpolate, const int* mask_colours,
                 bool inline_image) override {
    check(state, state->getFillOpacity());
    OutputDev::drawImage(state, ref, str, width, height, colour_map, interpolate, mask_colours,
                         inline_image);
  }
  void drawMaskedImage(GfxState* state, Object*, Stream*, int, int, GfxImageColorMap*, bool,
                       Stream*, int, int, bool, bool) override {
    check(state, state->getFillOpacity());
  }
  void drawSoftMaskedImage(GfxState*, Object*, Stream*, int, int, GfxImageColorMap*, bool, Stream*,
                           int, int, GfxImageColorMap*, bool) override {
    found_ = true;
  }
  void beginTransparencyGroup(GfxState*, const double*, GfxColorSpace*, bool, bool, bool) override {
    found_ = true;
  }
  void setSoftMask(GfxState*, const double*, bool, Function*, GfxColor*) override { found_ = true; }

 private:
  void check(GfxState* state, double opacity) {
    if (opacity < 1.0 || state->getBlendMode() != gfxBlendNormal) found_ = true;
  }
  bool shaded(GfxState* state) {
    check(state, state->getFillOpacity());
    return true;
  }

  bool found_ = false;
};

// Whether the page uses transparency. The interpreter's complaints while it
// is scanned are not the page's: the page's own play reports them.
bool page_uses_transparency(PDFDoc* doc, int page) {
  TransparencyScan scan;
  ErrorScope quiet(nullptr);
  doc->displayPage(&scan, page, 72.0, 72.0, 0, true, false, true);
  return scan.found();
}

// One job's device and calls. The device may be replaced between pages (a
// page of the other orientation), as ResetDC does: a new PDEV takes over the
// document from the old one with DrvResetPDEV.
class Job {
 public:
  Job(HANDLE printer, std::shared_ptr<DdiDriver> driver, const PrintOptions& options,
      PdfFonts* fonts, const DocumentEvents& events)
      : printer_(printer),
        driver_(std::move(driver)),
        options_(options),
        fonts_(fonts),
        events_(events) {}
  ~Job() {
    if (dc_ != nullptr) DeleteDC(dc_);
    close_device();
  }
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  template <typename F>
  F fn(ULONG index) const {
    return driver_->function_as<F>(index);
  }
  SURFOBJ* surface() const { return so_; }
  bool landscape() const { return landscape_; }
  SHORT paper() const { return paper_; }
  HDC dc() const { return dc_; }
  // Pages the printer's user-interface library started and ended itself.
  int extra_pages() const { return extra_pages_; }

  // Enables the device in an orientation on a paper, and its surface, and
  // makes the job's printing device context of it: the user-interface
  // library hands back the devmode the driver is enabled with before the
  // context is made (CREATEDCPRE), and takes back its copy after
  // (CREATEDCPOST).
  bool open_device(bool landscape, SHORT paper, std::string* error) {
    std::vector<BYTE> dm = job_devmode(printer_, options_, landscape, paper);
    const std::u16string device_name = options_.device_name;
    CreateDcInput input{nullptr, device_name.c_str(), dm.data(), nullptr};
    void* copy = nullptr;
    events_.take_devmode(nullptr, kCreateDcPre, sizeof input, &input, &dm, &copy);
    auto device = DdiDevice::enable(driver_, reinterpret_cast<DEVMODEW*>(dm.data()),
                                    options_.device_name, printer_);
    bool ok = device != nullptr;
    if (!ok) *error = "the driver refused the device (DrvEnablePDEV)";
    if (ok) ok = take_device(std::move(device), landscape, paper, error);
    if (ok) {
      dc_ = platform::create_job_printer_dc(hooks(), int(options_.dpi), device_page());
      if (dc_ == nullptr) {
        *error = "no printing device context could be made";
        ok = false;
      }
    }
    events_.send(dc_, kCreateDcPost, sizeof copy, &copy);
    return ok;
  }

  // A device of another orientation or paper takes over the running
  // document, as an application's ResetDC between pages does; the
  // user-interface library's devmode for it as when the context was made
  // (RESETDCPRE and RESETDCPOST).
  bool reset_device(bool landscape, SHORT paper, std::string* error) {
    std::vector<BYTE> dm = job_devmode(printer_, options_, landscape, paper);
    void* given = dm.data();
    void* copy = nullptr;
    events_.take_devmode(dc_, kResetDcPre, sizeof given, &given, &dm, &copy);
    const bool ok = reset_to(dm, landscape, paper, error);
    events_.send(dc_, kResetDcPost, sizeof copy, &copy);
    return ok;
  }

  // Asks the driver for the job's copies, as an application's SETCOPYCOUNT
  // escape does; a driver without the escape prints the devmode's copies.
  void set_copy_count() {
    auto escape = fn<PFN_DrvEscape>(INDEX_DrvEscape);
    if (escape == nullptr || options_.copies <= 1 || options_.host_copies) return;
    DWORD copies = DWORD(options_.copies), actual = 0;
    escape(so_, kSetCopyCount, sizeof copies, &copies, sizeof actual, &actual);
  }

  // The sheets the driver has finished in the job, by the options' sheet
  // escape; -1 where the driver answers no such escape.
  long sheets_finished() {
    auto escape = fn<PFN_DrvEscape>(INDEX_DrvEscape);
    if (escape == nullptr || options_.sheets_escape == 0) return -1;
    DWORD sheets = 0;
    const ULONG answer = escape(so_, options_.sheets_escape, 0, nullptr, sizeof sheets, &sheets);
    return answer == 1 ? long(sheets) : -1;
  }

  // Whether the last page left its sheet open (cells to fill, a back side
  // to print): the sheets the driver has finished did not grow at its end.
  // False where the driver does not tell its sheets.
  bool sheet_open() const { return sheet_open_; }

  // Ends the sheet a copy left open, as the copies of whole sheets need,
  // the way the job printed once ends its last sheet. The user-interface
  // library hears of the copy's end as of the document's end (ENDDOC): what
  // it draws then for a sheet filled in part (the job stamp, the line tiled
  // over the sheet) goes on a page of its own, in the sheet's next cell.
  // Then blank pages fill its other empty cells and its back side, up to
  // the page that finishes it; they are no pages of the document, as the
  // driver's own end of the document leaves them blank: the library does
  // not hear of them, and draws nothing on them.
  bool end_sheet(std::string* error) {
    if (!sheet_open_) return true;
    bool failed = false;  // told once, at the end of the document
    if (!end_doc_event(&failed, error)) return false;
    const auto nothing = [](POINTL) { return true; };
    for (int blank = 0; blank < kMostPagesOnSheet && sheet_open_; ++blank) {
      POINTL band{0, 0};
      if (start_bands(0, &band, error) && run_bands(0, band, nothing, error)) continue;
      *error = "a blank page ending a sheet between copies failed: " + *error;
      return false;
    }
    return true;
  }

  // The start of the document (STARTDOC), before the spooler and the driver
  // start it: false when the user-interface library refuses it, with a
  // message that says why where it is known.
  bool start_doc_event(std::string* error) {
    platform::UserAgent& agent = platform::UserAgent::instance();
    const std::size_t shown = agent.shown_dialogs().size();
    if (events_.send(dc_, kStartDoc) != kEventFailed) return true;
    const std::vector<platform::ShownDialog> dialogs = agent.shown_dialogs();
    for (std::size_t i = shown; i < dialogs.size(); ++i) {
      if (!dialogs[i].refused) continue;
      *error = "the printer asks \"" + platform::utf16_to_utf8(dialogs[i].caption) +
               "\" before each document, and there is no display to show it on; the document "
               "was not started (print with a display, or switch the question off in the "
               "printer's settings)";
      return false;
    }
    *error = "the printer's user-interface library did not let the document start";
    return false;
  }

  // The end of the document (ENDDOC), before the driver ends it: what the
  // user-interface library draws then goes on pages of its own (StartPage
  // and EndPage on the context). False when such a page could not be
  // printed; `*failed` is set when the library answered that it failed.
  bool end_doc_event(bool* failed, std::string* error) {
    hook_error_.clear();
    *failed = events_.send(dc_, kEndDoc) == kEventFailed;
    if (hook_error_.empty()) return true;
    *error = hook_error_;
    return false;
  }

  // The system error a call of the driver that failed left (ERROR_SUCCESS
  // while none failed, or it left none): what the driver says of its cause.
  DWORD driver_error() const { return driver_error_; }
  void set_driver_error(DWORD error) { driver_error_ = error; }

  // What the job left out, each told once.
  std::vector<std::string> problems() const {
    std::vector<std::string> all = problems_;
    if (fonts_ != nullptr)
      all.insert(all.end(), fonts_->problems().begin(), fonts_->problems().end());
    return all;
  }

  // Plays the page through every band; a page drawn incompletely goes to
  // `report` with its first cause. The page is a page of the job's device
  // context: the user-interface library hears of its start (STARTPAGE,
  // before the driver's) and of its end (ENDPAGE, once the first band is
  // drawn), and what it draws then goes on every band after the document's
  // drawing.
  bool play_page(PDFDoc* doc, int page, PrintReport* report, std::string* error) {
    std::string ui_failure;
    if (events_.send(dc_, kStartPage) == kEventFailed)
      ui_failure = "the printer's user-interface library failed at the start of the page";
    const GDIINFO& gi = device_->gdi_info();
    // A page of the other orientation than the device's is turned onto it.
    const int rotate = page_is_landscape(doc, page) != landscape_ ? 90 : 0;
    const Placement at = place(doc, page, rotate != 0);
    // The page is drawn at the logical resolution the driver reports, as an
    // application lays its pages out: a print scale makes it differ from the
    // device's own, and the page prints at that scale from its corner.
    const auto logical = [&](ULONG reported) {
      return (reported > 0 ? double(reported) : double(options_.dpi)) * at.scale;
    };
    const double dpi_x = logical(gi.ulLogPixelsX), dpi_y = logical(gi.ulLogPixelsY);
    // What the page leaves out is told with the page's number.
    std::vector<std::string> page_problems;
    BandOutputDev out(so_, device_->dev_info().hpalDefault, fonts_, &page_problems);
    SplashOutputDev* render = uses_transparency(doc, page) ? splash(doc) : nullptr;
    PopplerErrors errors;
    ErrorScope scope(&errors);
    // Colours reach the device as solid brushes wherever its palette holds
    // them (a PAL_BGR palette holds every colour), so that a device
    // printing in one bit applies its own rules to greys (halftoned, or
    // solid ink, as its settings say); a grey that its palette lacks becomes
    // a halftone pattern brush when its halftone output is 1-bit
    // (ulHTOutputFormat). Pictures are halftoned by that output either way.
    out.set_halftone(gi.ulHTOutputFormat, gi.ulHTPatternSize);
    POINTL band{0, 0};
    if (!start_bands(page, &band, error)) return false;
    bool first = true;
    std::vector<PageCall> calls;
    auto draw = [&](POINTL corner) {
      LONG rows = so_->sizlBitmap.cy, cols = so_->sizlBitmap.cx;
      // The band's corner on the page's pixels. The page is its crop box,
      // as viewers show it: its pixels start at the box's corner, and what
      // the page draws beyond the box is clipped away.
      const LONG x = gi.ptlPhysOffset.x + corner.x - at.origin.x;
      const LONG y = gi.ptlPhysOffset.y + corner.y - at.origin.y;
      out.set_page_origin(POINTL{-x, -y});
      if (render != nullptr) {
        // Slices of the band's rows rendered, each put on the band as a
        // picture of its pixels.
        for (LONG top = 0; top < rows && out.ok(); top += kRenderRows) {
          const LONG height = std::min(kRenderRows, rows - top);
          doc->displayPageSlice(render, page, dpi_x, dpi_y, rotate, false, true, true, x, y + top,
                                cols, height);
          SplashBitmap* slice = render->getBitmap();
          if (slice == nullptr || slice->getDataPtr() == nullptr) {
            *error = "page " + std::to_string(page) + " could not be rendered";
            return false;
          }
          out.put_picture(slice->getDataPtr(), std::min(LONG(slice->getWidth()), cols),
                          std::min(LONG(slice->getHeight()), height), slice->getRowSize(),
                          POINTL{0, top});
        }
      } else {
        doc->displayPageSlice(&out, page, dpi_x, dpi_y, rotate, false, true, true, x, y, cols,
                              rows);
      }
      if (!out.ok()) {
        *error = "a drawing call failed on page " + std::to_string(page);
        return false;
      }
      if (first) {
        first = false;
        begin_page_calls(dc_);
        const int ended = events_.send(dc_, kEndPage);
        calls = take_page_calls(dc_);
        if (ended == kEventFailed && ui_failure.empty())
          ui_failure = "the printer's user-interface library failed at the end of the page";
      }
      return draw_calls(calls, corner, page, error);
    };
    if (!run_bands(page, band, draw, error)) return false;
    std::string cause, left_out;
    const bool some_left_out = out.left_out(&left_out) > 0;
    if (errors.count > 0)
      cause = "damaged content (" + damage_in_words(errors) + ")";
    else if (some_left_out)
      cause = "could not be drawn completely: " + left_out;
    else if (!ui_failure.empty())
      cause = "could not be drawn completely: " + ui_failure;
    // The page's warning names its first cause; what else it left out is
    // told once, with the page.
    for (const std::string& problem : page_problems) {
      const std::string line = "page " + std::to_string(page) + ": " + problem;
      if (cause.find(problem) == std::string::npos &&
          std::find(problems_.begin(), problems_.end(), line) == problems_.end())
        problems_.push_back(line);
    }
    if (cause.empty()) return true;
    if (report != nullptr) report->incomplete.emplace_back(page, cause);
    return true;
  }

 private:
  // DrvStartPage and DrvStartBanding: the first band's corner in `band`.
  bool start_bands(int page, POINTL* band, std::string* error) {
    auto start_page = fn<PFN_DrvStartPage>(INDEX_DrvStartPage);
    auto start_banding = fn<PFN_DrvStartBanding>(INDEX_DrvStartBanding);
    if (start_banding == nullptr || fn<PFN_DrvNextBand>(INDEX_DrvNextBand) == nullptr) {
      *error = "the driver does not print in bands (no DrvStartBanding or DrvNextBand)";
      return false;
    }
    if (start_page != nullptr && !start_page(so_)) {
      driver_error_ = GetLastError();
      *error = "DrvStartPage failed on page " + std::to_string(page);
      return false;
    }
    // The sheets finished before the page's end (the page's start may
    // finish one, leaving out a back side for another paper).
    sheets_at_start_ = sheets_finished();
    *band = POINTL{0, 0};
    if (!start_banding(so_, band)) {
      driver_error_ = GetLastError();
      *error = "DrvStartBanding failed on page " + std::to_string(page);
      return false;
    }
    return true;
  }

  // Draws each band of the page from `band` on (`draw` with the band's
  // corner) until DrvNextBand answers the origin (-1, -1), then sends the
  // page (DrvSendPage).
  template <typename Draw>
  bool run_bands(int page, POINTL band, Draw&& draw, std::string* error) {
    auto next_band = fn<PFN_DrvNextBand>(INDEX_DrvNextBand);
    auto send_page = fn<PFN_DrvSendPage>(INDEX_DrvSendPage);
    for (int n = 0;; ++n) {
      if (n >= kMaxBands) {
        *error = "the driver did not end the bands of page " + std::to_string(page);
        return false;
      }
      if (!draw(band)) return false;
      if (!next_band(so_, &band)) {
        driver_error_ = GetLastError();
        *error = "DrvNextBand failed on page " + std::to_string(page);
        return false;
      }
      if (band.x == -1 && band.y == -1) break;
    }
    if (send_page != nullptr && !send_page(so_)) {
      driver_error_ = GetLastError();
      *error = "DrvSendPage failed on page " + std::to_string(page);
      return false;
    }
    sheet_open_ = sheets_at_start_ >= 0 && sheets_finished() == sheets_at_start_;
    return true;
  }

  // The calls the user-interface library made on the page's context, drawn
  // on the band at `band`.
  bool draw_calls(const std::vector<PageCall>& calls, POINTL band, int page, std::string* error) {
    if (calls.empty()) return true;
    std::string problem;
    if (play_page_calls(calls, so_, band, escape_sink(), &problem)) return true;
    *error = "the drawing of the printer's user-interface library failed on page " +
             std::to_string(page) + " (" + problem + ")";
    return false;
  }

  // The job's device context's escapes go to the driver's DrvEscape on the
  // device of the moment.
  platform::EscapeSink escape_sink() {
    return [this](int escape, const BYTE* in, int in_size, BYTE* out, int out_size) {
      auto f = fn<PFN_DrvEscape>(INDEX_DrvEscape);
      if (f == nullptr || so_ == nullptr) return 0;
      return int(
          f(so_, ULONG(escape), ULONG(in_size), const_cast<BYTE*>(in), ULONG(out_size), out));
    };
  }

  // The context's escapes, and the pages the user-interface library starts
  // and ends itself on it (at the end of the document): a blank page of the
  // device with what the library drew on it.
  platform::PrinterJobHooks hooks() {
    platform::PrinterJobHooks h;
    h.escape = escape_sink();
    h.start_page = [this] {
      const int page = extra_pages_ + 1;
      std::string error;
      if (start_bands(page, &extra_band_, &error)) return true;
      if (hook_error_.empty())
        hook_error_ = "a page of the printer's user-interface library: " + error;
      return false;
    };
    h.end_page = [this](std::vector<PageCall> calls) {
      const int page = ++extra_pages_;
      std::string error;
      auto draw = [&](POINTL corner) { return draw_calls(calls, corner, page, &error); };
      if (run_bands(page, extra_band_, draw, &error)) return true;
      if (hook_error_.empty())
        hook_error_ = "a page of the printer's user-interface library: " + error;
      return false;
    };
    return h;
  }

  // The device takes over from the device of `dm` (DrvResetPDEV).
  bool reset_to(std::vector<BYTE>& dm, bool landscape, SHORT paper, std::string* error) {
    auto next = DdiDevice::enable(driver_, reinterpret_cast<DEVMODEW*>(dm.data()),
                                  options_.device_name, printer_);
    if (!next) {
      *error = "the driver refused the device of paper " + std::to_string(paper) + " in " +
               (landscape ? "landscape" : "portrait") + " (DrvEnablePDEV)";
      return false;
    }
    auto reset = fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
    if (reset != nullptr && !reset(device_->dhpdev(), next->dhpdev())) {
      *error = "DrvResetPDEV failed";
      return false;
    }
    if (!take_device(std::move(next), landscape, paper, error)) return false;
    platform::set_printer_dc_page(dc_, device_page());
    return true;
  }

  // The device's page for its context: printable area, paper, offset.
  platform::PrinterPage device_page() const {
    const GDIINFO& gi = device_->gdi_info();
    platform::PrinterPage page;
    page.width = LONG(gi.ulHorzRes);
    page.height = LONG(gi.ulVertRes);
    page.paper_width = std::max(gi.szlPhysSize.cx, page.width);
    page.paper_height = std::max(gi.szlPhysSize.cy, page.height);
    page.offset = gi.ptlPhysOffset;
    return page;
  }

  // Where a page lies on the paper: its scale and its top-left corner in the
  // paper's pixels.
  struct Placement {
    double scale = 1.0;
    POINTL origin{0, 0};
  };

  // Whether the page uses transparency, found once for the job.
  bool uses_transparency(PDFDoc* doc, int page) {
    auto known = transparent_.find(page);
    if (known != transparent_.end()) return known->second;
    const bool found = page_uses_transparency(doc, page);
    transparent_.emplace(page, found);
    return found;
  }

  // The job's renderer of pages of transparency, made on the first: RGB
  // rows of blue, green, red on white paper, each row a multiple of 4
  // bytes as engine bitmaps take them, without anti-aliasing (the picture
  // is halftoned for the printer).
  SplashOutputDev* splash(PDFDoc* doc) {
    if (!splash_) {
      SplashColor white = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};
      splash_ = std::make_unique<SplashOutputDev>(splashModeBGR8, 4, false, white, true);
      splash_->setFontAntialias(false);
      splash_->setVectorAntialias(false);
      splash_->startDoc(doc);
    }
    return splash_.get();
  }

  // A page of the paper's size fills it from its corner. Any other page
  // when fitting is off keeps its top-left corner, as the page is read, at
  // the paper's corner that is top-left when the paper is read the same way
  // (what does not fit is cut off, and told). Otherwise it is centred on
  // the printable area, shrunk to it when larger.
  Placement place(PDFDoc* doc, int page, bool turned) {
    const GDIINFO& gi = device_->gdi_info();
    const double dpi = double(options_.dpi);
    double w, h;
    page_size(doc, page, &w, &h);
    const std::string what = "page " + std::to_string(page) + " (" + millimetres(w, h) + ")";
    if (turned) std::swap(w, h);
    const double pw = w * dpi / 72.0, ph = h * dpi / 72.0;
    const double tolerance = kPaperMatchPoints * dpi / 72.0;
    const double paper_w = gi.szlPhysSize.cx, paper_h = gi.szlPhysSize.cy;
    // The paper the user asked for, or the job's paper for a page of no
    // paper of the printer's.
    const std::string paper_mm = millimetres(paper_w * 72.0 / dpi, paper_h * 72.0 / dpi) +
                                 (options_.force_paper ? " paper asked for" : " paper");
    Placement at;
    if (std::abs(pw - paper_w) <= tolerance && std::abs(ph - paper_h) <= tolerance) return at;
    if (!options_.fit) {
      // A page turned onto the paper takes a quarter turn clockwise: its
      // own top-left corner comes to the paper's top-right, and stays there.
      if (turned) at.origin.x = LONG(std::lround(paper_w - pw));
      if (pw > paper_w + tolerance || ph > paper_h + tolerance)
        warn(what + " is larger than the " + paper_mm + "; what lies beyond it is cut off");
      return at;
    }
    // A driver may give the whole paper as its printable size beside the
    // offset of its margins; the area is then taken with the same margin on
    // the far side, so that it lies on the paper.
    double area_w = gi.ulHorzRes, area_h = gi.ulVertRes;
    if (gi.ptlPhysOffset.x + area_w > paper_w)
      area_w = std::max(1.0, paper_w - 2.0 * gi.ptlPhysOffset.x);
    if (gi.ptlPhysOffset.y + area_h > paper_h)
      area_h = std::max(1.0, paper_h - 2.0 * gi.ptlPhysOffset.y);
    at.scale = std::min({1.0, area_w / pw, area_h / ph});
    at.origin.x = gi.ptlPhysOffset.x + LONG(std::lround((area_w - pw * at.scale) / 2));
    at.origin.y = gi.ptlPhysOffset.y + LONG(std::lround((area_h - ph * at.scale) / 2));
    char scale[32];
    std::snprintf(scale, sizeof scale, "%.1f%%", at.scale * 100.0);
    const std::string how = at.scale < 1.0 ? std::string("shrunk to ") + scale + " and centred"
                                           : std::string("centred at full size");
    if (options_.force_paper)
      warn(what + " is fitted to the " + paper_mm + ": " + how + " on its printable area");
    else
      warn(what + " matches no paper of the printer: " + how + " on the printable area of the " +
           paper_mm);
    return at;
  }

  void warn(const std::string& text) const {
    if (options_.warn) options_.warn(text);
  }

  bool take_device(std::shared_ptr<DdiDevice> device, bool landscape, SHORT paper,
                   std::string* error) {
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
    paper_ = paper;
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
  const DocumentEvents& events_;
  HDC dc_ = nullptr;
  POINTL extra_band_{0, 0};
  int extra_pages_ = 0;
  std::string hook_error_;  // why a page of the user-interface library failed
  std::shared_ptr<DdiDevice> device_;
  SURFOBJ* so_ = nullptr;
  bool landscape_ = false;
  SHORT paper_ = 0;
  std::vector<std::string> problems_;
  DWORD driver_error_ = ERROR_SUCCESS;
  // The sheets finished when the last page started, and whether that page
  // left its sheet open.
  long sheets_at_start_ = -1;
  bool sheet_open_ = false;
  std::unordered_map<int, bool> transparent_;
  std::unique_ptr<SplashOutputDev> splash_;
};

// What keeps a job from writing in its output folder, in words.
std::string folder_problem(int e, const std::string& folder) {
  switch (e) {
    case EACCES:
    case EPERM:
    case EROFS:
      return "the output folder " + folder + " is not writable (" + std::strerror(e) + ")";
    case ENOSPC:
    case EDQUOT:
      return "the disk is full: no room for the output in " + folder;
    case ENOENT:
    case ENOTDIR:
      return "the output folder " + folder + " does not exist";
    default:
      return "cannot write in the output folder " + folder + " (" + std::strerror(e) + ")";
  }
}

}  // namespace

std::vector<LONG> offered_resolutions(HANDLE printer) { return printer_resolutions(printer); }

std::vector<SHORT> offered_papers(HANDLE printer) {
  std::vector<SHORT> ids;
  for (const Paper& paper : printer_papers(printer)) ids.push_back(paper.id);
  return ids;
}

std::string create_partial_file(const std::string& output, std::string* error) {
  int e = 0;
  std::string name = platform::make_partial_file_beside(output, &e);
  if (name.empty()) {
    const std::filesystem::path out(output);
    *error = folder_problem(e, out.has_parent_path() ? out.parent_path().string() : ".");
  }
  return name;
}

namespace {

// The cause of a failed job where the output could not be written, put
// before what failed; `what` alone otherwise.
std::string with_cause(DWORD write_error, const std::string& folder, const std::string& what) {
  if (write_error == ERROR_DISK_FULL)
    return "the disk is full: the output in " + folder + " could not be written (" + what + ")";
  if (write_error == ERROR_ACCESS_DENIED)
    return "the output folder " + folder + " is not writable (" + what + ")";
  if (write_error != ERROR_SUCCESS)
    return "the output in " + folder + " could not be written (error " +
           std::to_string(write_error) + "; " + what + ")";
  return what;
}

// Room a driver needs after its temporary folder's path for the folder and
// names of its work files, within the 260 characters of a path.
constexpr std::size_t kWorkNameRoom = 32;
// Less free room than this on the system root's disk is a full disk to a
// driver that writes work files of a band or a page there.
constexpr unsigned long long kFullDiskBytes = 1ull << 20;

// The free bytes of the disk the folder lies on; -1 when unknown.
long long free_bytes(const std::string& folder) {
  struct statvfs st {};
  if (folder.empty() || ::statvfs(folder.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.f_bavail) * static_cast<long long>(st.f_frsize);
}

// Whether the disk the folder lies on is (nearly) full.
bool nearly_full(const std::string& folder) {
  const long long room = free_bytes(folder);
  return room >= 0 && static_cast<unsigned long long>(room) < kFullDiskBytes;
}

// Why a call of the driver (`what`, "DrvStartDoc failed") failed, in words a
// user acts on: the message the driver showed while the call ran (the
// messages shown from `boxes_before` on), a full disk under the system root
// where the driver writes its work files, or a system root whose path leaves
// those files no room. `what` alone when no cause is known.
std::string driver_failure(const std::string& what, std::size_t boxes_before, DWORD last_error) {
  const std::vector<platform::ShownMessageBox> boxes = platform::UserAgent::instance().shown();
  if (boxes.size() > boxes_before)
    return "the driver ended the job, saying \"" + platform::utf16_to_utf8(boxes.back().text) +
           "\" (" + what + ")";
  const std::string root = platform::system_root();
  const long long room = free_bytes(root);
  if (last_error == ERROR_DISK_FULL || nearly_full(root))
    return "the disk is full: the driver's work files in the system root " + root +
           " could not be written (" + std::to_string(room < 0 ? 0 : room / 1024) +
           " KB free; " + what + ")";
  WCHAR temp[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length + kWorkNameRoom >= MAX_PATH)
    return "the system root's path " + root + " is too long (" + std::to_string(root.size()) +
           " characters): the driver's work files in it would pass the " +
           std::to_string(MAX_PATH) + " characters of a path; use a shorter one (" + what + ")";
  return what;
}

}  // namespace

bool print_document(HANDLE printer, const std::string& pdf_path, const std::string& output_path,
                    const PrintOptions& given, std::string* error, PrintReport* report) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  error->clear();
  PrintReport own_report;
  if (report == nullptr) report = &own_report;
  *report = PrintReport();
  if (given.dpi < 0 || given.copies < 0) {
    *error = "resolution or copies out of range";
    return false;
  }
  // The resolution, copies and collation not given are the printer's.
  const PrintOptions options = with_printer_settings(given, base_devmode(printer, given));
  if (options.dpi < 50 || options.dpi > 4800 || options.copies < 1) {
    *error = "resolution or copies out of range";
    return false;
  }
  report->dpi = options.dpi;
  auto doc = open_document(pdf_path, options.warn, error);
  if (!doc) return false;
  int pages = doc->getNumPages();
  int first = std::max(options.first_page, 1);
  int last = options.last_page <= 0 ? pages : std::min(options.last_page, pages);
  if (first > last) {
    *error = "no page of the document is in the range asked for";
    return false;
  }
  // A page of no size has nothing to print on: refused before anything is.
  for (int page = first; page <= last; ++page) {
    double w = 0, h = 0;
    if (!page_has_size(doc.get(), page, &w, &h)) {
      char size[64];
      std::snprintf(size, sizeof size, "%g x %g points", w, h);
      *error = pdf_path + ": page " + std::to_string(page) + " has no size (" + size +
               "); nothing printed";
      return false;
    }
  }

  std::string driver_file =
      options.driver_path.empty() ? platform::utf16_to_utf8(platform::printer_driver_path(printer))
                                 : options.driver_path;
  auto driver = driver_file.empty() ? nullptr : DdiDriver::load(driver_file);
  if (!driver) {
    *error = "the printer's driver does not load (" + driver_file + ")";
    return false;
  }
  // A resolution the printer does not offer is refused, naming those it does.
  const std::vector<LONG> resolutions = printer_resolutions(printer);
  if (!resolutions.empty() &&
      std::find(resolutions.begin(), resolutions.end(), options.dpi) == resolutions.end()) {
    std::string offered;
    for (std::size_t i = 0; i < resolutions.size(); ++i)
      offered += (i == 0                        ? ""
                  : i + 1 == resolutions.size() ? " or "
                                                : ", ") +
                 std::to_string(resolutions[i]);
    *error = "the printer does not print at " + std::to_string(options.dpi) +
             " dpi; it prints at " + offered + " dpi";
    return false;
  }
  // The paper asked for is one the printer offers, else refused, naming
  // those it does: a driver given another would print on a paper of its
  // own choice.
  const std::vector<Paper> offered = printer_papers(printer);
  if (options.force_paper && !offered.empty() &&
      std::none_of(offered.begin(), offered.end(),
                   [&](const Paper& p) { return p.id == options.paper; })) {
    std::string names;
    for (std::size_t i = 0; i < offered.size(); ++i)
      names += (i == 0 ? "" : ", ") +
               (offered[i].name.empty()
                    ? millimetres(offered[i].width * 72.0 / 254.0, offered[i].length * 72.0 / 254.0)
                    : offered[i].name);
    *error =
        "the printer does not offer the paper asked for; it offers " + names + "; nothing printed";
    return false;
  }
  // Each page's paper: the printer's paper of its size, else the job's.
  const std::vector<Paper> papers = options.force_paper ? std::vector<Paper>() : offered;
  auto paper_for = [&](int page) {
    double w, h;
    page_size(doc.get(), page, &w, &h);
    SHORT id = options.force_paper ? 0 : paper_of_size(papers, w, h);
    return id != 0 ? id : options.paper;
  };
  auto landscape_for = [&](int page) {
    return options.follow_page_orientation ? page_is_landscape(doc.get(), page) : options.landscape;
  };
  // Fonts are read once for the whole job; without FreeType the text is
  // left out.
  std::unique_ptr<PdfFonts> fonts = PdfFonts::create();
  if (!fonts && options.warn) options.warn("FreeType does not start; the text is left out");
  DocumentEvents events(printer);
  Job job(printer, driver, options, fonts.get(), events);
  if (!job.open_device(landscape_for(first), paper_for(first), error)) return false;
  job.set_copy_count();
  if (!job.start_doc_event(error)) return false;

  // The job writes a temporary file of its own that becomes the output at
  // its end.
  const std::string folder = [&] {
    std::filesystem::path out(output_path);
    return out.has_parent_path() ? out.parent_path().string() : std::string(".");
  }();
  const std::string partial = create_partial_file(output_path, error);
  if (partial.empty()) return false;
  std::u16string partial16 = platform::utf8_to_utf16(partial);
  // The document's name is its file's name, as an application titles the
  // document it prints; the folder is no part of it.
  std::u16string name16 =
      platform::utf8_to_utf16(std::filesystem::path(pdf_path).filename().string());
  DOC_INFO_1W info{name16.data(), partial16.data(), const_cast<LPWSTR>(u"RAW")};
  DWORD job_id = StartDocPrinterW(printer, 1, reinterpret_cast<const BYTE*>(&info));
  if (job_id == 0) {
    const DWORD e = GetLastError();
    *error = e == ERROR_ACCESS_DENIED ? "the output folder " + folder + " is not writable"
             : e == ERROR_DISK_FULL   ? "the disk is full: no room for the output in " + folder
                                      : "the spooler refused the job (StartDocPrinterW, error " +
                                          std::to_string(e) + ")";
    platform::remove_partial_file(partial);
    return false;
  }
  auto start_doc = job.fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
  auto end_doc = job.fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
  // A driver that ends the job tells why in a message of its own.
  std::size_t boxes = platform::UserAgent::instance().shown().size();
  bool ok = start_doc == nullptr || start_doc(job.surface(), name16.data(), job_id);
  if (!ok) {
    job.set_driver_error(GetLastError());
    *error = "DrvStartDoc failed";
  }
  bool doc_started = ok;
  // Copies the host makes are copies of the sheets the job prints.
  // Collated, the document is played once for each copy, and each copy
  // after the first starts a sheet of its own: the sheet the copy before
  // left open is ended as the job printed once ends its last sheet.
  // Uncollated, the pages of each sheet (both sides) are played again for
  // each copy in a row, each copy ending its sheet likewise. The pages of a
  // sheet are those the driver puts on it, whatever their papers and
  // orientations: up to the page that finishes it (an N-up sheet keeps the
  // first page's paper, and two-sided a page of another paper prints on the
  // back unless the paper source changes, which the job's devmode keeps). A
  // driver that does not tell its sheets prints each page as a sheet. A
  // page drawn incompletely is told once.
  const int copies = options.host_copies ? options.copies : 1;
  auto play = [&](int page, int copy) {
    const bool landscape = landscape_for(page);
    const SHORT paper = paper_for(page);
    bool played = true;
    if (landscape != job.landscape() || paper != job.paper())
      played = job.reset_device(landscape, paper, error);
    if (played) played = job.play_page(doc.get(), page, copy == 0 ? report : nullptr, error);
    if (played) ++report->pages;
    if (played && options.cancel_after > 0 && report->pages == options.cancel_after) {
      *error = "the document was cancelled after page " + std::to_string(page);
      played = false;
    }
    return played;
  };
  if (options.collate || copies == 1) {
    for (int copy = 0; ok && copy < copies; ++copy) {
      if (copy > 0) ok = job.end_sheet(error);
      for (int page = first; ok && page <= last; ++page) ok = play(page, copy);
    }
  } else {
    for (int start = first; ok && start <= last;) {
      // The pages of one sheet: up to the page that finishes it.
      int end = start;
      do {
        ok = play(end, 0);
        ++end;
      } while (ok && end <= last && job.sheet_open());
      for (int copy = 1; ok && copy < copies; ++copy) {
        ok = job.end_sheet(error);
        for (int page = start; ok && page < end; ++page) ok = play(page, copy);
      }
      start = end;
    }
  }
  // What the user-interface library draws at the end of the document goes
  // on pages of its own; a failure of its drawing marks the last page.
  if (ok) {
    bool failed = false;
    ok = job.end_doc_event(&failed, error);
    report->pages += job.extra_pages();
    if (ok && failed && report->pages > 0)
      report->incomplete.emplace_back(
          report->pages,
          "could not be drawn completely: the printer's user-interface library "
          "failed at the end of the document");
  }
  if (ok) boxes = platform::UserAgent::instance().shown().size();
  if (ok && end_doc != nullptr && !end_doc(job.surface(), 0)) {
    job.set_driver_error(GetLastError());
    *error = "DrvEndDoc failed";
    ok = false;
    doc_started = false;
  }
  // Why the job's output could not be written, when that is the cause.
  DWORD write_error = platform::printer_job_error(printer);
  // A full disk is the output's when its folder's disk is full, or when
  // the system root's (where the driver writes its work files) is not.
  if (!ok && write_error == ERROR_SUCCESS &&
      (GetLastError() == ERROR_DISK_FULL || job.driver_error() == ERROR_DISK_FULL) &&
      (nearly_full(folder) || !nearly_full(platform::system_root())))
    write_error = ERROR_DISK_FULL;
  if (options.warn) {
    for (const std::string& p : job.problems()) options.warn(p);
  }
  if (!ok) {
    // A failed call of the driver whose output was written is told by its
    // own cause.
    *error = write_error == ERROR_SUCCESS && (job.driver_error() != ERROR_SUCCESS ||
                                              error->rfind("Drv", 0) == 0)
                 ? driver_failure(*error, boxes, job.driver_error())
                 : with_cause(write_error, folder, *error);
    if (doc_started && end_doc != nullptr) end_doc(job.surface(), ED_ABORTDOC);
    AbortPrinter(printer);
    platform::remove_partial_file(partial);
    return false;
  }
  if (!EndDocPrinter(printer)) {
    *error =
        with_cause(GetLastError(), folder, "the spooler could not end the job (EndDocPrinter)");
    platform::remove_partial_file(partial);
    return false;
  }
  if (!platform::name_partial_file(partial, output_path)) {
    *error = "cannot name the output " + output_path + " (" + std::strerror(errno) + ")";
    platform::remove_partial_file(partial);
    return false;
  }
  return true;
}

}  // namespace platform::gdi
