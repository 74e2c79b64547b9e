// Commands that binarize a node: a stage that turns 8-bit gray into 1 bit,
// chosen by the caller and applied by code that brings several sources to
// common attributes.
#pragma once

#include <memory>

class RstRead;

class RstBinarize {
 public:
  class BinarizeCommand {
   public:
    virtual ~BinarizeCommand() = default;
    // The node that binarizes `node`, or null after its report; a failed
    // make leaves the node with the caller.
    virtual RstRead* make(RstRead* node) const = 0;
    // A new command owned by the caller.
    virtual std::unique_ptr<BinarizeCommand> clone() const = 0;

   protected:
    BinarizeCommand() = default;
    BinarizeCommand(const BinarizeCommand&) = default;
    BinarizeCommand& operator=(const BinarizeCommand&) = default;
  };

  // Floyd-Steinberg error diffusion (RstConvertBits8To1EDType1).
  class EDFloyd : public BinarizeCommand {
   public:
    EDFloyd() = default;
    RstRead* make(RstRead* node) const override;
    std::unique_ptr<BinarizeCommand> clone() const override;
  };

  RstBinarize() = delete;
};
