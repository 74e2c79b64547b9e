/*
 * Moves lines between a codec object and the reader chain in both directions. Outward, header,
 * line_bytes and read draw on the object's callbacks, with fetch_header keeping the converted
 * header until header_taken_ is cleared. Inward, the static face functions serve the node's first
 * input to a filter as its upstream. What the input throws there is parked, so the header and line
 * calls into the object are followed by a rethrow.
 */
#include "raster/codec/RstReadTamsel.h"

#include <utility>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

RstReadTamsel::RstReadTamsel()
    : RstInstanceTamsel(&face_header, &face_line, &face_destroy), RstRead() {}

RstReadTamsel::RstReadTamsel(RstRead* input)
    : RstInstanceTamsel(&face_header, &face_line, &face_destroy), RstRead(input) {}

RstReadTamsel::~RstReadTamsel() {
  // The object goes while the node's fields are still alive, since a filter's destroy writes to
  // them through the face. A parked exception is dropped afterwards because a destructor must not
  // throw.
  set_object(nullptr);
  rst_tamsel_drop_parked();
}

RstReadTamsel* RstReadTamsel::owner(TamselObject* face) {
  return static_cast<RstReadTamsel*>(from_face(face));
}

void RstReadTamsel::set_object(TamselObject* object) {
  TamselObject* old = this->object();
  set_object_field(object);
  // A filter's destroy reaches the face, which clears the header flag.
  if (old) old->destroy(old);
}

bool RstReadTamsel::adopt_object(TamselObject* object, const char* text) {
  // Ownership is taken before the rethrow, so an exception parked while the object was being made
  // does not leak the object.
  set_object(object);
  rst_tamsel_rethrow_parked();
  if (!object) {
    rst_report(this, RST_STATUS_NO_MEMORY, text);
    return false;
  }
  if (object->status > 0) return true;
  // Copied first, because set_object destroys the object that holds the status.
  const int32_t status = object->status;
  set_object(nullptr);
  rst_report(this, status, text);
  return false;
}

bool RstReadTamsel::fetch_header() {
  // A refused header counts as taken too: later calls return false from the stored status and do
  // not report again.
  if (header_taken_) return output_.status() > 0;
  TamselObject* o = object();
  if (!o) return false;
  TamselImageHeader record{};
  o->header(o, &record);
  rst_tamsel_rethrow_parked();
  output_ = RstHeaderTamsel(record);
  header_taken_ = true;
  if (output_.status() <= 0) {
    rst_report(this, output_.status(), "RstReadTamsel::header()");
    return false;
  }
  return true;
}

void RstReadTamsel::header(RstHeader& header) {
  fetch_header();
  header = output_;
}

unsigned RstReadTamsel::line_bytes() {
  if (!fetch_header()) return 0;
  return static_cast<unsigned>(output_.raw_line_bytes());
}

unsigned RstReadTamsel::read(void* line) {
  if (!fetch_header()) return 0;
  if (lines_ >= output_.height) return 0;
  // Counted before the call, so a failed line uses up its place: at height 3 the object gets at
  // most three line calls.
  ++lines_;
  TamselObject* o = object();
  const int32_t result = o->line(o, line);
  rst_tamsel_rethrow_parked();
  if (result != 1) rst_report(this, result, "RstReadTamsel::read()");
  return result > 0 ? static_cast<unsigned>(output_.raw_line_bytes()) : 0;
}

void RstReadTamsel::reset() { rst_report(this, RST_STATUS_NOT_POSSIBLE, "RstReadTamsel::reset()"); }

int32_t RstReadTamsel::face_header(TamselObject* face, void* record) {
  RstReadTamsel* node = owner(face);
  try {
    auto* input = static_cast<RstRead*>(node->link());
    if (!input) return RST_STATUS_BAD_LINK;
    // Cleared first, so that after a refusal or an exception below face_line serves nothing.
    node->input_line_bytes_ = 0;
    node->input_header_ = RstHeaderTamsel(*input);
    const unsigned line_bytes = input->line_bytes();
    // A filter sizes its lines from the header: an input whose lines are not
    // raw lines of exactly that size cannot be served.
    if (node->input_header_.status() <= 0) return node->input_header_.status();
    if (node->input_header_.encode_type != RstEncodeType::kRaw || line_bytes == 0 ||
        line_bytes != node->input_header_.raw_line_bytes()) {
      return RST_STATUS_BAD_LINK;
    }
    node->input_line_bytes_ = line_bytes;
    *static_cast<TamselImageHeader*>(record) = node->input_header_.tamsel();
    return 1;
  } catch (...) {
    rst_tamsel_park_exception();
    return RST_STATUS_BAD_LINK;
  }
}

int32_t RstReadTamsel::face_line(TamselObject* face, void* line) {
  RstReadTamsel* node = owner(face);
  try {
    auto* input = static_cast<RstRead*>(node->link());
    // Lines are served only in the size the face's header gave.
    if (!input || node->input_line_bytes_ == 0) return 0;
    return input->read(line) != 0 ? 1 : 0;
  } catch (...) {
    rst_tamsel_park_exception();
    return 0;
  }
}

int32_t RstReadTamsel::face_destroy(TamselObject* face) {
  RstReadTamsel* node = owner(face);
  node->header_taken_ = false;
  node->lines_ = 0;
  return 1;
}
