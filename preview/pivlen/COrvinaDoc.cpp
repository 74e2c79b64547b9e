#include "preview/pivlen/COrvinaDoc.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>

#include "platform/files/file_api.h"
#include "platform/files/profile.h"
#include "platform/system/kernel_object.h"
#include "preview/pivlen/CZNMMRFile.h"
#include "preview/pivlen/PreviewWindows.h"

namespace {

constexpr const char* kWindowSection = "WINDOWINFO";

// The temporary files of one page of a conversion, deleted by their exact
// names on every way out of the page, failures and exceptions included.
struct PageTempFiles {
  std::string black, red, combined;
  PageTempFiles() = default;
  PageTempFiles(const PageTempFiles&) = delete;
  PageTempFiles& operator=(const PageTempFiles&) = delete;
  ~PageTempFiles() {
    for (const std::string* name : {&black, &red, &combined}) {
      if (!name->empty()) DeleteFileA(name->c_str());
    }
  }
};

// A block for `bytes` bytes of plane data (at least one), or null.
std::unique_ptr<uint8_t[]> plane_block(uint32_t bytes) {
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[std::max<uint32_t>(bytes, 1)]);
}

// The angle of a TIFF Orientation added to the display angle (the mirrors
// do not turn the page).
int orientation_turn(unsigned orientation) {
  switch (orientation) {
    case 3:
      return 180;
    case 5:
    case 8:
      return -90;
    case 6:
    case 7:
      return 90;
    default:
      return 0;
  }
}

// Why a file that is no TIFF the raster library can read cannot be shown,
// when no page record starts it: a TIFF header makes it damaged, no bytes
// empty, anything else a format the preview does not know. kNone for the
// start of a page record (9B 5E, the planes segment), which the page-file
// conversion then judges.
COrvinaDoc::OpenFailure failure_by_start(const char* path) {
  HANDLE file =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return COrvinaDoc::OpenFailure::kUnreadable;
  uint8_t head[4] = {};
  DWORD got = 0;
  const BOOL read = ReadFile(file, head, sizeof head, &got, nullptr);
  CloseHandle(file);
  if (!read) return COrvinaDoc::OpenFailure::kUnreadable;
  if (got == 0) return COrvinaDoc::OpenFailure::kEmpty;
  if (got >= 2 && head[0] == 0x9B && head[1] == 0x5E) return COrvinaDoc::OpenFailure::kNone;
  static constexpr uint8_t kTIFFStarts[][4] = {
      {'I', 'I', 42, 0},
      {'M', 'M', 0, 42},  // TIFF, both byte orders
      {'I', 'I', 43, 0},
      {'M', 'M', 0, 43},  // BigTIFF
  };
  for (const auto& start : kTIFFStarts)
    if (got == 4 && std::equal(start, start + 4, head)) return COrvinaDoc::OpenFailure::kDamaged;
  return COrvinaDoc::OpenFailure::kNotSupported;
}

// Why a file cannot be opened for reading, by the error of the open.
COrvinaDoc::OpenFailure failure_by_error(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return COrvinaDoc::OpenFailure::kMissing;
    case ERROR_ACCESS_DENIED:
      return COrvinaDoc::OpenFailure::kNoPermission;
    default:
      return COrvinaDoc::OpenFailure::kUnreadable;
  }
}

}  // namespace

COrvinaDoc::COrvinaDoc(const std::string& profilePath, bool sizeLimit)
    : profile_path_(profilePath),
      bridge_(std::make_unique<CRstInterface>()),
      size_limit_(sizeLimit) {
  const char* ini = profile_path_.c_str();
  fit_width_ = static_cast<int>(GetPrivateProfileIntA(kWindowSection, "XSIZE_IMAGE", 760, ini)) - 8;
  fit_height_ =
      static_cast<int>(GetPrivateProfileIntA(kWindowSection, "YSIZE_IMAGE", 760, ini)) - 100;
}

COrvinaDoc::~COrvinaDoc() { DeleteTempFile(); }

