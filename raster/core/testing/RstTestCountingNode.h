// Node with any number of inputs for tests of the link, create and end
// protocols. It passes the lines of its first input on unchanged, can be told
// to fail initiate or to release its inputs early there, and records end,
// initiate and deletion in its log, so a test sees which nodes were deleted
// and in which order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "raster/core/RstCompose.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestLog.h"

class RstTestCountingNode : public RstCompose {
 public:
  struct Options {
    std::string name = "node";
    RstTestLog* log = nullptr;
    bool initiate_result = true;
    // initiate() ends its inputs (end_links) as a stage that has read its
    // whole input does.
    bool end_inputs_in_initiate = false;
    // Called at the end of initiate(), before its result is returned.
    std::function<void()> on_initiate;
    // Header answered when there is no input.
    RstHeader header;
  };

  // Guard form over all inputs. A null input reports -2
  // "RstTestCountingNode::create()" and returns null.
  static RstTestCountingNode* create(const std::vector<RstRead*>& inputs, Options options);
  static RstTestCountingNode* create(RstRead* input, const std::string& name, RstTestLog* log);

  using RstRoot::end;
  void end(RstRoot* from) override;
  void header(RstHeader& header) override;
  unsigned read(void* line) override;
  void reset() override;
  unsigned line_bytes() override;

 protected:
  explicit RstTestCountingNode(Options options) : options_(std::move(options)) {}
  ~RstTestCountingNode() override;
  bool initiate() override;

 private:
  void record(const char* event);

  Options options_;
};
