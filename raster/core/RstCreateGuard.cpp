/*
 * Brackets the run of a create: construction pins the listed nodes and then sends them a begin
 * event, destruction sends commit or abort and then drops the pins. Between the two, initiate()
 * runs the new node's set-up and gets rid of the node when that fails.
 */
#include "raster/core/RstCreateGuard.h"

RstCreateGuard::RstCreateGuard(RstRoot* a, RstRoot* b, RstRoot* c, RstRoot* d)
    : nodes_{a, b, c, d} {
  hold();
}

RstCreateGuard::RstCreateGuard(const std::vector<RstRead*>& nodes)
    : nodes_(nodes.begin(), nodes.end()) {
  hold();
}

RstCreateGuard::RstCreateGuard(RstRoot* first, const std::vector<RstRead*>& nodes) {
  nodes_.reserve(nodes.size() + 1);
  nodes_.push_back(first);
  nodes_.insert(nodes_.end(), nodes.begin(), nodes.end());
  hold();
}

void RstCreateGuard::hold() {
  // Pinned first, so that no node the guard lists is deleted before the guard
  // has sent it its last event, whatever happens during the create.
  for (RstRoot* node : nodes_) {
    if (node) node->pin();
  }
  for (RstRoot* node : nodes_) {
    if (node) node->create_event(RstRoot::kBegin);
  }
}

RstCreateGuard::~RstCreateGuard() {
  const int event = pending_ ? RstRoot::kAbort : RstRoot::kCommit;
  for (RstRoot* node : nodes_) {
    if (node) node->create_event(event);
  }
  // A second pass, because the event sent to one node may end another in the list, which must
  // still exist when its own turn comes.
  for (RstRoot* node : nodes_) {
    if (node) node->unpin();
  }
}

bool RstCreateGuard::initiate(RstRoot* node) {
  bool ok = false;
  try {
    ok = node->initiate_once();
  } catch (...) {
    discard(node);
    throw;
  }
  if (!ok) discard(node);
  return ok;
}

void RstCreateGuard::discard(RstRoot* node) {
  for (RstRoot* held : nodes_) {
    if (held == node) return;
  }
  if (!node->outputs_.empty()) return;
  node->unlink_inputs();
  node->dying_ = true;
  // The pin is taken only to be dropped: with dying_ set, unpin() carries out the deletion.
  node->pin();
  node->unpin();
}
