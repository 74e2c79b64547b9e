// Reader node that runs a filter codec object over its first input: the
// creator (upstream, argument) makes the filter with the node's face as its
// upstream. The node holds the creator's argument record, moved in from the
// caller. initiate makes the filter; reset destroys it (which, through the
// filter's chained destroy, reaches the face), resets the input and makes a
// new one.
//
// Creator is a callable TamselObject* (TamselObject* upstream, Arg& arg). A
// null object is reported as -1, an object whose status is 0 or below with
// its status, both with "RstReadTamselCreator::initiate()", and the node
// (and so its create) fails.
#pragma once

#include <new>
#include <utility>

#include "raster/codec/RstReadTamsel.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

template <class Creator, class Arg>
class RstReadTamselCreator : public RstReadTamsel {
 public:
  // Null input: -2 "RstReadTamselCreator::create()". A failed create leaves
  // the input with the caller.
  static RstRead* create(RstRead* input, Arg arg, Creator creator = Creator()) {
    RstCreateGuard guard(input);
    if (!input) {
      rst_report(RST_STATUS_BAD_ARGUMENT, "RstReadTamselCreator::create()");
      return nullptr;
    }
    return rst_create_end(
        new (std::nothrow) RstReadTamselCreator(input, std::move(arg), std::move(creator)), guard);
  }

  void reset() override {
    set_object(nullptr);
    static_cast<RstRead*>(link())->reset();
    make();
  }

  const Arg& arg() const { return arg_; }

 protected:
  RstReadTamselCreator(RstRead* input, Arg arg, Creator creator)
      : RstReadTamsel(input), arg_(std::move(arg)), creator_(std::move(creator)) {}
  ~RstReadTamselCreator() override = default;

  bool initiate() override { return make(); }

 private:
  bool make() {
    set_object(nullptr);
    return adopt_object(creator_(face(), arg_), "RstReadTamselCreator::initiate()");
  }

  Arg arg_;
  Creator creator_;
};
