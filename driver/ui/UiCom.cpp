/*
 * Loads strings from the resource module, fills in their arguments and shows them in message
 * boxes, and answers small questions about the settings, the model and the document. Formatting
 * goes through one function that checks the arguments against the format string and gives no text
 * at all if anything does not fit. Formatted texts are PsMem blocks that the caller frees, while
 * conflict messages come as a pair released by UiComFreeMessages.
 */
#include "driver/ui/UiCom.h"

#include <cstdio>
#include <cstring>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/changes/CnstDevice.h"
#include "driver/settings/changes/UiCnstIa.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/items/Item.h"
#include "driver/ui/UiComNumber.h"
#include "platform/modules/resource_file.h"
#include "platform/registry/registry_api.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"

namespace {

constexpr int kDefaultCapacity = 256;
constexpr int kFormatChars = 1024;  // format strings are loaded whole
constexpr int kCaptionChars = 128;
constexpr int kMessageChars = 256;
constexpr WORD kItemMonochrome = 270;
constexpr WORD kModelClassMonochrome = 1;
constexpr WORD kModelClassError = 0xFFFF;

// A growing wide text bounded by a limit; appending past it marks it full.
class BoundedText {
 public:
  explicit BoundedText(std::size_t limit) : limit_(limit) {}
  void add(const WCHAR* text, std::size_t length) {
    // Reaching the limit counts as full too, so a limit of 255 holds at most 254 characters. A
    // piece that does not fit is left out whole.
    if (length_ + length >= limit_) {
      full_ = true;
      return;
    }
    for (std::size_t i = 0; i < length; ++i) text_[length_ + i] = text[i];
    length_ += length;
  }
  void add(const char* ascii) {
    WCHAR wide[32];
    std::size_t n = 0;
    for (; ascii[n] != 0 && n < 31; ++n) wide[n] = static_cast<WCHAR>(ascii[n]);
    add(wide, n);
  }
  bool full() const { return full_; }
  std::size_t length() const { return length_; }
  const WCHAR* data() const { return text_; }

 private:
  WCHAR text_[4096] = {};
  std::size_t limit_;
  std::size_t length_ = 0;
  bool full_ = false;
};

std::size_t Length(const WCHAR* text) {
  std::size_t n = 0;
  if (text != nullptr) {
    while (text[n] != 0) ++n;
  }
  return n;
}

// Loads string `id` of `module` into a new tracked text of `chars`
// characters; null when it is missing or does not fit whole.
WCHAR* LoadText(HINSTANCE module, UINT id, int chars) {
  if (module == nullptr) return nullptr;
  auto* text = static_cast<WCHAR*>(PSMEM_ALLOC(static_cast<std::size_t>(chars) * sizeof(WCHAR)));
  if (text == nullptr) return nullptr;
  const int length = LoadStringW(module, id, text, chars);
  // LoadStringW cuts a long string to chars - 1 characters, so a result of that length may be
  // incomplete and is refused: with 32, a length of 30 passes and 31 does not.
  if (length <= 0 || length >= chars - 1) {
    PSMEM_FREE(text);
    return nullptr;
  }
  return text;
}

// Frees its text at the end of the scope, so early returns need no cleanup. A copy would free the
// same block twice.
struct TrackedText {
  WCHAR* p = nullptr;
  ~TrackedText() {
    if (p != nullptr) PSMEM_FREE(p);
  }
};

}  // namespace

HINSTANCE UiGetResourceModule() { return LibGetResourceInstance(); }

