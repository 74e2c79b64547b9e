/*
 * Identifies the image at a storage's position by letting format probes look at it in turn until
 * one accepts. create snapshots the reader switches, runs find and hands the resulting Match to a
 * new RstImageInfo, which then owns the format's private header. The probes share one storage and
 * may move it, so find seeks to the start before each, and a StoragePosition guard restores the
 * caller's position. page_count returns to the remembered start on its first call, unless the
 * count is already known. The name functions only look header fields up in tables.
 */
#include "preview/pivlen/RstImageInfo.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "raster/codec/RstReadGIFHeader.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstEncodeType.h"
#include "raster/core/RstRead.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/jpeg/RstReadJFIFHeader.h"
#include "raster/jpeg/RstReadJPEGFaxHeader.h"
#include "raster/jpeg/RstReadJPEGHeader.h"
#include "raster/mrc/RstReadPDF.h"
#include "raster/mrc/RstReadPDFHeader.h"
#include "raster/readers/RstMakePrivateHeader.h"
#include "raster/readers/RstReadCALSRaster.h"
#include "raster/readers/RstReadDIB.h"
#include "raster/readers/RstReadEdmics.h"
#include "raster/readers/RstReadExif.h"
#include "raster/readers/RstReadGIF23.h"
#include "raster/readers/RstReadJPEG.h"
#include "raster/readers/RstReadPNG.h"
#include "raster/readers/RstReadSunras.h"
#include "raster/readers/RstReadTIFF.h"

namespace {
// Both create and create_tiff report under this text.
constexpr const char* kCreateText = "RstImageInfo::create()";
// The check level RstReadRaster::create passes to the TIFF probe.
constexpr int8_t kTIFFCheckLevel = 3;

// Reader switches of the status centre.
constexpr size_t kSwitchTIFF = 0;
constexpr size_t kSwitchJPEG = 4;
constexpr size_t kSwitchExif = 5;
constexpr size_t kSwitchBMP = 6;
constexpr size_t kSwitchPNG = 7;
constexpr size_t kSwitchEdmicsMMR = 8;
constexpr size_t kSwitchEdmicsRLC = 9;
constexpr size_t kSwitchSunras = 10;
constexpr size_t kSwitchCALS = 11;
constexpr size_t kSwitchPDF = RstReadPDF::kReaderSwitch;
constexpr size_t kSwitchGIF = 13;

using Switches = std::array<bool, RstStatusCenter::kReaderSwitchCount>;

// Without a status centre every switch counts as on. The values are read once, so a switch changed
// during the probing does not affect the rows still to come.
Switches switch_snapshot() {
  Switches on;
  const RstStatusCenter* centre = RstStatusCenter::instance();
  for (size_t i = 0; i < on.size(); ++i) on[i] = !centre || centre->reader_switch(i);
  return on;
}

// Puts the storage back where it stood when the guard was made, on every
// way out of the scope, exceptions included.
class StoragePosition {
 public:
  explicit StoragePosition(InputStorage& storage) : storage_(storage), at_(storage.tell()) {}
  ~StoragePosition() { storage_.seek(at_); }
  // A copy would seek the storage a second time when it went.
  StoragePosition(const StoragePosition&) = delete;
  StoragePosition& operator=(const StoragePosition&) = delete;
  int64_t at() const { return at_; }

