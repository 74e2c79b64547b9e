// Receiver of every report of the status centre, warnings included.
#pragma once

#include <string>

class RstMessager {
 public:
  virtual ~RstMessager() = default;

  // Told about every report before the code is recorded; may change the code.
  // The default does nothing.
  virtual void notify(const void* source, int& code, const std::string& text);
};
