/*
 * Delivers status reports to two exchangeable receivers and keeps the last code and the reader
 * switches. rst_report() fetches the single centre, made on first use, and passes the report to
 * the messager, then, for codes of 0 or below, to the observer.
 */
#include "raster/core/RstStatusCenter.h"

#include <mutex>
#include <new>

#include "raster/core/RstMutex.h"

namespace {

// The defaults have no state, so they are static objects: making the centre
// can never fail half-way for want of memory for them.
constinit RstObserver g_default_observer;
constinit RstMessager g_default_messager;

RstStatusCenter* g_center = nullptr;

// Installs `next`, or the static default when it is null, and hands the previous receiver to the
// caller. The default is returned as null, because a unique_ptr must not delete a static object.
template <class T>
std::unique_ptr<T> exchange_receiver(std::atomic<T*>& slot, std::unique_ptr<T> next, T* fallback) {
  T* wanted = next ? next.release() : fallback;
  T* previous = slot.exchange(wanted);
  return std::unique_ptr<T>(previous == fallback ? nullptr : previous);
}

}  // namespace

RstStatusCenter::RstStatusCenter()
    : observer_(&g_default_observer), messager_(&g_default_messager) {
  for (auto& s : reader_switches_) s.store(1, std::memory_order_relaxed);
}

RstStatusCenter* RstStatusCenter::instance() {
  // The centre lives until the process ends and is never replaced.
  static std::once_flag once;
  // Runs once even if the allocation gives null; later calls then return null too, which is why
  // rst_report() checks the pointer.
  std::call_once(once, [] {
    RstMutexLock lock(rst_status_mutex);
    g_center = new (std::nothrow) RstStatusCenter();
  });
  return g_center;
}

void RstStatusCenter::report(const void* source, int& code, const std::string& text) {
  if (RstMessager* messager = messager_.load()) messager->notify(source, code, text);
  // Stored before the observer runs, because the default observer throws and the code would
  // otherwise be lost.
  last_code_.store(code, std::memory_order_relaxed);
  if (code <= 0) {
    if (RstObserver* observer = observer_.load()) observer->notify(source, code, text);
  }
}

int32_t RstStatusCenter::exchange_code(int32_t code) {
  RstMutexLock lock(rst_status_mutex);
  return last_code_.exchange(code);
}

std::unique_ptr<RstObserver> RstStatusCenter::set_observer(std::unique_ptr<RstObserver> observer) {
  return exchange_receiver(observer_, std::move(observer), &g_default_observer);
}

std::unique_ptr<RstMessager> RstStatusCenter::set_messager(std::unique_ptr<RstMessager> messager) {
  return exchange_receiver(messager_, std::move(messager), &g_default_messager);
}

bool RstStatusCenter::reader_switch(size_t index) const {
  // An index out of range reads as off, and setting it does nothing.
  if (index >= kReaderSwitchCount) return false;
  return reader_switches_[index].load(std::memory_order_relaxed) != 0;
}

void RstStatusCenter::set_reader_switch(size_t index, bool on) {
  if (index >= kReaderSwitchCount) return;
  reader_switches_[index].store(on ? 1 : 0, std::memory_order_relaxed);
}

int rst_report(int code, const std::string& text) { return rst_report(nullptr, code, text); }

int rst_report(const void* source, int code, const std::string& text) {
  if (RstStatusCenter* center = RstStatusCenter::instance()) center->report(source, code, text);
  return code;
}
