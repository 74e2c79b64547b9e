// Brings several nodes to common pixel attributes (bits per sample, colour
// type, colour map, raw or run-length lines) before they are combined: the
// target is found from the nodes' headers, and each node is widened,
// converted, binarized or reduced to a colour map to match it. Stages that
// already match pass their input through.
#pragma once

#include <vector>

#include "raster/color/RstBinarize.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"

class RstConformAttribute {
 public:
  // A null command: -2 "RstConformAttribute::RstConformAttribute()"; such an
  // object then refuses to conform 1-bit targets. The command stays the
  // caller's.
  explicit RstConformAttribute(const RstBinarize::BinarizeCommand* command);

  // Finds the target from the first non-null entry and promotes it by every
  // later one (mode 0: to the most bits and channels found; mode 1: the first
  // entry's attributes are kept, unless its colour map is not shared), then
  // conforms every non-null entry to it. `type` says which run-length forms
  // may stay: 0 none, 1 to 3 a 1-bit run-length entry under a matching raw
  // target; with 2 a 1-bit target keeps the first entry's line form. Lists of
  // fewer than two entries are left alone. True on success with every entry
  // replaced by its conformed node; false after a report, with the list as it
  // was and its nodes still the caller's.
  bool conform_all(std::vector<RstRead*>& list, int mode, int type);

  // Conforms one node to `target`. True with `node` replaced by the node that
  // delivers it with the target's attributes (possibly `node` itself); false
  // after a report, with `node` unchanged and still the caller's: -2
  // "RstConformAttribute::conform()" for a 1-bit target with a colour map,
  // -50 with the same text for a target of other than 1 or 8 bits.
  bool conform(RstRead*& node, const RstHeader& target, int type);

 private:
  const RstBinarize::BinarizeCommand* command_;
};
