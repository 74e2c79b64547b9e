#include "raster/mrc/RstReadPDFHeader.h"

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "raster/core/OutputStorage.h"
#include "raster/core/RstEncodeType.h"
#include "raster/core/RstMutex.h"
#include "raster/core/RstRoot.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/mrc/RstPDFCoreSession.h"
#include "raster/mrc/RstReadIMTToMRCCanvas.h"
#include "raster/mrc/RstReadPDFToMRCCanvasImpl.h"
#include "raster/mrc/pdf/PdfCore.h"

namespace {

constexpr const char* kInitializeText = "RstReadPDFHeader::initialize()";
constexpr const char* kNextText = "RstReadPDFHeader::next()";

constexpr int32_t kStatusBadFile = -13;
constexpr int32_t kStatusEmptyPage = -105;
constexpr int32_t kStatusBadPage = -206;

// Codes of a status exception that describe the file rather than fail the
// probe: the header is still answered.
bool is_described_refusal(int32_t code) {
  return code == kStatusBadFile || code == RST_STATUS_NOT_SUPPORTED || code == kStatusEmptyPage ||
         code == RST_STATUS_BAD_LINK;
}

// The name of a named storage, empty for any other.
std::string name_of(const InputStorage* storage) {
  const auto* named = dynamic_cast<const Namable*>(storage);
  return named != nullptr ? named->name() : std::string();
}

}  // namespace

RstReadPDFHeader::RstReadPDFHeader(InputStorage* storage, uint32_t page)
    : page_(page), storage_(storage) {}

RstReadPDFHeader::~RstReadPDFHeader() {
  // The chain of following headers is taken apart one by one: a document of
  // many thousand pages must not nest as many destructor calls.
  std::unique_ptr<RstReadPDFHeader> rest = std::move(next_);
  while (rest) rest = std::move(rest->next_);
  if (core_open_) {
    RstMutexLock lock(rst_pdf_mutex);
    RstPDFCoreSession(core_open_).close();
  }
}

bool RstReadPDFHeader::initialize() { return initialize(nullptr); }

bool RstReadPDFHeader::initialize(RstPDFDocumentRun* run) {
  RstMutexLock lock(rst_pdf_mutex);
  try {
    if (!document_info_) {
      const std::optional<bool> answer = read_document();
      if (answer) return *answer;
    }
    return read_page(run);
  } catch (const RstStatus& status) {
    status_ = status.code();
    if (is_described_refusal(status_)) return true;
    rst_report(status_, kInitializeText);
    return status_ > 0;
  }
}

// The document part, for the first header of a document: the "%PDF-" mark,
// the core's information and the eight Info strings. Answers nothing to go
// on with the page, else the answer of initialize.
std::optional<bool> RstReadPDFHeader::read_document() {
  char mark[5] = {};
  if (storage_ == nullptr || !storage_->rewind() || storage_->read(mark, 5) != 5 ||
      std::memcmp(mark, "%PDF-", 5) != 0) {
    status_ = RST_STATUS_BAD_DATA;
    return false;
  }
  storage_->rewind();
  const std::string name = name_of(storage_);
  if (name.empty()) {  // the core reads the file by its name
    status_ = RST_STATUS_BAD_DATA;
    return false;
  }
  RstPDFCoreSession session(core_open_);
  PdfDocInfo info{};
  int32_t result = pdfOpen(name.c_str());
  if (result == kPdfOk) {
    core_open_ = true;
    result = pdfGetInfo(&info);
  }
  if (result != kPdfOk) {
    session.close();
    if (result == kPdfMalformed) {
      status_ = kStatusBadFile;
      return false;
    }
    if (result == kPdfUnsupported) {
      status_ = RST_STATUS_NOT_SUPPORTED;
      return true;
    }
    rst_report(0, kInitializeText);
    return false;
  }
  if (static_cast<uint32_t>(info.page_count) < page_) {
    rst_report(kStatusBadPage, kInitializeText);
    return false;
  }
  document_info_.reset(new (std::nothrow) RstPDFDocumentInfo);
  if (!document_info_) {
    rst_report(RST_STATUS_NO_MEMORY, kInitializeText);
    return false;
  }
  RstPDFDocumentInfo& d = *document_info_;
  d.page_count = info.page_count;
  d.version = 10 * info.version;
  const std::pair<std::string*, const char*> strings[] = {
      {&d.title, info.title},       {&d.author, info.author},
      {&d.subject, info.subject},   {&d.keywords, info.keywords},
      {&d.creator, info.creator},   {&d.producer, info.producer},
      {&d.mod_date, info.mod_date}, {&d.creation_date, info.creation_date},
  };
  for (const auto& [field, value] : strings) *field = RstPDFDocumentInfo::text_of(value);
  if (session.close() != kPdfOk) {
    rst_report(0, kInitializeText);
    return false;
  }
  return std::nullopt;
}

