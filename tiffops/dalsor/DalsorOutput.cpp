#include "tiffops/dalsor/DalsorOutput.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>

#include "platform/files/path_map.h"
#include "raster/core/FileInputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstPrivateHeader.h"
#include "raster/readers/RstBilevelPageLimit.h"
#include "raster/readers/RstReadCode.h"
#include "raster/readers/RstReadRaster.h"
#include "raster/readers/RstReadTIFF.h"
#include "raster/tiff/RstReadTIFFHeader.h"
#include "raster/tiff/RstWriteTIFF.h"
#include "raster/tiff/RstWriteTIFFOption.h"
#include "tiffops/common/PagePipeline.h"
#include "tiffops/common/PageSlotName.h"

namespace {

// The one strip of a page that is already coded as the job's pages are
// written, and the link header of its coded data.
struct CodedStrip {
  uint32_t offset = 0;
  uint32_t bytes = 0;
  RstHeader link;
};

// True when the `bytes` bytes at `offset` end with the end-of-facsimile-block
// code of T.6 (two EOL codes) followed by at most seven fill bits, as every
// complete MMR strip of the page writers does. A strip cut short lacks it:
// no other T.6 code has eleven zero bits in a row.
bool ends_with_eofb(InputStorage& storage, uint32_t offset, uint32_t bytes) {
  constexpr uint32_t kEofb = 0x001001;  // 000000000001 000000000001
  if (bytes < 3) return false;
  const uint32_t n = std::min<uint32_t>(bytes, 4);
  const int64_t at = int64_t{offset} + bytes - n;
  uint8_t tail[4] = {};
  if (storage.seek(at) != at || storage.read(tail, n) != n) return false;
  uint32_t bits = 0;
  for (uint32_t k = 0; k < n; ++k) bits = bits << 8 | tail[k];
  for (unsigned fill = 0; fill < 8 && fill + 24 <= 8 * n; ++fill) {
    if ((bits >> fill & 0xFFFFFFu) == kEofb) return true;
    if ((bits >> fill & 1u) != 0) return false;  // only zero bits pad a strip
  }
  return false;
}

// The page's strip when it can be carried into the job's file byte for byte:
// a plain TIFF page of 1 bit, WhiteIsZero, CCITT T.6 without uncompressed
// mode, FillOrder 1, upright, within the page readers' size limits, in one
// strip (the job's pages have one) that lies wholly in the file and ends
// complete. Any other page is decoded and coded again.
std::optional<CodedStrip> copyable_strip(RstReadTIFFHeader& probe, InputStorage& storage) {
  RstTIFF6Header& h = probe.tiff_header();
  const bool plain = probe.status == 1 && probe.image_layer.empty() && probe.decode.empty() &&
                     probe.strip_row_counts.empty() && h.sub_ifds.empty() && !h.is_tiled();
  const bool coded = h.compression().value() == RstTIFF6Types::kCompressionCCITTT6 &&
                     h.t6_options == 0 && h.fill_order == 1;
  const bool bilevel = h.samples_per_pixel == 1 && h.bits_per_sample.size() == 1 &&
                       h.bits_per_sample[0] == 1 &&
                       h.photometric_interpretation == RstTIFF6Types::kPhotometricWhiteIsZero &&
                       !h.ccitt_black_is_zero && h.orientation == 1;
  if (!plain || !coded || !bilevel || !rst_bilevel_page_fits(h.image_width, h.image_length)) {
    return std::nullopt;
  }
  if (h.strip_offsets.size() != 1 || h.strip_byte_counts.size() != 1 ||
      h.rows_per_strip() < h.image_length) {
    return std::nullopt;
  }
  CodedStrip strip;
  strip.offset = h.strip_offsets[0];
  strip.bytes = h.strip_byte_counts[0];
  const int64_t size = storage.size();
  if (strip.bytes == 0 || size < 0 || int64_t{strip.offset} + strip.bytes > size ||
      !ends_with_eofb(storage, strip.offset, strip.bytes) || !h.rst_header(strip.link) ||
      strip.link.encode_type != RstEncodeType::kMMR) {
    return std::nullopt;
  }
  return strip;
}

}  // namespace

