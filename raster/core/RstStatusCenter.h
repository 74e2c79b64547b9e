// The process-wide status centre: every error and warning of the raster
// library is reported here as a code and a text naming the failing class and
// method.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "raster/core/RstMessager.h"
#include "raster/core/RstObserver.h"

class RstStatusCenter {
 public:
  // Number of one-byte format switches of the file readers.
  static constexpr size_t kReaderSwitchCount = 14;

  // The centre, created on first use (once, whichever threads ask); null only
  // when it cannot be allocated, and callers then skip their report.
  static RstStatusCenter* instance();

  // Hands the report to the messager (which may change the code), records the
  // code as the last one and, for a code of 0 or below, hands it to the
  // observer. The default observer throws RstStatus, so such a report does not
  // return; positive codes are warnings and return.
  void report(const void* source, int& code, const std::string& text);

  // Stores a new last code and returns the one it replaces.
  int32_t exchange_code(int32_t code);
  int32_t last_code() const { return last_code_.load(std::memory_order_relaxed); }

  // Installs an observer for codes of 0 and below; with one installed they are
  // passed to it and not thrown. Null restores the default, throwing observer.
  // Returns the observer installed before (null when it was the default), for
  // the caller to restore or delete once no report can still be using it.
  std::unique_ptr<RstObserver> set_observer(std::unique_ptr<RstObserver> observer);
  // The same for the messager, which hears every report.
  std::unique_ptr<RstMessager> set_messager(std::unique_ptr<RstMessager> messager);

  // Format switches of the file readers, all on at creation. An index out of
  // range reads as off and cannot be set.
  bool reader_switch(size_t index) const;
  void set_reader_switch(size_t index, bool on);

  RstStatusCenter(const RstStatusCenter&) = delete;
  RstStatusCenter& operator=(const RstStatusCenter&) = delete;

 private:
  RstStatusCenter();
  ~RstStatusCenter() = default;

  std::atomic<RstObserver*> observer_;
  std::atomic<RstMessager*> messager_;
  std::atomic<int32_t> last_code_{1};
  std::array<std::atomic<uint8_t>, kReaderSwitchCount> reader_switches_;
};

// Reports through the centre when it exists and returns the code as the
// messager and observer left it. `text` names the class and method.
int rst_report(int code, const std::string& text);
int rst_report(const void* source, int code, const std::string& text);