 private:
  InputStorage& storage_;
  int64_t at_;
};

using PrivateHeader = RstPrivateHeaderHolder<RstPrivateHeader>;

// What a probe found: the image header, the resolution and the format's
// own header.
struct Match {
  RstHeader header;
  int32_t x = 0;
  int32_t y = 0;
  int32_t format = 0;
  // Pages of the file when the probe tells them; 0 = counted on request.
  int32_t page_count = 0;
  // Owned by the match until create passes it on; a match that is dropped releases it.
  PrivateHeader private_header;
};

// Dots per inch of a density in pixels per metre: x 0.0254, plus 0.5,
// truncated.
int32_t dpi_of_per_metre(uint32_t per_metre) {
  // 11811 per metre gives 299.9994 + 0.5, truncated to 300. Zero stays 0, and the largest uint32_t
  // gives about 109 million, which fits int32_t.
  return static_cast<int32_t>(static_cast<double>(per_metre) * 0.0254 + 0.5);
}

// A probe fills the match and answers true when the data is of its format;
// false when it is not (or the format's probe has reported a failure).
using Probe = bool (*)(InputStorage& storage, Match& match);

// The JPEG kinds, each keeping its own header and the resolution it gives.
template <class Header>
bool take_jpeg(Header* probed, int32_t format, bool with_resolution, Match& match) {
  // The holder takes the probed header at once, so it is released on a return that does not move
  // it into the match.
  RstPrivateHeaderHolder<Header> header(probed);
  if (!header) return false;
  match.header = header->rst_header();
  if (with_resolution) {
    match.x = header->x_resolution();
    match.y = header->y_resolution();
  }
  match.format = format;
  match.private_header = std::move(header);
  return true;
}

bool probe_jfif(InputStorage& storage, Match& match) {
  return take_jpeg(RstReadJFIF::private_header(&storage), RstImageFormat::kJFIF, true, match);
}

bool probe_jpeg_fax(InputStorage& storage, Match& match) {
  return take_jpeg(RstReadJPEGFax::private_header(&storage), RstImageFormat::kJPEGFax, true, match);
}

// Takes a JPEG stream that the more specific probes left, which is why its row stands last. It
// passes false for the resolution, so x and y stay 0.
bool probe_jpeg(InputStorage& storage, Match& match) {
  return take_jpeg(RstReadJPEG::private_header(&storage), RstImageFormat::kJFIF, false, match);
}

bool probe_bmp(InputStorage& storage, Match& match) {
  RstPrivateHeaderHolder<RstReadBMPHeader> header(RstReadBMP::private_header(&storage));
  if (!header) return false;
  match.header = header->rst_header();
  match.x = dpi_of_per_metre(header->x_pels_per_meter);
  match.y = dpi_of_per_metre(header->y_pels_per_meter);
  match.format = RstImageFormat::kWindowsBitmap;
  match.private_header = std::move(header);
  return true;
}

bool probe_exif(InputStorage& storage, Match& match) {
  std::unique_ptr<RstReadExifHeader> header(RstReadExif::private_header(&storage));
  if (!header) return false;
  // Both Exif forms are private headers; the info keeps it through that face.
  auto* as_private = dynamic_cast<RstPrivateHeader*>(header.get());
  // The unique_ptr still owns the header here and deletes it on this return.
  if (!as_private) return false;
  header->rst_header(match.header);
  match.x = header->x_dpi();
  match.y = header->y_dpi();
  match.format = RstImageFormat::kExif;
  // Both pointers name the same object, so the unique_ptr lets go before the match takes it;
  // otherwise it would be freed twice.
  header.release();
  match.private_header.reset(as_private);
  return true;
}

bool probe_png(InputStorage& storage, Match& match) {
  RstPrivateHeaderHolder<RstReadPNGHeader> header(RstReadPNG::private_header(&storage));
  if (!header) return false;
  header->info()->rst_header(match.header);
  uint32_t x = 0;
  uint32_t y = 0;
  int unit = 0;
  // Unit 1 is the metre. With unit 0 the two numbers give only the shape of a pixel, so the
  // resolution stays 0.
  if (header->info()->physical_dimensions(x, y, unit) && unit == 1) {
    match.x = dpi_of_per_metre(x);
    match.y = dpi_of_per_metre(y);
  }
  match.format = RstImageFormat::kPNG;
  match.private_header = std::move(header);
  return true;
}

// A Sun raster header carries no image header of its own: a reader is made
// for it (on the caller's storage, which the reader does not own), asked for
// its header and ended at once.
bool probe_sunras(InputStorage& storage, Match& match) {
  RstPrivateHeaderHolder<RstSunrasHeader> header(RstReadSunras::private_header(&storage));
  if (!header) return false;
  {
    // The reader is built on header.get(), which this function still owns. The inner block ends
    // the reader before the header moves into the match.
    std::unique_ptr<RstRead, RstEnd> reader(RstReadSunras::create(&storage, header.get()));
    if (!reader) return false;
    match.header = RstHeader(*reader);
  }
  // Replaces the encode type copied from the reader, so that compression_name tells how a type 2
  // file is stored.
  if (header->type == 2) match.header.encode_type = RstEncodeType::kByteRunLength;
  match.format = RstImageFormat::kSunRaster;
  match.private_header = std::move(header);
  return true;
}

// The EDMICS headers give their own image header and name no resolution:
// 0 in both directions.
template <class Header, Header* (*kProbe)(InputStorage*), int32_t kFormat>
bool probe_edmics(InputStorage& storage, Match& match) {
  // The probe function is a template argument, so the MMR and RLC forms share this body and still
  // fit the plain Probe pointer of the table.
  RstPrivateHeaderHolder<Header> header(kProbe(&storage));
  if (!header) return false;
  match.header = header->raster_header();
  match.format = kFormat;
  match.private_header = std::move(header);
  return true;
}

bool probe_cals(InputStorage& storage, Match& match) {
  RstPrivateHeaderHolder<RstReadCALSRasterHeader> header(
      RstReadCALSRaster::private_header(&storage));
  if (!header) return false;
  match.header = header->raster_header();
  // A density below 1 states none.
  match.x = match.y = header->density > 0 ? header->density : 0;
  match.format = RstImageFormat::kCALSRasterType1;
  match.private_header = std::move(header);
  return true;
}

// No resolution is taken from a GIF header, so x and y keep their 0.
bool probe_gif(InputStorage& storage, Match& match) {
  RstPrivateHeaderHolder<RstReadGIFHeader> header(RstReadGIF23::private_header(&storage));
  if (!header) return false;
  match.header = header->header();
  match.format = RstImageFormat::kGIF;
  match.private_header = std::move(header);
  return true;
}

// One row of the table below. Rows may share a switch: the JPEG switch governs the JFIF, fax and
// plain JPEG rows together. Exif has its own, so with only that one off an Exif file falls through
// to the plain JPEG row.
struct SinglePageProbe {
  size_t reader_switch;
  Probe probe;
};

// The formats of one image, tried for page 1 in this order after TIFF.
constexpr std::array<SinglePageProbe, 11> kSinglePageProbes = {{
    {kSwitchJPEG, probe_jfif},
    {kSwitchBMP, probe_bmp},
    {kSwitchExif, probe_exif},
    {kSwitchJPEG, probe_jpeg_fax},
    {kSwitchPNG, probe_png},
    {kSwitchSunras, probe_sunras},
    {kSwitchEdmicsMMR, probe_edmics<RstReadEdmicsMMRHeader, RstReadEdmicsMMR::private_header,
                                    RstImageFormat::kEdmicsMMR>},
    {kSwitchEdmicsRLC, probe_edmics<RstReadEdmicsRLCHeader, RstReadEdmicsRLC::private_header,
                                    RstImageFormat::kEdmicsRLC>},
    {kSwitchCALS, probe_cals},
    {kSwitchGIF, probe_gif},
    {kSwitchJPEG, probe_jpeg},
}};

// The page goes to the TIFF reader, which answers null for a page the file does not have; the
// search then goes on with PDF.
bool probe_tiff(InputStorage& storage, unsigned page, Match& match) {
  RstPrivateHeaderHolder<RstReadTIFFHeader> header(
      RstReadTIFF::private_header(&storage, page, kTIFFCheckLevel));
  if (!header) return false;
  header->rst_header(match.header);
  match.x = header->x_dpi();
  match.y = header->y_dpi();
  match.format = RstImageFormat::kTIFF;
  match.private_header = std::move(header);
  return true;
}

// The PDF probe also tells the document's page count.
bool probe_pdf(InputStorage& storage, unsigned page, Match& match) {
  RstPrivateHeaderHolder<RstReadPDFHeader> header(RstReadPDF::private_header(&storage, page));
  if (!header) return false;
  match.header = header->header();
  match.x = header->x_resolution();
  match.y = header->y_resolution();
  match.format = RstImageFormat::kPDF;
  // Without document information page_count stays 0, and the info counts when it is first asked.
  if (const RstPDFDocumentInfo* document = header->document_info()) {
    match.page_count = document->page_count;
  }
  match.private_header = std::move(header);
  return true;
}

// Tries the probes from `start` and fills the match; false when none takes
// the data.
bool find(InputStorage& storage, int64_t start, unsigned page, const Switches& on, Match& match) {
  if (on[kSwitchTIFF]) {
    // A refused probe may leave the storage anywhere, so the start is sought again before each
    // attempt.
    storage.seek(start);
    if (probe_tiff(storage, page, match)) return true;
  }
  if (on[kSwitchPDF]) {
    storage.seek(start);
    if (probe_pdf(storage, page, match)) return true;
  }
  // A page above 1 can come only from TIFF or PDF; the formats below hold one image.
  if (page != 1) return false;
  for (const SinglePageProbe& row : kSinglePageProbes) {
    if (!on[row.reader_switch]) continue;
    storage.seek(start);
    if (row.probe(storage, match)) return true;
  }
  return false;
}

// Names of the encode types, indexed by the type.
constexpr std::array<const char*, 23> kCompressionNames = {
    "Raw",        "MH",       "MR",     "MMR", "JPEG",  "JPEG2000",   "JBIG", "JBIGColor", "JBIG2",
    "ByteEncode", "PackBits", "LZW",    "LZW", "FLATE", "WindowsRLE", "RLE",  "Unknown",   "ALLA",
    "ASCII85",    "ASCIIHex", "Base64", "RLC", "MRC"};

// The table keeps the accessor functions rather than their results, so that it can be constexpr;
// they are called during the lookup.
struct ColorSpaceName {
  const RstColorType* (*type)();
  const char* name;
};

// Compared by identity, in this order.
constexpr std::array<ColorSpaceName, 9> kColorSpaceNames = {{
    {RstColorType::gray, "default_gray"},
    {RstColorType::gray_reverse, "default_gray_reverse"},
    {RstColorType::rgb, "default_rgb"},
    {RstColorType::ycbcr, "default_ycbcr"},
    {RstColorType::cmy, "default_cmy"},
    {RstColorType::cmyk, "default_cmyk"},
    {RstColorType::lab, "icc_lab"},
    {RstColorType::lstar, "icc_lstar"},
    {RstColorType::itu_lab, "itu_lab"},
}};
}  // namespace

