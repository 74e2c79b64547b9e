// The coded form of a stored pass code (item 483 of the devmode, item 4652 of
// the device block): the text in the system ANSI code page, scrambled with a
// 4-byte key and Base64-encoded. Stored files rely on the format, so the key
// is a setting whose default never changes.
#pragma once

#include "platform/win/win_types.h"

inline constexpr BYTE kLibDefaultScrambleKey[4] = {0x5A, 0xC3, 0x2E, 0x91};

// Sets the 4-byte key of every later scramble (null restores the default).
void LibSetScrambleKey(const BYTE* key);

// Mode 1 codes, any other mode decodes; 1 with a new tracked UTF-16 string in
// `out`, 0 for a null or empty text or any failure (out cleared).
int LibCodeStoredString(int mode, const WCHAR* text, WCHAR** out);

// XORs byte i of every group of four with byte i of the key; twice gives the
// data back. 0; -1 null pointers; -2 length or capacity of 0 or less; -3 when
// the capacity is too small (written: the bytes done).
int LibScramble(const BYTE* source, LONG length, BYTE* destination, LONG* written, LONG capacity);

// Base64 (RFC 4648 alphabet, "=" padding, no line breaks): ceil(length / 3) * 4
// characters, terminated when there is room. -1 null pointers; -2 length of 0
// or less or capacity below 0; -3 capacity 0 or too small (written: the size
// needed).
int LibBase64Encode(const BYTE* source, LONG length, char* destination, LONG* written,
                    LONG capacity);
// The length must be a multiple of 4 and every character of the alphabet
// (white space between characters is skipped; else -2); the output is
// length / 4 * 3 less one per "=" at the end; -3 with the size needed when the
// capacity is too small.
int LibBase64Decode(const char* source, LONG length, BYTE* destination, LONG* written,
                    LONG capacity);
// (length + 2) / 3 * 4 + 1, room for the terminator; -10 for a negative length.
LONG LibBase64Size(LONG length);

// The two chains of LibCodeStoredString over ANSI bytes: scramble then encode,
// and decode then unscramble, each with a work buffer of length + 1 bytes
// (-10 when it cannot be had). The result is a new tracked, terminated block.
int LibScrambleEncode(const BYTE* source, LONG length, char** out, LONG* written);
int LibDecodeUnscramble(const char* source, LONG length, BYTE** out, LONG* written);
