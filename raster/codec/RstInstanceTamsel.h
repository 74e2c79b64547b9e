// The face through which a reader node offers its own first input to a codec
// object (a filter) as that object's upstream. It is laid out as a
// TamselObject head: status 1, the node's header, line and destroy callbacks,
// and in the last field the node's own codec object. Destroying the face
// frees nothing; it only lets the node fetch its header again.
#pragma once

#include <type_traits>

#include "raster/codec/TamselObject.h"

class RstInstanceTamsel {
 public:
  // The face as a codec object, for a filter's creator.
  TamselObject* face() { return &face_; }
  // The node's own codec object (owned by the node), or null.
  TamselObject* object() const { return static_cast<TamselObject*>(face_.upstream); }

 protected:
  RstInstanceTamsel(TamselHeaderCallback header, TamselLineCallback line,
                    TamselDestroyCallback destroy)
      : face_{kTamselReady, header, line, destroy, nullptr} {}

  void set_object_field(TamselObject* object) { face_.upstream = object; }
  // The face a callback receives back to its owner.
  static RstInstanceTamsel* from_face(TamselObject* face) {
    return reinterpret_cast<RstInstanceTamsel*>(face);
  }

 private:
  TamselObject face_;
};

// from_face relies on the face being the first and only field.
static_assert(std::is_standard_layout_v<RstInstanceTamsel>);
