/*
 * Implements a pass-through node that logs its own life. create() links the inputs in the order
 * given, and header(), read(), reset() and line_bytes() then work on link(0) alone, looked up on
 * each call.
 */
#include "raster/core/testing/RstTestCountingNode.h"

#include <new>
#include <utility>

#include "raster/core/RstCreateEnd.h"

RstTestCountingNode::~RstTestCountingNode() { record("deleted"); }

RstTestCountingNode* RstTestCountingNode::create(const std::vector<RstRead*>& inputs,
                                                 Options options) {
  RstCreateGuard guard(inputs);
  for (RstRead* input : inputs) {
    if (!input) {
      rst_report(RST_STATUS_BAD_ARGUMENT, "RstTestCountingNode::create()");
      return nullptr;
    }
  }
  // When memory runs out node is null, and rst_create_end() still gets it together with the guard.
  RstTestCountingNode* node = new (std::nothrow) RstTestCountingNode(std::move(options));
  if (node) {
    for (RstRead* input : inputs) node->add_link(input);
  }
  return rst_create_end(node, guard);
}

RstTestCountingNode* RstTestCountingNode::create(RstRead* input, const std::string& name,
                                                 RstTestLog* log) {
  Options options;
  options.name = name;
  options.log = log;
  // A null input becomes a list holding one null, so the check in the other create() reports it.
  return create(std::vector<RstRead*>{input}, std::move(options));
}

void RstTestCountingNode::record(const char* event) {
  if (options_.log) options_.log->record(options_.name, event);
}

bool RstTestCountingNode::initiate() {
  record("initiate");
  // Comes before the callback, so on_initiate runs when the inputs have already been ended.
  if (options_.end_inputs_in_initiate) end_links();
  if (options_.on_initiate) options_.on_initiate();
  return options_.initiate_result;
}

void RstTestCountingNode::end(RstRoot* from) {
  // Recorded before the base call, so "end" stands ahead of any "deleted" that the call leads to.
  record("end");
  RstRoot::end(from);
}

void RstTestCountingNode::header(RstHeader& header) {
  if (RstRead* input = link(0)) {
    input->header(header);
  } else {
    header = options_.header;
  }
}

unsigned RstTestCountingNode::read(void* line) {
  RstRead* input = link(0);
  return input ? input->read(line) : 0;
}

void RstTestCountingNode::reset() {
  record("reset");
  if (RstRead* input = link(0)) input->reset();
}

unsigned RstTestCountingNode::line_bytes() {
  RstRead* input = link(0);
  return input ? input->line_bytes() : RstRead::line_bytes();
}
