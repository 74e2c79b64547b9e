/*
 * Presents a caller's byte array as an image of raw lines. The public create sizes the data and
 * makes a storage over it, then hands that to a raw reader which owns it, so the caller has a
 * single object to end.
 */
#include "raster/readers/RstReadRawFromByteArray.h"

#include <memory>
#include <new>
#include <utility>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstReadRawParam.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/readers/RstReadRaw.h"

namespace {

// A raw reader that owns the storage it reads.
class OwningReadRaw : public RstReadRaw {
 public:
  static RstRead* create(std::unique_ptr<ByteArrayInputStorage> storage,
                         const RstReadRawParam& p) {
    const uint64_t bytes = p.header.raw_line_bytes();
    if (!check(storage.get(), p.header, p.stride, bytes)) return nullptr;
    RstNodeHolder<OwningReadRaw> holder(new (std::nothrow) OwningReadRaw(
        std::move(storage), p, static_cast<uint32_t>(bytes)));
    return rst_create_end(holder);
  }

 private:
  // The base is initialized before the member, so storage.get() is read while the parameter still
  // holds the pointer that the move then takes away.
  OwningReadRaw(std::unique_ptr<ByteArrayInputStorage> storage, const RstReadRawParam& p,
                uint32_t line_bytes)
      : RstReadRaw(storage.get(), p.header, line_bytes, p.stride, p.bottom_up, p.bit_reverse),
        storage_(std::move(storage)) {}
  ~OwningReadRaw() override = default;

  // Destroyed before the base part of the object, so the base destructor must not use the storage.
  std::unique_ptr<ByteArrayInputStorage> storage_;
};

}  // namespace

RstRead* RstReadRawFromByteArray::create(const void* bytes, const RstHeader& header,
                                         unsigned stride, bool bottom_up, bool bit_reverse) {
  const RstReadRawParam param(header, stride, bottom_up, bit_reverse);
  if (!bytes || param.data_size() == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReadRawFromByteArray::create()");
    return nullptr;
  }
  // The length comes from the header and stride alone. The array must hold at least that many
  // bytes, as its real size is not known here.
  std::unique_ptr<ByteArrayInputStorage> storage =
      ByteArraySource(bytes, param.data_size()).create_storage();
  if (!storage) {
    rst_report(RST_STATUS_NO_MEMORY, "RstInputCreatingRead<Input,Reader>::create()");
    return nullptr;
  }
  return OwningReadRaw::create(std::move(storage), param);
}
