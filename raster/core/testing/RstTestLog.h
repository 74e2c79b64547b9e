// Event log shared by the nodes of the test kit: which nodes were ended, reset,
// skipped, initiated and deleted, in order. It outlives the nodes it watches.
#pragma once

#include <string>
#include <vector>

class RstTestLog {
 public:
  // Records "<name>.<event>".
  void record(const std::string& name, const std::string& event);
  // Number of records "<name>.<event>".
  int count(const std::string& name, const std::string& event) const;
  // Names of the nodes deleted, in order of deletion.
  std::vector<std::string> deleted() const;
  const std::vector<std::string>& events() const { return events_; }
  void clear() { events_.clear(); }

 private:
  std::vector<std::string> events_;
};