// Expands the format into a local buffer and allocates only at the end, so the earlier failure
// paths have nothing to free. Capacity counts the terminator and must be 2 to 4096, the buffer's
// size. The result is null for a bad capacity, an unknown conversion, an argument of the wrong
// kind or a wrong number of arguments.
WCHAR* UiComFormatText(const WCHAR* format, int capacity, std::initializer_list<UiFormatArg> args) {
  if (format == nullptr || capacity <= 1 || capacity > 4096) return nullptr;
  BoundedText out(static_cast<std::size_t>(capacity) - 1);
  const UiFormatArg* next = args.begin();
  for (const WCHAR* p = format; *p != 0 && !out.full(); ++p) {
    if (*p != u'%') {
      out.add(p, 1);
      continue;
    }
    // A format that ends in '%' lands on the terminator here and returns null below, before the
    // loop could step past it.
    ++p;
    if (*p == u'%') {
      out.add(u"%", 1);
      continue;
    }
    if (*p == u'l' || *p == u'h') ++p;
    if (next == args.end()) return nullptr;  // more conversions than arguments
    const UiFormatArg& arg = *next++;
    char digits[16];
    switch (*p) {
      case u's':
        if (!arg.isText) return nullptr;
        out.add(arg.text != nullptr ? arg.text : u"", Length(arg.text));
        break;
      case u'd':
      case u'i':
        if (arg.isText) return nullptr;
        std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(arg.number));
        out.add(digits);
        break;
      case u'u':
      case u'x':
      case u'X': {
        if (arg.isText) return nullptr;
        const char* conversion = *p == u'u' ? "%lu" : (*p == u'x' ? "%lx" : "%lX");
        // The cast to DWORD prints negative numbers as 32 bits: -1 becomes ffffffff for %x and
        // 4294967295 for %u.
        std::snprintf(digits, sizeof digits, conversion,
                      static_cast<unsigned long>(static_cast<DWORD>(arg.number)));
        out.add(digits);
        break;
      }
      default:
        return nullptr;  // a conversion these texts do not use
    }
  }
  // Unused arguments are an error as well: "%d" with two numbers gives null.
  if (out.full() || next != args.end()) return nullptr;
  auto* text = static_cast<WCHAR*>(PSMEM_ALLOC(static_cast<std::size_t>(capacity) * sizeof(WCHAR)));
  if (text == nullptr) return nullptr;
  std::memcpy(text, out.data(), out.length() * sizeof(WCHAR));
  text[out.length()] = 0;
  return text;
}

BOOL UiComLoadFormat(WCHAR** text, int capacity, UINT stringId,
                     std::initializer_list<UiFormatArg> args) {
  if (text == nullptr) return FALSE;
  *text = nullptr;
  if (capacity <= 0) capacity = kDefaultCapacity;
  TrackedText format{LoadText(UiGetResourceModule(), stringId, kFormatChars)};
  if (format.p == nullptr) return FALSE;
  *text = UiComFormatText(format.p, capacity, args);
  return *text != nullptr ? TRUE : FALSE;
}

// Each id loads a string unless it is kUiGivenText, in which case the caller's pointer is used.
// Returns -1 with no box shown when a string cannot be loaded or the text is null, otherwise the
// result of MessageBoxW.
int UiComMessageBox(HWND window, int captionId, const WCHAR* caption, UINT type, int textId,
                    const WCHAR* text) {
  HINSTANCE module = UiGetResourceModule();
  WCHAR captionText[kCaptionChars] = {};
  WCHAR messageText[kMessageChars] = {};
  if (captionId != kUiGivenText) {
    if (module == nullptr ||
        LoadStringW(module, static_cast<UINT>(captionId), captionText, kCaptionChars) <= 0)
      return -1;
    caption = captionText;
  }
  if (textId != kUiGivenText) {
    // The caller's text is dropped first, so a failed load ends in -1 instead of showing it.
    text = nullptr;
    if (module != nullptr &&
        LoadStringW(module, static_cast<UINT>(textId), messageText, kMessageChars) > 0)
      text = messageText;
  }
  if (text == nullptr) return -1;
  return MessageBoxW(window, text, caption, type);
}

void UiComShowNotOpened(HWND window) {
  constexpr int kStringNotOpened = 5460;
  UiComMessageBox(window, static_cast<int>(kUiStringWarningCaption), nullptr,
                  MB_ICONWARNING | MB_OK, kStringNotOpened, nullptr);
}

