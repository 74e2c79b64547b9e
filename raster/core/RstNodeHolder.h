// Owning pointer to a node under construction: a create whose inputs are not
// the caller's nodes (a storage, or a node made inside the same create) keeps
// its new node here, and the node is ended unless the create hands it out.
#pragma once

#include <type_traits>
#include <utility>

#include "raster/core/RstRoot.h"
#include "raster/core/RstStatus.h"

template <class T>
class RstNodeHolder {
 public:
  RstNodeHolder() = default;
  explicit RstNodeHolder(T* node) : node_(node) {}
  ~RstNodeHolder() {
    try {
      reset();
    } catch (const RstStatus&) {
      // Already reported to the status centre.
    }
  }

  RstNodeHolder(const RstNodeHolder&) = delete;
  RstNodeHolder& operator=(const RstNodeHolder&) = delete;

  T* get() const { return node_; }
  T* operator->() const { return node_; }
  explicit operator bool() const { return node_ != nullptr; }

  // Takes the node out; the holder is left empty.
  T* release() { return std::exchange(node_, nullptr); }
  // Ends the node held, if any, and holds `node` instead.
  void reset(T* node = nullptr) {
    T* old = std::exchange(node_, node);
    if (!old) return;
    if constexpr (std::is_base_of_v<RstRoot, T>) {
      static_cast<RstRoot*>(old)->end();
    } else {
      old->end();
    }
  }

 private:
  T* node_ = nullptr;
};