void COrvinaDoc::DeleteTempFile() {
  if (temp_made_ && !temp_name_.empty()) DeleteFileA(temp_name_.c_str());
  temp_name_.clear();
  temp_made_ = false;
}

void COrvinaDoc::Clear() {
  path_.clear();
  shown_ = kShownNone;
  page_ = 1;
  angle_ = 0;
}

// --- Opening ----------------------------------------------------------------

bool COrvinaDoc::OnOpenDocument(const char* path) {
  open_failure_ = OpenFailure::kMissing;
  if (path == nullptr || path[0] == '\0') return false;
  // A folder holds no image; any other name must be a readable file. Until
  // then the document shown stays.
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    open_failure_ = OpenFailure::kNotSupported;
    return false;
  }
  HANDLE probe =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    open_failure_ = failure_by_error(GetLastError());
    return false;
  }
  CloseHandle(probe);
  open_failure_ = OpenFailure::kNone;

  const std::string job(path);
  // Until the new file is open the document shown stays whole: its file,
  // its work file, its page and the bridge's picture of it. A refused file
  // leaves it as a refused folder does.
  std::string work_file;
  auto failed = [&](OpenFailure why) {
    open_failure_ = why;
    if (!work_file.empty()) DeleteFileA(work_file.c_str());
    // The bridge describes the page shown again (its page count, sizes and
    // resolution); its picture was not touched.
    if (!path_.empty()) bridge_->OpenImage(path_.c_str(), page_);
    return false;
  };

  bridge_->ReadSettings(profile_path_.c_str());
  bridge_->WriteSettings(profile_path_.c_str());

  std::string file = job;
  if (!bridge_->IsImageFile(job.c_str())) {
    // A file that no page record starts is refused before a temporary
    // file is made for it; the page-file reader would refuse it as well.
    const OpenFailure by_start = failure_by_start(job.c_str());
    if (by_start == OpenFailure::kDamaged && bridge_->IsTiledTIFF(job.c_str())) {
      return failed(OpenFailure::kTiledPages);
    }
    if (by_start != OpenFailure::kNone) return failed(by_start);
    char temp[MAX_PATH] = {};
    if (!MakeTempFileName(job.c_str(), "MLT", temp)) return failed(OpenFailure::kNoWorkFile);
    work_file = temp;
    if (!ConvertPageFileToTIFF(job.c_str(), temp)) return failed(OpenFailure::kDamaged);
    file = work_file;
  }
  if (!bridge_->OpenImage(file.c_str(), 1)) {
    return failed(bridge_->IsTiledTIFF(file.c_str()) ? OpenFailure::kTiledPages
                                                     : OpenFailure::kDamaged);
  }
  // The new file replaces the one shown.
  DeleteTempFile();
  Clear();
  if (!work_file.empty()) {
    temp_name_ = work_file;
    temp_made_ = true;
  }
  path_ = file;

  const int fit = ComputeFitZoom(fit_width_, fit_height_);
  if (size_limit_ &&
      (WidthMillimetres() > kSizeLimitMillimetres || HeightMillimetres() > kSizeLimitMillimetres)) {
    // Opened, not rendered: the view tells the user.
    return true;
  }
  render_status_ = kRenderOk;
  if (!bridge_->RenderPage(path_.c_str(), static_cast<unsigned>(fit), kModeFit, 0, 1)) {
    render_status_ = kRenderFailed;
    return true;
  }
  shown_ = kShownNewPage;
  zoom_ = fit;
  mode_ = kModeFit;
  angle_ = 0;
  UpdateAllViews();
  return true;
}

bool COrvinaDoc::MakeTempFileName(const char* nearPath, const char* prefix, char* out) {
  if (out == nullptr) return false;
  out[0] = '\0';
  if (nearPath == nullptr || prefix == nullptr) return false;
  const std::string near(nearPath);
  const size_t cut = near.find_last_of("/\\");
  const std::string folder = cut == std::string::npos ? "." : near.substr(0, cut + 1);
  if (GetTempFileNameA(folder.c_str(), prefix, 0, out) == 0) {
    out[0] = '\0';
    return false;
  }
  return true;
}

