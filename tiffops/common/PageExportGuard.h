// The boundary of every export of the page libraries. An export is plain C
// called by the graphics library, which only looks at the result; so its body
// runs here and nothing thrown inside (a raster-library report of 0 or below
// arrives as RstStatus, an allocation failure as std::bad_alloc) gets out:
// any exception becomes the export's failure value.
#pragma once

#include <utility>

#include "raster/mrc/RstRegisterFormats.h"

// Gives an extern "C" function of an export library default visibility; the
// library is built with hidden visibility and a version script listing these
// names only.
#define TIFFOPS_EXPORT extern "C" __attribute__((visibility("default")))

// Runs `body` (returning int) with the raster formats registered and returns
// its result, or `failure` when it throws.
template <class Body>
int run_page_export(int failure, Body&& body) noexcept {
  try {
    rst_register_formats();
    return std::forward<Body>(body)();
  } catch (...) {
    return failure;
  }
}
