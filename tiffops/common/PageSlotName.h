// The file-name slots of the page-output records: 260 bytes holding a
// NUL-terminated ANSI name. The graphics library fills them; a slot without a
// terminator is refused rather than read past its end.
#pragma once

#include <cstring>
#include <string>

#include "tiffops/common/PageOutputParams.h"

using PageSlot = char[PAGE_OUTPUT_NAME_BYTES];

// The slot's name, or null when it is empty or not terminated.
inline const char* page_slot_name(const PageSlot& slot) {
  if (slot[0] == '\0' || std::memchr(slot, 0, sizeof slot) == nullptr) return nullptr;
  return slot;
}

// Stores `name` in the slot; false (the slot cleared) when it does not fit.
inline bool set_page_slot(PageSlot& slot, const std::string& name) {
  std::memset(slot, 0, sizeof slot);
  if (name.size() >= sizeof slot) return false;
  std::memcpy(slot, name.data(), name.size());
  return true;
}
