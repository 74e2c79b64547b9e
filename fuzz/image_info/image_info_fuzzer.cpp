// The image information over any bytes in memory: page 1 and page 2, and
// the page count of each info made. Inputs that start as a PDF file does are
// also written to a file and probed through a named file storage, the only
// storage the PDF probe reads. No crash, no read outside the input, no
// leak, no endless page walk, and the storage back at its position after
// every call, whether the call returned or a probe's report was thrown.
// Seeds in seeds/ beside this file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz/FuzzFile.h"
#include "preview/pivlen/RstImageInfo.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/FileInputStorage.h"
#include "raster/core/RstStatus.h"
#include "raster/mrc/RstRegisterFormats.h"

namespace {

void check_position(InputStorage& storage, int64_t at) {
  if (storage.tell() != at) std::abort();
}

void probe_page(InputStorage& storage, unsigned page) {
  const int64_t at = storage.tell();
  std::unique_ptr<RstImageInfo> info;
  try {
    info.reset(RstImageInfo::create(&storage, page));
  } catch (const RstStatus&) {
  }
  check_position(storage, at);
  if (!info) return;
  try {
    if (info->page_count() < 1) std::abort();
  } catch (const RstStatus&) {
  }
  check_position(storage, at);
  // Named whatever the header holds.
  if (info->format_name().empty() || info->compression_name().empty() ||
      info->color_space_name().empty()) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rst_register_formats();
  ByteArrayInputStorage storage(data, static_cast<int64_t>(size));
  probe_page(storage, 1);
  probe_page(storage, 2);
  if (size >= 5 && std::memcmp(data, "%PDF-", 5) == 0) {
    FileInputStorage file;
    if (!file.open(fuzz_write_file("image_info", data, size))) std::abort();
    probe_page(file, 1);
    probe_page(file, 2);
  }
  return 0;
}
