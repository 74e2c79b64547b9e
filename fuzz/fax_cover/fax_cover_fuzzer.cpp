// Fax blocks and fax settings of any content drive the cover page's text
// stream on a printer of the fax model: the input gives the fax block (its
// two job texts and destination entries), the destination chosen, the
// resolution and the bytes of every text and number field the cover page
// reads (no terminator is promised). The stream must never be longer than
// its estimated size, and the buffer is exactly that size, so a write past
// it is caught.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/common/RmPdev.h"
#include "driver/job/FaxRecords.h"
#include "driver/job/FaxStream.h"
#include "driver/settings/base/Lib.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/store/NonDev.h"
#include "fuzz/FuzzInput.h"
#include "platform/spooler/spooler.h"
#include "platform/system/system_root.h"
#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"

namespace {

HANDLE g_printer = nullptr;

// The settings the cover page reads: numbers and texts, whole fields.
constexpr WORD kItems[] = {20,   21,   378,  379,  380,  1804, 1805, 1806, 1807,
                           1808, 1809, 1820, 1821, 1822, 1823, 4629, 4631};

// Fills an item's field with input bytes.
void Fill(FuzzInput& in, BYTE* settings, BYTE* device, WORD id) {
  const SettingItemRange* range = ItemFindRange(id);
  const SettingItemDef* row = range != nullptr ? ItemFindRow(range, id) : nullptr;
  if (row == nullptr) std::abort();
  BYTE* base = range->area == kItemAreaDevice      ? device
               : range->area == kItemAreaNonDevice ? settings + kDriverDevmodeSize
                                                   : settings;
  const std::size_t width = row->size != 0 ? row->size : ItemTypeValueSize(row->type);
  for (std::size_t i = 0; i < width; ++i) base[row->offset + i] = static_cast<BYTE>(in.take(1));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::set_ansi_code_page(932);
  platform::set_oem_code_page(932);
  LibInitModule(nullptr, u"" KRT_IVREL_DIR "/libfenmora.so");
  static platform::ScopedTestRoot root;
  const std::string folder = root.path() + "/drivers/x64/3";
  std::filesystem::create_directories(folder);
  for (const char* file : {"KRTF30.DDD", "KRTF30CM.DDD"})
    std::filesystem::copy_file(std::string(KRT_MODEL_DIR) + "/" + file, folder + "/" + file);
  platform::PrinterSetup s;
  s.name = u"Fax KRT-F30";
  s.driver_name = u"ZN KRT Driver";
  s.driver_folder = platform::utf8_to_utf16(folder);
  s.driver_path = u"libfenmora.so";
  s.data_file = u"KRTF30.DDD";
  s.port = u"KRT1:";
  if (platform::install_printer(s) != ERROR_SUCCESS ||
      !OpenPrinterW(s.name.c_str(), &g_printer, nullptr))
    std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  auto pdev = std::make_unique<RmPdev>();
  auto block = std::make_unique<DeviceSettingsBlock>();
  pdev->signature = kRmPdevSignature;
  pdev->trailingSignature = kRmPdevSignature;
  pdev->deviceBlock = block.get();
  pdev->printer = g_printer;

  // The fax block: signature and count, then input bytes.
  const DWORD count = 1 + in.take(1) % 3;
  std::vector<BYTE> fax(kFaxBlockHeaderSize + kFaxRecordSize * count, 0);
  std::memcpy(fax.data(), u"VORL001", 16);
  const WORD n = static_cast<WORD>(count);
  std::memcpy(fax.data() + 16, &n, 2);
  for (std::size_t i = 18; i < fax.size() && in.rest_size() > 0; ++i)
    fax[i] = static_cast<BYTE>(in.take(1));
  pdev->job.fax.faxBlock = fax.data();
  const DWORD index = in.take(1) % (count + 1);  // one past the last fails

  auto* settings = reinterpret_cast<BYTE*>(&pdev->settings);
  for (WORD id : kItems) Fill(in, settings, block->bytes, id);

  FaxDestinationRecord destination;
  if (FaxGetDestination(pdev.get(), index, &destination) != 0) {
    if (index < count) std::abort();
    return 0;
  }
  FaxJobRecord job;
  FaxDialPrefixes prefixes;
  if (FaxGetJobRecord(pdev.get(), &job) != 0 || FaxGetDialPrefixes(pdev.get(), &prefixes) != 0)
    std::abort();
  const int estimate = FaxStreamSize(&destination, &job, &prefixes);
  if (estimate < static_cast<int>(kFaxStreamHeadBytes)) std::abort();
  const JobPaperGeometry paper{};
  std::vector<BYTE> stream(static_cast<std::size_t>(estimate));
  const int written = FaxWriteTextStream(&destination, &job, &prefixes, pdev.get(), &paper,
                                         stream.data(), static_cast<DWORD>(estimate));
  if (written > estimate) std::abort();
  // The form-name record fits the length it announces.
  const int nameSize = FaxCoverFormNameSize(pdev.get());
  if (nameSize > 0) {
    std::vector<BYTE> name(static_cast<std::size_t>(nameSize));
    if (FaxWriteFormName(pdev.get(), name.data(), static_cast<DWORD>(nameSize)) != nameSize)
      std::abort();
  }
  return 0;
}