void UiComShowMissing(HWND window, const WCHAR* path) {
  constexpr UINT kStringMissing = 5462;
  WCHAR* text = nullptr;
  if (path == nullptr || !UiComLoadFormat(&text, 0, kStringMissing, {path})) return;
  UiComMessageBox(window, static_cast<int>(kUiStringWarningCaption), nullptr,
                  MB_ICONWARNING | MB_OK, kUiGivenText, text);
  PSMEM_FREE(text);
}

// Gives 1 and a text the caller frees, or 0. The format string must take exactly three texts, in
// the order low, high, unit.
int UiComFormatRange(HINSTANCE module, LONG low, LONG high, int decimals, BOOL inch, WCHAR** text) {
  if (text == nullptr) return 0;
  *text = nullptr;
  WCHAR lowText[24] = {};
  WCHAR highText[24] = {};
  const DWORD flags = kUiDecimalFixed;
  if (!UiComFormatDecimal(lowText, 24, decimals, TRUE, flags, low) ||
      !UiComFormatDecimal(highText, 24, decimals, TRUE, flags, high))
    return 0;
  TrackedText unit{LoadText(module, inch ? kUiStringInches : kUiStringMillimetres, 32)};
  TrackedText format{LoadText(module, kUiStringRangeFormat, kFormatChars)};
  if (unit.p == nullptr || format.p == nullptr) return 0;
  *text = UiComFormatText(format.p, kDefaultCapacity, {lowText, highText, unit.p});
  return *text != nullptr ? 1 : 0;
}

int UiComSetUnitLabels(HWND window, BOOL inch, const int* controlIds) {
  if (window == nullptr || controlIds == nullptr) return 0;
  WCHAR unit[32] = {};
  HINSTANCE module = UiGetResourceModule();
  if (module == nullptr ||
      LoadStringW(module, inch ? kUiStringInches : kUiStringMillimetres, unit, 32) <= 0)
    return 0;
  // The list ends at a 0, which therefore cannot be a control id.
  for (const int* id = controlIds; *id != 0; ++id) SetDlgItemTextW(window, *id, unit);
  return 1;
}

// Returns 0 on failure and 1 otherwise; 1 with null in `messages` means there is nothing to
// report. The checks run in order and share two slots: the first two checks use slot 0, and the
// device options take slot 0 if it is still empty and slot 1 if not. The caller releases the pair
// with UiComFreeMessages.
int UiComCheckConflicts(const ResModule* module, HANDLE printer, DddInstance* instance,
                        void* settings, void* device, BOOL checkForms, DWORD checks,
                        BOOL documentSheet, int stringId, UiComMessages** messages) {
  if (messages == nullptr) return 0;
  *messages = nullptr;
  auto* pair = static_cast<UiComMessages*>(PSMEM_ALLOC(sizeof(UiComMessages)));
  if (pair == nullptr) return 0;
  const auto fail = [&pair]() {
    UiComFreeMessages(&pair);
    return 0;
  };
  if ((checks & kUiCheckIdAndPasscode) != 0) {
    WCHAR* text = nullptr;
    if (CnstDevCheckIdAndPasscode(checkForms, module, printer, instance, settings, device, stringId,
                                  &text) == kCnstDevChanged) {
      pair->text[0] = text;
    } else if (text != nullptr) {
      PSMEM_FREE(text);
    }
  }
  if (documentSheet) {
    WORD papers[kUiChangedPaperSlots] = {};
    const int changed = UiCnstIaListChangedPapers(printer, settings, device, instance, papers);
    if (changed == 0) return fail();
    // Only -1 leads to the margin reset and the paper text; 0 is a failure, and other results pass
    // on without a text.
    if (changed == -1) {
      const CnstContext ctx{instance, settings, device};
      if (UiCnstIaResetPaperMargins(printer, &ctx, papers) == 0) return fail();
      if (UiCnstIaFormatPaperList(module, &ctx, stringId, papers, &pair->text[0], true) == 0)
        return fail();
    }
  }
  if ((checks & kUiCheckDeviceOptions) != 0) {
    WCHAR* text = nullptr;
    if (CnstDevCheckDeviceOptions(module, printer, instance, settings, device, &text) == 11 &&
        text != nullptr) {
      pair->text[pair->text[0] == nullptr ? 0 : 1] = text;
    } else if (text != nullptr) {
      PSMEM_FREE(text);
    }
  }
  if (pair->text[0] == nullptr && pair->text[1] == nullptr) {
    UiComFreeMessages(&pair);
    return 1;
  }
  *messages = pair;
  return 1;
}

