// Test helper: a job whose output channel is open on a printer installed in
// a test root. The printer's port is a file, so the port file holds exactly
// what the printer received; the PDEV holds a fresh job data record and has
// begun its page output.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "driver/common/testing/PdevTestSupport.h"
#include "driver/job/JobData.h"
#include "driver/job/testing/JobTestPrinter.h"
#include "driver/settings/store/testing/SettingsTestPrinter.h"
#include "platform/spooler/spooler.h"
#include "platform/text/wide_string.h"

namespace job_test {

class JobChannel {
 public:
  // `port` is the printer's port: a path (the port file) or a spooler port.
  // `model` is the printer's data file: a sample model whose files (those
  // named after it) are put into the driver folder when missing.
  explicit JobChannel(const char16_t* port = u"C:\\port.prn",
                      std::unique_ptr<pdev_test::TestPdev> pdev = pdev_test::MakeEmptyPdev(),
                      const std::string& model = "KRTM35.DDD")
      : t_(std::move(pdev)) {
    const std::string stem = model.substr(0, model.find('.'));
    for (const auto& entry : std::filesystem::directory_iterator(KRT_MODEL_DIR)) {
      const std::string file = entry.path().filename().string();
      const std::string target = base_.folder() + "/" + file;
      if (file.rfind(stem, 0) == 0 && !std::filesystem::exists(target))
        std::filesystem::copy_file(entry.path(), target);
    }
    printer_ = InstallAndOpen(u"Port KRT", base_.folder(), u"libfenmora.so", port,
                              platform::utf8_to_utf16(model).c_str());
    EXPECT_NE(printer_, nullptr);
    WCHAR document[] = u"channel test";
    WCHAR type[] = u"RAW";
    DOC_INFO_1W doc{document, nullptr, type};
    started_ = printer_ != nullptr && StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&doc));
    EXPECT_TRUE(started_);
    if (started_) StartPagePrinter(printer_);
    t_->pdev.printer = printer_;
    t_->pdev.job.printer = printer_;
    t_->pdev.job.state.flags = kJobStarted | kJobPageOutputBegun;
    t_->pdev.jobData = JobDataCreate(nullptr);
    EXPECT_NE(t_->pdev.jobData, nullptr);
  }
  ~JobChannel() {
    if (t_->pdev.jobData != nullptr) JobDataDestroy(t_->pdev.jobData);
    EndDoc();
    if (printer_ != nullptr) ClosePrinter(printer_);
  }
  JobChannel(const JobChannel&) = delete;
  JobChannel& operator=(const JobChannel&) = delete;

  // Opens the channel on the job's printer handle.
  int Open() { return JobOutputOpen(pdev(), printer_); }
  // Ends the spooler document: the port file is complete afterwards.
  bool EndDoc() {
    if (!started_) return true;
    started_ = false;
    EndPagePrinter(printer_);
    return EndDocPrinter(printer_) != FALSE;
  }
  // What the printer received so far.
  std::string Port() const { return ReadFile(root() + "/c/port.prn"); }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  RmPdev* pdev() { return &t_->pdev; }
  RmJobData* record() { return t_->pdev.jobData; }
  pdev_test::TestPdev& test() { return *t_; }
  HANDLE printer() const { return printer_; }
  std::string root() const { return base_.root(); }
  const settings_test::TestPrinter& base() const { return base_; }

 private:
  settings_test::TestPrinter base_;
  std::unique_ptr<pdev_test::TestPdev> t_;
  HANDLE printer_ = nullptr;
  bool started_ = false;
};

}  // namespace job_test