// The page part: the page reader's geometry and IMT file give the page's
// attributes and layers.
bool RstReadPDFHeader::read_page(RstPDFDocumentRun* run) {
  std::unique_ptr<RstReadPDFToMRCCanvasImpl, RstEnd> reader(
      RstReadPDFToMRCCanvasImpl::create(storage_, page_ != 0 ? page_ : 1, run));
  if (!reader) return false;
  rotation_ = reader->rotation();
  page_width_ = reader->page_width();
  page_height_ = reader->page_height();
  area_left_ = reader->area_left();
  area_top_ = reader->area_top();
  InputStorage* imt = reader->imt_storage();
  if (imt == nullptr || !imt->rewind()) return false;
  std::unique_ptr<RstReadIMTHeader, RstPrivateHeaderRelease> imt_header(
      RstReadIMTToMRCCanvas::private_header(imt));
  if (!imt_header || imt_header->status() != 1) return false;

  x_resolution_ = static_cast<int32_t>(imt_header->x_resolution);
  y_resolution_ = static_cast<int32_t>(imt_header->y_resolution);
  header_.width = imt_header->width;
  header_.height = imt_header->height;
  header_.sample_format = RstSampleFormat::kUnsigned;
  const auto& entries = imt_header->entries;
  int32_t objects = 0;
  for (const RstIMSObjectEntry& e : entries) objects += e.is_end_marker() ? 0 : 1;
  layers_ = objects;

  auto take_thumbnail = [&](const RstIMSObjectEntry& e) {
    has_thumbnail_ = true;
    if (thumbnail_header_) return true;
    thumbnail_header_.reset(new (std::nothrow) RstHeader(e.header));
    if (thumbnail_header_) return true;
    rst_report(RST_STATUS_NO_MEMORY, kInitializeText);
    return false;
  };
  if (objects > 1) {
    layers_ = 0;
    bool first = true;
    for (const RstIMSObjectEntry& e : entries) {
      switch (e.type()) {
        case RstIMSFormat::kImage:
        case RstIMSFormat::kColorThroughMask:
        case RstIMSFormat::kOneBitImage:
          if (first) {
            header_.bits_per_sample = e.header.bits_per_sample;
            header_.samples_per_pixel = e.header.samples_per_pixel;
            header_.color_type = e.header.color_type;
            header_.encode_type = e.header.encode_type;
            first = false;
          }
          // The page is painted at the depth of its deepest layer.
          if (e.header.bits_per_sample > header_.bits_per_sample) {
            header_.bits_per_sample = e.header.bits_per_sample;
            header_.color_type = e.header.color_type;
          }
          if (e.header.samples_per_pixel > header_.samples_per_pixel) {
            header_.samples_per_pixel = e.header.samples_per_pixel;
            header_.color_type = e.header.color_type;
          }
          ++layers_;
          break;
        case RstIMSFormat::kMaskOfImage:
          ++layers_;
          break;
        case RstIMSFormat::kThumbnail:
          if (!take_thumbnail(e)) return false;
          break;
        default:
          break;
      }
    }
    if (layers_ >= 2) header_.encode_type = RstEncodeType::kPDFLayers;
  } else if (objects == 1) {
    const RstIMSObjectEntry& e = entries.front();
    if (e.type() == RstIMSFormat::kThumbnail) {
      if (!take_thumbnail(e)) return false;
      layers_ = 0;
    } else {
      header_.encode_type = e.header.encode_type;
      header_.bits_per_sample = e.header.bits_per_sample;
      header_.samples_per_pixel = e.header.samples_per_pixel;
      header_.sample_format = e.header.sample_format;
      header_.color_type = e.header.color_type;
    }
  }
  if (layers_ <= 0) {
    status_ = RST_STATUS_BAD_LINK;
  } else if (page_ == 0) {
    // Every further page gets its header, each initialized in turn, in a
    // loop rather than a chain of calls, on one open document: parsing the
    // document once per page would take time growing with the square of
    // the page count.
    page_ = 1;
    RstPDFDocumentRun document(name_of(storage_));
    for (RstReadPDFHeader* h = this; h != nullptr; h = h->next(&document)) {
    }
  }
  return true;
}

RstReadPDFHeader* RstReadPDFHeader::next() { return next(nullptr); }

RstReadPDFHeader* RstReadPDFHeader::next(RstPDFDocumentRun* run) {
  if (next_) return next_.get();
  if (!document_info_ || page_ >= static_cast<uint32_t>(document_info_->page_count)) {
    return nullptr;
  }
  next_.reset(new (std::nothrow) RstReadPDFHeader(storage_, page_ + 1));
  if (!next_) {
    rst_report(RST_STATUS_NO_MEMORY, kNextText);
    return nullptr;
  }
  next_->document_info_ = document_info_;
  return next_->initialize(run) ? next_.get() : nullptr;
}
