#include "tiffops/common/NupSheet.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "raster/color/RstGenerateConstantColorRaster.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstNup.h"
#include "raster/geometry/RstNupOption.h"
#include "raster/geometry/RstScale.h"
#include "tiffops/common/PagePipeline.h"

namespace {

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
  ~Sources() {
    for (RstRead* node : nodes) {
      if (node != nullptr) node->end();
    }
  }
};

}  // namespace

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
  if (count < 1 || count > places) return false;

  // Declared before the sources, so the files outlive the readers.
  std::array<PageImageFile, 4> files;
  Sources sources;
  if (layout == 3 && count == 2) {
    // Pages 1 and 2 fill the left column: page 1, an empty cell, page 2.
    sources.nodes = {files[0].open(names[0], PageImageFile::Reader::kTIFF), nullptr,
                     files[1].open(names[1], PageImageFile::Reader::kTIFF)};
    if (sources.nodes[0] == nullptr || sources.nodes[2] == nullptr) return false;
  } else {
    for (int k = 0; k < count; ++k) {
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
  const std::unique_ptr<RstScale::ScaleCommand> command = scale_command(params.scalingMethod);
  const bool across = layout != 1 || params.landscape == 0;
  const int rows = layout == 1 ? (across ? 1 : 2) : 2;
  const int columns = layout == 1 ? (across ? 2 : 1) : 2;
  RstRead* composed =
      RstNup::create(sheet.get(), &sources.nodes, rows, columns, &spacing, command.get());
  if (composed == nullptr) return false;
  // The composition owns the sheet and every source now.
  sheet.release();
  sources.nodes.clear();
  return write_page_tiff(composed, params.resolution, params.resolution, out);
}
