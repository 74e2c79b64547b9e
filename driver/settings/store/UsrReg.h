// The per-user settings store: one registry key per printer under
// HKEY_CURRENT_USER, named by the printer's random id (PRNID, printer data
// "PRNID", 16 bytes) after the model's base key text (header field 34 of the
// driver data). It holds the user-detail record `UserSettingInfo`, the saved
// settings ("Favorite"), the per-user non-device block, and the stamp and
// paper-margin stores. Also the copying and deleting of key trees and the
// clean-up of the keys of printers that no longer exist.
#pragma once

#include <cstddef>

#include "platform/registry/registry_api.h"
#include "platform/win/win_types.h"

struct DddInstance;

inline constexpr DWORD kUsrRegPrnIdSize = 16;
inline constexpr int kUsrRegPrnIdTextChars = 33;  // 32 digits and the terminator
inline constexpr int kUsrRegPathChars = 260;       // key paths, with the terminator

// ------------------------------------------------------------ printer id
// The MD5 digest of the 8-byte time (seconds since 1970, little-endian) and
// the printer name's UTF-16LE code units (level 1 of the printer record).
int UsrRegMakePrnId(HANDLE printer, BYTE id[kUsrRegPrnIdSize]);
// 1 when printer data "PRNID" holds exactly 16 bytes.
int UsrRegReadPrnId(HANDLE printer, BYTE id[kUsrRegPrnIdSize]);
// Writes the id unless the printer has one already (then 1 and nothing
// changes); 0 when the write fails.
int UsrRegWritePrnId(HANDLE printer, const BYTE id[kUsrRegPrnIdSize]);
// 32 uppercase hexadecimal digits, high nibble first, cut to `capacity`
// characters with the terminator; 0 without text or capacity.
int UsrRegPrnIdToText(const BYTE id[kUsrRegPrnIdSize], WCHAR* text, int capacity);

// <base><32 digits>[\<sub key>] into `path` (`capacity` characters). 0 when
// base + 33 >= capacity, or base + 32 + 1 + sub key >= capacity. A base that
// does not end with a backslash gets one, so the id never runs into the
// model's key name.
int UsrRegMakeKeyPath(const WCHAR* base, const BYTE id[kUsrRegPrnIdSize], const WCHAR* subKey,
                      WCHAR* path, int capacity);
// The base key text of the model (header field 34) into `base`; 0 when the
// driver data does not give one or it does not fit.
int UsrRegGetBaseKey(DddInstance* dataFile, WCHAR* base, int capacity);
// which 0: "Stamps", 1: "Stamps\Others"; any other: 0. Both need a readable
// PRNID, the driver data and its base key text.
int UsrRegMakeStampsKeyPath(HANDLE printer, WCHAR* path, int capacity, int which);
int UsrRegMakePaperMarginKeyPath(HANDLE printer, WCHAR* path, int capacity);

// ---------------------------------------------------------------- values
// 0 read; 1 not stored (no PRNID, key or value, another type, or larger than
// the buffer); -1 without driver data or base key text. `read`, when given,
// receives the bytes read.
int UsrRegQueryValue(HANDLE printer, void* buffer, DWORD bufferSize, DWORD valueType,
                     const WCHAR* subKey, const WCHAR* valueName, DWORD* read = nullptr);
// Stores a value under the printer's key (or its sub key), making the PRNID
// and the key when missing; a new key triggers the clean-up of keys of
// printers that no longer exist. The printer's key is then marked with the
// printer's attributes. 1 or 0.
int UsrRegSetValue(HANDLE printer, const void* data, DWORD size, DWORD valueType,
                   const WCHAR* subKey, const WCHAR* valueName);
// 1 when the key's default value exists or the printer's attributes (level 4,
// else 5) could be written there (REG_BINARY, 4 bytes).
int UsrRegMarkPrinterKey(HANDLE printer, HKEY key);

// ------------------------------------------------------- UserSettingInfo
inline constexpr std::size_t kUserSettingInfoSize = 836;
struct UserSettingInfo {
  BYTE bytes[kUserSettingInfoSize];
};
inline constexpr std::size_t kUsiVersion = 0;
inline constexpr std::size_t kUsiBlockVersion = 2;    // item 5394
inline constexpr std::size_t kUsiBlockSignature = 4;  // item 5403
inline constexpr std::size_t kUsiModelCode = 6;       // item 4625
inline constexpr std::size_t kUsiModelName = 8;       // 32 characters
inline constexpr std::size_t kUsiPart1Length = 72;
inline constexpr std::size_t kUsiPart1 = 74;
inline constexpr std::size_t kUsiPart1Size = 320;
inline constexpr std::size_t kUsiPart2Length = 394;
inline constexpr std::size_t kUsiPart2 = 396;
inline constexpr std::size_t kUsiPart2Size = 440;
inline constexpr std::size_t kUsiCodedText = 554;  // item 4653, 17 characters
inline constexpr WORD kUserSettingInfoVersion = 2;

