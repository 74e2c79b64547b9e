// EDMICS MMR and EDMICS RLC files in memory (both tagged forms): each
// probe is run from the start of the input and, when it accepts, its raw
// and run-length chains are read to the end, under a cap on the lines and
// the line size. Errors end a read through the status centre's exception;
// nothing else may happen: no crash, no read outside the input, no leak, no
// endless loop. Seeds in seeds/ beside this file.
#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/core/RstStatus.h"
#include "raster/readers/RstReadEdmics.h"

namespace {
constexpr unsigned kMaxLines = 1 << 13;
constexpr unsigned kMaxLineBytes = 1 << 20;
// Pages wider than this are legal but would spend the run on allocating
// line buffers; the size limits themselves are covered by the unit tests.
constexpr uint32_t kMaxWidth = 1 << 16;

void read_all(RstRead* node, std::vector<uint8_t>& line) {
  std::unique_ptr<RstRead, RstEnd> reader(node);
  if (!reader) return;
  const unsigned bytes = reader->line_bytes();
  if (bytes == 0 || bytes > kMaxLineBytes) return;
  line.resize(bytes);
  for (unsigned y = 0; y < kMaxLines && reader->read(line.data()) != 0; ++y) {
  }
}

// The raw chain probing by itself, then the run-length chain from a probed
// header.
template <class Reader, class Runs, class Header>
void read_form(const uint8_t* data, size_t size, std::vector<uint8_t>& line) {
  try {
    ByteArrayInputStorage storage(data, static_cast<int64_t>(size));
    Header header(storage);
    if (header.status <= 0 || header.raster_header().width > kMaxWidth) return;
  } catch (const RstStatus&) {
    return;
  }
  try {
    ByteArrayInputStorage storage(data, static_cast<int64_t>(size));
    read_all(Reader::create(&storage, nullptr), line);
  } catch (const RstStatus&) {
  }
  try {
    ByteArrayInputStorage storage(data, static_cast<int64_t>(size));
    std::unique_ptr<Header> header(Reader::private_header(&storage));
    if (header) read_all(Runs::create(&storage, header.get()), line);
  } catch (const RstStatus&) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> line;
  read_form<RstReadEdmicsMMR, RstReadEdmicsMMRAndConvertToRLE, RstReadEdmicsMMRHeader>(data, size,
                                                                                       line);
  read_form<RstReadEdmicsRLC, RstReadEdmicsRLCAndConvertToRLE, RstReadEdmicsRLCHeader>(data, size,
                                                                                       line);
  return 0;
}
