// The common probe of the image file readers: makes a format's private header
// from a storage and judges its status. Status 1 accepts; above 1 accepts
// with the warning reported; -12 (not this format) declines silently; any
// other status is reported and declines. The caller owns the header it gets.
#pragma once

#include <memory>
#include <new>
#include <string>

#include "raster/core/InputStorage.h"
#include "raster/core/RstPrivateHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

// Owning holder of a probed header: deleted through its virtual destructor on
// every way out, exceptions included.
template <class Header>
using RstPrivateHeaderHolder = std::unique_ptr<Header, RstPrivateHeaderRelease>;

// The probe's verdict on a header whose status is `status`: the header (the
// caller's now) or null, with the report the protocol asks for.
template <class Header>
Header* rst_judge_private_header(RstPrivateHeaderHolder<Header>& header, int status,
                                 const std::string& source) {
  if (status == 1) return header.release();
  if (status > 1) {
    rst_report(status, source);
    return header.release();
  }
  if (status != RST_STATUS_BAD_DATA) rst_report(status, source);
  return nullptr;
}

// `Header` is made as Header(InputStorage&), which reads and judges the data
// from the storage's position and sets `status`. Everything is reported under
// `source`: a null or failed storage -2, a header that cannot be made -1.
template <class Header>
Header* rst_make_private_header(InputStorage* storage, const std::string& source) {
  if (!storage || storage->fail()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, source);
    return nullptr;
  }
  RstPrivateHeaderHolder<Header> header(new (std::nothrow) Header(*storage));
  if (!header) {
    rst_report(RST_STATUS_NO_MEMORY, source);
    return nullptr;
  }
  return rst_judge_private_header(header, header->status, source);
}
