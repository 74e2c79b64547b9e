/*
 * Turns print settings into an object that holds ready-made transforms, matrices and an optional
 * engine library, then applies them to pixels. ColorCnvCreate reads the settings into a plain
 * record and builds the object from it; a null pointer or zero handle in the object means that
 * part is not applied. ColorCnvPrepareImage must run before a conversion, because it rebuilds
 * `steps`, the bit set that the convert and flush functions obey. The engine bit in `steps`
 * outlives a single image and follows the batch key stored in the image list. ColorCnvDestroy
 * releases what the object owns.
 */
#include "driver/render/ColorCnv.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "driver/common/RmPdev.h"
#include "driver/job/Pd.h"
#include "driver/render/ColorJud.h"
#include "driver/render/ImgLnk.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/base/Res.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "platform/files/file_api.h"
#include "platform/files/path_map.h"
#include "platform/modules/modules.h"
#include "platform/ui/message_box.h"

namespace {

enum : WORD {
  kItemMonochrome = 270,
  kItemAdjustMask = 273,
  kItemPlainBrightness = 274,
  kItemAdjustBrightness = 277,
  kItemPlainSaturation = 278,
  kItemAdjustSaturation = 281,
  kItemPlainContrast = 282,
  kItemAdjustContrast = 285,
  kItemMatching = 286,
  kItemWhitePoint = 287,
  kItemGamma = 288,
  kItemProfile1 = 289,
  kItemProfile2 = 290,
  kItemEngineMode = 291,
  kItemProfile1On = 1303,
  kItemImageProfileOn = 1304,
  kItemImagesUseProfile1 = 1305,
  kItemTextGreyFlag = 1306,
  kItemGraphicsGreyFlag = 1309,
  kItemTextColourFlag = 1308,
  kItemGraphicsColourFlag = 1311,
  kItemAdjustInUse = 1314,
};

// The settings store indexes into these tables, not the values: white point 1 selects 6500 and
// gamma 3 selects 22.
constexpr int kStandardWhites[3] = {5000, 6500, 9300};
constexpr int kStandardGammas[5] = {10, 14, 18, 22, 26};
constexpr int kEngineLibraryKind = 4;
constexpr int kEngineDataKind = 1;
// ColorCnvCreate returns these two codes to its caller when the user declines to go on without the
// profile.
constexpr int kResultProfile1 = -3;
constexpr int kResultProfile2 = -4;
constexpr WORD kBatchNew = 6, kBatchContinues = 7, kBatchNone = 8;

// Reads a numeric item at the width it presents, switched-off items as 0.
bool ReadItem(const SettingsBuffer* settings, WORD id, LONG* value) {
  // An unknown id fails here, whereas an item that is switched off succeeds with 0. Callers
  // therefore treat false as a broken settings buffer or catalogue, not as "off".
  const SettingItemDef* row = ItemFindRow(id);
  if (row == nullptr) return false;
  // The presented type wins over the stored type when the row has one, since that is the width the
  // caller is meant to see.
  WORD type = row->presentedType != 0 ? row->presentedType : row->type;
  DWORD size = 0;
  ULONGLONG slot = 0;
  // The item engine takes its buffers as writable; reads do not write.
  if (ItemGetValueIfAvailable(id, const_cast<SettingsBuffer*>(settings), nullptr, &type, &size,
                              &slot) != 0)
    return false;
  *value = type == kItemTypeI16 ? static_cast<SHORT>(slot & 0xFFFF) : static_cast<LONG>(slot);
  return true;
}

// A text item as a new string; empty when missing or switched off.
std::u16string ReadText(const SettingsBuffer* settings, WORD id) {
  WORD type = kItemTypeText;
  DWORD size = 0;
  ULONGLONG slot = 0;
  if (ItemGetValueIfAvailable(id, const_cast<SettingsBuffer*>(settings), nullptr, &type, &size,
                              &slot) != 0 ||
      type != kItemTypeText)
    return {};
  const WCHAR* text = nullptr;
  // For text the slot carries a pointer rather than a number. The string is copied at once, so the
  // result does not depend on the settings buffer afterwards.
  std::memcpy(&text, &slot, sizeof text);
  return text != nullptr ? std::u16string(text) : std::u16string();
}

// What the settings ask for.
struct ColorCnvSettings {
  WORD features = 0;
  SHORT brightness = 0, saturation = 0, contrast = 0;                 // items 277, 281, 285
  SHORT plainBrightness = 0, plainSaturation = 0, plainContrast = 0;  // 274, 278, 282
  LONG whitePoint = 0, gamma = 0;
  LONG imagesUseProfile1 = 0;
  LONG engineMode = 0;
  std::u16string profile1, profile2;
};

// Converts the items into feature bits. The seven items read first must all be readable, some of
// them just for that check; if one is not, the record comes back with no features and creation
// still succeeds with an object that changes nothing.
ColorCnvSettings ColorCnvReadSettings(const SettingsBuffer* settings) {
  ColorCnvSettings s;
  LONG monochrome, adjustInUse, mask, matching, textGrey, graphicsGrey, engine;
  if (!ReadItem(settings, kItemMonochrome, &monochrome) ||
      !ReadItem(settings, kItemAdjustInUse, &adjustInUse) ||
      !ReadItem(settings, kItemAdjustMask, &mask) ||
      !ReadItem(settings, kItemMatching, &matching) ||
      !ReadItem(settings, kItemTextGreyFlag, &textGrey) ||
      !ReadItem(settings, kItemGraphicsGreyFlag, &graphicsGrey) ||
      !ReadItem(settings, kItemEngineMode, &engine))
    return s;
  LONG a = 0, b = 0, c = 0;
  // At most one matrix is requested, as the two branches exclude each other. With adjustInUse 1
  // and mask 3, neither applies: bit 4 is clear, and the plain branch needs adjustInUse to differ
  // from 1. Three zero values also request nothing, which saves a pass over the pixels.
  if (adjustInUse == 1 && (mask & 4) != 0) {
    if (ReadItem(settings, kItemAdjustBrightness, &a) &&
        ReadItem(settings, kItemAdjustSaturation, &b) &&
        ReadItem(settings, kItemAdjustContrast, &c) && (a != 0 || b != 0 || c != 0)) {
      s.features |= kColorCnvAdjustMatrix;
      s.brightness = static_cast<SHORT>(a), s.saturation = static_cast<SHORT>(b),
      s.contrast = static_cast<SHORT>(c);
    }
  } else if (adjustInUse != 1 && (mask & 7) != 0) {
    if (ReadItem(settings, kItemPlainBrightness, &a) &&
        ReadItem(settings, kItemPlainSaturation, &b) &&
        ReadItem(settings, kItemPlainContrast, &c) && (a != 0 || b != 0 || c != 0)) {
      s.features |= kColorCnvPlainMatrix;
      s.plainBrightness = static_cast<SHORT>(a), s.plainSaturation = static_cast<SHORT>(b),
      s.plainContrast = static_cast<SHORT>(c);
    }
  }
  // The values are stored even when the range check fails; only the feature bit tells
  // ColorCnvBuild that they may be used. Matching is 1 here and 2 below, so the built-in transform
  // and profile 1 are never requested together and can share transform1.
  if (matching == 1 && ReadItem(settings, kItemWhitePoint, &s.whitePoint) &&
      ReadItem(settings, kItemGamma, &s.gamma) && s.whitePoint >= 0 && s.whitePoint < 6 &&
      s.gamma >= 0 && s.gamma < 10)
    s.features |= kColorCnvBuiltIn;
  if (matching == 2) {
    LONG on = 0;
    // The name is read before its switch is tested, because the image profile check below also
    // looks at it.
    s.profile1 = ReadText(settings, kItemProfile1);
    if (ReadItem(settings, kItemProfile1On, &on) && on == 1 && !s.profile1.empty())
      s.features |= kColorCnvProfile1;
    LONG images = 0;
    if (ReadItem(settings, kItemImageProfileOn, &images) && images == 1 &&
        ReadItem(settings, kItemImagesUseProfile1, &s.imagesUseProfile1)) {
      s.profile2 = ReadText(settings, kItemProfile2);
      // The image profile is requested only if the source it points to has a name: profile 1 when
      // imagesUseProfile1 is 1, profile 2 when it is 0. Other values request nothing.
      if ((s.imagesUseProfile1 == 1 && !s.profile1.empty()) ||
          (s.imagesUseProfile1 == 0 && !s.profile2.empty()))
        s.features |= kColorCnvImageProfile;
    }
  }
  if (engine != 0) s.features |= kColorCnvEngine;
  s.engineMode = engine;
  return s;
}

// The POSIX path of a profile named by the settings: a bare name lies in
// the system's colour folder; every path is confined to the folders the
// driver may use. Empty when the path is refused.
std::string ResolveProfilePath(const std::u16string& name) {
  std::u16string path = name;
  if (name.find_first_of(u"\\/") == std::u16string::npos) {
    WCHAR system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    // GetSystemDirectoryW returns 0 on failure and the needed size when the buffer is too small,
    // so a length of MAX_PATH or more means the buffer holds no usable path.
    if (length == 0 || length >= MAX_PATH) return {};
    path = std::u16string(system, length) + u"\\spool\\drivers\\color\\" + name;
  }
  std::string resolved;
  if (platform::resolve_path(path, &resolved) != ERROR_SUCCESS) return {};
  return resolved;
}

// A refused path and a file that does not load give the same answer, so the caller shows one
// warning for both.
bool LoadProfile(ColorTransform* transform, const std::u16string& name) {
  const std::string path = ResolveProfilePath(name);
  return !path.empty() && ColorTransformLoadIcc(transform, path.c_str()) == 0;
}

// Asks whether to go on without the failing profile: true for OK.
bool WarnProfileUnusable(ResModule* resources, const std::u16string& path) {
  static constexpr char16_t kFixedText[] =
      u"ICCプロファイルが使用できません。\n色補正を実施せず印刷処理を続行します。";
  WCHAR format[512] = {};
  std::u16string text = kFixedText;
  // The built-in text is used when there is no resource module or the string is missing. It says
  // that the ICC profile cannot be used and that printing goes on without colour correction.
  if (resources != nullptr && ResLoadString(resources, 1, format, 512) > 0) {
    // The format holds one %s for the profile's path.
    const std::u16string f = format;
    const std::size_t at = f.find(u"%s");
    // The path is spliced in by hand instead of through a formatting call, so percent signs in a
    // file name stay literal. A format without %s is shown as it is.
    text = at == std::u16string::npos ? f : f.substr(0, at) + path + f.substr(at + 2);
  }
  // Anything but OK counts as a refusal, including the 0 that MessageBoxW returns when it cannot
  // show the box.
  return MessageBoxW(GetActiveWindow(), text.c_str(), u"not use message",
                     MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
}

// Fills the object's pointers from the requested features. Only a profile failure is reported,
// with its name in `failedPath`; a matrix, built-in transform or engine that cannot be set up
// leaves its pointer or handle empty and the step is later skipped.
int ColorCnvBuild(ColorCnvObject* object, const ColorCnvSettings& s, HANDLE printer,
                  std::u16string* failedPath) {
  int result = 0;
  if (s.features & kColorCnvAdjustMatrix) {
    if (ColorAdjustBuildMatrix(&object->matrix3, s.brightness, s.saturation, s.contrast) == 0)
      object->imageMatrix = &object->matrix3;
  }
  if (s.features & kColorCnvPlainMatrix) {
    if (ColorAdjustBuildMatrix(&object->matrix1, s.plainBrightness, s.plainSaturation,
                               s.plainContrast) == 0)
      object->imageMatrix = &object->matrix1;
  }
  if (s.features & kColorCnvBuiltIn) {
    // White points 3 to 5 and gammas 5 to 9 pass the bounds but name nothing.
    if (s.whitePoint < 3 && s.gamma < 5 &&
        ColorTransformSetStandard(&object->transform1, kStandardWhites[s.whitePoint],
                                  kStandardGammas[s.gamma]) == 0)
      object->builtIn = &object->transform1;
  }
  if (s.features & kColorCnvProfile1) {
    if (LoadProfile(&object->transform1, s.profile1)) {
      object->profile1 = &object->transform1;
    } else {
      result = kResultProfile1;
      *failedPath = s.profile1;
    }
  }
  // Skipped once profile 1 has failed, so `failedPath` and the result describe the same profile.
  // If the user then accepts the warning, images run without any profile.
  if ((s.features & kColorCnvImageProfile) && result == 0) {
    if (s.imagesUseProfile1 == 1) {
      // This shares the record instead of loading it twice. profile1 is still null if its own
      // switch was off, and then images get no profile step.
      object->imageProfile = object->profile1;
    } else if (LoadProfile(&object->transform2, s.profile2)) {
      object->imageProfile = &object->transform2;
    } else {
      result = kResultProfile2;
      *failedPath = s.profile2;
    }
  }
  // Without a printer handle there is nowhere to look up the engine's files, so the object is
  // built without an engine.
  if ((s.features & kColorCnvEngine) && object->engineHandle == 0 && printer != nullptr) {
    WCHAR* library = PdGetDependentFilePath(printer, kEngineLibraryKind);
    WCHAR* data = library != nullptr ? PdGetDependentFilePath(printer, kEngineDataKind) : nullptr;
    if (library != nullptr && data != nullptr) ColorCnvLoadEngine(object, library, data);
    // Both paths are owned here and are released whether or not the engine loaded.
    if (library != nullptr) PSMEM_FREE(library);
    if (data != nullptr) PSMEM_FREE(data);
  }
  return result;
}

// Can be called on a partly loaded engine or on none, which is why each entry point is tested
// before use. The handle must go before FreeLibrary, because the functions that release it live in
// that library. The pointers are cleared afterwards since they would point into unloaded code.
void ReleaseEngine(ColorCnvObject* object) {
  if (object->engineHandle != 0) {
    if (object->deleteParam != nullptr) object->deleteParam(object->engineHandle);
    if (object->freeVmc != nullptr) object->freeVmc(object->engineHandle);
    object->engineHandle = 0;
  }
  if (object->engineLibrary != nullptr) FreeLibrary(object->engineLibrary);
  object->engineLibrary = nullptr;
  object->loadVmc = nullptr;
  object->freeVmc = nullptr;
  object->paramBegin = nullptr;
  object->param = nullptr;
  object->paramEnd = nullptr;
  object->deleteParam = nullptr;
  object->colorConvert = nullptr;
}

template <typename F>
F Entry(HMODULE library, const char* name) {
  return reinterpret_cast<F>(GetProcAddress(library, name));
}

// Pixel count of a width x height image, or 0 when it is empty or too large
// for a buffer of three bytes a pixel.
std::uint64_t PixelCount(LONG width, LONG height) {
  if (width <= 0 || height <= 0) return 0;
  // Two positive LONG values multiply to less than 2^62, so the product cannot overflow 64 bits.
  // The limit below then keeps count * 3 within one PSMEM block.
  const std::uint64_t count =
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  return count <= kPsMemMaxBlock / 3 ? count : 0;
}

// Blocks from PSMEM_ALLOC have to go back through PSMEM_FREE, so a unique_ptr to them needs this
// deleter instead of the default one.
struct PsMemDeleter {
  void operator()(void* block) const { PSMEM_FREE(block); }
};
using Buffer = std::unique_ptr<BYTE, PsMemDeleter>;

}  // namespace

int ColorCnvLoadEngine(ColorCnvObject* object, const WCHAR* libraryPath, const WCHAR* dataPath) {
  if (object == nullptr || libraryPath == nullptr || dataPath == nullptr) return 1;
  // A second call keeps the engine already loaded and ignores the new paths.
  if (object->engineHandle != 0) return 0;
  ReleaseEngine(object);
  HMODULE library = LoadLibraryW(libraryPath);
  if (library == nullptr) return 1;
  // Stored before the lookups so that ReleaseEngine can unload the library on each failure path
  // below.
  object->engineLibrary = library;
  object->loadVmc = Entry<VmcLoad>(library, "Vmc_LoadVmc32");
  object->freeVmc = Entry<VmcFree>(library, "Vmc_FreeVmc32");
  object->paramBegin = Entry<VmcBegin>(library, "Vmc_CreateParam_Begin32");
  object->param = Entry<VmcParam>(library, "Vmc_CreateParam32");
  object->paramEnd = Entry<VmcEnd>(library, "Vmc_CreateParam_End32");
  object->deleteParam = Entry<VmcDelete>(library, "Vmc_DeleteParam32");
  object->colorConvert = Entry<VmcConvert>(library, "Vmc_ColorConvert32");
  // All seven entry points are required, as the flush code calls them without testing each one.
  if (object->loadVmc == nullptr || object->freeVmc == nullptr || object->paramBegin == nullptr ||
      object->param == nullptr || object->paramEnd == nullptr || object->deleteParam == nullptr ||
      object->colorConvert == nullptr) {
    ReleaseEngine(object);
    return 1;
  }
  object->engineHandle = object->loadVmc(dataPath);
  if (object->engineHandle == 0) {
    ReleaseEngine(object);
    return 1;
  }
  return 0;
}

int ColorCnvCreate(ColorCnvObject** out, const SettingsBuffer* settings, ResModule* resources,
                   HANDLE printer) {
  if (out == nullptr) return -1;
  *out = nullptr;
  if (settings == nullptr) return -1;
  auto* object = static_cast<ColorCnvObject*>(PSMEM_ALLOC(sizeof(ColorCnvObject)));
  if (object == nullptr) return -2;
  // The block is raw memory with no constructor run. Zeroing it makes every pointer null and the
  // engine handle 0, which ColorCnvDestroy and the step tests rely on if the build stops halfway.
  std::memset(object, 0, sizeof(ColorCnvObject));
  ColorTransformReset(&object->transform1);
  ColorTransformReset(&object->transform2);
  int result = 0;
  // Reading the settings builds strings and may throw. The object is held by a raw pointer, so it
  // is destroyed here before the exception travels on; `*out` is still null then.
  try {
    const ColorCnvSettings s = ColorCnvReadSettings(settings);
    object->features = s.features;
    object->engineMode = static_cast<WORD>(s.engineMode);
    std::u16string failed;
    result = ColorCnvBuild(object, s, printer, &failed);
    // If the user accepts, the object is kept with the failing profile's pointer null, so
    // conversion simply omits that step.
    if (result != 0 && WarnProfileUnusable(resources, failed)) result = 0;
  } catch (...) {
    ColorCnvDestroy(&object);
    throw;
  }
  if (result != 0) {
    ColorCnvDestroy(&object);
    return result;
  }
  *out = object;
  return 0;
}

int ColorCnvDestroy(ColorCnvObject** object) {
  if (object == nullptr) return -1;
  ColorCnvObject* o = *object;
  if (o == nullptr) return 0;
  // The pointers share the two records; each record is reset once.
  ColorTransformReset(&o->transform1);
  ColorTransformReset(&o->transform2);
  // This reads the handle and library from the object, so it must come before the block is freed.
  // Clearing the caller's pointer afterwards makes a repeated call return 0 without effect.
  ReleaseEngine(o);
  PSMEM_FREE(o);
  *object = nullptr;
  return 0;
}

// Compares an image with the key of the previous one and stores the updated key. In the key a
// dimension of 0 means "may vary". After 100x20, an image of 100x30 answers 7 and sets the height
// to 0; 100x5 then also answers 7, while 80x30 no longer matches the width and answers 6 with a
// fresh key.
int ColorCnvBatchCheck(ImageLinkState* imageLinks, LONG width, LONG height, WORD bitsPerPixel,
                       BYTE ropKind, DWORD rop, WORD callerCode) {
  ColorCnvBatchKey key{};
  if (ImgLnkGetLastImage(imageLinks, &key) != 0) return -1;
  const auto w = static_cast<DWORD>(width);
  const auto h = static_cast<DWORD>(height);
  int answer = kBatchNew;
  const bool eligible = (bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32) &&
                        ropKind == 2 && rop == 0xCC;
  if (!eligible) {
    // Clearing the key ends the current batch: the next eligible image cannot match an empty key
    // and starts a new one.
    key = ColorCnvBatchKey{};
    answer = kBatchNone;
  } else if (key.callerCode == callerCode && key.bitsPerPixel == bitsPerPixel &&
             (key.width != 0 || key.height != 0)) {
    // Both dimensions are still fixed, so this is the second image or a repeat of the first size.
    // The dimension that matches becomes the fixed one; if both match, neither is released yet.
    if (key.width != 0 && key.height != 0) {
      if (key.width == w) {
        if (key.height != h) key.height = 0;
        answer = kBatchContinues;
      } else if (key.height == h) {
        key.width = 0;
        answer = kBatchContinues;
      }
    } else if (key.width == 0 ? key.height == h : key.width == w) {
      answer = kBatchContinues;
    }
  }
  // The last two fields keep the size of the batch's first image, while width and height may later
  // be set to 0.
  if (answer == kBatchNew) key = {callerCode, bitsPerPixel, w, h, w, h};
  if (ImgLnkSetLastImage(imageLinks, &key) != 0) return -1;
  return answer;
}

int ColorCnvPrepareImage(ColorCnvObject* object, ImageLinkState* imageLinks,
                         const SettingsBuffer* settings, RmPdev* pdev, const BYTE* bits, LONG width,
                         LONG height, WORD bitsPerPixel, BYTE ropKind, DWORD rop, WORD callerCode) {
  if (object == nullptr || settings == nullptr || imageLinks == nullptr || pdev == nullptr ||
      bits == nullptr)
    return -1;
  LONG monochrome = 0, engineMode = 0;
  if (!ReadItem(settings, kItemMonochrome, &monochrome) ||
      !ReadItem(settings, kItemEngineMode, &engineMode))
    return -1;
  object->engineMode = static_cast<WORD>(engineMode);
  // Only the engine bit survives from the previous image, because it belongs to the batch. The
  // others are rebuilt, so a grey step from an earlier image does not linger.
  WORD steps = object->steps & kColorCnvStepEngine;
  if (object->imageMatrix != nullptr) steps |= kColorCnvStepMatrix;
  if (object->builtIn != nullptr) steps |= kColorCnvStepBuiltIn;
  if (object->imageProfile != nullptr) steps |= kColorCnvStepProfile;
  object->steps = steps;
  if (object->engineMode != 0 && object->engineHandle != 0) {
    const int answer =
        ColorCnvBatchCheck(imageLinks, width, height, bitsPerPixel, ropKind, rop, callerCode);
    if (answer == kBatchNone || answer == kBatchNew) {
      // The flush comes before the engine bit changes, so images queued for the previous batch are
      // still handled with the setting they were queued under.
      if (BltFlushBand(pdev, 1) != 0) return -1;
      if (answer == kBatchNone)
        object->steps &= ~kColorCnvStepEngine;
      else
        object->steps |= kColorCnvStepEngine;
    } else if (answer == kBatchContinues) {
      object->steps |= kColorCnvStepEngine;
    }
  }
  if (monochrome == 1) object->steps |= kColorCnvStepGrey;
  return 0;
}

int ColorCnvConvertImage(ColorCnvObject* object, const BYTE* source, BYTE* destination, LONG width,
                         LONG height, const BYTE* paletteSource, BYTE* paletteDestination,
                         WORD paletteCount, WORD format, WORD bitsPerPixel) {
  if (object == nullptr || source == nullptr || destination == nullptr) return -1;
  std::uint64_t count = 0;
  const BYTE* in = source;
  BYTE* out = destination;
  if (format == kColorJudFormatDirect24 && bitsPerPixel == 24) {
    count = PixelCount(width, height);
    // PixelCount answers 0 for both empty and oversized images. Positive dimensions tell them
    // apart: an empty image goes on with a count of 0 and succeeds.
    if (count == 0 && width > 0 && height > 0) return -1;  // too large
  } else if (format == kColorJudFormatIndexed &&
             (bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8) &&
             paletteSource != nullptr && paletteDestination != nullptr) {
    // For an indexed image only the colour table is converted, three bytes an entry; the pixel
    // indexes are not touched here.
    count = paletteCount;
    in = paletteSource;
    out = paletteDestination;
  } else {
    return -1;
  }
  const auto n = static_cast<std::size_t>(count);
  // The engine bit is masked out, since the engine needs a whole batch and runs only in
  // ColorCnvFlushImages.
  const WORD steps = object->steps & (kColorCnvStepBuiltIn | kColorCnvStepProfile |
                                      kColorCnvStepMatrix | kColorCnvStepGrey);
  if (steps == 0) {
    if (in != out && n != 0) std::memmove(out, in, n * 3);
    return 1;
  }
  // At least one byte is requested, so an empty image does not look like a failed allocation.
  Buffer work(static_cast<BYTE*>(PSMEM_ALLOC(std::max<std::size_t>(n * 3, 1))));
  if (!work) return -1;
  // Each step reads the previous result and writes the other buffer; the
  // first writes the destination.
  const BYTE* current = in;
  BYTE* next = out;
  // Swaps the buffers after a step. With three steps the data goes source, destination, work,
  // destination and ends in place; with two it ends in the work buffer and is copied back at the
  // end.
  const auto advance = [&] {
    current = next;
    next = next == out ? work.get() : out;
  };
  if (steps & kColorCnvStepBuiltIn) {
    ColorTransformApply(object->builtIn, current, next, n);
    advance();
  }
  if (steps & kColorCnvStepProfile) {
    ColorTransformApply(object->imageProfile, current, next, n);
    advance();
  }
  if (steps & kColorCnvStepMatrix) {
    ColorAdjustApply(object->imageMatrix, current, next, n);
    advance();
  }
  int result = 1;
  std::size_t bytes = n * 3;
  if (steps & kColorCnvStepGrey) {
    // The pixels are passed as a single row of n, or as zero rows when there are none. Grey has to
    // come last, because its output has one byte a pixel and the other steps expect three.
    BgrToInvertedGrey(current, next, static_cast<LONG>(n), n != 0 ? 1 : 0);
    advance();
    result = 2;
    // For four pixels the final copy moves 4 bytes instead of 12.
    bytes = n;
  }
  if (current != out && bytes != 0) std::memcpy(out, current, bytes);
  return result;
}

// Runs in two passes because the engine must see all queued images before it can correct the
// first. Pass one applies the transforms and feeds the engine; pass two lets the engine convert
// and then applies the matrix. The grey step is not applied here.
int ColorCnvFlushImages(ColorCnvObject* object, ImageLinkState* imageLinks, int keepEngine) {
  if (object == nullptr || imageLinks == nullptr) return -1;
  ImageLinkNode* node = nullptr;
  if (ImgLnkGetEnd(imageLinks, 1, &node) != 0) return 0;
  if (keepEngine == 0) object->steps &= ~kColorCnvStepEngine;
  // Remembered separately from `engine`, which may be switched off midway, so that deleteParam
  // still matches the earlier paramBegin.
  const bool engineAtStart =
      (object->steps & kColorCnvStepEngine) != 0 && object->engineHandle != 0;
  if (engineAtStart &&
      object->paramBegin(object->engineHandle, static_cast<BYTE>(object->engineMode)) != 0)
    return -6;
  bool engine = engineAtStart;
  const WORD transformSteps = object->steps & (kColorCnvStepBuiltIn | kColorCnvStepProfile);
  const bool matrix = (object->steps & kColorCnvStepMatrix) != 0 && object->imageMatrix != nullptr;
  if (transformSteps == 0 && !matrix && !engine) return 0;

  // One pass over the links; `work` converts the pixels of one link in place
  // of a work buffer and answers 0 or the error.
  const auto pass = [&](auto&& work) -> int {
    ImageLinkNode* link = nullptr;
    for (int at = ImgLnkGetEnd(imageLinks, 1, &link); at == 0;
         at = ImgLnkNext(imageLinks, link, &link)) {
      BYTE* bits = nullptr;
      HGLOBAL handle = nullptr;
      ImageRecord record{};
      if (ImgLnkLockBits(link, &bits, &handle) != 0) return -1;
      if (ImgLnkGetRecord(link, &record) != 0) {
        ImgLnkUnlockBits(link, bits, handle);
        return -1;
      }
      const std::uint64_t count =
          PixelCount(static_cast<LONG>(record.width), static_cast<LONG>(record.height));
      // Only whole direct-colour images are converted.
      if (count == 0 || count * 3 > record.imageBytes) {
        ImgLnkUnlockBits(link, bits, handle);
        continue;
      }
      // Large enough for the steps, because the test above ensures that imageBytes is at least
      // three bytes a pixel.
      Buffer buffer(static_cast<BYTE*>(PSMEM_ALLOC(static_cast<std::size_t>(record.imageBytes))));
      if (!buffer) {
        ImgLnkUnlockBits(link, bits, handle);
        return -2;
      }
      const int result = work(bits, buffer.get(), record, static_cast<std::size_t>(count));
      ImgLnkUnlockBits(link, bits, handle);
      if (result != 0) return result;
    }
    return 0;
  };

  int result = pass([&](BYTE* bits, BYTE* work, const ImageRecord& record, std::size_t n) {
    BYTE* current = bits;
    if (transformSteps & kColorCnvStepBuiltIn) {
      ColorTransformApply(object->builtIn, current, work, n);
      current = work;
    }
    if (transformSteps & kColorCnvStepProfile) {
      // Writes to whichever buffer does not hold the current pixels: back to `bits` after a
      // built-in step, otherwise to `work`.
      ColorTransformApply(object->imageProfile, current, current == work ? bits : work, n);
      current = current == work ? bits : work;
    }
    if (engine && object->param(object->engineHandle, current, static_cast<LONG>(record.width),
                                static_cast<LONG>(record.height)) != 0)
      return -6;
    // The second pass starts from `bits`, and `work` is freed after this link, so the result has
    // to end up there.
    if (current == work) std::memcpy(bits, work, n * 3);
    return 0;
  });
  if (result == 0 && engine) {
    // An answer of 1 drops the engine for this batch without an error, and the matrix is still
    // applied. Any other non-zero answer fails the flush.
    const WORD end = object->paramEnd(object->engineHandle);
    if (end == 1) {
      object->steps &= ~kColorCnvStepEngine;
      engine = false;
    } else if (end != 0) {
      result = -6;
    }
  }
  if (result == 0 && (engine || matrix)) {
    result = pass([&](BYTE* bits, BYTE* work, const ImageRecord& record, std::size_t n) {
      BYTE* current = bits;
      if (engine) {
        if (object->colorConvert(object->engineHandle, bits, work, static_cast<LONG>(record.width),
                                 static_cast<LONG>(record.height)) != 0)
          return -6;
        current = work;
      }
      if (matrix) {
        // After the engine the matrix writes straight back into `bits`, so no copy is needed.
        // Alone it writes to `work`, which is copied back below.
        BYTE* target = current == work ? bits : work;
        ColorAdjustApply(object->imageMatrix, current, target, n);
        current = target;
      }
      if (current == work) std::memcpy(bits, work, n * 3);
      return 0;
    });
  }
  // Reached on success and on errors from either pass, so the parameters begun above are released
  // once.
  if (engineAtStart) object->deleteParam(object->engineHandle);
  return result;
}

// Performs no conversion. The items are read only to confirm that the settings can be read, each
// value overwriting the last, and `kind` chooses the text flags (0) or the graphics flags (1).
int ColorCnvPrepareSolid(ColorCnvObject* object, const LONG* judgementState, RmPdev* pdev,
                         const SettingsBuffer* settings, const BYTE* source, BYTE* destination,
                         LONG width, LONG height, int kind) {
  if (object == nullptr || judgementState == nullptr || pdev == nullptr || settings == nullptr ||
      source == nullptr || destination == nullptr || (kind != 0 && kind != 1))
    return -1;
  LONG value = 0;
  if (!ReadItem(settings, kItemMonochrome, &value)) return -1;
  const WORD first = kind == 0 ? kItemTextGreyFlag : kItemGraphicsGreyFlag;
  const WORD second = kind == 0 ? kItemTextColourFlag : kItemGraphicsColourFlag;
  if (!ReadItem(settings, first, &value) || !ReadItem(settings, second, &value)) return -1;
  if (width >= 65536 || height >= 65536) return -5;
  const std::uint64_t count = PixelCount(width, height);
  // Source and destination may overlap, hence memmove. An empty size copies nothing and still
  // answers 1.
  if (count != 0 && source != destination)
    std::memmove(destination, source, static_cast<std::size_t>(count) * 3);
  return 1;
}

// Reflects the engine bit as the latest prepare or flush call left it, so the answer can change
// between images of one job.
int ColorCnvGetMode(const ColorCnvObject* object) {
  if (object == nullptr) return -1;
  return (object->steps & kColorCnvStepEngine) != 0 ? 4 : 3;
}
