// Test helper: a PDEV of a sample model (or of a driver data file compiled
// from the sample sources) behind a surface, as DrvEscape receives it, with
// an optional open page: a job record, a virtual printer and the job state
// of a page being drawn, as the job controller leaves them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/common/RenderServices.h"
#include "driver/common/testing/PdevTestSupport.h"
#include "driver/job/JobData.h"
#include "driver/render/Escape.h"
#include "driver/render/VirtualPrinter.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/testing/CdddTestModels.h"
#include "tools/dddc/DddCompiler.h"

namespace escape_test {

inline std::string ReadSource(const std::string& name) {
  std::ifstream in(std::string(KRT_SOURCE_DIR) + "/data/models/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class EscTarget {
 public:
  // A PDEV over a sample model; with `fieldLine` the monochrome model's
  // "field 4" line (most copies) is replaced by it (an empty line drops it)
  // and the driver data is compiled into a temporary folder.
  explicit EscTarget(const char* model = "KRTM35.DDD", const std::string* fieldLine = nullptr)
      : t_(pdev_test::MakeSamplePdev(model)) {
    if (t_ == nullptr) return;
    std::u16string path = cddd_test::SamplePath(model);
    if (fieldLine != nullptr) {
      std::string source = ReadSource("krt_m35.src");
      const std::string old = "field 4 u16 999";
      const std::size_t at = source.find(old);
      EXPECT_NE(at, std::string::npos);
      if (at != std::string::npos) source.replace(at, old.size(), *fieldLine);
      EXPECT_TRUE(
          folder_.Compile(source, "KRTM35.DDD", ReadSource("krt_common.src"), "KRTM35CM.DDD"));
      path = folder_.wide("KRTM35.DDD");
    }
    instance_ = CdddOpenPath(path.c_str());
    EXPECT_NE(instance_, nullptr);
    RmPdev* p = pdev();
    pdev_test::AttachModelOnA4(p, instance_);
    EXPECT_EQ(t_->set(20, 600), 0);
    surface_.dhpdev = reinterpret_cast<DHPDEV>(p);
  }
  ~EscTarget() {
    if (t_ == nullptr) return;
    EscJobInfoFree(pdev());
    if (pdev()->objects.virtualPrinter != nullptr) VpDestroy(pdev()->objects.virtualPrinter);
    if (pdev()->jobData != nullptr) JobDataDestroy(pdev()->jobData);
    if (instance_ != nullptr) CdddClose(instance_);
  }
  EscTarget(const EscTarget&) = delete;
  EscTarget& operator=(const EscTarget&) = delete;

  bool ok() const { return t_ != nullptr && instance_ != nullptr; }
  RmPdev* pdev() { return &t_->pdev; }
  pdev_test::TestPdev& test() { return *t_; }
  SURFOBJ* surface() { return &surface_; }

  // A page being drawn: job started, page output begun, sheet and page open,
  // a job record and a virtual printer over it, the page set-up of an A4
  // page at 600 dpi.
  void OpenPage() {
    RmPdev* p = pdev();
    p->jobData = JobDataCreate(nullptr);
    ASSERT_NE(p->jobData, nullptr);
    p->objects.virtualPrinter = VpCreate(p, 0);
    ASSERT_NE(p->objects.virtualPrinter, nullptr);
    p->job.state.flags =
        kJobStarted | kJobPageOutputBegun | kJobPhysicalPageOpen | kJobPageDrawingOpen;
    JobPageSetup& setup = p->job.pageSetup;
    setup.resolutionX = setup.resolutionY = 600;
    setup.logicalPage.width = setup.paper.width = 2100;
    setup.logicalPage.height = setup.paper.height = 2970;
    setup.logicalPage.printableWidth = setup.paper.printableWidth = 2100;
    setup.logicalPage.printableHeight = setup.paper.printableHeight = 2970;
  }

  // DrvEscape with the buffers given (an empty or missing vector passes a
  // null pointer).
  ULONG Call(ULONG code, std::vector<BYTE>* in, std::vector<BYTE>* out) {
    return DrvEscapeImpl(&surface_, code, in != nullptr ? static_cast<ULONG>(in->size()) : 0,
                         in != nullptr && !in->empty() ? in->data() : nullptr,
                         out != nullptr ? static_cast<ULONG>(out->size()) : 0,
                         out != nullptr && !out->empty() ? out->data() : nullptr);
  }
  ULONG Call(ULONG code, const void* in, ULONG cjIn, void* out, ULONG cjOut) {
    return DrvEscapeImpl(&surface_, code, cjIn, const_cast<void*>(in), cjOut, out);
  }

 private:
  cddd_test::Folder folder_;
  std::unique_ptr<pdev_test::TestPdev> t_;
  DddInstance* instance_ = nullptr;
  SURFOBJ surface_{};
};

// Little-endian byte buffers.
inline std::vector<BYTE> U32Bytes(DWORD v) {
  std::vector<BYTE> b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}
inline DWORD U32At(const std::vector<BYTE>& b, std::size_t at) {
  DWORD v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
inline WORD U16At(const std::vector<BYTE>& b, std::size_t at) {
  WORD v = 0;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}
inline void Put16(std::vector<BYTE>& b, std::size_t at, WORD v) {
  std::memcpy(b.data() + at, &v, 2);
}
inline void Put32(std::vector<BYTE>& b, std::size_t at, DWORD v) {
  std::memcpy(b.data() + at, &v, 4);
}

}  // namespace escape_test
