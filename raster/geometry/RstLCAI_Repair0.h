// Pre-correction before the LCAI enlargement over 8-bit grey images: removes
// one-pixel notches and bumps on straight edges (level 1), isolated pixels
// (level 2), both (level 3), or applies the single-step rule of level 4. The
// rules read the lines as they stand; corrections found for a line while the
// line above it is processed are applied before that line is processed in
// turn. The first line and the last two lines come out as read.
//
// Holds four input lines and two lines of corrections, in which 128 marks a
// pixel without one; reads each input line once.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/geometry/RstLCAIFourLinePass.h"

class RstLCAI_Repair0 : public RstLCAIFourLinePass {
 public:
  // Null node or a level above 4: -2 "RstLCAI_Repai0r::create()"; anything
  // but 8 bits x 1 sample unsigned raw lines without colour map: -3
  // "RstLCAI_Repair0::create()". An image narrower or lower than 4 pixels is
  // returned itself. Levels below 1 build a node that copies.
  static RstRead* create(RstRead* node, int32_t level);

 protected:
  RstLCAI_Repair0(RstRead* input, int32_t level) : RstLCAIFourLinePass(input), level_(level) {}
  ~RstLCAI_Repair0() override = default;
  bool initiate() override;

  void start() override;
  void step(bool moved) override;
  void finish(bool second_last) override;
  void emit(uint8_t* line) override;
  void rewind() override;

 private:
  // Finds the corrections of the block between L1 and L2: L1's into fix_a_
  // (completed with L1's own pixels), L2's into fix_b_.
  void correction_pass();

  std::unique_ptr<uint8_t[]> fixes_;
  uint8_t* fix_a_ = nullptr;  // the line being finished
  uint8_t* fix_b_ = nullptr;  // corrections of the next line
  int32_t level_;
};
