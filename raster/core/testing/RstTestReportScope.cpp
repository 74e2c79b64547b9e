/*
 * Collects what the status centre reports while a scope is alive. The constructor swaps in two
 * small listeners that append to the scope's lists, and the destructor puts the earlier ones back.
 * Listeners and accessors share one mutex. Since each scope restores what it found, nested scopes
 * must end in reverse order of their creation.
 */
#include "raster/core/testing/RstTestReportScope.h"

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

class RstTestReportScope::Observer : public RstObserver {
 public:
  explicit Observer(RstTestReportScope* scope) : scope_(scope) {}
  void notify(const void* source, int& code, const std::string& text) override {
    {
      // The error is recorded before any throw, so errors() lists it even when an exception
      // follows, and the inner block releases the mutex first.
      std::lock_guard<std::mutex> lock(scope_->mutex_);
      scope_->errors_.push_back({code, text, source});
    }
    if (scope_->throw_errors_) throw RstStatus(code, text);
  }

 private:
  RstTestReportScope* scope_;
};

class RstTestReportScope::Messager : public RstMessager {
 public:
  explicit Messager(RstTestReportScope* scope) : scope_(scope) {}
  void notify(const void* source, int& code, const std::string& text) override {
    std::lock_guard<std::mutex> lock(scope_->mutex_);
    scope_->messages_.push_back({code, text, source});
  }

 private:
  RstTestReportScope* scope_;
};

RstTestReportScope::RstTestReportScope(bool throw_errors) : throw_errors_(throw_errors) {
  RstStatusCenter* center = RstStatusCenter::instance();
  previous_observer_ = center->set_observer(std::make_unique<Observer>(this));
  previous_messager_ = center->set_messager(std::make_unique<Messager>(this));
}

RstTestReportScope::~RstTestReportScope() {
  RstStatusCenter* center = RstStatusCenter::instance();
  // The installed listeners hold a bare pointer to this scope, so they are replaced before its
  // members go.
  center->set_observer(std::move(previous_observer_));
  center->set_messager(std::move(previous_messager_));
}

std::vector<RstTestReportScope::Report> RstTestReportScope::messages() const {
  // Returns a copy made under the lock, so the caller can walk it while further reports arrive.
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

std::vector<RstTestReportScope::Report> RstTestReportScope::errors() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return errors_;
}

int RstTestReportScope::last_error() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return errors_.empty() ? 1 : errors_.back().code;
}

bool RstTestReportScope::has_error(int code, const std::string& text) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Report& r : errors_) {
    if (r.code == code && r.text == text) return true;
  }
  return false;
}
