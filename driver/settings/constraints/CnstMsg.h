// Conflict messages: the texts that name a changed setting, its new value and
// the settings involved, each as a "name: value" line, built from the format
// strings of the resource file, and the message boxes that show them.
//
// Every format string takes wide texts ("%s") in the order given. Text
// builders answer true with a new text (freed with PsMemFree) or false; a
// missing string, a failed read of the driver data or a text that does not
// fit its capacity gives false, and the box is then not shown.
#pragma once

#include "driver/settings/constraints/CnstResult.h"
#include "driver/settings/constraints/CnstText.h"
#include "platform/win/win_types.h"

struct ResModule;

// Resource strings of the messages.
inline constexpr UINT kCnstStrCaption = 265;
inline constexpr UINT kCnstStrAngleName = 300;
inline constexpr UINT kCnstStrFontSizeName = 301;
inline constexpr UINT kCnstStrStampLabel = 302;
inline constexpr UINT kCnstStrSettingsSuffix = 305;
inline constexpr UINT kCnstStrEmptyText = 306;
inline constexpr UINT kCnstStrNoStamp = 426;
inline constexpr UINT kCnstStrStampListFull = 427;
inline constexpr UINT kCnstStrRange = 700;
inline constexpr UINT kCnstStrConflict = 701;
inline constexpr UINT kCnstStrCustomSize = 703;
inline constexpr UINT kCnstStrSizeRange = 704;
inline constexpr UINT kCnstStrAskConflict = 705;
inline constexpr UINT kCnstStrLine = 706;
inline constexpr UINT kCnstStrTellChange = 707;
inline constexpr UINT kCnstStrAskLayout = 709;
inline constexpr UINT kCnstStrBlocked = 710;
inline constexpr UINT kCnstStrAskResult = 712;
inline constexpr UINT kCnstStrTilingKind3 = 713;
inline constexpr UINT kCnstStrTilingKind2 = 714;
inline constexpr UINT kCnstStrTilingKind1 = 715;
inline constexpr UINT kCnstStrTilingKind0 = 716;
inline constexpr UINT kCnstStrNoticeFunction = 719;
inline constexpr UINT kCnstStrNoticeOptions = 720;
inline constexpr UINT kCnstStrNoticePaper = 721;
inline constexpr UINT kCnstStrNoticeAdmin = 722;
inline constexpr UINT kCnstStrNoticeValue = 723;
inline constexpr UINT kCnstStrConflictItem = 724;
inline constexpr UINT kCnstStrAskConflictItem = 725;

// Number forms.
inline constexpr int kCnstFormDecimal = 0;
inline constexpr int kCnstFormWhole = 1;

// Tiling message flags: the low four bits give the kind, 0x10 asks for OK
// only.
inline constexpr WORD kCnstTilingInformOnly = 0x10;

// The string id of CnstMsgBuildItemListText that asks for the bare lines.
inline constexpr int kCnstBareLines = -3;

// The ids already listed by the line builders of one message (at most 20; an
// id beyond that is listed again when it repeats).
struct CnstMsgIdList {
  WORD ids[20];
  WORD count;
  // true when the id was not listed yet (it is kept when there is room).
  bool add(WORD id);
  bool has(WORD id) const;
};

// A number of value type `type` (2, 10, 4 signed; 3, 5, 8 unsigned) as text:
// divided by `divisor` in the whole-number or decimal form. false when it
// does not fit `capacity` characters.
bool CnstMsgFormatNumber(int form, WCHAR* text, int capacity, LONG divisor, WORD type,
                         LONGLONG value);
// The form with two decimal places ("%lu.%02lu") for the whole-number form.
bool CnstMsgFormatNumber2(int form, WCHAR* text, int capacity, LONG divisor, WORD type,
                          LONGLONG value);

// The display text of an item's value (`value` laid out as ItemGetValue
// delivers it, of type `type`), or of the item itself without a value.
bool CnstMsgFormatValue(BOOL withRange, const ResModule* module, const CnstContext* ctx,
                        WCHAR** text, WORD itemId, WORD type, const void* value);
// One line "name: value" (string 706) appended to `out`.
bool CnstMsgBuildValueLine(BOOL withRange, const ResModule* module, const CnstContext* ctx,
                           WORD itemId, WORD type, const void* value, CnstText* out);

// The line builders. `listed` is shared between builders of one message.
bool CnstMsgConditionLines(BOOL withRange, const ResModule* module, const CnstContext* ctx,
                           const CnstItemValue* itemValue, const ConstraintResult* result,
                           CnstMsgIdList* listed, CnstText* out);
