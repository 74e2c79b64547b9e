#include "raster/mrc/RstReadPDFToMRCCanvasImpl.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "raster/core/ConsecutiveInputStorage.h"
#include "raster/core/OutputStorage.h"
#include "raster/core/RstMutex.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/mrc/RstPDFCoreSession.h"
#include "raster/mrc/RstReadIMTHeader.h"
#include "raster/mrc/RstReadIMTToMRCCanvas.h"
#include "raster/mrc/pdf/PdfCore.h"
#include "raster/mrc/pdf/PdfPageTable.h"

// The page table's words are in the machine's byte order and the IMT file's
// in little-endian: the pieces are copied as they stand.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr const char* kCreateText = "RstReadPDFToMRCCanvasImpl::create()";
constexpr const char* kInitiateText = "RstReadPDFToMRCCanvasImpl::initiate()";
constexpr const char* kAddText = "RstReadPDFToMRCCanvasImpl::add_strg()";
constexpr const char* kModText = "RstReadPDFToMRCCanvasImpl::mod_imt()";
constexpr const char* kMakeText = "RstReadPDFToMRCCanvasImpl::make()";

constexpr int32_t kStatusEmptyPage = -105;
constexpr int32_t kStatusBadPage = -206;
constexpr int32_t kStatusBadFile = -13;
constexpr int64_t kHeaderBytes = 28;
constexpr int64_t kRecordBytes = 96;
constexpr int64_t kEndBytes = 8;
constexpr double kInt32Max = 2147483647.0;
constexpr double kInt32Min = -2147483648.0;

// A core result as a status: 0 goes on (1), 1 a bad file or cross-reference
// (-13), 20 unsupported content or encryption (-50), anything else 0.
int32_t core_status(int32_t result) {
  switch (result) {
    case kPdfOk:
      return 1;
    case kPdfMalformed:
      return kStatusBadFile;
    case kPdfUnsupported:
      return RST_STATUS_NOT_SUPPORTED;
    default:
      return 0;
  }
}

// v rounded half away from zero; false when v is not finite or the result
// leaves 32 bits.
bool rnd(double v, int64_t& out) {
  if (!std::isfinite(v)) return false;
  const double r = std::trunc(v >= 0 ? v + 0.5 : v - 0.5);
  if (r < kInt32Min || r > kInt32Max) return false;
  out = static_cast<int64_t>(r);
  return true;
}

// v + 0.5 truncated, for sizes and resolutions: false unless 1 to 2^31 - 1.
bool positive_size(double v, int32_t& out) {
  if (!std::isfinite(v)) return false;
  const double r = std::trunc(v + 0.5);
  if (r < 1 || r > kInt32Max) return false;
  out = static_cast<int32_t>(r);
  return true;
}

bool fits_int32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

bool is_end(const PdfTableNode* node) { return node->end.marker == kPdfTableEndMarker; }

// Records that are placed on the page (thumbnails are not).
bool is_placed(int32_t type) {
  return type == 1 || type == 2 || type == kPdfRecordStencil || type == kPdfRecordOneBit ||
         type == kPdfRecordOneBitInverted;
}

}  // namespace

RstReadPDFToMRCCanvasImpl* RstReadPDFToMRCCanvasImpl::create(InputStorage* storage, uint32_t page) {
  return create(storage, page, nullptr);
}

