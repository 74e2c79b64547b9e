// Old devmodes and device blocks of any content and length, as documents and
// printer data hand them over: the repair answers one of its results, reads
// nothing past the bytes given (ASan watches the exact size) and writes
// nothing past the new record. The input patches the model's own defaults
// (so that the version steps are reached) and chooses the length.
#include <cstring>
#include <memory>
#include <vector>

#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/defaults/DmVerUp.h"
#include "driver/settings/items/SettingRecords.h"
#include "fuzz/FuzzInput.h"
#include "tools/dddc/DddCompiler.h"

namespace {

const char kModel[] =
    "identification \"fuzz\"\nversion \"Version:1.2.0\"\ndata-level 6000\n"
    "model-name \"Fuzz Model\"\n"
    "field 4 u16 99\nfield 5 u8 1\n"
    "size 1 2100 2970\n"
    "paper 9 \"A4\" size=1 margin=1 range=1\n"
    "item 8 \"Paper Size\" type=i16 default=1\n"
    "  value \"A4\" i16:9 link=10:9\n"
    "item 7 \"Orientation\" type=i16 default=1\n"
    "  value \"Portrait\" i16:1\n"
    "  value \"Landscape\" i16:2\n";

DddInstance* Instance() {
  static DddInstance* instance = [] {
    const DddCompileResult r = DddCompile(kModel, "model", "", "common");
    DddInstance* inst = CdddAllocInstance();
    if (!r.ok || inst == nullptr) return inst;
    DFileLoadBytes(r.model.data(), r.model.size(), inst->model, nullptr);
    inst->model->role = kDddModelFile;
    DFileLoadBytes(nullptr, 0, inst->common, inst->model);
    inst->common->role = kDddCommonFile;
    return inst;
  }();
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<BYTE> defaults = [] {
    std::vector<BYTE> both(kSettingsBufferSize + kDeviceSettingsBlockSize);
    DdmBuildDefaults(Instance(), both.data(), both.data() + kSettingsBufferSize, u"Fuzz");
    return both;
  }();
  FuzzInput in(data, size);
  const unsigned choice = in.take(1);
  const bool block = choice & 1;
  const std::size_t recordSize = block ? kDeviceSettingsBlockSize : kDriverDevmodeSize;
  // Mostly the record's own length, so that the version steps are reached.
  const std::size_t length = (choice & 6) != 0 ? recordSize : in.take(2) % 4096;
  const BYTE* start = defaults.data() + (block ? kSettingsBufferSize : 0);
  std::vector<BYTE> old(length);
  if (length > 0) std::memcpy(old.data(), start, length < recordSize ? length : recordSize);
  // Patches: {u16 offset; byte value} each.
  while (in.rest_size() >= 3 && length > 0) {
    const std::size_t at = in.take(2) % length;
    old[at] = static_cast<BYTE>(in.take(1));
  }
  if (block) {
    auto out = std::make_unique<DeviceSettingsBlock>();
    DmVerUpDeviceBlock(old.data(), old.size(), out.get(), Instance());
  } else {
    auto out = std::make_unique<DriverDevmode>();
    DmVerUpDevmode(nullptr, old.data(), old.size(), out.get(), u"Fuzz", Instance());
  }
  return 0;
}
