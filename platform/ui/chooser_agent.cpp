/*
 * Builds chooser answers and keeps the one store that the choosers consult. Answers queued with
 * script are removed by take, and each chooser leaves a record of what it showed; both lists share
 * one mutex, so calls may come from different threads. shown and pending return copies, which stay
 * valid after reset.
 */
#include "platform/ui/chooser_agent.h"

namespace platform {

ChooserAnswer ChooserAnswer::file(std::u16string path, DWORD filter_index) {
  ChooserAnswer a;
  a.kind = ChooserKind::kOpenFile;
  a.path = std::move(path);
  a.filter_index = filter_index;
  return a;
}

ChooserAnswer ChooserAnswer::color_of(COLORREF color) {
  ChooserAnswer a;
  a.kind = ChooserKind::kColor;
  a.color = color;
  return a;
}

ChooserAnswer ChooserAnswer::folder(std::u16string path) {
  ChooserAnswer a;
  a.kind = ChooserKind::kFolder;
  a.path = std::move(path);
  return a;
}

ChooserAnswer ChooserAnswer::cancel(ChooserKind kind) {
  ChooserAnswer a;
  a.kind = kind;
  a.ok = false;
  return a;
}

ChooserAgent& ChooserAgent::instance() {
  static ChooserAgent agent;
  return agent;
}

void ChooserAgent::script(ChooserAnswer answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.push_back(std::move(answer));
}

// The scan takes the oldest answer of the asked kind and leaves the others in place: with a colour
// and then a file queued, asking for a file returns the second and the colour stays first.
std::optional<ChooserAnswer> ChooserAgent::take(ChooserKind kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = answers_.begin(); it != answers_.end(); ++it) {
    if (it->kind != kind) continue;
    ChooserAnswer a = std::move(*it);
    answers_.erase(it);
    return a;
  }
  return std::nullopt;
}

void ChooserAgent::record(ShownChooser shown) {
  std::lock_guard<std::mutex> lock(mutex_);
  shown_.push_back(std::move(shown));
}

std::vector<ShownChooser> ChooserAgent::shown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shown_;
}

std::vector<ChooserAnswer> ChooserAgent::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {answers_.begin(), answers_.end()};
}

void ChooserAgent::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.clear();
  shown_.clear();
}

}  // namespace platform
