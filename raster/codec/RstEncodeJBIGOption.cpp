/*
 * Both options clone themselves through their copy constructors with a non-throwing `new`, so
 * running out of memory reaches the caller as a reported null, not as an exception.
 */
#include "raster/codec/RstEncodeJBIGOption.h"

#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

RstCodingOption* RstEncodeJBIGT85Option::clone() const {
  auto* copy = new (std::nothrow) RstEncodeJBIGT85Option(*this);
  if (!copy) rst_report(RST_STATUS_NO_MEMORY, "RstEncodeJBIGT85Option::clone()");
  return copy;
}

RstCodingOption* RstEncodeJBIGT43Option::clone() const {
  auto* copy = new (std::nothrow) RstEncodeJBIGT43Option(*this);
  if (!copy) rst_report(RST_STATUS_NO_MEMORY, "RstEncodeJBIGT43Option::clone()");
  return copy;
}
