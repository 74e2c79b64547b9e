// A pipeline node that yields one object instead of raster lines: made by its
// derived class's create, initiated by the end step of that create, asked
// once for make(), and finished with end(). The caller owns what make
// returns. The PDF page reader hands its canvas out through
// RstObjectMaker<RstMRCCanvas*>.
#pragma once

#include "raster/core/RstHeader.h"
#include "raster/core/RstRoot.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

template <class T>
class RstObjectMaker : public RstRoot {
 public:
  // Such a node has no raster header: reports 0 and fills nothing.
  void header(RstHeader&) override { rst_report(0, "RstObjectMaker<T>::header()"); }
  virtual T make() = 0;

 protected:
  RstObjectMaker() = default;
  ~RstObjectMaker() override = default;
  bool initiate() override { return true; }
};