// Takes over private_header. page_count_ stays 0, which means not counted yet.
RstImageInfo::RstImageInfo(InputStorage* storage, int64_t start, const RstHeader& header, int32_t x,
                           int32_t y, RstImageFormat format, RstPrivateHeader* private_header)
    : RstHeader(header),
      x_resolution(x),
      y_resolution(y),
      format_(format),
      storage_(storage),
      start_(start),
      private_header_(private_header) {}

RstImageInfo* RstImageInfo::create(InputStorage* storage, unsigned page) {
  // Null is tested before fail() is called on the storage, and the position is not touched on this
  // path.
  if (!storage || storage->fail() || page == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  // Made before the first probe: it also supplies the start offset that the info remembers for
  // page_count.
  StoragePosition position(*storage);
  const Switches on = switch_snapshot();
  Match match;
  if (!find(*storage, position.at(), page, on, match)) return nullptr;
  auto* info =
      new (std::nothrow) RstImageInfo(storage, position.at(), match.header, match.x, match.y,
                                      RstImageFormat(match.format), match.private_header.get());
  if (!info) {
    rst_report(RST_STATUS_NO_MEMORY, kCreateText);
    return nullptr;
  }
  // The match lets go only once the info exists. Had the allocation failed, the match would still
  // own the header and release it.
  match.private_header.release();
  if (match.page_count > 0) info->page_count_ = match.page_count;
  return info;
}

RstImageInfo* RstImageInfo::create_tiff(InputStorage* storage, RstReadTIFFHeader* header,
                                        int page_count) {
  // Taken before the arguments are checked, so the header is released even when the storage is
  // null or the allocation fails.
  RstPrivateHeaderHolder<RstReadTIFFHeader> taken(header);
  if (!storage || !header) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  Match match;
  header->rst_header(match.header);
  auto* info = new (std::nothrow)
      RstImageInfo(storage, storage->tell(), match.header, header->x_dpi(), header->y_dpi(),
                   RstImageFormat(RstImageFormat::kTIFF), header);
  if (!info) {
    rst_report(RST_STATUS_NO_MEMORY, kCreateText);
    return nullptr;
  }
  taken.release();
  // Raising the count to at least 1 also keeps it off 0, the mark for not counted, so page_count
  // never reads the storage of such an info.
  info->page_count_ = std::max(page_count, 1);
  return info;
}

int RstImageInfo::page_count() {
  if (page_count_ != 0) return page_count_;
  // Guards the position at the time of this call, which may differ from start_. If a probe throws,
  // page_count_ is still 0 and the next call counts again.
  StoragePosition position(*storage_);
  int32_t count = 1;
  bool counted = false;
  const RstStatusCenter* centre = RstStatusCenter::instance();
  // Asks the switches as they are now, not as they were in create's snapshot.
  if (!centre || centre->reader_switch(kSwitchTIFF)) {
    storage_->seek(start_);
    RstPrivateHeaderHolder<RstReadTIFFHeader> chain(
        RstReadTIFF::private_header(storage_, kTIFFCheckLevel));
    if (chain) {
      // The walk that built the chain is bounded, so the chain is finite.
      count = 0;
      counted = true;
      // Each node of the chain is one page: three linked IFDs give 3.
      for (const RstReadTIFFHeaderBase* p = chain.get(); p; p = p->next()) ++count;
    }
  }
  // Reached when no TIFF chain was read. Page 1 is enough, as the document information holds the
  // count of the whole file; if there is none, count keeps its 1.
  if (!counted && (!centre || centre->reader_switch(kSwitchPDF))) {
    storage_->seek(start_);
    RstPrivateHeaderHolder<RstReadPDFHeader> pdf(RstReadPDF::private_header(storage_, 1));
    const RstPDFDocumentInfo* document = pdf ? pdf->document_info() : nullptr;
    if (document && document->page_count > 0) count = document->page_count;
  }
  page_count_ = count;
  return page_count_;
}

std::string RstImageInfo::compression_name() const {
  // A negative type is caught before the cast to size_t. Types 11 and 12 are both named "LZW", so
  // a name does not lead back to one type.
  if (encode_type < 0 || static_cast<size_t>(encode_type) >= kCompressionNames.size()) {
    return "Unknown";
  }
  return kCompressionNames[static_cast<size_t>(encode_type)];
}

std::string RstImageInfo::color_space_name() const {
  // Tested first, so a colour-mapped image gets this name whatever its color_type, even a null
  // one.
  if (colormap) return "Index Color";
  if (!color_type) return "Unknown";
  for (const ColorSpaceName& entry : kColorSpaceNames) {
    // Compares pointers, so a colour type that is equal in content but another object ends as
    // "Unknown".
    if (entry.type() == color_type) return entry.name;
  }
  return "Unknown";
}