bool CnstMsgActionLines(BOOL withRange, const ResModule* module, const CnstContext* ctx,
                        const ConstraintResult* result, CnstText* out);
bool CnstMsgSizeBitLines(const ResModule* module, const CnstContext* ctx,
                         const CnstItemValue* itemValue, const ConstraintResult* result,
                         CnstMsgIdList* listed, CnstText* out);
// One line per id with its stored value (count 0: the list is zero
// terminated); true when at least one line was made.
bool CnstMsgItemListLines(const ResModule* module, const CnstContext* ctx, const WORD* ids,
                          WORD count, CnstText* out);

// Text builders.
bool CnstMsgBuildRangeText(const ResModule* module, const CnstContext* ctx, WORD itemId,
                           const WCHAR* name, LONG divisor, int form, WORD type, LONGLONG smallest,
                           LONGLONG largest, WCHAR** text);
// kind 0: the warning (701, or 724 without a proposed value); kind 1: the
// question with the changes (705, or 725).
bool CnstMsgBuildConflictText(int kind, const ResModule* module, const CnstContext* ctx,
                              const CnstItemValue* itemValue, const WCHAR* extra1,
                              const WCHAR* extra2, const WCHAR* name, const WCHAR* valueText,
                              const ConstraintResult* result, WCHAR** text);
bool CnstMsgBuildNoticeText(const ResModule* module, const CnstContext* ctx,
                            const CnstItemValue* itemValue, const ConstraintResult* result,
                            WCHAR** text);
bool CnstMsgBuildLayoutText(const ResModule* module, const CnstContext* ctx,
                            const CnstItemValue* itemValue, const ConstraintResult* result,
                            WCHAR** text);
bool CnstMsgBuildBlockText(const ResModule* module, const CnstContext* ctx,
                           const CnstItemValue* itemValue, const ConstraintResult* result,
                           WCHAR** text);
bool CnstMsgBuildItemLine(const ResModule* module, const CnstContext* ctx,
                          const ConstraintResult* result, WCHAR** text);
bool CnstMsgBuildResultText(const ResModule* module, const CnstContext* ctx, const WORD* ids,
                            WORD count, WCHAR** text);
bool CnstMsgBuildTilingText(const ResModule* module, const CnstContext* ctx,
                            const CnstItemValue* itemValue, WORD flags, const WORD* ids,
                            WCHAR** text);
// The lines of the ids formatted into string `stringId`, or for -3 the bare
// lines in a block of at least 2048 bytes; null when no text can be made.
WCHAR* CnstMsgBuildItemListText(const CnstContext* ctx, int stringId, const WORD* ids, WORD count);

// Message boxes (caption: string 265), in the window `hwnd`.
// Warnings: 0 shown, 1 no text. Questions: 0 OK, 1 Cancel or no text.
WORD CnstMsgShowRange(HWND hwnd, const CnstContext* ctx, WORD itemId, const WCHAR* name,
                      LONG divisor, int form, WORD type, LONGLONG smallest, LONGLONG largest);
WORD CnstMsgShowConflict(HWND hwnd, const CnstContext* ctx, const CnstItemValue* itemValue,
                         const WCHAR* extra1, const ConstraintResult* result);
WORD CnstMsgAskConflict(HWND hwnd, const CnstContext* ctx, const CnstItemValue* itemValue,
                        const WCHAR* extra1, const WCHAR* extra2, const ConstraintResult* result);
WORD CnstMsgShowNotice(HWND hwnd, const CnstContext* ctx, const CnstItemValue* itemValue,
                       const ConstraintResult* result);
WORD CnstMsgAskLayout(HWND hwnd, const CnstContext* ctx, const CnstItemValue* itemValue,
                      const ConstraintResult* result);
WORD CnstMsgShowBlocked(HWND hwnd, const CnstContext* ctx, const CnstItemValue* itemValue,
                        const ConstraintResult* result);
// 0 shown, 1 nothing to show.
WORD CnstMsgTellChange(HWND hwnd, const CnstContext* ctx, const ConstraintResult* result);
// 0 OK, 8 otherwise, 1 no text.
WORD CnstMsgAskResult(HWND hwnd, const CnstContext* ctx, const WORD* ids, WORD count);
// 0 OK, 1 otherwise or no text.
WORD CnstMsgAskTiling(HWND hwnd, const CnstContext* ctx, const CnstItemValue* itemValue, WORD flags,
                      const WORD* ids);
