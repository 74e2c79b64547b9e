// DrvEscape with escape codes, sizes and bytes from the input, one call
// after another on one PDEV of the monochrome sample model with a page
// open: every buffer is a heap block of exactly the size given (ASan
// watches), some outputs overlap their inputs, and the settings and device
// block that an escape may replace are put back before each input. What
// the job information escape stores is freed after each input.
//
// Input: one byte of job state (flags, pages per sheet, switches), one of
// extended-escape state, then calls of: code selector (1 byte; above the
// table a raw 16-bit code follows), input size (2), output size (2), an
// overlap byte, and the input's bytes.
#include <cstring>
#include <memory>
#include <vector>

#include "driver/common/RenderServices.h"
#include "driver/common/RmPdev.h"
#include "driver/job/JobData.h"
#include "driver/render/EscJobSetting.h"
#include "driver/render/Escape.h"
#include "driver/render/VirtualPrinter.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "fuzz/FuzzInput.h"
#include "platform/text/wide_string.h"

namespace {

constexpr ULONG kCodes[] = {8,      17,     20,     4209,   4210,   4211,   4212,
                            0x5001, 0x5002, 0x5003, 0x5004, 0x5005, 0x5006, 0x5007,
                            0x5008, 0x5009, 0x500A, 0x500B, 0x5010};
constexpr size_t kCodeCount = sizeof kCodes / sizeof kCodes[0];
constexpr LONG kA4Width = 152390;
constexpr LONG kA4Height = 215521;

struct Target {
  RmPdev pdev{};
  DeviceSettingsBlock device{};
  SettingsBuffer baseSettings{};
  DeviceSettingsBlock baseDevice{};
  DddInstance* instance = nullptr;
  SURFOBJ surface{};

  Target() {
    pdev.signature = pdev.trailingSignature = kRmPdevSignature;
    pdev.deviceBlock = &device;
    const std::u16string path = platform::utf8_to_utf16(std::string(KRT_MODEL_DIR) + "/KRTM35.DDD");
    instance = CdddOpenPath(path.c_str());
    if (instance != nullptr) {
      DdmBuildDefaults(instance, &pdev.settings, &device, u"Fuzz KRT");
      pdev.modelFile = instance->model;
      pdev.commonFile = instance->common;
    }
    baseSettings = pdev.settings;
    baseDevice = device;
    for (PageGeometry* g : {&pdev.documentGeometry, &pdev.outputGeometry}) {
      g->paperWidth = kA4Width;
      g->paperLength = kA4Height;
    }
    pdev.jobData = JobDataCreate(nullptr);
    pdev.objects.virtualPrinter = VpCreate(&pdev, 0);
    JobPageSetup& setup = pdev.job.pageSetup;
    setup.resolutionX = setup.resolutionY = 600;
    setup.logicalPage.width = setup.logicalPage.printableWidth = 2100;
    setup.logicalPage.height = setup.logicalPage.printableHeight = 2970;
    surface.dhpdev = reinterpret_cast<DHPDEV>(&pdev);
  }
};

Target& TheTarget() {
  static Target* target = new Target();  // lives as long as the process
  return *target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Target& t = TheTarget();
  RmPdev& p = t.pdev;
  FuzzInput in(data, size);
  p.settings = t.baseSettings;
  t.device = t.baseDevice;
  const uint32_t job = in.take(1);
  p.job.state = JobState{};
  // A started job has its page open, as the controller leaves it between
  // DrvStartPage and DrvSendPage: a page the escapes opened themselves would
  // stay with a job that this target never ends.
  p.job.state.flags = static_cast<LONG>(job & 0xF);
  if ((p.job.state.flags & kJobStarted) != 0) p.job.state.flags |= kJobPageDrawingOpen;
  p.job.state.counters.logicalPages = static_cast<WORD>((job >> 4) & 3);
  p.job.state.counters.side = static_cast<WORD>((job >> 6) & 1);
  p.job.settings = JobSettings{};
  p.job.settings.pagesPerSide = static_cast<WORD>((job >> 7) ? 2 : (job & 1));
  p.job.settings.overlayPerPage = (job >> 5) & 1;
  p.job.settings.overlayPerSheet = (job >> 6) & 1;
  p.job.settings.jobInfoPresent = 1;
  for (int i = 0; i < 6; ++i) p.job.settings.jobInfoMarkers[i] = (job >> i) & 1 ? -1 : SHORT(i);
  const uint32_t ext = in.take(1);
  static constexpr DWORD kVersions[] = {0x1010501, 0x1010601, 0x1010701, 0x1020001};
  EscJobSettingInit(&p.escJobSetting, kVersions[ext & 3], (ext >> 2) & 1, (ext >> 3) & 1);
  p.escJobSetting.mode = (ext >> 4) & 1;
  p.escJobSetting.transferCounter = (ext >> 5) & 1 ? 0x3FFE : 0;
  p.ddiState = (ext >> 6) & 1 ? DWORD{kDdiDocumentStarted} : DWORD{0};
  p.clipState = 0;
  while (in.rest_size() > 0) {
    const uint32_t selector = in.take(1);
    const ULONG code = selector < kCodeCount ? kCodes[selector]
                       : selector >= 0xF0    ? in.take(2)
                                             : kCodes[selector % kCodeCount];
    ULONG cjIn = in.take(2);
    const ULONG cjOut = in.take(2);
    const uint32_t overlap = in.take(1);
    if (cjIn > in.rest_size()) cjIn = static_cast<ULONG>(in.rest_size());
    std::unique_ptr<BYTE[]> input(cjIn != 0 ? new BYTE[cjIn] : nullptr);
    if (cjIn != 0) std::memcpy(input.get(), in.rest(), cjIn);
    for (ULONG i = 0; i < cjIn; ++i) in.take(1);
    std::unique_ptr<BYTE[]> output(cjOut != 0 ? new BYTE[cjOut] : nullptr);
    if (cjOut != 0) std::memset(output.get(), 0xA5, cjOut);
    if (overlap == 0xEE && cjIn != 0) {
      // Output inside the input: refused untouched.
      DrvEscapeImpl(&t.surface, code, cjIn, input.get(), cjIn - cjIn / 2, input.get() + cjIn / 2);
      continue;
    }
    DrvEscapeImpl(&t.surface, code, cjIn, input.get(), cjOut, output.get());
  }
  EscJobInfoFree(&p);
  return 0;
}
