// The last step of every create: initiates the new node once and commits the
// create guard, or hands back null.
#pragma once

#include <vector>

#include "raster/core/RstCreateGuard.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

// Guard form. A null node (a failed allocation or a failed inner create)
// reports -1 "rst_create_end()" and yields null. Else the node is initiated
// once: true commits the guard and returns the node; false returns null and
// leaves the guard pending, so it aborts and the inputs stay with the caller.
// The failed node is unlinked from them and deleted (RstCreateGuard::initiate).
template <class T>
T* rst_create_end(T* node, RstCreateGuard& guard) {
  if (!node) {
    rst_report(RST_STATUS_NO_MEMORY, "rst_create_end()");
    return nullptr;
  }
  if (!guard.initiate(node)) return nullptr;
  guard.commit();
  return node;
}

// Inner form, for a create whose node an inner create made and reported
// when it could not: null stays null without a second report, a node goes
// through the guard form.
template <class T>
T* rst_create_end_inner(T* node, RstCreateGuard& guard) {
  return node ? rst_create_end(node, guard) : nullptr;
}

// Holder form: the same; on success the node leaves the holder, on failure the
// holder ends it when it goes out of scope.
template <class T>
T* rst_create_end(RstNodeHolder<T>& holder) {
  if (!holder) {
    rst_report(RST_STATUS_NO_MEMORY, "rst_create_end()");
    return nullptr;
  }
  if (!holder->initiate_once()) return nullptr;
  return holder.release();
}

// List form, for a create that returns several nodes, each initiated by its
// own create: commits the guard and returns the list unchanged.
template <class T>
std::vector<T*> rst_create_end(std::vector<T*> nodes, RstCreateGuard& guard) {
  guard.commit();
  return nodes;
}
