// The job stamp as the graphics library's answers make it: any 768-byte job
// record and any 44-byte annotation answer. The composition reads each text
// field within its size, refuses page boxes that are not finite or larger
// than the page, and always leaves annotation mode with its closing escape.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "driver/common/EscapeRecords.h"
#include "driver/settings/items/DdmItemIo.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingRecords.h"
#include "driver/ui/DocEvent.h"
#include "platform/gdi/gdi_api.h"

namespace {

struct Answers {
  JobInfoRecord job;
  AnnotationQuery answer;
  int drawing = 0;  // annotation mode: 1 on, 0 off
};

// A settings buffer with the stamp's font (10 points), colour and resolution.
BYTE* Settings() {
  static BYTE* settings = [] {
    auto* buffer = new BYTE[kSettingsBufferSize]();
    LOGFONTW font{};
    font.lfHeight = 10;
    font.lfEscapement = 450;
    std::memcpy(font.lfFaceName, u"Arial", 12);
    // A structure is written from a slot that holds its address.
    const LOGFONTW* slot = &font;
    if (ItemSetValue(357, buffer, nullptr, 9, sizeof font, &slot) != kItemOk ||
        !DdmWriteInt(20, buffer, nullptr, 600))
      std::abort();
    return buffer;
  }();
  return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(JobInfoRecord) + sizeof(AnnotationQuery)) return 0;
  auto answers = std::make_unique<Answers>();
  std::memcpy(&answers->job, data, sizeof answers->job);
  std::memcpy(&answers->answer, data + sizeof answers->job, sizeof answers->answer);
  Answers* a = answers.get();
  HDC dc = platform::create_recording_printer_dc(
      [a](int escape, const BYTE* in, int inSize, BYTE* out, int outSize) {
        switch (escape) {
          case DRVESC_GET_JOB_INFO:
            if (outSize != 768) return -1;
            std::memcpy(out, &a->job, 768);
            return 1;
          case DRVESC_ANNOTATION_DRAWING:
            if (inSize != 4 || outSize != 4) return -1;
            std::memcpy(&a->drawing, in, 4);
            std::memcpy(out, in, 4);
            return 1;
          default:
            return inSize >= 0 ? 1 : -1;
        }
      });
  DocEventDrawJobStamp(dc, Settings(), &answers->answer);
  if (a->drawing != 0) std::abort();
  DeleteDC(dc);
  return 0;
}
