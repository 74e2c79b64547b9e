/*
 * Describes a GIF by running two passes over the same stream: the decoder gives the image header,
 * then a separate info pass gives the pixel format that replaces the decoder's. Both results are
 * converted into an RstHeader, and status_ carries the first failure or the outcome of that
 * conversion.
 */
#include "raster/codec/RstReadGIFHeader.h"

#include <cstdlib>
#include <memory>

#include "raster/codec/LiranoStream.h"
#include "raster/codec/RstGIFDecoder.h"
#include "raster/codec/RstHeaderTamsel.h"

namespace {
constexpr int32_t kWholeImage = 0x7FFFFFFF;

struct StreamClose {
  void operator()(LiranoStream* s) const { s->close(s); }
};
struct ObjectDestroy {
  void operator()(TamselObject* o) const { rst_tamsel_destroy(o); }
};
struct InfoFree {
  void operator()(RstGIFInfo* i) const { std::free(i); }
};
}  // namespace

RstReadGIFHeader::RstReadGIFHeader(InputStorage* storage) {
  if (!storage) {
    status_ = kTamselBadArgument;
    return;
  }
  const int64_t start = storage->tell();
  {
    // Declared before the decoder so that it is destroyed after it: the decoder works on this
    // stream.
    std::unique_ptr<LiranoStream, StreamClose> stream(rstCreateStreamByLiranoInputStorage(storage));
    if (!stream) {
      status_ = kTamselNoMemory;
      return;
    }
    std::unique_ptr<TamselObject, ObjectDestroy> decoder(
        rstCreateGIFDecoder(stream.get(), 0, kWholeImage));
    if (!decoder) {
      status_ = kTamselNoMemory;
    } else if (decoder->status <= 0) {
      // A decoder that exists but failed brings its own status; only a null one is taken as lack
      // of memory.
      status_ = decoder->status;
    } else {
      TamselImageHeader image{};
      status_ = decoder->header(decoder.get(), &image);
      // The decoder has consumed bytes by now, and the info pass must begin at the start of the
      // GIF again.
      storage->seek(start);
      std::unique_ptr<RstGIFInfo, InfoFree> info(rstGetGIFInfo(stream.get()));
      if (!info) {
        status_ = kTamselNoMemory;
      } else if (status_ > 0) {
        image.format = info->format;
        const RstHeaderTamsel converted(image);
        status_ = converted.status();
        header_ = converted;
        header_.encode_type = RstEncodeType::kGIFLZW;
      }
    }
  }
  // Comes after the inner scope so that anything parked while the decoder and stream are destroyed
  // is dropped too.
  rst_tamsel_drop_parked();
  storage->seek(start);
}
