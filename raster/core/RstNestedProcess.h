// A view over an input that shows one part of it at a time: a number of lines
// (RstNestedProcessRaw) or a number of coded bytes (RstNestedProcessCode).
// A strip writer reads one strip through the view, then moves it on to the
// next part with next_part and builds the next strip's encoder on it.
#pragma once

#include <cstdint>

#include "raster/core/RstHeader.h"
#include "raster/core/RstProcess.h"

class RstNestedProcess : public RstProcess {
 public:
  // When the view has two outputs and the first of them ends it, the second
  // (the encoder of the current strip) is ended first; then the usual end.
  using RstRoot::end;
  void end(RstRoot* from) override;

  void header(RstHeader& header) override { link()->header(header); }
  unsigned line_bytes() override { return link()->line_bytes(); }

  // Moves the view on to a part of `size` lines or bytes; false when there is
  // nothing left to show.
  virtual bool next_part(uint32_t size) = 0;

  // The writer's mark that it is done with the view; the view never looks at
  // it itself.
  void set_finished() { finished_ = true; }
  bool finished() const { return finished_; }

  uint32_t part_size() const { return part_size_; }
  uint32_t part_left() const { return part_left_; }

 protected:
  RstNestedProcess(RstRead* input, uint32_t part_size)
      : RstProcess(input), part_size_(part_size), part_left_(part_size) {}
  ~RstNestedProcess() override = default;

  bool finished_ = false;
  uint32_t part_size_;
  uint32_t part_left_;
};
