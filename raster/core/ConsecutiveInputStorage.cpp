/*
 * Chains storages by keeping the index of the current part and moving on when that part runs out.
 * An empty storage of its own closes the list, so there is a valid current part even with no
 * inputs; an index past it means closed.
 */
#include "raster/core/ConsecutiveInputStorage.h"

ConsecutiveInputStorage::ConsecutiveInputStorage(const std::vector<InputStorage*>& parts) {
  parts_.reserve(parts.size() + 1);
  for (InputStorage* p : parts) {
    // Null entries are dropped, so the loops below need no null checks.
    if (p) parts_.push_back(p);
  }
  parts_.push_back(&end_marker_);
}

int ConsecutiveInputStorage::get() {
  if (fail()) return -1;
  int r = part()->get();
  while (r == -1 && !at_end_marker()) {
    ++current_;
    part()->rewind();
    r = part()->get();
  }
  return r;
}

int64_t ConsecutiveInputStorage::read(void* buffer, int64_t n) {
  if (fail() || n <= 0) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  int64_t total = 0;
  while (total < n) {
    const int64_t r = part()->read(out + total, n - total);
    if (r > 0) total += r;
    // A short count is taken as the end of the part, and reading goes on in the next one.
    if (total == n || at_end_marker()) break;
    ++current_;
    part()->rewind();
  }
  return total;
}

int64_t ConsecutiveInputStorage::tell() {
  if (fail()) return size();
  int64_t position = 0;
  for (size_t i = 0; i < current_; ++i) position += parts_[i]->size();
  return position + part()->tell();
}

int64_t ConsecutiveInputStorage::move(int64_t n) {
  if (fail()) return 0;
  int64_t moved = 0;
  while (moved != n) {
    // With parts of 4 and 3 bytes, moving 4 from position 2 takes 2 here and 2 in the next part.
    // Going backward, the previous part is entered at its end.
    const int64_t r = part()->move(n - moved);
    moved += r;
    if (moved == n) break;
    if (n > moved) {
      if (at_end_marker()) break;
      ++current_;
      part()->rewind();
    } else {
      if (current_ == 0) break;
      --current_;
      part()->seek_end();
    }
  }
  return moved;
}

int64_t ConsecutiveInputStorage::size() {
  int64_t total = 0;
  for (InputStorage* p : parts_) total += p->size();
  return total;
}

bool ConsecutiveInputStorage::rewind() {
  if (fail()) return false;
  bool ok = part()->rewind();
  while (current_ > 0) {
    --current_;
    // Parts after the current one are left alone, since they are rewound on entry.
    ok = part()->rewind() && ok;
  }
  return ok;
}

bool ConsecutiveInputStorage::seek_end() {
  bool ok = true;
  for (current_ = 0; !at_end_marker(); ++current_) ok = part()->seek_end() && ok;
  return ok;
}
