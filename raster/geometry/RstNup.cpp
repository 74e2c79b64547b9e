/*
 * Builds one image from a sheet and a list of sources by chaining readers. The grid form of
 * create() makes an option and hands over to the other form, which checks the input, has
 * layout_and_scale() fill one record per cell and gives each record its own stage. Present cells
 * then get a scale and turn chain, are conformed in modes 0 and 1, and are pasted in record order,
 * each paste taking the one before as its base.
 */
#include "raster/geometry/RstNup.h"

#include <cstdint>
#include <deque>

#include "raster/core/RstCreateGuard.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/geometry/RstConformAttribute.h"
#include "raster/geometry/RstNupLayoutSources.h"
#include "raster/geometry/RstNupScaleSources.h"
#include "raster/geometry/RstPaste.h"
#include "raster/geometry/RstRotate90.h"
#include "raster/geometry/RstScaleConventions.h"

namespace {

constexpr const char* kCreateText = "RstNup::create()";

bool composable(RstRead* node) {
  const RstHeader h(*node);
  return rst_scale_depth(h) != RstScaleDepth::kOther && h.width != 0 && h.height != 0;
}

// Turns and scales one placed source: a reduction runs before the turn and
// an enlargement after it, so the rotator holds the smaller image.
bool place(RstScaleStages& stages, const RstNupSource& cell, RstScale::ScaleCommand& command) {
  const int width = cell.x1 - cell.x0 + 1;
  const int height = cell.y1 - cell.y0 + 1;
  // Both widths are measured before the turn, so they compare directly even for a quarter turn. An
  // equal width takes the second path, whose scaler runs after the turn and so aims at the cell
  // rectangle as it lies on the sheet.
  if (cell.scaled_width < cell.source_width) {
    return stages.add(command.make(stages.top(), static_cast<int>(cell.scaled_width),
                                   static_cast<int>(cell.scaled_height))) &&
           stages.add(RstRotate90::create(stages.top(), cell.angle(), true));
  }
  return stages.add(RstRotate90::create(stages.top(), cell.angle(), true)) &&
         stages.add(command.make(stages.top(), width, height));
}

}  // namespace

RstRead* RstNup::create(RstRead* sheet, const std::vector<RstRead*>* sources, int rows, int columns,
                        const RstNupSpacing* spacing, RstScale::ScaleCommand* command) {
  if (!sheet || !sources || sources->empty() || rows == 0 || columns == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  RstNupOption option(rows, columns, spacing, command);
  if (!option.valid()) return nullptr;  // reported by the option
  return create(sheet, sources, &option);
}

int RstNup::check(RstRead* sheet, const std::vector<RstRead*>* sources,
                  const RstNupOptionCore* option) {
  if (!sheet || !sources || !option || option->rows < 1 || option->columns < 1) {
    return RST_STATUS_BAD_ARGUMENT;
  }
  // The product is taken in 64 bits because 65536 x 65536 would not fit in 32. 16 x 16 = 256 cells
  // pass, 16 x 17 = 272 do not.
  if (int64_t{option->rows} * option->columns > int64_t{kMaxCells}) return RST_STATUS_BAD_ARGUMENT;
  const RstHeader h(*sheet);
  if (!option->grid_fits(h.width, h.height)) return RST_STATUS_BAD_ARGUMENT;
  if (!composable(sheet)) return RST_STATUS_BAD_LINK;
  // Sources beyond the last cell are tested too, so one unsuitable surplus source refuses the
  // whole composition.
  for (RstRead* source : *sources) {
    if (source && !composable(source)) return RST_STATUS_BAD_LINK;
  }
  return 1;
}

void RstNup::layout_and_scale(RstRead* sheet, const std::vector<RstRead*>* sources,
                              const RstNupOptionCore* option, std::vector<RstNupSource>& cells) {
  if (!sheet || !sources || !option) return;
  for (size_t i = 0; i < sources->size() && i < cells.size(); ++i) {
    cells[i] = RstNupSource(static_cast<int32_t>(i), (*sources)[i], 0);
  }
  const RstHeader h(*sheet);
  // Layout moves records between cells, so it has to run before the rectangles, which belong to
  // positions, are filled in.
  RstNupLayoutSources::layout(h.width, h.height, cells, *option);
  RstNupScaleSources::scale(h.width, h.height, cells, *option);
}

RstRead* RstNup::create(RstRead* sheet, const std::vector<RstRead*>* sources,
                        RstNupOption* option) {
  if (!sheet || !sources || sources->empty() || !option || !option->valid()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  const int status = check(sheet, sources, option);
  if (status != 1) {
    rst_report(status, kCreateText);
    if (status <= 0) return nullptr;
  }
  const size_t count = static_cast<size_t>(option->rows) * static_cast<size_t>(option->columns);
  std::vector<RstNupSource> cells(count);
  layout_and_scale(sheet, sources, option, cells);

  // Declared before the stages, so on an early return the stages are destroyed first and the guard
  // after them.
  RstCreateGuard guard(sheet, *sources);
  // Stage 0 is the sheet, stage k + 1 the chain of cell k; each holds the
  // stages it has made until the paste takes them, so a failure ends exactly
  // those and leaves the sheet and the sources with the caller.
  std::deque<RstScaleStages> stages;
  stages.emplace_back(sheet);
  for (const RstNupSource& cell : cells) {
    // Layout may have moved the record, so the source is found by its index and not by the cell's
    // position.
    RstRead* source = cell.present ? (*sources)[static_cast<size_t>(cell.source_index)] : nullptr;
    stages.emplace_back(source);
    if (source && !place(stages.back(), cell, *option->scale_command())) return nullptr;
  }

  if (option->conform_mode == 0 || option->conform_mode == 1) {
    std::vector<RstRead*> nodes;
    nodes.reserve(stages.size());
    for (const RstScaleStages& stage : stages) nodes.push_back(stage.top());
    RstConformAttribute conformer(option->binarize_command());
    if (!conformer.conform_all(nodes, option->conform_mode, 3)) return nullptr;
    // nodes[i] and stages[i] share an index, with the sheet at 0. The conformed nodes go back into
    // the stages because the paste loop reads its inputs from there.
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i]) stages[i].add(nodes[i]);
    }
  }

  for (size_t k = 0; k < cells.size(); ++k) {
    const RstNupSource& cell = cells[k];
    if (!cell.present) continue;
    RstRead* pasted =
        RstPaste::create({stages[0].top(), stages[k + 1].top()}, static_cast<unsigned>(cell.x0),
                         static_cast<unsigned>(cell.y0));
    if (!pasted) return nullptr;
    // The chain leaves its stage only once the paste exists; until then the stage still has to end
    // it on a failure.
    stages[k + 1].release();
    stages[0].add(pasted);
  }
  RstRead* result = stages[0].end(guard);
  if (!result) return nullptr;
  // The composition owns every source it was given: those beyond the cells
  // are ended now (after the guard, once it commits).
  for (size_t i = count; i < sources->size(); ++i) {
    // Reached only when the result exists, since a failure leaves these sources with the caller. A
    // 2 x 2 grid given six sources ends sources 4 and 5.
    if ((*sources)[i]) (*sources)[i]->end();
  }
  return result;
}
