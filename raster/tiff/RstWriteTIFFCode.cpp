/*
 * Builds a page writer whose strips are byte ranges of already coded input rather than rows of
 * pixels. The public creators wrap a storage or a page manager in a Target and meet in the private
 * create, which prepares the option and hands it to RstWriteTIFF::build. code_option runs the same
 * preparation without making a writer.
 */
#include "raster/tiff/RstWriteTIFFCode.h"

#include "raster/codec/RstWriteCode.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/tiff/RstWriteTIFFBuild.h"

RstWriteTIFFCode* RstWriteTIFFCode::create(RstRead* link, OutputStorage* storage,
                                           const RstWriteTIFFOption* option) {
  return create(link, RstWriteTIFF::Target{storage, nullptr}, option);
}

RstWriteTIFFCode* RstWriteTIFFCode::create(RstRead* link, RstWriteTIFFMultiPageManager* manager,
                                           const RstWriteTIFFOption* option) {
  return create(link, RstWriteTIFF::Target{nullptr, manager}, option);
}

RstWriteTIFFCode* RstWriteTIFFCode::create(RstRead* link, const RstWriteTIFF::Target& target,
                                           const RstWriteTIFFOption* option) {
  RstCreateGuard guard(link);
  // Checked before anything else because prepare_code_option dereferences the option without a
  // test of its own.
  if (!target.valid(link) || option == nullptr) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstWriteTIFFCode::create()");
    return nullptr;
  }
  RstWriteTIFFOption prepared(200, 200, 0);
  if (!prepare_code_option(option, RstHeader(*link), prepared)) return nullptr;
  // The last argument makes build cut the view by byte counts, matching the `true` the constructor
  // passes to its base.
  return RstWriteTIFF::build<RstWriteTIFFCode>(guard, link, target, prepared, true);
}

bool RstWriteTIFFCode::prepare_code_option(const RstWriteTIFFOption* option,
                                           const RstHeader& link_header,
                                           RstWriteTIFFOption& prepared) {
  // Compression follows the coded data before the link is checked against it.
  RstWriteTIFFOption given(*option);
  const uint32_t c = given.compression().value();
  const int e = link_header.encode_type;
  // Two codings keep the Compression they were given, since set_encode_type is told the coding but
  // not that choice. MH data under kCompressionCCITTRLE stays as it is, while MH data under
  // another value goes through set_encode_type.
  const bool keep = (c == RstTIFF6Types::kCompressionCCITTRLE && e == RstEncodeType::kMH) ||
                    (c == RstTIFF6Types::kCompressionOJPEG && e == RstEncodeType::kJPEG);
  if (!keep && !given.set_encode_type(e)) return false;  // reported
  return RstWriteTIFF::prepare_link_option(&given, link_header, prepared);
}

RstWriteTIFFOption RstWriteTIFFCode::code_option(const RstWriteTIFFOption* option,
                                                 const RstHeader& link_header) {
  RstWriteTIFFOption prepared(200, 200, 0);
  if (option == nullptr) {
    RstWriteTIFF::prepare_link_option(nullptr, link_header, prepared);
  } else {
    prepare_code_option(option, link_header, prepared);
  }
  return prepared;
}

RstWrite* RstWriteTIFFCode::create_encoder(RstRead* strip, OutputStorage* storage) {
  return RstWriteCode::create(strip, storage, false);
}
