// Pixel commands: the way two arbitrary images are combined pixel by pixel.
// A command brings both inputs to one pixel format (colour maps expanded,
// bit depth and colour type unified, the second image clipped to the part
// that lies over the first, offsets made non-negative) and then builds its
// operation: AND, OR, saturating subtraction or opaque paste. The entry point
// is RstPixelBinaryOperation::create (first, second, command, x, y).
//
// Commands carry no data: make one on the stack and use it for any number of
// creates. Every unification step either completes or ends the stages it
// built and leaves the inputs as they were, so a failed command create
// returns null with both inputs still the caller's, whatever the observer.
#pragma once

#include <optional>

#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"

class RstPixelBinaryOperationCommandBasic {
 public:
  virtual ~RstPixelBinaryOperationCommandBasic() = default;

  // Expands the colour maps of both inputs (RstApplyColormap; an input
  // without one stays as it is). False when a stage could not be made; the
  // inputs are then as they were.
  virtual bool unify_colormap(RstRead*& first, RstRead*& second);
  // 1 bit x 1 sample, or 8 bits x 1, 3 or 4 samples; raw or run-length lines.
  virtual bool accepts(RstHeader header);
  // Brings both inputs to one depth and colour type: a 1-bit operand whose
  // gray sense is the other's reverse is inverted, then relabelled with the
  // other's colour type; between 8-bit operands the one with fewer channels
  // takes the other's colour type (the second on a tie); a 1-bit operand
  // beside an 8-bit one becomes 8-bit 0/255 in the other's colour type.
  // Whether the first input was replaced, or nothing after a report (-3 for
  // a header accepts refuses, -50 for one colour type with different
  // samples per pixel, -1 for a failed inversion; a failed conversion has
  // reported itself); the inputs are then as they were.
  std::optional<bool> change_depth_color(RstRead*& first, RstRead*& second);
};

class RstPixelBinaryOperationCommand : public RstPixelBinaryOperationCommandBasic {
 public:
  ~RstPixelBinaryOperationCommand() override = default;

  // Unifies the inputs and builds the operation with the second image at
  // (x, y) on the first (the output has the first image's size). Null, with
  // both inputs left to the caller, when an input is null (-2 with the
  // command's text) or a step fails.
  virtual RstRead* create(RstRead* first, RstRead* second, int x, int y) = 0;

  // Checks both headers (-3 unless accepts), clips the second image to the
  // part that lies over the first (-2 when nothing does), makes x and y
  // non-negative and runs change_depth_color. Whether the first input was
  // replaced, or nothing after a failure (the inputs and offsets are then as
  // they were).
  std::optional<bool> unify_attribute(RstRead*& first, RstRead*& second, int& x, int& y);

 protected:
  // The common create: null inputs (-2 `text`), unify_colormap,
  // unify_attribute, then `operation` on the unified pair.
  RstRead* create_with(RstRead* first, RstRead* second, int x, int y, const char* text,
                       RstRead* (*operation)(RstRead*, RstRead*, int, int));
};

// Bitwise AND (RstPixelAnd).
class RstPixelAndCommand : public RstPixelBinaryOperationCommand {
 public:
  RstRead* create(RstRead* first, RstRead* second, int x, int y) override;
};

// Bitwise OR (RstPixelOr).
class RstPixelOrCommand : public RstPixelBinaryOperationCommand {
 public:
  RstRead* create(RstRead* first, RstRead* second, int x, int y) override;
};

// Saturating subtraction; on 1-bit images first AND NOT second (RstPixelSub).
class RstPixelSubCommand : public RstPixelBinaryOperationCommand {
 public:
  RstRead* create(RstRead* first, RstRead* second, int x, int y) override;
};

// Opaque paste of the second image (RstPaste). Two images of one depth and
// samples per pixel with equal colour maps keep them: the indices are
// pasted.
class RstPixelOpaqueCommand : public RstPixelBinaryOperationCommand {
 public:
  RstRead* create(RstRead* first, RstRead* second, int x, int y) override;
  bool unify_colormap(RstRead*& first, RstRead*& second) override;
};
