/*
 * Makes run-length lines of one colour by putting the raw source of the same image behind the
 * encoder, so the colour handling stays in the raw source.
 */
#include "raster/color/RstGenerateConstantColorRasterRLE.h"

#include "raster/codec/RstEncodeRLE.h"
#include "raster/color/RstGenerateConstantColorRasterRaw.h"
#include "raster/core/RstCreateEnd.h"

RstRead* RstGenerateConstantColorRasterRLE::create(const RstHeader& header, std::uint8_t colour) {
  if (header.sample_format != RstSampleFormat::kUnsigned || header.bits_per_sample != 1 ||
      header.samples_per_pixel != 1 || header.encode_type != RstEncodeType::kRunLength ||
      header.colormap) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstGenerateConstantColorRasterRLE::create()");
    return nullptr;
  }
  RstHeader raw_header = header;
  raw_header.encode_type = RstEncodeType::kRaw;
  RstNodeHolder<RstRead> raw(RstGenerateConstantColorRasterRaw::create(raw_header, &colour));
  if (!raw) return nullptr;  // reported by the raw source
  RstRead* encoded = RstEncodeRLE::create(raw.get());
  if (!encoded) return nullptr;  // reported by the encoder; the holder ends the source
  // The encoder owns the raw source from here on; releasing it before the encoder exists would
  // leak it on failure.
  raw.release();
  RstNodeHolder<RstRead> holder(encoded);
  return rst_create_end(holder);
}