RstReadPDFToMRCCanvasImpl* RstReadPDFToMRCCanvasImpl::create(InputStorage* storage, uint32_t page,
                                                             RstPDFDocumentRun* run) {
  if (storage == nullptr || page == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  if (dynamic_cast<Namable*>(storage) == nullptr) return nullptr;
  RstNodeHolder<RstReadPDFToMRCCanvasImpl> holder(new (std::nothrow)
                                                      RstReadPDFToMRCCanvasImpl(storage, page));
  if (!holder) {
    rst_report(RST_STATUS_NO_MEMORY, kCreateText);
    return nullptr;
  }
  holder->run_ = run;
  const bool initiated = holder->initiate_once();
  holder->run_ = nullptr;
  if (!initiated) return nullptr;
  return holder.release();
}

RstReadPDFToMRCCanvasImpl::~RstReadPDFToMRCCanvasImpl() {
  if (core_open_) {
    RstMutexLock lock(rst_pdf_mutex);
    RstPDFCoreSession(core_open_).close();
  }
}

bool RstReadPDFToMRCCanvasImpl::initiate() {
  const auto* named = dynamic_cast<const Namable*>(source_);
  if (named == nullptr) return false;
  const std::string name = named->name();
  if (name.empty()) return false;

  RstMutexLock lock(rst_pdf_mutex);
  if (run_ != nullptr) {
    // The page on a document kept open; one the core fails on is run
    // again below, on a core of its own, which reports the failure.
    if (PdfTableNode* head = run_->run_page(static_cast<int32_t>(page_))) {
      return mod_imt(head) && make_imt_file(head);
    }
  }
  RstPDFCoreSession session(core_open_);
  int32_t status = core_status(pdfOpen(name.c_str()));
  if (status != 1) {
    rst_report(status, kInitiateText);
    return false;
  }
  core_open_ = true;
  PdfDocInfo info{};
  status = core_status(pdfGetInfo(&info));
  if (status != 1) {
    rst_report(status, kInitiateText);
    return false;
  }
  if (static_cast<uint32_t>(info.page_count) < page_) {
    rst_report(kStatusBadPage, kInitiateText);
    return false;
  }
  void* table = nullptr;
  status = core_status(pdfGetPage(static_cast<int32_t>(page_), &table));
  if (status != 1) {
    const PdfDocument* d = pdfDoc();
    if (d != nullptr && d->page_samples_refused) {
      rst_report(status, std::string(kInitiateText) + " - page " + std::to_string(page_) +
                             ": its images decode to more than " +
                             std::to_string(d->page_samples_limit) + " bytes.");
    } else {
      rst_report(status, kInitiateText);
    }
    return false;
  }
  auto* head = static_cast<PdfTableNode*>(table);
  if (!mod_imt(head) || !make_imt_file(head)) return false;
  return true;  // the session closes the core, then the lock is released
}

bool RstReadPDFToMRCCanvasImpl::add_strg(const void* bytes, int64_t length) {
  auto storage = ByteArraySource(bytes, static_cast<uint64_t>(length)).create_storage();
  if (!storage) {
    rst_report(RST_STATUS_NO_MEMORY, kAddText);
    return false;
  }
  record_storages_.push_back(std::move(storage));
  return true;
}

bool RstReadPDFToMRCCanvasImpl::make_imt_file(PdfTableNode* head) {
  const PdfTableHeader& h = head->header;
  rotation_ = h.rotate == -1 ? 0 : h.rotate;
  if (!add_strg(&h, kHeaderBytes)) return false;
  samples_.clear();
  for (PdfTableNode* node = head->next; node != nullptr; node = node->next) {
    if (is_end(node)) {
      if (!add_strg(&node->end, kEndBytes)) return false;
      break;
    }
    if (!add_strg(&node->record, kRecordBytes)) return false;
    // The samples outlive the core's table, which closing the core frees:
    // the records of one image keep sharing one copy.
    try {
      samples_.push_back(node->shared_samples);
    } catch (const std::bad_alloc&) {
      rst_report(RST_STATUS_NO_MEMORY, kInitiateText);
      return false;
    }
  }
  std::vector<InputStorage*> parts;
  parts.reserve(record_storages_.size());
  for (const auto& s : record_storages_) parts.push_back(s.get());
  ConsecutiveInputStorage stream(parts);
  const int64_t size = stream.size();
  imt_buffer_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
  if (!imt_buffer_ || !stream.rewind() || stream.read(imt_buffer_.get(), size) != size) {
    rst_report(RST_STATUS_NO_MEMORY, kInitiateText);
    return false;
  }
  // The pieces point into the core's table, which closing the core frees.
  record_storages_.clear();
  imt_storage_.reset(new (std::nothrow) ByteArrayInputStorage(imt_buffer_.get(), size));
  if (!imt_storage_) {
    rst_report(RST_STATUS_NO_MEMORY, kInitiateText);
    return false;
  }
  return true;
}

// The rewrite of the page table into an IMT file of the image area at the
// native resolution of a reference image. Every scale, rounding and product
// is checked (finite, inside 32 bits; rows x row bytes against the data
// size in 64 bits) before it is stored.
bool RstReadPDFToMRCCanvasImpl::mod_imt(PdfTableNode* head) {
  auto fail = [](int32_t code) {
    rst_report(code, kModText);
    return false;
  };
  // The records in chain order, and an end node that closes the chain with
  // the right count.
  std::vector<PdfImageRecord*> records;
  const PdfTableNode* end = nullptr;
  for (PdfTableNode* node = head ? head->next : nullptr; node != nullptr; node = node->next) {
    if (is_end(node)) {
      end = node;
      break;
    }
    records.push_back(&node->record);
  }
  if (end == nullptr || end->next != nullptr || records.empty() ||
      int64_t{end->end.count} != static_cast<int64_t>(records.size()) + 1) {
    return fail(kStatusEmptyPage);
  }

  PdfTableHeader& header = head->header;
  if (header.width <= 0 || header.height <= 0 || header.x_resolution <= 0 ||
      header.y_resolution <= 0) {
    return fail(RST_STATUS_BAD_LINK);
  }
  // The reference: the first mask (type 2 or 3), else the first image.
  const PdfImageRecord* ref = nullptr;
  for (const PdfImageRecord* r : records) {
    if (r->type == 2 || r->type == kPdfRecordStencil) {
      ref = r;
      break;
    }
  }
  for (const PdfImageRecord* r : records) {
    if (ref != nullptr) break;
    if (r->type == kPdfRecordImage || r->type == kPdfRecordOneBit ||
        r->type == kPdfRecordOneBitInverted) {
      ref = r;
    }
  }
  if (ref == nullptr || ref->data_width <= 0 || ref->data_height <= 0 || !std::isfinite(ref->a) ||
      !std::isfinite(ref->d) || ref->a == 0 || ref->d == 0) {
    return fail(RST_STATUS_BAD_LINK);
  }
  // Reference image pixels per table pixel.
  const double l = ref->data_width / std::fabs(static_cast<double>(ref->a));
  const double m = ref->data_height / std::fabs(static_cast<double>(ref->d));
  int32_t page_width = 0, page_height = 0;
  if (!std::isfinite(l) || !std::isfinite(m) || !positive_size(header.width * l, page_width) ||
      !positive_size(header.height * m, page_height)) {
    return fail(RST_STATUS_BAD_LINK);
  }

  // The area the placed images cover. For the core's records d is negative
  // and f the image's bottom edge, so y1 is the top edge.
  bool first = true;
  int64_t left = 0, right = 0, top = 0, bottom = 0;
  for (const PdfImageRecord* r : records) {
    if (!is_placed(r->type)) continue;
    if (r->b != 0 || r->c != 0) return fail(RST_STATUS_BAD_LINK);  // rotated or skewed
    int64_t x0, width, y0, height;
    if (!rnd(r->e * l, x0) || !rnd(r->a * l, width) || !rnd(r->f * m, y0) ||
        !rnd(r->d * m, height) || !fits_int32(x0 + width) || !fits_int32(y0 + height)) {
      return fail(RST_STATUS_BAD_LINK);
    }
    const int64_t x1 = x0 + width, y1 = y0 + height;
    if (first) {
      left = x0, right = x1, top = y1, bottom = y0;
      first = false;
    } else {
      left = std::min(left, x0), right = std::max(right, x1);
      top = std::min(top, y1), bottom = std::max(bottom, y0);
    }
  }
  const int64_t area_width = right - left, area_height = bottom - top;
  int32_t x_resolution = 0, y_resolution = 0;
  if (area_width < 1 || area_width > INT32_MAX || area_height < 1 || area_height > INT32_MAX ||
      !positive_size(header.x_resolution * l, x_resolution) ||
      !positive_size(header.y_resolution * m, y_resolution)) {
    return fail(RST_STATUS_BAD_LINK);
  }

  // The reader's own numbers and the header are stored only once every
  // record has passed.
  for (PdfImageRecord* r : records) {
    const int32_t t = r->type;
    const int64_t w = r->data_width, h = r->data_height;
    const int32_t k = r->compression;
    int32_t& c = r->colour;
    if (w <= 0 || h <= 0) return fail(RST_STATUS_BAD_LINK);
    const bool image_or_thumb = t == kPdfRecordImage || t == kPdfRecordThumbnail8;
    if (image_or_thumb && k == kPdfCompressionNone && c == 16) {
      r->bytes_per_row = static_cast<int32_t>(w);
    } else if (image_or_thumb && k == kPdfCompressionNone && (c == 32 || c == 33)) {
      if (3 * w > INT32_MAX) return fail(RST_STATUS_BAD_LINK);
      r->bytes_per_row = static_cast<int32_t>(3 * w);
    }
    if (k == kPdfCompressionNone && int64_t{r->bytes_per_row} * h != int64_t{r->data_size}) {
      return fail(RST_STATUS_NOT_SUPPORTED);
    }
    if ((t == kPdfRecordImage || t == 2 || t == kPdfRecordThumbnail8) && k == kPdfCompressionJpeg &&
        (c == 32 || c == 33)) {
      c = 38;  // JPEG colour data is YCbCr
    }
    const bool coded_bilevel = k == kPdfCompressionG3 || k == kPdfCompressionG4;
    if (t == kPdfRecordThumbnail1 || t == kPdfRecordOneBit) {
      if (t == kPdfRecordThumbnail1) r->type = kPdfRecordThumbnail8;
      if (k == kPdfCompressionNone && c == 16) c = 2;  // Gray
      if (coded_bilevel && c == 16) c = 1;             // GrayReverse
    } else if (t == kPdfRecordOneBitInverted) {
      r->type = kPdfRecordOneBit;
      if (k == kPdfCompressionNone && c == 16) c = 1;
      if (coded_bilevel && c == 16) c = 2;
    }
    if (is_placed(t)) {
      const float a = static_cast<float>(r->a * l), d = static_cast<float>(r->d * m);
      int64_t e, f;
      if (!std::isfinite(a) || !std::isfinite(d) || !rnd(r->e * l - static_cast<double>(left), e) ||
          !rnd(r->f * m - static_cast<double>(top), f)) {
        return fail(RST_STATUS_BAD_LINK);
      }
      r->a = a;
      r->d = d;
      r->e = static_cast<int32_t>(e);
      r->f = static_cast<int32_t>(f);
    }
  }
  page_width_ = page_width;
  page_height_ = page_height;
  area_left_ = static_cast<int32_t>(left);
  area_top_ = static_cast<int32_t>(top);
  header.width = static_cast<int32_t>(area_width);
  header.height = static_cast<int32_t>(area_height);
  header.x_resolution = x_resolution;
  header.y_resolution = y_resolution;
  return true;
}

RstMRCCanvas* RstReadPDFToMRCCanvasImpl::make() {
  if (made_count_ != 0 || !imt_storage_) {
    rst_report(0, kMakeText);
    return nullptr;
  }
  imt_storage_->rewind();
  ++made_count_;
  std::unique_ptr<RstReadIMTHeader, RstPrivateHeaderRelease> header(
      RstReadIMTToMRCCanvas::private_header(imt_storage_.get()));
  if (!header) return RstReadIMTToMRCCanvas::create(imt_storage_.get(), source_);
  // The records are the table's, in its order, the end marker last.
  for (size_t i = 0; i < header->entries.size() && i < samples_.size(); ++i) {
    header->entries[i].samples = samples_[i];
  }
  return RstReadIMTToMRCCanvas::create(imt_storage_.get(), source_, header.get());
}
