// A list of nodes under construction (the stripes of one cut, the strips of
// a stroke extractor), ended on the way out unless handed over: a create
// that fails half way ends what it made, last first, and its inputs go back
// to the caller through the create's guard.
#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "raster/core/RstRead.h"
#include "raster/core/RstRoot.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

// Sizes `list` to `n` entries; -1 with `text` when it cannot be allocated.
template <class T>
bool rst_make_list(std::vector<T>& list, size_t n, const char* text) {
  try {
    list.resize(n);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  rst_report(RST_STATUS_NO_MEMORY, text);
  return false;
}

class RstNodeList {
 public:
  RstNodeList() = default;
  // Takes the nodes of a list a create returned.
  explicit RstNodeList(std::vector<RstRead*> nodes) : nodes_(std::move(nodes)) {}
  ~RstNodeList() { truncate(0); }
  RstNodeList(const RstNodeList&) = delete;
  RstNodeList& operator=(const RstNodeList&) = delete;

  // Room for `n` nodes, all null; -1 with `text` when it cannot be had.
  bool make(size_t n, const char* text) {
    truncate(0);
    return rst_make_list(nodes_, n, text);
  }
  size_t size() const { return nodes_.size(); }
  RstRead* operator[](size_t i) const { return nodes_[i]; }
  // Node i leaves the list (a create took it over).
  RstRead* take(size_t i) { return std::exchange(nodes_[i], nullptr); }
  // Holds `node` as node i, whose former node has been taken.
  void put(size_t i, RstRead* node) { nodes_[i] = node; }
  // Ends the nodes from n on, last first, and drops them from the list.
  void truncate(size_t n) {
    while (nodes_.size() > n) {
      RstRead* node = nodes_.back();
      nodes_.pop_back();
      RstEnd()(node);
    }
  }
  // The whole list, handed over.
  std::vector<RstRead*> release() { return std::exchange(nodes_, {}); }

 private:
  std::vector<RstRead*> nodes_;
};
