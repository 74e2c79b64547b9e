// A reader decorator that owns the input storage of the reader it wraps, so
// that a reader made over a storage can be handed out as one node and the
// storage is deleted with it. The storage becomes the node's only when the
// create succeeds; a failed create leaves it with the caller.
//
// The template makes its inner reader with Reader::create (storage, args...),
// or with any maker given to create_with; it is instantiated with the readers
// it wraps (raster/readers for RstReadRaw and RstReadCode).
#pragma once

#include <memory>
#include <new>
#include <utility>

#include "raster/core/InputStorage.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstReadDecorator.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

template <class Reader>
class RstInputOwningRead : public RstReadDecorator {
 public:
  // The inner reader from Reader::create (storage, args...).
  template <class... Args>
  static RstRead* create(InputStorage* storage, Args&&... args) {
    return create_with(
        storage, [&](InputStorage* s) { return Reader::create(s, std::forward<Args>(args)...); });
  }

  // The inner reader from make (storage). When it cannot be made the result is
  // null (the maker has reported). When the wrapper cannot be allocated, the
  // inner reader is returned unwrapped and the storage stays the caller's.
  template <class Maker>
  static RstRead* create_with(InputStorage* storage, Maker&& make) {
    RstRead* inner = make(storage);
    if (!inner) return nullptr;
    RstNodeHolder<RstRead> holder(inner);
    if (auto* wrapper = new (std::nothrow) RstInputOwningRead(inner, storage)) {
      holder.release();
      holder.reset(wrapper);
    }
    return rst_create_end(holder);
  }

  // For a caller that made the storage itself: the storage leaves `storage`
  // only when the new node owns it. A bare inner reader (no memory for the
  // wrapper) is ended, since it cannot outlive the storage, and reported as -1
  // with `text`; the result is then null and the storage still the caller's.
  template <class Storage, class Maker>
  static RstRead* create_taking(std::unique_ptr<Storage>& storage, Maker&& make, const char* text) {
    RstRead* reader = create_with(storage.get(), std::forward<Maker>(make));
    if (!reader) return nullptr;
    auto* owner = dynamic_cast<RstInputOwningRead*>(reader);
    if (!owner || !owner->owns_storage()) {
      reader->end();
      rst_report(RST_STATUS_NO_MEMORY, text);
      return nullptr;
    }
    storage.release();
    return reader;
  }

  InputStorage* storage() const { return storage_; }
  bool owns_storage() const { return owns_storage_; }

 protected:
  RstInputOwningRead(RstRead* inner, InputStorage* storage)
      : RstReadDecorator(inner), storage_(storage) {}
  // The inner reader has been ended before (the end protocol ends inputs
  // first), so nothing reads the storage any more.
  ~RstInputOwningRead() override {
    if (owns_storage_) delete storage_;
    storage_ = nullptr;
    owns_storage_ = false;
  }

  bool initiate() override {
    owns_storage_ = true;
    return true;
  }

 private:
  InputStorage* storage_;
  bool owns_storage_ = false;
};
