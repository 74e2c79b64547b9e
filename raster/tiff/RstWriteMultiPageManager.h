// Base of the objects that let several page writers put their pages into one
// output storage, one after the other. The storage stays the caller's: the
// manager never closes or deletes it.
#pragma once

#include "raster/core/OutputStorage.h"

class RstWriteMultiPageManager {
 public:
  explicit RstWriteMultiPageManager(OutputStorage* storage) : storage_(storage) {}
  virtual ~RstWriteMultiPageManager() = default;

  RstWriteMultiPageManager(const RstWriteMultiPageManager&) = delete;
  RstWriteMultiPageManager& operator=(const RstWriteMultiPageManager&) = delete;

  // Finishes the manager and deletes it.
  virtual void release() { delete this; }
  // Releases `manager` when it is not null.
  static void release(RstWriteMultiPageManager* manager) {
    if (manager != nullptr) manager->release();
  }

  OutputStorage* storage() const { return storage_; }

 private:
  OutputStorage* storage_;
};
