// Writer node for tests: each write step reads one line (or chunk) from its
// input and records the bytes it was given. Records end and deletion in its
// log.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "raster/core/RstWrite.h"
#include "raster/core/testing/RstTestLog.h"

class RstTestSink : public RstWrite {
 public:
  // Guard form: null input -2 "RstTestSink::create()".
  static RstTestSink* create(RstRead* input, RstTestLog* log = nullptr,
                             const std::string& name = "sink");

  using RstRoot::end;
  void end(RstRoot* from) override;
  int write() override;

  // Runs write() until it returns 0; returns the number of lines recorded.
  size_t write_all();
  const std::vector<std::vector<uint8_t>>& lines() const { return lines_; }

 protected:
  RstTestSink(RstRead* input, RstTestLog* log, std::string name);
  ~RstTestSink() override;
  bool initiate() override;

 private:
  void record(const char* event);

  RstTestLog* log_;
  std::string name_;
  std::unique_ptr<uint8_t[]> line_;
  unsigned line_bytes_ = 0;
  std::vector<std::vector<uint8_t>> lines_;
};
