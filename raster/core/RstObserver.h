// Receiver of the error reports (codes of 0 and below) of the status centre.
#pragma once

#include <cstdint>
#include <string>

class RstObserver {
 public:
  virtual ~RstObserver() = default;

  // Told about a report with a code of 0 or below. The default throws
  // RstStatus with the code and the text; an installed observer may return,
  // and may change the code.
  virtual void notify(const void* source, int& code, const std::string& text);
};
