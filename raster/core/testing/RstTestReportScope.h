// Installs a recording observer and messager on the status centre for the
// life of the scope and restores the previous ones afterwards. Errors are
// recorded and not thrown, unless `throw_errors` is set.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "raster/core/RstMessager.h"
#include "raster/core/RstObserver.h"

class RstTestReportScope {
 public:
  struct Report {
    int code;
    std::string text;
    const void* source;
  };

  explicit RstTestReportScope(bool throw_errors = false);
  ~RstTestReportScope();
  RstTestReportScope(const RstTestReportScope&) = delete;
  RstTestReportScope& operator=(const RstTestReportScope&) = delete;

  // Every report, as the messager heard it.
  std::vector<Report> messages() const;
  // The reports the observer received (codes of 0 and below).
  std::vector<Report> errors() const;
  // Code of the last error, or 1 when there was none.
  int last_error() const;
  // True when an error with this code and text was received.
  bool has_error(int code, const std::string& text) const;

 private:
  class Observer;
  class Messager;

  mutable std::mutex mutex_;
  bool throw_errors_;
  std::vector<Report> messages_;
  std::vector<Report> errors_;
  std::unique_ptr<RstObserver> previous_observer_;
  std::unique_ptr<RstMessager> previous_messager_;
};
