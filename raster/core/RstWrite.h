// Sink node: has an input but no output link of its own. A caller drives it
// by calling write() until it returns 0, then ends it, which finishes the
// output and deletes the whole chain.
#pragma once

#include <cstdint>

#include "raster/core/RstRead.h"

class RstWrite : public RstRoot {
 public:
  // The header of the input link.
  void header(RstHeader& header) override;
  // One step of work: non-zero while work remains, 0 when done or failed.
  virtual int write() = 0;
  // 1 until a step fails; then the failing status code.
  int32_t status() const { return status_; }
  RstRead* link() const { return static_cast<RstRead*>(RstRoot::link()); }

 protected:
  explicit RstWrite(RstRead* input) : RstRoot(input) {}
  ~RstWrite() override = default;

  int32_t status_ = 1;
};
