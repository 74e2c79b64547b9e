/*
 * Builds an N-up sheet in two passes that share only the file on disk and the parameter block. The
 * first opens the page images, places them as cells of a grid on a blank one-bit sheet and writes
 * the scaled result to the output name. The second, run afterwards on that file, loads the whole
 * sheet into memory, sets or clears glyph pixels there and swaps the new file in. Both apply the
 * same resolution test, so glyphs land where the composed sheet was scaled to. Readers belong to
 * local holders until the composition is made, and to the composition from then on.
 */
#include "tiffops/common/NupSheet.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "raster/codec/RstReadRawFromByteArray.h"
#include "raster/color/RstGenerateConstantColorRaster.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstNup.h"
#include "raster/geometry/RstNupOption.h"
#include "raster/geometry/RstScale.h"
#include "tiffops/common/PagePipeline.h"
#include "tiffops/common/PageTempFile.h"

namespace {

// Value 2 gives MinLightness whatever the sizes are, and any value other than 1 and 2, 0 included,
// falls to nearest neighbour. The caller owns the command.
std::unique_ptr<RstScale::ScaleCommand> scale_command(int scaling_method) {
  switch (scaling_method) {
    case 1:
      return std::make_unique<RstScale::Rescon>();
    case 2:
      return std::make_unique<RstScale::MinLightness>();
    default:
      return std::make_unique<RstScale::NearestNeighbor>();
  }
}

// The readers handed to the composition: ended here unless it took them.
struct Sources {
  std::vector<RstRead*> nodes;
  // An empty cell is a null entry, so nulls are skipped. Once the composition is made the list is
  // cleared, and nothing is ended twice.
  ~Sources() {
    for (RstRead* node : nodes) {
      if (node != nullptr) node->end();
    }
  }
};

// The sheet's pixels of one sheet: rows of `stride` bytes, 1 = black.
struct SheetRows {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t stride = 0;
  std::vector<uint8_t> bytes;

  // Column 10 lies in byte 1 under the mask 0x80 >> 2 = 0x20; clearing drops that bit and leaves
  // the other seven pixels of the byte.
  void put(int64_t x, int64_t y, bool clear) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t& byte = bytes[static_cast<size_t>(y) * stride + static_cast<size_t>(x / 8)];
    const auto bit = static_cast<uint8_t>(0x80u >> (x % 8));
    byte = clear ? static_cast<uint8_t>(byte & ~bit) : static_cast<uint8_t>(byte | bit);
  }
};

// One glyph onto the sheet, its places and pixels scaled by num / den.
void ink_glyph(SheetRows& sheet, const SheetInkGlyph& g, const uint8_t* rows, int64_t num,
               int64_t den) {
  const int64_t row_bytes = (int64_t{g.width} + 7) / 8;
  // The sheet pixels the glyph covers, each taking the glyph pixel it falls in.
  const int64_t x0 = int64_t{g.x} * num / den, x1 = (int64_t{g.x} + g.width) * num / den;
  const int64_t y0 = int64_t{g.y} * num / den, y1 = (int64_t{g.y} + g.height) * num / den;
  // A glyph wholly off the sheet gives an empty range here, and one partly off is walked only
  // where it shows.
  const int64_t top = std::max<int64_t>(y0, 0), bottom = std::min<int64_t>(y1, sheet.height);
  const int64_t left = std::max<int64_t>(x0, 0), right = std::min<int64_t>(x1, sheet.width);
  for (int64_t y = top; y < bottom; ++y) {
    const int64_t gy = std::clamp<int64_t>(y * den / num - g.y, 0, g.height - 1);
    const uint8_t* row = rows + gy * row_bytes;
    for (int64_t x = left; x < right; ++x) {
      // Truncating the near edge can point one pixel before the glyph, hence the clamp. From 600
      // to 300 a glyph at x 101, 5 wide, covers sheet columns 50 to 52: column 50 maps back to 100
      // - 101 = -1 and takes glyph column 0, columns 51 and 52 take 1 and 3.
      const int64_t gx = std::clamp<int64_t>(x * den / num - g.x, 0, g.width - 1);
      if ((row[gx / 8] & (0x80u >> (gx % 8))) != 0) sheet.put(x, y, g.clear != 0);
    }
  }
}

