// Settings buffers, device blocks and texts of any content drive the job
// header of every model code: the input patches the PDEV's settings buffer
// and device block, sets the label-area inputs, the second output, the
// model code and the texts (user name, job and document names, job
// identifier). Every text handed to the outputs must be one well-formed PJL
// line: it begins with "@PJL" (the first after the UEL), ends in one line
// feed, holds no CR, ESC or other control byte and fits its buffer.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "driver/common/JobServices.h"
#include "driver/common/RenderServices.h"
#include "driver/common/RmPdev.h"
#include "driver/job/RmJobData.h"
#include "driver/settings/base/Lib.h"
#include "driver/settings/items/Item.h"
#include "fuzz/FuzzInput.h"
#include "platform/system/system_info.h"
#include "platform/text/code_page.h"

namespace {

bool first_line = true;

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

std::size_t BufferOf(const char* line) {
  if (StartsWith(line, "@PJL JOB NAME = ") || StartsWith(line, "@PJL EOJ NAME = ")) return 128;
  if (StartsWith(line, "@PJL DEFAULT LABELSTRING = ")) return 512;
  if (StartsWith(line, "@PJL COMMENT OID_ATT_JOB_NAME ")) return 256;
  return 64;
}

void CheckLine(const char* text) {
  if (text == nullptr) std::abort();
  const char* line = text;
  if (first_line) {
    if (!StartsWith(text, "\x1b%-12345X")) std::abort();
    line += 9;
    first_line = false;
  }
  if (!StartsWith(line, "@PJL")) std::abort();
  const std::size_t n = std::strlen(line);
  if (n + 1 > BufferOf(line) || line[n - 1] != '\n') std::abort();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const auto b = static_cast<unsigned char>(line[i]);
    if (b < 0x20 || b == 0x7F) std::abort();
  }
}

// Up to `max` UTF-16 units from the input, terminated.
std::u16string TakeText(FuzzInput& in, std::size_t max) {
  std::u16string text;
  const std::size_t length = in.take(1) % (max + 1);
  for (std::size_t i = 0; i < length && in.rest_size() >= 2; ++i) {
    const auto c = static_cast<char16_t>(in.take(2));
    if (c == 0) break;
    text += c;
  }
  return text;
}

void CopyText(WCHAR* out, std::size_t capacity, const std::u16string& text) {
  const std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(out, text.data(), n * sizeof(WCHAR));
  out[n] = 0;
}

constexpr WORD kModelCodeItem = 4625;
const WORD kModels[] = {2817, 2818, 2819, 2820, 2821, 2822, 2823, 2824,
                        2825, 2826, 2827, 2828, 0,    1,    65535};

}  // namespace

int OutWriteString(RmPdev*, const char* text) {
  CheckLine(text);
  return 1;
}
int OutWriteStringSecond(RmPdev*, const char*) {
  std::abort();  // the header writes to the main output only
}
PageOutputParams* JobGetPageBlock(RmJobData* jobData) {
  return jobData != nullptr ? &jobData->page : nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::set_ansi_code_page(932);
  LibInitModule(nullptr, u"" KRT_IVREL_DIR "/libfenmora.so");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  auto pdev = std::make_unique<RmPdev>();
  auto block = std::make_unique<DeviceSettingsBlock>();
  auto job = std::make_unique<RmJobData>();
  pdev->signature = kRmPdevSignature;
  pdev->trailingSignature = kRmPdevSignature;
  pdev->deviceBlock = block.get();
  const unsigned choice = in.take(1);
  if (choice & 1) pdev->jobData = job.get();
  job->page.labelMargin = (choice >> 1) & 1;
  job->page.labelMarginMode = static_cast<LONG>(in.take(1)) - 1;
  job->page.paperKind = static_cast<LONG>(in.take(1)) - 1;
  job->page.paperOrientation = static_cast<LONG>(in.take(1)) - 1;
  const WORD model = kModels[in.take(1) % (sizeof kModels / sizeof kModels[0])];

  platform::set_user_name(TakeText(in, 300));
  CopyText(pdev->job.names.spoolName, kJobSpoolNameChars + 1, TakeText(in, kJobSpoolNameChars));
  CopyText(pdev->job.names.documentName, kJobDocumentNameChars + 1,
           TakeText(in, kJobDocumentNameChars));
  const bool named = (choice & 4) != 0;
  const std::u16string jobName = TakeText(in, 200);

  // Patches: {which record; u16 offset; byte value} each.
  auto* settings = reinterpret_cast<BYTE*>(&pdev->settings);
  while (in.rest_size() >= 4) {
    const bool device = in.take(1) & 1;
    BYTE* bytes = device ? block->bytes : settings;
    const std::size_t length = device ? sizeof block->bytes : sizeof pdev->settings;
    const std::size_t at = in.take(2) % length;
    bytes[at] = static_cast<BYTE>(in.take(1));
  }
  // The model code (device item 4625) is chosen from the known codes and a
  // few others, after the patches so that every writer is reached.
  const SettingItemDef* row = ItemFindRow(kModelCodeItem);
  if (row == nullptr) std::abort();
  const WORD type = row->presentedType != 0 ? row->presentedType : row->type;
  ULONGLONG value = model;
  ItemSetValue(kModelCodeItem, settings, block.get(), type, ItemTypeValueSize(type), &value);

  first_line = true;
  PjlWriteHeader(pdev.get(), named ? jobName.c_str() : nullptr);
  platform::set_user_name(std::nullopt);
  return 0;
}
