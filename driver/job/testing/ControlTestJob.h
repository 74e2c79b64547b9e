// Test helper: a job of the controller on a printer of a sample model
// installed in a test root. The printer's port is a file, so the port file
// holds what the printer received; the job objects are doubled
// (testing/JobObjectDoubles.cpp, testing/VpRecorder.cpp) and the step trace
// writes into the root's trace log.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/common/JobServices.h"
#include "driver/common/RmPdev.h"
#include "driver/common/testing/PdevTestSupport.h"
#include "driver/job/JobControl.h"
#include "driver/job/JobData.h"
#include "driver/job/testing/JobChannelTest.h"
#include "driver/job/testing/VpRecorder.h"
#include "driver/settings/base/Trace.h"
#include "driver/settings/defaults/Cddd.h"
#include "platform/text/wide_string.h"

namespace job_test {

// A4 in 1/18432 inch.
inline constexpr LONG kA4Width = pdev_test::kA4Width;
inline constexpr LONG kA4Height = pdev_test::kA4Height;

inline constexpr std::pair<WORD, ULONGLONG> kPlainJob[] = {{16, 1},  {295, 1}, {321, 0}, {270, 1},
                                                           {336, 0}, {12, 1},  {437, 0}, {267, 0},
                                                           {264, 0}, {294, 1}, {7, 1},   {265, 1}};

class ControlJob {
 public:
  explicit ControlJob(const char* model = "KRTM35.DDD", const char16_t* port = u"C:\\port.prn")
      : channel_(port, pdev_test::MakeSamplePdev(model), model) {
    const std::u16string path = platform::utf8_to_utf16(std::string(KRT_MODEL_DIR) + "/" + model);
    instance_ = CdddOpenPath(path.c_str());
    EXPECT_NE(instance_, nullptr);
    RmPdev* p = pdev();
    pdev_test::AttachModelOnA4(p, instance_);
    // The controller makes the job's own record and state.
    JobDataDestroy(p->jobData);
    p->jobData = nullptr;
    p->job.state = JobState{};
    // A plain monochrome job: simplex, one page per side, no poster or
    // booklet, one copy, portrait.
    for (const auto& [id, value] : kPlainJob) EXPECT_EQ(test().set(id, value), 0) << id;
    // The PDEV's enabling sets up the extended-escape state.
    EXPECT_EQ(JobEscStateInit(p), 0);
    TraceSetLogFolder(channel_.root().c_str());
    TraceResetForTest();
    JobSetStepTrace(1);
  }
  ~ControlJob() {
    JobEnd(pdev());
    JobSetStepTrace(0);
    TraceResetForTest();
    TraceSetLogFolder(nullptr);
    if (instance_ != nullptr) CdddClose(instance_);
  }
  ControlJob(const ControlJob&) = delete;
  ControlJob& operator=(const ControlJob&) = delete;

  // DrvStartDoc: JobInit and JobStart; 0 when both succeeded.
  int Start() {
    const int init = JobInit(pdev(), channel_.printer());
    const int start = JobStart(pdev(), u"scenario", nullptr, 0);
    return init | start;
  }
  // DrvStartPage: page output begins once, then the page starts.
  int StartPage() {
    int result = 0;
    if ((pdev()->job.state.flags & kJobPageOutputBegun) == 0) result = JobStartLogicalPage(pdev());
    return result | JobStartPhysicalPage(pdev());
  }

  // The labels of the step trace, in order.
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    const std::string log = JobChannel::ReadFile(std::string(TraceLogPath()));
    std::size_t at = 0;
    while ((at = log.find("ms]", at)) != std::string::npos) {
      at += 3;
      const std::size_t end = log.find('"', at);
      if (end == std::string::npos) break;
      labels.push_back(log.substr(at, end - at));
      at = end;
    }
    return labels;
  }
  // What the printer received, after the spooler document ended.
  std::string Port() {
    channel_.EndDoc();
    return channel_.Port();
  }

  RmPdev* pdev() { return channel_.pdev(); }
  pdev_test::TestPdev& test() { return channel_.test(); }
  JobChannel& channel() { return channel_; }
  VpRecorder& calls() { return recorder_; }

 private:
  JobChannel channel_;
  DddInstance* instance_ = nullptr;
  VpRecorder recorder_;
};

}  // namespace job_test
