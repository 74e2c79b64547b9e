/*
 * Recognises a colour fax stream by its first application segment and takes the resolution from
 * it. The header's constructor lets the base parse the stream, then hands the collected segments
 * to set(), whose failure turns the status into "not this format".
 */
#include "raster/jpeg/RstReadJPEGFaxHeader.h"

#include <cstring>
#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {
constexpr uint16_t kG3FaxVersion = 1994;
}

bool RstReadJPEGFAXAppMarker::set(const RstReadJPEGMarkerApplicationArray& applications) {
  if (applications.empty()) return false;
  // Only the first segment counts; a G3FAX segment further on is not looked for.
  const std::vector<uint8_t>& d = applications.front()->data;
  if (d.size() < 6 || std::memcmp(d.data(), "G3FAX", 5) != 0) return false;
  if (d.size() < 8) return false;
  // The bytes 07 CA give 7 * 256 + 202 = 1994.
  version = static_cast<uint16_t>(d[6] << 8 | d[7]);
  if (version != kG3FaxVersion || d.size() < 10) return false;
  // Stored only after the version matched: 00 C8 gives 200.
  resolution = static_cast<uint16_t>(d[8] << 8 | d[9]);
  return true;
}

RstReadJPEGFaxHeader::RstReadJPEGFaxHeader(InputStorage& storage)
    : RstReadJPEGHeader(storage, true) {
  if (!fax.set(applications)) status_word = kNotThisFormat;
}

RstReadJPEGFaxHeader::~RstReadJPEGFaxHeader() = default;

const RstColorType* RstReadJPEGFaxHeader::color_type() {
  if (frame_header.length == 0) return nullptr;
  return frame_header.component_count == 1 ? RstColorType::lstar() : RstColorType::itu_lab();
}

RstReadJPEGFaxHeader* RstReadJPEGFax::private_header(InputStorage* storage) {
  if (!storage || storage->fail()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReadJPEGFax::private_header()");
    return nullptr;
  }
  return RstReadJPEGHeader::check(new (std::nothrow) RstReadJPEGFaxHeader(*storage));
}
