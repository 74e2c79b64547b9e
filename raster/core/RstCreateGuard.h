// Holds the input nodes of a create while it runs: an input whose end is asked
// for meanwhile is ended only when the create commits, and a create that fails
// leaves its inputs with the caller (life state aborted).
#pragma once

#include <vector>

#include "raster/core/RstRead.h"
#include "raster/core/RstRoot.h"

class RstCreateGuard {
 public:
  // Null nodes are allowed and skipped.
  explicit RstCreateGuard(RstRoot* a, RstRoot* b = nullptr, RstRoot* c = nullptr,
                          RstRoot* d = nullptr);
  explicit RstCreateGuard(const std::vector<RstRead*>& nodes);
  RstCreateGuard(RstRoot* first, const std::vector<RstRead*>& nodes);
  // Sends commit (after commit()) or abort to every held node in list order.
  ~RstCreateGuard();

  RstCreateGuard(const RstCreateGuard&) = delete;
  RstCreateGuard& operator=(const RstCreateGuard&) = delete;

  void commit() { pending_ = false; }
  bool pending() const { return pending_; }

  // Initiates the new node of this create once. When that fails (false or an
  // exception), the node is unlinked from its inputs and deleted, so the
  // inputs go back to the caller with no failed output hanging on them. A node
  // that the guard itself holds, or that already has outputs, is left alone.
  bool initiate(RstRoot* node);

 private:
  void hold();
  void discard(RstRoot* node);

  bool pending_ = true;
  std::vector<RstRoot*> nodes_;
};
