// Release of an owned memory block (a line buffer or table made with new[]):
// frees it and leaves the holder null, so a second release does nothing.
#pragma once

#include <memory>

template <typename T>
void rst_free_owned_buffer(T*& holder) {
  delete[] holder;
  holder = nullptr;
}

template <typename T>
void rst_free_owned_buffer(std::unique_ptr<T[]>& holder) {
  holder.reset();
}
