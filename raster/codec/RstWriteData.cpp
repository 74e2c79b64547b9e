/*
 * Sets up the output path shared by the byte-writing sinks and takes it down again. initiate()
 * must succeed before a derived writer uses sink(). end() flushes before it ends the chain,
 * holding the result in a local so that the status is set first and the report comes last.
 */
#include "raster/codec/RstWriteData.h"

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

RstWriteData::RstWriteData(RstRead* input, OutputStorage* target, bool bit_reverse,
                           int64_t buffer_size)
    : RstWrite(input), bit_reverse_(bit_reverse), buffer_size_(buffer_size), output_(target) {}

RstWriteData::~RstWriteData() = default;

bool RstWriteData::initiate() {
  if (!output_.set_up(buffer_size_, bit_reverse_)) {
    rst_report(RST_STATUS_NO_MEMORY, "RstWriteData::initiate()");
    return false;
  }
  return true;
}

void RstWriteData::end(RstRoot* from) {
  line_buffer_.reset();
  const bool written = output_.release();
  if (!written) status_ = RST_STATUS_IO_ERROR;
  RstRoot::end(from);
  // This node is not deleted while its own end runs, so the report may follow.
  if (!written) rst_report(RST_STATUS_IO_ERROR, "RstWriteData::end() - can't write data.");
}
