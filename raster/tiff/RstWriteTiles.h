// The strip loop of the TIFF writers. The writer's input is a strip view of
// the caller's link; for each strip a fresh sink chain (encoder and byte
// sink) is built on the view, run to its end and ended, so only one strip's
// chain exists at a time.
//
// write() performs one step of the current strip's sink and moves on to the
// next strip when a sink is done; 0 means the page is finished: complete()
// tells whether every strip was written, status() holds the failing code
// otherwise.
#pragma once

#include <cstdint>

#include "raster/core/CountedPointer.h"
#include "raster/core/OutputStorage.h"
#include "raster/core/RstNestedProcess.h"
#include "raster/core/RstStripTable.h"
#include "raster/core/RstWrite.h"
#include "raster/tiff/RstTIFFStripOutput.h"

// The strip bookkeeping: target storage, strip table, current strip's sink.
class RstWriteTilesBase {
 public:
  virtual ~RstWriteTilesBase() = default;

 protected:
  RstWriteTilesBase(OutputStorage* storage, CountedPointer<RstTileSpecArray> strip_table)
      : storage_(storage), strip_output_(storage), strip_table_(std::move(strip_table)) {}

  // Ends the finished strip's chain and starts the next one; false when no
  // strip is left or the next one cannot start.
  virtual bool next_strip() = 0;
  // Ends the current strip's sink chain, if any.
  virtual void end_strip();

  // The tile record of the next strip (and moves past it); null when all are
  // taken.
  const RstTileSpec* next_strip_spec();
  bool strips_remain() const { return strip_table_ && next_spec_ < strip_table_->size(); }

  OutputStorage* storage_;
  // Where the strips' sinks write: the storage, watched for lost bytes.
  RstTIFFStripOutput strip_output_;
  uint32_t next_spec_ = 0;
  CountedPointer<RstTileSpecArray> strip_table_;
  RstWrite* strip_writer_ = nullptr;
};

class RstWriteTiles : public RstWrite, public RstWriteTilesBase {
 public:
  using RstRoot::end;
  // Ends the running strip's chain, marks the view finished, then ends the
  // input chain and deletes the writer.
  void end(RstRoot* from) override;
  int write() override;

  // True once every strip has been written.
  bool complete() const { return complete_; }

 protected:
  RstWriteTiles(RstNestedProcess* view, OutputStorage* storage,
                CountedPointer<RstTileSpecArray> strip_table);
  ~RstWriteTiles() override = default;

  // The sink chain of one strip read from `strip`, writing into `storage`;
  // null (reported) when it cannot be built.
  virtual RstWrite* create_encoder(RstRead* strip, OutputStorage* storage) = 0;

  RstNestedProcess* view() const { return static_cast<RstNestedProcess*>(link()); }
  // Records a failure of the page: reports it unless the page has failed
  // already (a failure is reported once), and stops the strip loop.
  void fail(int code, const char* text);
  // The same for a failure that was reported where it was found.
  void fail_reported(int code);

  bool complete_ = false;
  bool stopped_ = false;
};
