/*
 * Keeps one process-wide, mutex-guarded list of overridden printer values, searched in order by
 * exact printer path and case-blind value name. A value must be held before a write or removal can
 * touch it. Reads hand out a copy, so the caller can use it after the lock is gone.
 */
#include "platform/spooler/held_printer_data.h"

#include "platform/text/wide_string.h"

namespace platform {

HeldPrinterData& HeldPrinterData::instance() {
  static HeldPrinterData held;
  return held;
}

// Takes no lock itself, so callers lock mutex_ first; the template serves const and mutable lists
// alike.
template <typename List>
auto* HeldPrinterData::find(List& held, std::string_view printer, std::u16string_view name) {
  decltype(&held.front()) found = nullptr;
  for (auto& h : held)
    if (found == nullptr && h.printer == printer && equal_no_case(h.name, name)) found = &h;
  return found;
}

void HeldPrinterData::hold(std::string_view printer, const std::vector<std::u16string>& names) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::u16string& name : names) {
    // A name held already, or listed twice in names, is passed over, so an earlier set or removal
    // survives.
    if (find(held_, printer, name) != nullptr) continue;
    Held h;
    h.printer = printer;
    h.name = name;
    h.value.state = State::kAsStored;
    held_.push_back(std::move(h));
  }
}

HeldPrinterData::Value HeldPrinterData::get(std::string_view printer,
                                            std::u16string_view name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Held* h = find(held_, printer, name);
  return h != nullptr ? h->value : Value();
}

bool HeldPrinterData::set(std::string_view printer, std::u16string_view name, DWORD type,
                          std::string data) {
  std::lock_guard<std::mutex> lock(mutex_);
  Held* h = find(held_, printer, name);
  if (h == nullptr) return false;
  h->value.state = State::kSet;
  h->value.type = type;
  h->value.data = std::move(data);
  return true;
}

bool HeldPrinterData::remove(std::string_view printer, std::u16string_view name) {
  std::lock_guard<std::mutex> lock(mutex_);
  Held* h = find(held_, printer, name);
  if (h == nullptr) return false;
  h->value = Value();
  h->value.state = State::kRemoved;
  return true;
}

}  // namespace platform
