// Reader node that pulls its lines from a codec object. The object's header
// is fetched once, at the first header, read or line size request, and
// converted into the node's output header. Through its RstInstanceTamsel face
// the node can also hand its own first input to a filter object as the
// filter's upstream (RstReadTamselCreator).
//
// Exceptions of the first input (a failure reported to a throwing observer)
// do not travel through the codec object: the face parks them and the node
// rethrows them once the object's callback has returned.
#pragma once

#include <cstdint>

#include "raster/codec/RstHeaderTamsel.h"
#include "raster/codec/RstInstanceTamsel.h"
#include "raster/codec/TamselObject.h"
#include "raster/core/RstRead.h"

class RstReadTamsel : public RstInstanceTamsel, public RstRead {
 public:
  // A copy of the output header.
  void header(RstHeader& header) override;
  // The line size when a line was delivered; 0 at the end, on a codec error
  // (reported with "RstReadTamsel::read()") or when the object's header could
  // not be converted.
  unsigned read(void* line) override;
  // Not possible: -5 "RstReadTamsel::reset()".
  void reset() override;
  // (samples x bits x width + 7) / 8 of the output header; 0 when the header
  // was refused.
  unsigned line_bytes() override;

 protected:
  // Without input: a decoder node.
  RstReadTamsel();
  // Over one input, which the face serves to a filter.
  explicit RstReadTamsel(RstRead* input);
  // Destroys the codec object through its destroy callback.
  ~RstReadTamsel() override;

  bool initiate() override { return true; }

  // Replaces the codec object (the old one is destroyed); the node owns it.
  void set_object(TamselObject* object);
  // Takes a new codec object when it is usable: null is reported as -1, an
  // object whose status is 0 or below with its status (and destroyed), both
  // with `text`; false then, and the node has no object.
  bool adopt_object(TamselObject* object, const char* text);
  // Fetches the object's header unless taken; false when there is no object
  // or the header cannot be converted (-3 "RstReadTamsel::header()").
  bool fetch_header();
  const RstHeaderTamsel& output_header() const { return output_; }

  bool header_taken_ = false;
  uint32_t lines_ = 0;  // lines handed out so far

 private:
  static int32_t face_header(TamselObject* face, void* record);
  static int32_t face_line(TamselObject* face, void* line);
  static int32_t face_destroy(TamselObject* face);
  static RstReadTamsel* owner(TamselObject* face);

  RstHeaderTamsel output_;
  // The header of the first input handed out through the face; its colour
  // map stays valid until the next face header call.
  RstHeaderTamsel input_header_;
  unsigned input_line_bytes_ = 0;
};
