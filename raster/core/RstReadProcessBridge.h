// Turns the coded bytes a node produces into a file reader: runs the node to
// its end into a storage (a memory storage of 8192-byte blocks unless the
// caller gives one), then opens a reader of type Reader on what was written.
// The new reader owns the bytes it reads; the node is ended once its bytes
// are stored.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "raster/core/InputStorage.h"
#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/OutputStorage.h"
#include "raster/core/RstInputOwningRead.h"
#include "raster/core/RstRead.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

template <class Reader>
class RstReadProcessBridge {
 public:
  static constexpr uint64_t kBlockBytes = 8192;

  // `make` (input storage) -> RstRead* makes the reader. Null node: -2; no
  // memory: -1; a storage that takes fewer bytes than given: -11 and null
  // without ending the node (it stays with the caller). All with the text
  // "RstReadProcessBridge<Reader>::create()". Once the bytes are stored the
  // node is ended, also when the reader then cannot be made (its create has
  // reported).
  template <class Maker>
  static RstRead* create(RstRead* node, Maker&& make, OutputStorage* storage = nullptr);

  // The short form of a reader that needs no arguments beyond its bytes:
  // defined by the reader's own folder.
  static RstRead* create(RstRead* node);

 private:
  static constexpr const char* kText = "RstReadProcessBridge<Reader>::create()";
};

template <class Reader>
template <class Maker>
RstRead* RstReadProcessBridge<Reader>::create(RstRead* node, Maker&& make, OutputStorage* storage) {
  if (!node) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const unsigned line_bytes = node->line_bytes();
  if (line_bytes == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[line_bytes]());
  if (!line) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return nullptr;
  }
  std::unique_ptr<MemoryOutputStorage> own;
  if (!storage) {
    own.reset(new (std::nothrow) MemoryOutputStorage(kBlockBytes));
    if (!own || own->fail()) {
      rst_report(RST_STATUS_NO_MEMORY, kText);
      return nullptr;
    }
    storage = own.get();
  }
  for (;;) {
    const unsigned n = node->read(line.get());
    if (n == 0) break;
    if (storage->write(line.get(), n) != static_cast<int64_t>(n)) {
      rst_report(RST_STATUS_IO_ERROR, kText);
      return nullptr;
    }
  }
  line.reset();
  std::unique_ptr<InputStorage> input = storage->to_input();
  if (!input) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return nullptr;
  }
  // The node's work is done: its bytes live on in `input`. It is ended
  // before the reader is made, so that a report thrown there cannot leave it
  // behind.
  node->end();
  return RstInputOwningRead<Reader>::create_taking(input, std::forward<Maker>(make), kText);
}