// Whether every glyph's rows lie within the ink's bits.
bool ink_fits(const SheetInk& ink) {
  if (ink.count != 0 && (ink.glyphs == nullptr || ink.bits == nullptr)) return false;
  // Glyphs of every plane are checked, so one that does not fit refuses the ink for either sheet.
  for (uint32_t i = 0; i < ink.count; ++i) {
    const SheetInkGlyph& g = ink.glyphs[i];
    if (g.width <= 0 || g.height <= 0) return false;
    // Rows are padded to whole bytes: 9 by 3 pixels take 2 * 3 = 6 bytes. The room left is found
    // by subtracting the offset, once that is known to lie within the bits, because adding could
    // wrap.
    const uint64_t bytes = (uint64_t(g.width) + 7) / 8 * uint64_t(g.height);
    if (g.offset > ink.bitBytes || bytes > ink.bitBytes - g.offset) return false;
  }
  return true;
}

// The rows of the one-bit page at `path`; false when it cannot be read as one.
bool read_sheet(const char* path, SheetRows& sheet, RstHeader& header) {
  // Declared before the reader so that it outlives it. Both are gone on return, before the inked
  // sheet is renamed over the path.
  PageImageFile file;
  PageChain reader(file.open(path, PageImageFile::Reader::kTIFF));
  if (!reader) return false;
  header = RstHeader(*reader);
  const unsigned stride = reader->line_bytes();
  // Setting a bit as ink only works on raw one-bit rows where 1 is black. The stride test makes
  // sure that each column below the width has a byte in its row, which the pixel writes rely on.
  if (header.encode_type != RstEncodeType::kRaw || header.bits_per_sample != 1 ||
      header.samples_per_pixel != 1 || header.color_type == nullptr ||
      !header.color_type->is_gray_reverse() || header.width == 0 || header.height == 0 ||
      uint64_t{stride} * 8 < header.width)
    return false;
  sheet.width = header.width;
  sheet.height = header.height;
  sheet.stride = stride;
  sheet.bytes.assign(size_t{stride} * header.height, 0);
  for (uint32_t y = 0; y < header.height; ++y) {
    // A page that ends before the header's height is refused rather than inked in part.
    if (reader->read(sheet.bytes.data() + size_t{stride} * y) == 0) return false;
  }
  return true;
}

}  // namespace

bool InkNupSheet(const char* path, const SheetInk& ink, int plane, const PageOutputParams& params,
                 const char* folder) {
  if (path == nullptr || folder == nullptr || !ink_fits(ink)) return false;
  const auto of_plane = [plane](const SheetInkGlyph& g) { return g.plane == plane; };
  if (std::none_of(ink.glyphs, ink.glyphs + ink.count, of_plane)) return true;
  SheetRows sheet;
  RstHeader header;
  if (!read_sheet(path, sheet, header)) return false;
  // The glyphs follow the sheet to the output resolution.
  int64_t num = 1, den = 1;
  // Must stay the same test as in NupSheetSize, or the glyphs would be scaled for another sheet
  // than the one composed. A 0 on either side means no conversion and keeps the divisor from being
  // 0.
  const int64_t out = params.outputResolution, render = params.deviceResolution;
  if (out != 0 && render != 0 && out != render) {
    num = out;
    den = render;
  }
  for (uint32_t i = 0; i < ink.count; ++i)
    if (of_plane(ink.glyphs[i]))
      ink_glyph(sheet, ink.glyphs[i], ink.bits + ink.glyphs[i].offset, num, den);
  // The inked sheet goes to a temporary name first, so that a failed write leaves the composed one
  // in place.
  PageTempFile inked;
  if (!inked.make(folder, "PRI")) return false;
  RstRead* rows =
      RstReadRawFromByteArray::create(sheet.bytes.data(), header, sheet.stride, false, false);
  if (rows == nullptr ||
      !write_page_tiff(rows, params.resolution, params.resolution, inked.path().c_str()))
    return false;
  return inked.replace(path);
}

