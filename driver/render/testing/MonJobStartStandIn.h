// Test helper: a recording stand-in of the job controller's document-monitor
// registration (MonJobStart), for the programs that write the job header
// before the controller defines it. While a MonJobStartStandIn lives, the
// registration answers as it was told and counts its calls.
#pragma once

#include <string>

namespace mon_test {

class MonJobStartStandIn {
 public:
  // `answer` 0 registers the job under `jobName`; any other value refuses.
  MonJobStartStandIn(int answer, const char16_t* jobName);
  ~MonJobStartStandIn();
  MonJobStartStandIn(const MonJobStartStandIn&) = delete;
  MonJobStartStandIn& operator=(const MonJobStartStandIn&) = delete;
  int calls() const;
};

}  // namespace mon_test
