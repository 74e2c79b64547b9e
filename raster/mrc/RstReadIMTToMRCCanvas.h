// Turns the records of an IMS or IMT object file into an RstMRCCanvas whose
// objects read their pixel data from a second storage (for the PDF reader,
// the PDF file itself). Every record value comes from outside: placements,
// data windows and row strides are checked before use, and a record that
// does not fit fails the conversion.
#pragma once

#include "raster/core/InputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/mrc/RstMRCCanvas.h"
#include "raster/mrc/RstReadIMTHeader.h"

class RstReadIMSToMRCCanvasCore {
 public:
  // The canvas of the header's records over `data`, owned by the caller, or
  // null. No entries, a record that fails its type's check, a placement
  // that does not fit, a data window outside the storage or a row stride
  // below the line size: -3; an unknown object type: -50; an object that
  // cannot be appended: -1. All with
  // "RstReadIMSToMRCCanvasCore::convert_to_canvas()".
  static RstMRCCanvas* convert_to_canvas(InputStorage* data, const RstIMSHeader& header);
  // The reader of one record's pixel data under `object_header`: raw rows or
  // coded bytes from a window of `data` that the reader owns. Null for an
  // encode type it does not read or when the reader cannot be made.
  static RstRead* create_object_reader(InputStorage* data, const RstIMSObjectEntry& entry,
                                       const RstHeader& object_header);
  // The record's placement by the ".ims" words or the ".imt" block; false
  // when a value is not finite or an edge leaves 0 to 2^31 - 1.
  static bool placement(const RstIMSObjectEntry& entry, bool imt, RstMRCRect& rect);

  RstReadIMSToMRCCanvasCore() = delete;
};

class RstReadIMTToMRCCanvas {
 public:
  // rst_create_imt_header (storage, "RstReadIMTToMRCCanvas::private_header()").
  static RstReadIMTHeader* private_header(InputStorage* storage);
  // The canvas of the records of `header` (left with the caller), or of a
  // header read from `header_storage` when none is given, over the data
  // storage. A missing or failed storage: -2; no usable header: -12. Both
  // with "RstReadIMTToMRCCanvas::create()".
  static RstMRCCanvas* create(InputStorage* header_storage, InputStorage* data,
                              RstReadIMTHeader* header = nullptr);

  RstReadIMTToMRCCanvas() = delete;
};
