/*
 * Turns an error report into a thrown RstStatus unless overridden.
 */
#include "raster/core/RstObserver.h"

#include "raster/core/RstStatus.h"

void RstObserver::notify(const void* /*source*/, int& code, const std::string& text) {
  throw RstStatus(code, text);
}