// Status 0 with a null result means that slot n is empty; status 1 means a null pair or an n other
// than 0 and 1. The text still belongs to the pair.
const WCHAR* UiComGetMessageText(const UiComMessages* messages, int n, int* status) {
  if (messages == nullptr || n < 0 || n > 1) {
    if (status != nullptr) *status = 1;
    return nullptr;
  }
  if (status != nullptr) *status = 0;
  return messages->text[n];
}

void UiComFreeMessages(UiComMessages** messages) {
  if (messages == nullptr || *messages == nullptr) return;
  for (WCHAR* text : (*messages)->text) {
    if (text != nullptr) PSMEM_FREE(text);
  }
  PSMEM_FREE(*messages);
  *messages = nullptr;
}

// Finds out by trying: a value is written under HKEY_LOCAL_MACHINE and deleted again, and any
// error in writing gives FALSE.
BOOL UiComHasAdminRights() {
  const DWORD one = 1;
  if (RegSetValueExW(HKEY_LOCAL_MACHINE, u"WriteCheck", 0, REG_DWORD,
                     reinterpret_cast<const BYTE*>(&one), sizeof one) != ERROR_SUCCESS)
    return FALSE;
  RegDeleteValueW(HKEY_LOCAL_MACHINE, u"WriteCheck");
  return TRUE;
}

// Model class 1 gives 2 and other valid classes give 1. UiComGetColorMode numbers monochrome the
// other way round, so the two results cannot be mixed.
int UiComGetColorClass(DddInstance* instance) {
  if (instance == nullptr) return -1;
  const WORD modelClass = DdmGetModelClass(instance);
  if (modelClass == kModelClassError) return -1;
  return modelClass == kModelClassMonochrome ? 2 : 1;
}

int UiComGetColorMode(void* settings, DddInstance* instance) {
  if (settings == nullptr || instance == nullptr) return -1;
  const WORD modelClass = DdmGetModelClass(instance);
  if (modelClass == kModelClassError) return -1;
  // A monochrome model answers 1 without a look at the settings; on other models the answer is 1
  // only if item 270 is 1.
  if (modelClass == kModelClassMonochrome) return 1;
  WORD type = 0;
  DWORD size = 0;
  ULONGLONG value = 0;
  if (ItemGetValue(kItemMonochrome, settings, nullptr, &type, &size, &value) != 0) return -1;
  return value == 1 ? 1 : 2;
}

BOOL UiComTestFeatureBit(const UiDocument* document, DWORD bits) {
  // One common bit is enough: bits 6 matches feature bits 2.
  return document != nullptr && (document->featureBits & bits) != 0 ? TRUE : FALSE;
}

void UiComSetUnitsFlag(UiDocument* document, int v) {
  if (document != nullptr) document->unitsFlag = v == 1 ? 1 : 0;
}

BOOL UiComGetItemValue(const UiCtrlContext* context, WORD itemId, ULONGLONG* value) {
  // Ids from kUiFirstPseudoItem on are refused before ItemGetValue is reached, and `value` is then
  // left untouched.
  if (context == nullptr || value == nullptr || itemId >= kUiFirstPseudoItem) return FALSE;
  WORD type = 0;
  DWORD size = 0;
  *value = 0;
  return ItemGetValue(itemId, context->settings, context->device, &type, &size, value) == 0 ? TRUE
                                                                                            : FALSE;
}
