// IMT object files from outside: the input's first bytes choose the split
// into the object file and its data block, the observer (raising or
// recording) and a small target size. The file is read into a header and a
// canvas, and the canvas painted and read to its last line. Every failure
// must end as a reported code.
#include <memory>
#include <optional>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/geometry/RstScale.h"
#include "raster/mrc/RstComposeMRCCanvas.h"
#include "raster/mrc/RstReadIMTToMRCCanvas.h"

namespace {

// Objects larger than this are read but not painted: a record may declare
// any size for a few bytes of data, and painting reads every line.
constexpr uint32_t kMaxSide = 2048;

bool small_objects(const RstIMSHeader& header) {
  for (const auto& e : header.entries) {
    if (!e.is_end_marker() && (e.data_width() > kMaxSide || e.data_height() > kMaxSide)) {
      return false;
    }
  }
  return true;
}

void run(const uint8_t* file, size_t file_size, const uint8_t* data, size_t data_size,
         uint32_t width, uint32_t height, bool linear) {
  ByteArrayInputStorage header_storage(file, static_cast<int64_t>(file_size));
  ByteArrayInputStorage data_storage(data, static_cast<int64_t>(data_size));
  std::unique_ptr<RstReadIMTHeader, RstPrivateHeaderRelease> header(
      RstReadIMTToMRCCanvas::private_header(&header_storage));
  if (!header) return;
  std::unique_ptr<RstMRCCanvas, RstCanvasDelete> canvas(
      RstReadIMTToMRCCanvas::create(&header_storage, &data_storage, header.get()));
  if (!canvas || !small_objects(*header)) return;
  std::unique_ptr<RstMRCCanvas, RstCanvasDelete> copy(canvas->clone());
  RstScale::NearestNeighbor nearest;
  RstScale::Linear smooth;
  RstScale::ScaleCommand& command = linear ? static_cast<RstScale::ScaleCommand&>(smooth) : nearest;
  std::unique_ptr<RstRead, RstEnd> page(
      RstComposeMRCCanvas::create(canvas.get(), width, height, command));
  if (!page) return;
  canvas.release();  // the page owns it now
  std::vector<uint8_t> line(page->line_bytes());
  for (uint32_t y = 0; y < height && page->read(line.data()) != 0; ++y) {
  }
  page.reset();
  // A clone paints again from the first line of every object.
  if (copy) {
    std::unique_ptr<RstRead, RstEnd> again(
        RstComposeMRCCanvas::create(copy.get(), width, height, nearest));
    if (!again) return;
    copy.release();
    again->read(line.data());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzInput in(bytes, size);
  const uint32_t flags = in.take(1);
  const uint32_t width = 1 + in.take(1) % 64;
  const uint32_t height = 1 + in.take(1) % 64;
  const size_t file_size = std::min<size_t>(in.take(2), in.rest_size());
  const uint8_t* file = in.rest();
  const uint8_t* data = file + file_size;
  const size_t data_size = in.rest_size() - file_size;
  std::optional<RstTestReportScope> recording;
  if (flags & 1) recording.emplace();
  try {
    run(file, file_size, data, data_size, width, height, (flags & 2) != 0);
  } catch (const RstStatus&) {
    // A reported failure: all that bad input may cause.
  }
  return 0;
}
