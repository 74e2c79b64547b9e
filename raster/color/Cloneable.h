// An object that copies itself, parameters and tables included.
#pragma once

#include <memory>

template <typename T>
class Cloneable {
 public:
  virtual ~Cloneable() = default;
  // A new object of the same most-derived class, owned by the caller; null when
  // memory runs out.
  virtual std::unique_ptr<T> clone() const = 0;
};