// --- Page-file conversion ---------------------------------------------------

bool COrvinaDoc::ConvertPageFileToTIFF(const char* pageFile, const char* target) {
  if (pageFile == nullptr || target == nullptr) return false;
  CZNMMRFile file;
  if (!file.OpenFile(pageFile)) return false;
  bool done = false;
  try {
    // An empty file has no page; a damaged first record fails too.
    int got = file.ReadFirstPage();
    if (got == 1 && bridge_->BeginMultiTIFF(target)) {
      for (; got == 1; got = file.ReadNextPage()) {
        const int kind = file.GetPageKind();
        const bool has_black = kind == kZNMMRBlackAndRed || kind == kZNMMRBlackOnly;
        const bool has_red = kind == kZNMMRBlackAndRed || kind == kZNMMRRedOnly;
        if (!has_black && !has_red) break;
        const PagePlaneInfo black = file.GetBlackInfo(), red = file.GetRedInfo();
        std::unique_ptr<uint8_t[]> black_data, red_data;
        if (has_black && !(black_data = plane_block(black.dataBytes))) break;
        if (has_red && !(red_data = plane_block(red.dataBytes))) break;
        if (file.GetPlaneData(black_data.get(), red_data.get()) == 0) break;

        PageTempFiles temps;
        char name[MAX_PATH] = {};
        // A plane the record holds must come through: a page without one of
        // its inks is no preview of it.
        if (has_black) {
          if (!MakeTempFileName(pageFile, "BLK", name)) break;
          temps.black = name;
          if (!bridge_->DecodeBlackPlane(black_data.get(), black.width, black.height,
                                         black.dataBytes, name)) {
            break;
          }
          black_data.reset();
        }
        if (has_red) {
          if (!MakeTempFileName(pageFile, "RED", name)) break;
          temps.red = name;
          if (!bridge_->DecodeRedPlane(red_data.get(), red.width, red.height, red.dataBytes,
                                       name)) {
            break;
          }
          red_data.reset();
        }
        char combined[MAX_PATH] = {};
        if (kind == kZNMMRBlackAndRed) {
          if (!MakeTempFileName(pageFile, "COM", combined)) break;
          temps.combined = combined;
        }
        if (!bridge_->CombinePlanes(temps.black.c_str(), temps.red.c_str(), combined)) break;
        // Two planes must have been combined, not one of them handed back.
        if (kind == kZNMMRBlackAndRed && temps.combined != combined) break;
        if (!bridge_->AppendMultiTIFF(combined)) break;
      }
      done = got == 0;
    }
  } catch (...) {
    // A raster-library status exception, an allocation failure: the
    // conversion fails like any other; the page's files go with `temps`.
    done = false;
  }
  bridge_->EndMultiTIFF();
  file.CloseFile();
  return done;
}

// --- Zoom, fit, paging and rotation -----------------------------------------

unsigned COrvinaDoc::GetPageCount() const { return bridge_->GetPageCount(); }

bool COrvinaDoc::SetZoom(int zoom, int mode, int force) {
  if (path_.empty()) return false;
  if (shown_ != kShownNone && force != 1) {
    // At 72 dpi every mode gives the same size, so only the zoom counts.
    const bool same = bridge_->GetXResolution() == 72 && bridge_->GetYResolution() == 72
                          ? zoom == zoom_
                          : zoom == zoom_ && mode == mode_;
    if (same) {
      shown_ = kShownReshown;
      return true;
    }
  }
  if (zoom < 1) return false;
  render_status_ = kRenderOk;
  const bool done =
      bridge_->RenderPage(path_.c_str(), static_cast<unsigned>(zoom), mode, angle_, page_);
  if (done) {
    shown_ = kShownReshown;
    zoom_ = zoom;
    mode_ = mode;
  } else {
    render_status_ = kRenderFailed;
  }
  UpdateAllViews();
  return done;
}

