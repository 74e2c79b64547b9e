/*
 * Puts a byte-array storage over the caller's buffer and lets the raw writer fill it from the top
 * down, without bit reversal. The sink owns the storage object but not the memory behind it, so
 * the buffer must outlive the writer.
 */
#include "raster/codec/RstWriteMemory.h"

#include <new>
#include <utility>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

// The base is initialized before `storage_`, so it takes the raw pointer while the parameter still
// owns the object; the move then hands over ownership without changing the address.
RstWriteMemory::RstWriteMemory(RstRead* link, std::unique_ptr<ByteArrayOutputStorage> storage,
                               unsigned line_bytes)
    : RstWriteRaw(link, storage.get(), line_bytes, false, false), storage_(std::move(storage)) {}

// The buffer is the caller's; only the storage over it goes.
RstWriteMemory::~RstWriteMemory() = default;

RstWriteMemory* RstWriteMemory::create(RstRead* link, char* buffer, int line_bytes,
                                       unsigned length) {
  RstCreateGuard guard(link);
  // The signed `line_bytes` is tested here, before the cast to unsigned below could turn a
  // negative value into a huge one.
  if (link == nullptr || buffer == nullptr || line_bytes < 1 || length == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstWriteMemory::create");
    return nullptr;
  }
  std::unique_ptr<ByteArrayOutputStorage> storage(new (std::nothrow)
                                                      ByteArrayOutputStorage(buffer, length));
  if (!storage) {
    rst_report(RST_STATUS_NO_MEMORY, "RstWriteMemory::RstWriteMemory()");
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstWriteMemory(link, std::move(storage),
                                                          static_cast<unsigned>(line_bytes)),
                        guard);
}
