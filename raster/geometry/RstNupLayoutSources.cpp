#include "raster/geometry/RstNupLayoutSources.h"

#include <algorithm>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

// Square sources keep their code, take the portrait angle or the landscape
// angle.
enum class SquareRule { kKeep, kPortrait, kLandscape };

struct LayoutState {
  int32_t rows;
  int32_t columns;
  double cell_width;
  double cell_height;
  bool sheet_landscape;  // H < W
  int32_t order;
  int32_t column_step;
  int32_t row_step;
  int32_t angle_portrait = 0;
  int32_t angle_landscape = 0;
  SquareRule square = SquareRule::kKeep;

  void single_column_follows() {
    if (columns == 1) row_step = column_step;
  }
  void flip_order() { order = order == 1 ? 0 : 1; }
  void set_angles(int32_t portrait, int32_t landscape) {
    angle_portrait = portrait;
    angle_landscape = landscape;
  }
  // The grid is read across the other way: order flipped and the steps
  // turned a quarter, one way on a landscape sheet and the other on a
  // portrait one.
  void turn_grid() {
    flip_order();
    const int32_t cs = column_step;
    column_step = sheet_landscape ? -row_step : row_step;
    row_step = sheet_landscape ? cs : -cs;
  }
};

// Portrait pages in cells wider than high turn a quarter back and landscape
// pages a half turn, so that text runs along the cells.
void mode_portrait_pages(LayoutState& s) {
  s.square = SquareRule::kPortrait;
  if (!(s.cell_width > s.cell_height)) {
    s.set_angles(0, s.cell_width < s.cell_height ? 270 : 0);
    s.single_column_follows();
  } else if (s.rows == 1) {
    s.set_angles(270, 180);
  } else if (s.columns == 1) {
    s.set_angles(270, 180);
    s.column_step = -s.column_step;
    s.row_step = s.column_step;
  } else {
    s.set_angles(s.sheet_landscape ? 450 : 270, s.sheet_landscape ? 360 : 180);
    s.turn_grid();
  }
}

// Landscape pages in cells higher than wide turn a quarter on.
void mode_landscape_pages(LayoutState& s) {
  s.square = SquareRule::kLandscape;
  if (!(s.cell_height > s.cell_width)) {
    s.set_angles(s.cell_height < s.cell_width ? 90 : 0, 0);
    s.single_column_follows();
  } else if (s.rows == 1) {
    s.set_angles(180, 90);
    s.column_step = -s.column_step;
    s.row_step = -s.row_step;
  } else if (s.columns == 1) {
    s.set_angles(180, 90);
    s.row_step = s.column_step;
  } else {
    s.set_angles(s.sheet_landscape ? 180 : 360, s.sheet_landscape ? 90 : 270);
    s.turn_grid();
  }
}

void apply_layout_mode(LayoutState& s, int32_t mode, const std::vector<RstNupSource>& cells) {
  switch (mode) {
    case 0:
      s.single_column_follows();
      return;
    case 1: {
      // The first present source that is not square decides.
      const auto first = std::find_if(cells.begin(), cells.end(), [](const RstNupSource& c) {
        return c.present && (c.portrait() || c.landscape());
      });
      if (first == cells.end()) {
        s.single_column_follows();
      } else if (first->portrait()) {
        mode_portrait_pages(s);
        s.single_column_follows();
      } else {
        mode_landscape_pages(s);
        s.single_column_follows();
      }
      return;
    }
    case 2:
      mode_portrait_pages(s);
      return;
    case 3:
      mode_landscape_pages(s);
      return;
    default:
      return;
  }
}

// Record n of the current sequence goes to row r and column c. Steps other
// than 1 run backwards, one cell at a time, so every record stays inside the
// grid.
std::vector<RstNupSource> order_cells(const std::vector<RstNupSource>& cells,
                                      const LayoutState& s) {
  const int32_t rows = s.rows, columns = s.columns;
  const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(columns);
  std::vector<RstNupSource> ordered(count);
  const bool forward_columns = s.column_step == 1, forward_rows = s.row_step == 1;
  for (size_t n = 0; n < std::min(count, cells.size()); ++n) {
    const int64_t major = static_cast<int64_t>(n) / (s.order == 1 ? rows : columns);
    const int64_t minor = static_cast<int64_t>(n) % (s.order == 1 ? rows : columns);
    const int64_t row_index = s.order == 1 ? minor : major;
    const int64_t column_index = s.order == 1 ? major : minor;
    const int64_t row = forward_rows ? row_index : rows - 1 - row_index;
    const int64_t column = forward_columns ? column_index : columns - 1 - column_index;
    ordered[static_cast<size_t>(column + row * columns)] = cells[n];
  }
  return ordered;
}