void COrvinaDoc::FitToWindow(int left, int top, int right, int bottom) {
  fit_width_ = right - left;
  fit_height_ = bottom - top;
  SetZoom(ComputeFitZoom(fit_width_, fit_height_), kModeFit, 0);
}

bool COrvinaDoc::GoToPage(int step, int page) {
  if (path_.empty()) return false;
  const unsigned count = GetPageCount();
  if (count <= 1) return false;
  const unsigned current = page_;
  unsigned next = current;
  switch (step) {
    case 1:
      if (current >= count) return false;
      next = current + 1;
      break;
    case -1:
      if (current <= 1) return false;
      next = current - 1;
      break;
    case 2:
      if (current == count) return false;
      next = count;
      break;
    case -2:
      if (current == 1) return false;
      next = 1;
      break;
    case 0:
      if (page < 1 || static_cast<unsigned>(page) > count) return false;
      next = static_cast<unsigned>(page);
      break;
    default:
      return false;
  }
  if (!bridge_->OpenImage(path_.c_str(), next)) {
    bridge_->OpenImage(path_.c_str(), current);
    return false;
  }
  const int angle = keep_rotation_ ? angle_ : 0;
  const int zoom = mode_ == kModeFit ? FitZoomFor(fit_width_, fit_height_, angle) : zoom_;
  render_status_ = kRenderOk;
  if (!bridge_->RenderPage(path_.c_str(), static_cast<unsigned>(zoom), mode_, angle, next)) {
    // The page shown stays, and the bridge describes it again.
    bridge_->OpenImage(path_.c_str(), current);
    return false;
  }
  page_ = next;
  angle_ = angle;
  zoom_ = zoom;
  shown_ = kShownNewPage;
  UpdateAllViews();
  return true;
}

bool COrvinaDoc::StepZoom(int step, int left, int top, int right, int bottom) {
  if (path_.empty()) return false;
  if (step == 0) {
    FitToWindow(left, top, right, bottom);
    return render_status_ == kRenderOk;
  }
  const int z = GetZoomPercent();
  zoom_ = z;
  int next = z;
  if (step == -1) {
    // 26–50 → 25, 51–75 → 50, … 176–200 → 175.
    if (z >= 26 && z <= 200) next = (z - 1) / 25 * 25;
  } else if (step == 1) {
    // Below 25 → 25, below 50 → 50, … below 200 → 200.
    if (z < 25) {
      next = 25;
    } else if (z < 200) {
      next = (z / 25 + 1) * 25;
    }
  }
  if (next == z) return false;
  return SetZoom(next, kModeFixed, 0);
}

bool COrvinaDoc::RotatePage(int angle, bool keep) {
  if (path_.empty()) return false;
  keep_rotation_ = keep;
  // Sums are kept as they are; one that would leave the int range is taken
  // modulo a full turn, which shows the same.
  long long sum = angle == 1 ? 0 : static_cast<long long>(angle_) + angle;
  if (sum > INT32_MAX - 360 || sum < INT32_MIN + 360) sum %= 360;
  const int next = static_cast<int>(sum);
  if (next == angle_ && shown_ != kShownNone) {
    shown_ = kShownReshown;
    return true;
  }
  // In fit mode the turned page is fitted again.
  const int zoom = mode_ == kModeFit ? FitZoomFor(fit_width_, fit_height_, next) : zoom_;
  render_status_ = kRenderOk;
  if (!bridge_->RenderPage(path_.c_str(), static_cast<unsigned>(zoom), mode_, next, page_)) {
    return false;
  }
  shown_ = kShownReshown;
  angle_ = next;
  zoom_ = zoom;
  UpdateAllViews();
  return true;
}

bool COrvinaDoc::QuarterTurned(int angle) const {
  const long long turn =
      static_cast<long long>(angle) + orientation_turn(bridge_->GetOrientation());
  return ((turn % 360 + 360) % 360) % 180 != 0;
}