FileOutputStorage* create_file_output_storage(const char* path) {
  auto* storage = new (std::nothrow) FileOutputStorage;
  if (storage != nullptr && path != nullptr) storage->open(platform::posix_path_ansi(path));
  return storage;
}

RstWriteTIFFMultiPageManager* create_multi_page_manager(OutputStorage** storage) {
  return RstWriteTIFFMultiPageManager::create(storage != nullptr ? *storage : nullptr, 0, 0x4949);
}

namespace {

// What the append takes from the page's TIFF header: the resolution (0 when
// the header cannot be read) and the strip when it can be copied.
struct PageProbe {
  int dpi = 0;
  std::optional<CodedStrip> strip;
};

PageProbe probe_page(FileInputStorage& storage) {
  PageProbe probe;
  std::unique_ptr<RstPrivateHeader, RstPrivateHeaderRelease> header(
      RstReadTIFF::private_header(&storage, 3));
  auto* tiff = dynamic_cast<RstReadTIFFHeader*>(header.get());
  if (tiff == nullptr) return probe;
  probe.dpi = tiff->tiff_header().x_dpi();
  probe.strip = copyable_strip(*tiff, storage);
  return probe;
}

}  // namespace

bool page_appends_by_copy(const char* path) {
  FileInputStorage storage;
  return path != nullptr && storage.open(platform::posix_path_ansi(path)) &&
         probe_page(storage).strip.has_value();
}

int create_multi_tiff_file(PageOutputParams* params) {
  if (params == nullptr || params->multiPageManager == nullptr) return 0;
  auto* manager = static_cast<RstWriteTIFFMultiPageManager*>(params->multiPageManager);
  const char* name = page_slot_name(params->pageFile);
  if (name == nullptr) return 0;
  const std::string page = platform::posix_path_ansi(name);
  PageProbe probe;
  {
    FileInputStorage storage;
    if (!storage.open(page)) return 0;
    probe = probe_page(storage);
  }
  if (probe.dpi <= 0) return 0;
  const auto dpi = static_cast<unsigned>(probe.dpi);
  const std::optional<CodedStrip>& strip = probe.strip;
  FileInputStorage storage;
  if (!storage.open(page)) return 0;
  // A page already coded as the job's pages are has its strip copied as it
  // is (the TIFF writer carries coded links over unchanged); any other page
  // is decoded and coded again.
  PageChain reader;
  if (strip) {
    if (storage.seek(strip->offset) != strip->offset) return 0;
    reader.reset(RstReadCode::create(&storage, strip->link, strip->bytes, false));
  } else {
    reader.reset(RstReadRaster::create(&storage, 1));
  }
  if (!reader) return 0;
  const RstWriteTIFFOption option(dpi, dpi, RstEncodeType::kMMR);
  std::unique_ptr<RstWrite, RstEnd> writer(RstWriteTIFF::create(reader.get(), manager, &option));
  if (!writer) return 0;
  reader.release();  // the writer owns the chain now
  while (writer->write() != 0) {
  }
  const bool complete = writer->status() == 1;
  writer.release()->end();
  storage.close();
  return complete ? 1 : 0;
}

int delete_multi_tiff_object(PageOutputParams* params) {
  if (params == nullptr) return 0;
  // The manager goes first, while the file is still open, so that it can
  // take back a link to a page that was never completed.
  if (auto* manager = static_cast<RstWriteTIFFMultiPageManager*>(params->multiPageManager)) {
    manager->release();
  }
  if (auto* storage = static_cast<FileOutputStorage*>(params->multiPageStorage)) {
    storage->close();
    delete storage;
  }
  params->multiPageManager = nullptr;
  params->multiPageStorage = nullptr;
  return 0;
}