// The code of an angle: a remainder of 0, 90, 180 or 270 degrees gives 0 to
// 3; any other keeps `code`.
int32_t code_of(int32_t angle, int32_t code) {
  const int32_t rest = ((angle % 360) + 360) % 360;
  return rest % 90 == 0 ? rest / 90 : code;
}

void apply_angles(std::vector<RstNupSource>& cells, const LayoutState& s) {
  for (RstNupSource& cell : cells) {
    if (!cell.present) continue;
    if (cell.portrait()) {
      cell.rotation_code = code_of(s.angle_portrait, cell.rotation_code);
    } else if (cell.landscape()) {
      cell.rotation_code = code_of(s.angle_landscape, cell.rotation_code);
    } else if (s.square == SquareRule::kPortrait) {
      cell.rotation_code = code_of(s.angle_portrait, cell.rotation_code);
    } else if (s.square == SquareRule::kLandscape) {
      cell.rotation_code = code_of(s.angle_landscape, cell.rotation_code);
    }
  }
}

void apply_rotation_policy(std::vector<RstNupSource>& cells, LayoutState& s, int32_t policy,
                           int32_t code, bool fixed) {
  switch (policy) {
    case 0:
      if (!fixed) break;
      // Turn only the pages whose shape goes against the cells'.
      if (code != 0 && code != 2) {
        const bool portrait_cells = s.cell_height > s.cell_width;
        const bool landscape_cells = s.cell_width > s.cell_height;
        for (RstNupSource& cell : cells) {
          if (cell.present &&
              ((portrait_cells && cell.landscape()) || (landscape_cells && cell.portrait()))) {
            cell.rotation_code = code;
          }
        }
      }
      return;
    case 1:
      if (!fixed) break;
      if (code != 0) {
        for (RstNupSource& cell : cells) {
          if (cell.present) cell.rotation_code = code;
        }
      }
      return;
    case 2:
      s.angle_landscape += 180;
      break;
    case 3:
      s.angle_portrait += 180;
      break;
    case 4:
      s.angle_landscape += 180;
      s.angle_portrait += 180;
      break;
    default:
      break;
  }
  apply_angles(cells, s);
}

}  // namespace

void RstNupLayoutSources::layout(uint32_t sheet_width, uint32_t sheet_height,
                                 std::vector<RstNupSource>& cells, const RstNupOptionCore& option) {
  if (std::none_of(cells.begin(), cells.end(), [](const RstNupSource& c) { return c.present; })) {
    return;
  }
  if (!option.grid_fits(sheet_width, sheet_height)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstNupLayoutSources::layout()");
    return;
  }
  const RstNupSpacing& sp = option.spacing;
  LayoutState s;
  s.rows = option.rows;
  s.columns = option.columns;
  s.cell_width = static_cast<double>(
      (int64_t{sheet_width} - sp.left - sp.right - int64_t{s.columns - 1} * sp.horizontal_gap) /
      s.columns);
  s.cell_height = static_cast<double>(
      (int64_t{sheet_height} - sp.top - sp.bottom - int64_t{s.rows - 1} * sp.vertical_gap) /
      s.rows);
  s.sheet_landscape = sheet_height < sheet_width;
  s.order = option.order;
  s.column_step = option.column_step;
  s.row_step = option.row_step;

  const bool one_cell = s.rows == 1 && s.columns == 1;
  if (!one_cell) {
    apply_layout_mode(s, option.layout_mode, cells);
    cells = order_cells(cells, s);
  }
  apply_rotation_policy(cells, s, option.rotation_policy, option.rotation_code,
                        option.layout_mode == 0 || one_cell);
}
