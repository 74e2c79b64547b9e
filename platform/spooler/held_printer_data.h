// Printer data values that this process holds for itself: once a value of a
// printer's data (the key "PrinterDriverData") is held, the process's writes
// and removals of it change its own copy, and its reads see that copy; the
// printer's stored data, and every other process, never see them. A held
// value not yet written in this process reads as stored. The copy lives in
// this process's memory alone, so it ends with the process however that
// ends, and nothing is ever to be put back.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/win.h"

namespace platform {

class HeldPrinterData {
 public:
  // What this process holds of one value.
  enum class State { kNotHeld, kAsStored, kSet, kRemoved };
  struct Value {
    State state = State::kNotHeld;
    DWORD type = 0;
    std::string data;
  };

  static HeldPrinterData& instance();

  // Holds the values `names` of the printer whose store is at `printer` (so
  // that a printer of another system root is another printer); a value
  // held already keeps what this process gave it.
  void hold(std::string_view printer, const std::vector<std::u16string>& names);
  // What the process holds of the value `name` (kNotHeld: nothing).
  Value get(std::string_view printer, std::u16string_view name) const;
  // Sets the value, or marks it removed, in this process's copy; false when
  // the value is not held.
  bool set(std::string_view printer, std::u16string_view name, DWORD type, std::string data);
  bool remove(std::string_view printer, std::u16string_view name);

 private:
  struct Held {
    std::string printer;  // the path of the printer's store
    std::u16string name;
    Value value;
  };
  template <typename List>
  static auto* find(List& held, std::string_view printer, std::u16string_view name);

  mutable std::mutex mutex_;
  std::vector<Held> held_;
};

}  // namespace platform