// Converts in 64 bits and truncates: 4961 pixels at 600 become 300 * 4961 / 600 = 2480 at 300. The
// outputs are set only on success.
bool NupSheetSize(const PageOutputParams& params, int32_t& width, int32_t& height) {
  int64_t w = static_cast<int32_t>(params.sheetWidth);
  int64_t h = static_cast<int32_t>(params.sheetHeight);
  const int64_t out = params.outputResolution, render = params.deviceResolution;
  if (out != 0 && render != 0 && out != render) {
    w = out * w / render;
    h = out * h / render;
  }
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  if (w < 1 || h < 1 || w > kMax || h > kMax) return false;
  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(h);
  return true;
}

bool ComposeNupSheet(const char* const names[4], const char* out, const PageOutputParams& params) {
  if (names == nullptr || out == nullptr) return false;
  // The page order per layout, and how many of the pages it can place.
  static constexpr std::array<std::array<int, 4>, 4> kOrder = {
      {{0, 0, 0, 0}, {0, 1, -1, -1}, {0, 1, 2, 3}, {0, 2, 1, 3}}};
  const int layout = params.nupKind;
  if (layout < 1 || layout > 3) return false;
  const int places = layout == 1 ? 2 : 4;
  const int count = params.nupPageCount;
  // Allowing no more pages than places also keeps the -1 entries of the two-page order from being
  // used as an index.
  if (count < 1 || count > places) return false;

  // Declared before the sources, so the files outlive the readers.
  std::array<PageImageFile, 4> files;
  Sources sources;
  // The order table would ask for names[2] here, beyond the two gathered pages, so this case is
  // built by hand.
  if (layout == 3 && count == 2) {
    // Pages 1 and 2 fill the left column: page 1, an empty cell, page 2.
    sources.nodes = {files[0].open(names[0], PageImageFile::Reader::kTIFF), nullptr,
                     files[1].open(names[1], PageImageFile::Reader::kTIFF)};
    if (sources.nodes[0] == nullptr || sources.nodes[2] == nullptr) return false;
  } else {
    for (int k = 0; k < count; ++k) {
      // Cells fill row by row, so layout 3 turns the order: with four pages the top row takes
      // pages 1 and 3, the bottom row 2 and 4.
      const int page = kOrder[layout][k];
      sources.nodes.push_back(files[k].open(names[page], PageImageFile::Reader::kTIFF));
      if (sources.nodes.back() == nullptr) return false;
    }
  }

  int32_t width = 0, height = 0;
  if (!NupSheetSize(params, width, height)) return false;
  // The two-page sheet lies across the page.
  const RstHeader header(static_cast<uint32_t>(layout == 1 ? height : width),
                         static_cast<uint32_t>(layout == 1 ? width : height), 1, 1,
                         RstEncodeType::kRaw, RstColorType::gray_reverse());
  const uint8_t white = 0;
  PageChain sheet(RstGenerateConstantColorRaster::create(header, &white));
  if (!sheet) return false;

  RstNupSpacing spacing;
  RstNupOption::init_spacing(&spacing, 0, 0, 0, 0, 0, 0);
  // Handed on as a bare pointer and held here, so that it lives until the sheet is written.
  const std::unique_ptr<RstScale::ScaleCommand> command = scale_command(params.scalingMethod);
  const bool across = layout != 1 || params.landscape == 0;
  const int rows = layout == 1 ? (across ? 1 : 2) : 2;
  const int columns = layout == 1 ? (across ? 2 : 1) : 2;
  RstRead* composed =
      RstNup::create(sheet.get(), &sources.nodes, rows, columns, &spacing, command.get());
  // On failure `sheet` and `sources` still hold their readers and end them on return.
  if (composed == nullptr) return false;
  // The composition owns the sheet and every source now.
  sheet.release();
  sources.nodes.clear();
  return write_page_tiff(composed, params.resolution, params.resolution, out);
}
