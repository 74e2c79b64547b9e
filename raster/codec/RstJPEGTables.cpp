/*
 * Sizes both kinds of slot array through one helper that turns a failed allocation into a report
 * and an empty array, so an array can hold fewer slots than were asked for.
 */
#include "raster/codec/RstJPEGTables.h"

#include <new>
#include <stdexcept>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

template <class Array>
void make_slots(Array& array, size_t count, const char* text) {
  try {
    array.resize(count);
  } catch (const std::bad_alloc&) {
    array.clear();
    rst_report(RST_STATUS_NO_MEMORY, text);
  } catch (const std::length_error&) {
    // A count above the vector's max_size() throws length_error rather than bad_alloc.
    array.clear();
    rst_report(RST_STATUS_NO_MEMORY, text);
  }
}

}  // namespace

RstJPEGQTableArray::RstJPEGQTableArray(size_t count) {
  make_slots(*this, count, "RstJPEGQTableArray::RstJPEGQTableArray()");
}

RstHuffmanTableArray::RstHuffmanTableArray(size_t count) {
  make_slots(*this, count, "RstHuffmanTableArray::RstHuffmanTableArray()");
}
