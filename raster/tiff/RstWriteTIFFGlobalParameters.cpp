#include "raster/tiff/RstWriteTIFFGlobalParameters.h"

#include <new>

#include "raster/core/RstStatusCenter.h"

namespace {

// Never a mode number of a file, so that the first build sees a change.
constexpr uint32_t kNeverBuilt = static_cast<uint32_t>(-12345);

}  // namespace

RstWriteTIFFGlobalParameters::RstWriteTIFFGlobalParameters() {
  snapshot_.mode_number = kNeverBuilt;
}

RstWriteTIFFGlobalParameters::RstWriteTIFFGlobalParameters(const RstTIFFGlobalParameters& values)
    : RstWriteTIFFGlobalParameters() {
  assign_values(values);
}

bool RstWriteTIFFGlobalParameters::create_ifd() {
  // VersionYear is written with its fixed count of four bytes: a shorter
  // value would be read past its end and is refused.
  if (!version_year.empty() && version_year.size() < 4) {
    rst_report(-13, "RstWriteTIFFGlobalParameters::create_ifd() - version_year needs 4 bytes.");
    return false;
  }
  auto& entries = ifd_.entries;
  entries.clear();
  try {
    entries.reserve(5);
  } catch (const std::bad_alloc&) {
    rst_report(-1, "RstWriteTIFFGlobalParameters::create_ifd()");
    return false;
  }
  RstWriteTIFFIFDEntry e;
  if (profile_type != 0) {
    e.set(kProfileType, RstTIFFTypes::kLong, 1, profile_type, nullptr);
    entries.push_back(e);
  }
  if (fax_profile != 0) {
    e.set(kFaxProfile, RstTIFFTypes::kByte, 1, fax_profile, nullptr);
    entries.push_back(e);
  }
  if (coding_methods != 0) {
    e.set(kCodingMethods, RstTIFFTypes::kLong, 1, coding_methods, nullptr);
    entries.push_back(e);
  }
  if (!version_year.empty()) {
    e.set(kVersionYear, RstTIFFTypes::kByte, 4, 0, version_year.data());
    entries.push_back(e);
  }
  if (mode_number != kAbsent) {
    e.set(kModeNumber, RstTIFFTypes::kByte, 1, mode_number, nullptr);
    entries.push_back(e);
  }
  snapshot_.assign_values(*this);
  return true;
}

RstWriteTIFFImageFileDirectory* RstWriteTIFFGlobalParameters::current_ifd() {
  if (changed() && !create_ifd()) return nullptr;
  return &ifd_;
}

uint64_t RstWriteTIFFGlobalParameters::ifd_size() {
  const RstWriteTIFFImageFileDirectory* ifd = current_ifd();
  return ifd ? ifd->size() : 0;
}
