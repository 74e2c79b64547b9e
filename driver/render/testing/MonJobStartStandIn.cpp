/*
 * Answers MonJobStart from one file-wide state, which a MonJobStartStandIn fills when built and
 * resets when destroyed, so two must not overlap. With none alive the answer is -1 and the name
 * buffer stays untouched.
 */
#include "driver/render/testing/MonJobStartStandIn.h"

#include <string>

#include "driver/common/JobServices.h"

namespace {

struct StandInState {
  int answer = -1;
  std::u16string jobName;
  int calls = 0;
};
StandInState gState;

constexpr std::size_t kJobNameChars = 65;

}  // namespace

namespace mon_test {

MonJobStartStandIn::MonJobStartStandIn(int answer, const char16_t* jobName) {
  gState = StandInState{answer, jobName, 0};
}
MonJobStartStandIn::~MonJobStartStandIn() { gState = StandInState{}; }
int MonJobStartStandIn::calls() const { return gState.calls; }

}  // namespace mon_test

int MonJobStart(RmPdev*, WCHAR* jobName) {
  ++gState.calls;
  if (gState.answer == 0 && jobName != nullptr) {
    // Longer names are cut to 64 characters, which leaves the last of the 65 places for the
    // terminator.
    const std::size_t n =
        gState.jobName.size() < kJobNameChars - 1 ? gState.jobName.size() : kJobNameChars - 1;
    gState.jobName.copy(jobName, n);
    jobName[n] = 0;
  }
  return gState.answer;
}
