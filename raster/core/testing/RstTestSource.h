// In-memory source node for tests: delivers the lines it is given under the
// header it is given. A line shorter than the line size is a short read; fewer
// lines than the header's height is data that ends early. Counts reset, skip
// and end in its log, and records its deletion there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"
#include "raster/core/testing/RstTestLog.h"

class RstTestSource : public RstRead {
 public:
  struct Config {
    RstHeader header;
    std::vector<std::vector<uint8_t>> lines;
    unsigned line_bytes = 0;  // 0: the default of RstRead
    std::string name = "source";
    RstTestLog* log = nullptr;
    bool initiate_result = true;
  };

  // Null when initiate fails (the node is then ended).
  static RstTestSource* create(Config config);
  // A source of `header` whose lines are full and filled by pattern_lines.
  static RstTestSource* create(const RstHeader& header, RstTestLog* log = nullptr,
                               const std::string& name = "source");

  // Full raw lines for a header, each byte a function of (seed, line, column).
  static std::vector<std::vector<uint8_t>> pattern_lines(const RstHeader& header,
                                                         uint32_t seed = 0);

  using RstRoot::end;
  void end(RstRoot* from) override;
  void header(RstHeader& header) override { header = config_.header; }
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override;
  void reset() override;
  unsigned line_bytes() override;

  // Index of the next line read delivers.
  size_t position() const { return position_; }
  // Lines delivered by read (not by skip) since creation.
  size_t reads() const { return reads_; }

 protected:
  explicit RstTestSource(Config config);
  ~RstTestSource() override;
  bool initiate() override;

 private:
  void record(const char* event);

  Config config_;
  size_t position_ = 0;
  size_t reads_ = 0;
};
