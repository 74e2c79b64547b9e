// Sink node that pulls lines from its input and pushes them into a push
// writer, which codes them into an OutputStorage. Each write step feeds lines
// until the coded bytes reach the target (or the image or the writer ends)
// and returns how many bytes reached it during the step. When the input ends
// the writer is told so once (RstPushWrite::input_ended).
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/OutputStorage.h"
#include "raster/core/RstPushWrite.h"
#include "raster/core/RstWrite.h"

class RstPushPullWriteBridge : public RstWrite {
 public:
  // Null input, writer or target: -2 "RstPushPullWriteBridge::create()"; an
  // input whose lines do not fit a link: -3 with the same text. On null the
  // writer is still the caller's; on success it belongs to the bridge.
  static RstPushPullWriteBridge* create(RstRead* input, RstPushWrite* pusher,
                                        OutputStorage* target);

  // The header of the coded output (the writer's), not the input's.
  void header(RstHeader& header) override;
  int write() override;

  using RstRoot::end;
  // Ends the writer (which completes and flushes the coded output), then the
  // chain; bytes the writer could not write are reported afterwards as -11
  // "RstPushPullWriteBridge::end() - can't write data.".
  void end(RstRoot* from) override;

 protected:
  RstPushPullWriteBridge(RstRead* input, unsigned line_bytes, RstPushWrite* pusher,
                         OutputStorage* target);
  ~RstPushPullWriteBridge() override;

  // Allocates the line; -1 "RstPushPullWriteBridge::initiate()" and false
  // when it cannot, the writer then left with the caller.
  bool initiate() override;

 private:
  unsigned line_bytes_;
  std::unique_ptr<uint8_t[]> line_;
  RstPushWrite* pusher_;
  OutputStorage* target_;
  bool stopped_ = false;
  bool input_ended_ = false;
};
