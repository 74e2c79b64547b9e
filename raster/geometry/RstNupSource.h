// One cell of an N-up layout: the source placed in it (its size, index in the
// caller's list and quarter turns), the size it is scaled to, and the cell
// and then the placed image as inclusive sheet rectangles.
#pragma once

#include <cstdint>

class RstRead;

class RstNupSource {
 public:
  // An empty cell.
  RstNupSource() = default;
  // Cell of source `index`: its size from the node's header, present when the
  // node is not null; every other field 0.
  RstNupSource(int32_t index, RstRead* node, int32_t rotation_code);
  // Copies size, presence, index, rotation code and scaled size; the
  // rectangles belong to the cell, not the source, and stay.
  RstNupSource(const RstNupSource& other);
  RstNupSource& operator=(const RstNupSource& other);

  bool portrait() const { return source_width < source_height; }
  bool landscape() const { return source_height < source_width; }
  bool turned() const { return rotation_code == 1 || rotation_code == 3; }
  // The source's size once turned.
  uint32_t placed_width() const { return turned() ? source_height : source_width; }
  uint32_t placed_height() const { return turned() ? source_width : source_height; }
  // Sets the scaled size from a size in sheet orientation.
  void set_placed_size(uint32_t width, uint32_t height);
  // 90 x code for codes 1 to 3, else 0.
  int32_t angle() const;

  uint32_t source_width = 0;
  uint32_t source_height = 0;
  int32_t rotation_code = 0;  // 0 to 3 quarter turns clockwise
  int32_t source_index = 0;
  uint32_t scaled_width = 0;  // in the source's own orientation
  uint32_t scaled_height = 0;
  int32_t x0 = 0;
  int32_t x1 = 0;
  int32_t y0 = 0;
  int32_t y1 = 0;
  bool present = false;

 private:
  void copy_source(const RstNupSource& other);
};
