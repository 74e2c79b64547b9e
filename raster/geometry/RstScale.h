// Scale commands: small strategy objects that name a scaling method and
// build its chain for any input and target size. A command owns nothing, so
// any number of clones can exist; N-up composition keeps a clone of one, and
// RstScale::create applies any command.
#pragma once

#include "raster/core/RstRead.h"

class RstScale {
 public:
  class ScaleCommand {
   public:
    virtual ~ScaleCommand() = default;
    // The node that delivers `input` scaled to |width| x height (mirrored
    // for a negative width), or null after a report; a failed make leaves
    // the input with the caller.
    virtual RstRead* make(RstRead* input, int width, int height) = 0;
    // A new copy of the same command, or null when memory is short (no
    // report).
    virtual ScaleCommand* clone() const = 0;
  };

  // RstScaleNN::create.
  class NearestNeighbor : public ScaleCommand {
   public:
    RstRead* make(RstRead* input, int width, int height) override;
    ScaleCommand* clone() const override;
  };

  // 1-bit input widened to 0/255 and a colour map applied, then
  // RstScaleLI::create.
  class Linear : public ScaleCommand {
   public:
    RstRead* make(RstRead* input, int width, int height) override;
    ScaleCommand* clone() const override;
  };

  // 1-bit input widened to 0/255 and a colour map applied, then
  // RstScalePP::create.
  class Projection : public ScaleCommand {
   public:
    RstRead* make(RstRead* input, int width, int height) override;
    ScaleCommand* clone() const override;
  };

  // RstScaleLightness::create with dark detail winning.
  class MinLightness : public ScaleCommand {
   public:
    RstRead* make(RstRead* input, int width, int height) override;
    ScaleCommand* clone() const override;
  };

  // RstScaleRescon::create for 1 bit x 1 sample and for 8-bit grey without a
  // colour map; the projection chain for every other input.
  class Rescon : public ScaleCommand {
   public:
    RstRead* make(RstRead* input, int width, int height) override;
    ScaleCommand* clone() const override;
  };

  // RstScaleOR::create: thin 1-lines survive a reduction.
  class BinaryOr : public ScaleCommand {
   public:
    RstRead* make(RstRead* input, int width, int height) override;
    ScaleCommand* clone() const override;
  };

  // A null node, width 0 or height 0: -2 "RstScale::create()" without
  // calling the command; otherwise what the command makes. The command stays
  // the caller's.
  static RstRead* create(RstRead* node, int width, int height, ScaleCommand& command);
};
