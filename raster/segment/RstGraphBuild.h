// What the creates that build graphs of several nodes share (stripes, the
// stroke extractors): holders take each node made, a create that consumes
// held nodes takes them out of their holders only when it succeeds, and a
// tee gets its spare reader first. On any failure the holders end what was
// made and the caller's input goes back through the create's guard.
#pragma once

#include <vector>

#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstRead.h"
#include "raster/geometry/RstDivide.h"

// `result` of a create over the nodes of `inputs`: when it is not null they
// belong to it and leave their holders.
template <class... Holders>
RstRead* rst_consume(RstRead* result, Holders&... inputs) {
  if (result) (inputs.release(), ...);
  return result;
}

// The same for a create that returns a list: a list that is not empty takes
// the node of `input`.
template <class Holder>
std::vector<RstRead*> rst_consume_list(std::vector<RstRead*> result, Holder& input) {
  if (!result.empty()) input.release();
  return result;
}

// A tee of `type` and `count` (those of RstDivide::create) over `source`,
// with its spare reader put in `spare`: taken before any other reader of the
// tee and ended, by the caller, only after the graph over the tee is
// complete, so that consumers that fail and end their readers never end the
// tee under the others. Once the spare exists the tee lives through its
// readers. `owner`, when given, holds a source the calling create made: it
// lets go of the source as soon as the tee has it, since ending the tee ends
// the source from then on. Null when the tee or the spare cannot be made
// (each reports itself); a source without owner stays where it was (a
// caller's input, under the caller's guard).
inline RstDivide* rst_tee_with_spare(RstRead* source, int type, int count,
                                     RstNodeHolder<RstRead>& spare,
                                     RstNodeHolder<RstRead>* owner = nullptr) {
  RstDivide* tee = RstDivide::create(source, type, count);
  if (!tee) return nullptr;
  if (owner) owner->release();
  RstNodeHolder<RstDivide> held(tee);
  spare.reset(tee->create_reader());
  if (!spare) return nullptr;
  held.release();
  return tee;
}
