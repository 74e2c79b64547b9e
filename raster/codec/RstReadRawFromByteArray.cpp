/*
 * Makes a raw reader over caller memory in two steps: the bytes are wrapped in a storage, then
 * that storage goes, with a callback that builds the reader over it, to the owning creator.
 */
#include "raster/codec/RstReadRawFromByteArray.h"

#include <memory>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstInputOwningRead.h"
#include "raster/core/RstReadRawParam.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/codec/RstReadRaw.h"

RstRead* RstReadRawFromByteArray::create(const void* bytes, const RstHeader& header,
                                         unsigned stride, bool bottom_up, bool bit_reverse) {
  const RstReadRawParam param(header, stride, bottom_up, bit_reverse);
  // The size is checked before a storage is made: stride 16 and height 10 give 160 bytes, while a
  // height of 0 gives 0 and ends here.
  if (!bytes || param.data_size() == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReadRawFromByteArray::create()");
    return nullptr;
  }
  std::unique_ptr<ByteArrayInputStorage> storage =
      ByteArraySource(bytes, param.data_size()).create_storage();
  if (!storage) {
    rst_report(RST_STATUS_NO_MEMORY, "RstInputCreatingRead<Input,Reader>::create()");
    return nullptr;
  }
  return RstInputOwningRead<RstReadRaw>::create_taking(
      storage, [&](InputStorage* s) { return param.create_reader(s); },
      "RstInputCreatingRead<Input,Reader>::create()");
}