int COrvinaDoc::ComputeFitZoom(int width, int height) const {
  return FitZoomFor(width, height, angle_);
}

int COrvinaDoc::FitZoomFor(int width, int height, int angle) const {
  double page_w = bridge_->GetImageWidth(), page_h = bridge_->GetImageHeight();
  double xres = bridge_->GetXResolution(), yres = bridge_->GetYResolution();
  if (page_w <= 0 || page_h <= 0 || xres <= 0 || yres <= 0) return 100;
  if (QuarterTurned(angle)) {
    std::swap(page_w, page_h);
    std::swap(xres, yres);
  }
  // The render scales each axis by its own resolution, so each side is
  // fitted by its own resolution.
  const double rx = (100.0 * width - 50) * xres / (72 * page_w);
  const double ry = (100.0 * height - 50) * yres / (72 * page_h);
  const double fit = std::clamp(std::min(rx, ry), 1.0, 200.0);
  return static_cast<int>(fit);
}

int COrvinaDoc::PixelsToMillimetres(int pixels, int dpi) {
  if (dpi == 0) return 0;
  const int64_t mm = (int64_t{pixels} * 254 / dpi + 5) / 10;
  return static_cast<int>(std::clamp<int64_t>(mm, INT32_MIN, INT32_MAX));
}

int COrvinaDoc::WidthMillimetres() const {
  return PixelsToMillimetres(static_cast<int>(bridge_->GetImageWidth()),
                             static_cast<int>(bridge_->GetXResolution()));
}

int COrvinaDoc::HeightMillimetres() const {
  return PixelsToMillimetres(static_cast<int>(bridge_->GetImageHeight()),
                             static_cast<int>(bridge_->GetYResolution()));
}

int COrvinaDoc::GetZoomPercent() const {
  const double shown = bridge_->GetDisplayWidth();
  double page_w = bridge_->GetImageWidth();
  double xres = bridge_->GetXResolution();
  if (QuarterTurned(angle_)) {
    // The display's width is the page's height.
    page_w = bridge_->GetImageHeight();
    xres = bridge_->GetYResolution();
  }
  if (page_w <= 0) return 0;
  return static_cast<int>(((50 * shown - 25) * xres * 10 / (36 * page_w) + 5) * 0.1);
}

int COrvinaDoc::MaxZoomForMillimetres(int widthMm, int heightMm) {
  if (widthMm <= 10000 && heightMm <= 10000) return 200;
  if (widthMm > 15000 || heightMm > 15000) return 100;
  return 150;
}

int COrvinaDoc::GetMaxZoom() const {
  return MaxZoomForMillimetres(WidthMillimetres(), HeightMillimetres());
}

bool COrvinaDoc::WriteTIFFFXProfileM(const std::string& target, int documentType, int maskCoding,
                                     int fgCoding, int bgCoding, int fgReduction, int bgReduction,
                                     int fgSampling, int bgSampling, int fgQuality, int bgQuality) {
  if (path_.empty()) return true;
  if (target.empty()) return false;
  return bridge_->WriteTIFFFXProfileM(path_.c_str(), target.c_str(), documentType, maskCoding,
                                      fgCoding, bgCoding, fgReduction, bgReduction, fgSampling,
                                      bgSampling, fgQuality, bgQuality, GetPageCount());
}

// --- Views ------------------------------------------------------------------

void COrvinaDoc::AddView(IPreviewView* view) {
  if (view != nullptr && std::find(views_.begin(), views_.end(), view) == views_.end()) {
    views_.push_back(view);
  }
}

void COrvinaDoc::RemoveView(IPreviewView* view) {
  views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

void COrvinaDoc::UpdateAllViews() {
  // A view may detach while it updates.
  const std::vector<IPreviewView*> views = views_;
  for (IPreviewView* view : views) {
    if (std::find(views_.begin(), views_.end(), view) != views_.end()) view->OnUpdate();
  }
}