// From a device-settings block and the printer's driver data: version 2, the
// block's items, the model name; length words 0.
int UsrRegBuildUserSettingInfo(HANDLE printer, const void* deviceBlock, UserSettingInfo* record);
// Writes the thirteen user-detail items of part 2 into the block.
int UsrRegApplyUserSettingInfo(void* deviceBlock, const UserSettingInfo* record);
// Lengths 320 and 440 and the driver data's default of each part-2 item
// (items without default are skipped).
int UsrRegUserSettingInfoFromDdd(HANDLE printer, UserSettingInfo* record);
int UsrRegUserSettingInfoFromData(DddInstance* dataFile, UserSettingInfo* record);
// Lengths 320 and 440 and the built-in user details; other bytes stay.
int UsrRegDefaultUserSettingInfo(UserSettingInfo* record);
// Version 2 is copied; version 1 is copied with its plain text at 554 coded;
// any other version: 0.
int UsrRegConvertUserSettingInfo(const UserSettingInfo* stored, UserSettingInfo* out);
int UsrRegHasUserSettingInfo(HANDLE printer);
// The stored record, converted, or the defaults; 0 only without driver data.
int UsrRegReadUserSettingInfo(HANDLE printer, UserSettingInfo* record);
// Mode 0 stores the record whole; modes 1 and 2 keep the stored part 1 or 2
// of a version-2 record (as long as the new record's length word says).
int UsrRegSaveUserSettingInfo(HANDLE printer, const UserSettingInfo* record, int mode);

// -------------------------------------------------------------- favourites
inline constexpr int kUsrRegFavoriteIndexCount = 28;
inline constexpr int kUsrRegFavoriteTextChars = 260;  // name and comment buffers
int UsrRegWriteFavorite(HANDLE printer, int n, const void* settings, const WCHAR* name,
                        const WCHAR* comment, const DWORD* flags);
// Reads saved setting n. Settings of another model are refused unless they
// were seeded from the driver data (flag 0): then every saved setting is
// seeded again for the current model. Name and comment buffers hold
// kUsrRegFavoriteTextChars characters.
int UsrRegReadFavorite(HANDLE printer, void* currentSettings, void* deviceBlock, int n,
                       void* settings, WCHAR* name, WCHAR* comment, DWORD* flags);
int UsrRegWriteFavoriteIndex(HANDLE printer, const WORD* index, const DWORD* position);
int UsrRegReadFavoriteIndex(HANDLE printer, WORD* index, WORD* position);
// A favourites entry's display text: up to its last line feed the name, the
// rest the comment (no line feed: all name, empty comment); each cut to
// `capacity` characters with the terminator.
int UsrRegSplitFavoriteText(const WCHAR* text, WCHAR* name, WCHAR* comment, int capacity);
// Makes the saved settings of the driver data's favourites item (0x9018):
// entries 1 to N - 1, each the defaults with its preset applied; the index
// {1, ..., N - 1, 0} and position 0.
int UsrRegSeedFavorites(HANDLE printer, DddInstance* dataFile, const WCHAR* name,
                        WORD index[kUsrRegFavoriteIndexCount], WORD* position);

// -------------------------------------------------------------- key trees
int UsrRegCopyKeyTree(HKEY target, HKEY source);
int UsrRegDeleteKeyTree(HKEY parent, const WCHAR* subKey);
// Deletes <base><PRNID text> under HKEY_CURRENT_USER: at once with a mask of
// 0, else only when its default value shares a bit with the mask.
int UsrRegDeleteKeyIfLocal(const WCHAR* prnIdText, const WCHAR* baseText, DWORD attributeMask);
inline constexpr int kUsrRegKeyNameChars = 66;
// The sub keys of `base` not among the `knownCount` known texts: counted, and
// with a list copied into it (at most `*count` names).
int UsrRegListOrphanKeys(HKEY base, const WCHAR* const* known, DWORD knownCount,
                         WCHAR (*list)[kUsrRegKeyNameChars], DWORD* count);
// Deletes the keys of local printers that no longer exist; the number deleted.
int UsrRegDeleteOrphanKeys(const WCHAR* baseText);
// With a printer, deletes its key tree; without, the orphan keys.
int UsrRegDeletePrinterKeys(HANDLE printer, DddInstance* dataFile);
