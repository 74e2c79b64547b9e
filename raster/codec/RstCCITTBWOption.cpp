/*
 * Gives each option class its type number and a heap copy that the caller owns and must check for
 * null.
 */
#include "raster/codec/RstCCITTBWOption.h"

#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

// A copy of `option`, or null after reporting -1 with `text`.
template <class T>
RstCodingOption* copy_of(const T& option, const char* text) {
  // T is the class whose clone() runs, so derived fields such as K_ are copied too.
  T* copy = new (std::nothrow) T(option);
  if (!copy) rst_report(RST_STATUS_NO_MEMORY, text);
  return copy;
}

}  // namespace

int RstMMROption::type() const { return 3; }
RstCodingOption* RstMMROption::clone() const { return copy_of(*this, "RstMMROption::clone()"); }

int RstMHOption::type() const { return 1; }
RstCodingOption* RstMHOption::clone() const { return copy_of(*this, "RstMHOption::clone()"); }

// Without these overrides an MR option would inherit type 1.
int RstMROption::type() const { return 2; }
RstCodingOption* RstMROption::clone() const { return copy_of(*this, "RstMROption::clone()"); }
