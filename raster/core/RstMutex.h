// Process-wide mutexes of the raster library and a scoped lock on them.
#pragma once

#include <mutex>

// An unnamed process-wide mutex. It is constant-initialised, so it can be used
// from any static initialiser, and the thread that holds it may take it again.
class RstMutex {
 public:
  constexpr RstMutex() = default;
  RstMutex(const RstMutex&) = delete;
  RstMutex& operator=(const RstMutex&) = delete;

  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

// Waits for the mutex without time-out on construction, releases it on
// destruction.
class RstMutexLock {
 public:
  explicit RstMutexLock(RstMutex& mutex) : mutex_(mutex) { mutex_.lock(); }
  ~RstMutexLock() { mutex_.unlock(); }
  RstMutexLock(const RstMutexLock&) = delete;
  RstMutexLock& operator=(const RstMutexLock&) = delete;

 private:
  RstMutex& mutex_;
};

// Creation of the status centre and RstStatusCenter::exchange_code.
extern constinit RstMutex rst_status_mutex;
// The one-time build of the process-wide CCITT code tables.
extern constinit RstMutex rst_ccitt_tables_mutex;
// Every use of the PDF engine, which is not reentrant.
extern constinit RstMutex rst_pdf_mutex;
// The build of the JPEG codec's sample range-limit table.
extern constinit RstMutex rst_jpeg_table_mutex;
