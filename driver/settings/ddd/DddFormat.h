// The byte layout of the driver data file ("DDD"): the constants that the
// reader and the compiler of the file share. Numbers are little-endian and
// unaligned, except the data level of the file header (big-endian).
#pragma once

#include <cstddef>
#include <cstdint>

// File header (offsets 0-223).
inline constexpr std::size_t kDddIdentificationOffset = 0;
inline constexpr std::size_t kDddIdentificationSize = 64;
inline constexpr std::size_t kDddVersionOffset = 64;
inline constexpr std::size_t kDddVersionSize = 24;
inline constexpr std::size_t kDddDataLevelOffset = 92;
inline constexpr std::size_t kDddModelNameOffset = 96;
inline constexpr std::size_t kDddModelNameSize = 64;
inline constexpr std::size_t kDddCommonNameOffset = 160;
inline constexpr std::size_t kDddCommonNameSize = 64;
inline constexpr std::size_t kDddHeaderSize = 224;
// Header field 0 (u32 at 224) holds the byte length of fields 1-37; the record
// directory starts at 228 plus that length.
inline constexpr std::size_t kDddFieldsOffset = 224;
inline constexpr std::size_t kDddDirectoryBase = 228;

// Versions the driver accepts, packed as ((major << 8) + minor) << 16 plus the
// third number: 1.2.0 to 1.2.255.
inline constexpr std::uint32_t kDddVersionLowest = 0x01020000;
inline constexpr std::uint32_t kDddVersionHighest = 0x010200FF;

// Data levels that gate parts of the format.
inline constexpr std::uint32_t kDddPresetDataLevel = 768;
inline constexpr std::uint32_t kDddFeatureWord2DataLevel = 5631;  // field 37 read above it

// File bytes of index entries.
inline constexpr std::uint8_t kDddModelFile = 2;
inline constexpr std::uint8_t kDddCommonFile = 1;

// Record kinds.
enum DddKind : std::uint16_t {
  kDddHead = 1,
  kDddFlagItem = 3,
  kDddItem = 4,
  kDddSource = 5,
  kDddSource2 = 6,
  kDddRule1 = 7,
  kDddRule2 = 8,
  kDddPictureHeader = 9,
  kDddPaper = 10,
  kDddFont = 11,
  kDddPictureData = 12,
  kDddFlagEntry = 13,
  kDddEntry = 14,
  kDddKind15 = 15,
  kDddKind16 = 16,
  kDddSize = 17,
  kDddExtra = 18,
  kDddKind19 = 19,
  kDddValueTable = 20,
  kDddPreset = 21,
  kDddConditionKind = 517,
  kDddBlobKind = 522,
  kDddEntryCopyKind = 523,
};

// The record directory: after 6 unread bytes, one 7-byte entry per kind in
// this order (3 unread bytes, then the u32 offset of the kind's index).
inline constexpr std::uint16_t kDddDirectoryOrder[] = {3,  4,  5,  6,  17, 7,  8,  9,  10, 11,
                                                       12, 13, 14, 15, 16, 18, 19, 20, 21};
inline constexpr std::size_t kDddDirectoryKinds = sizeof kDddDirectoryOrder / 2;
inline constexpr std::size_t kDddDirectoryHead = 6;
inline constexpr std::size_t kDddDirectoryEntry = 7;
inline constexpr std::size_t kDddDirectorySize =
    kDddDirectoryHead + kDddDirectoryKinds * kDddDirectoryEntry;
// An index: 4 unread bytes, u16 count, count entries {byte file; u16 key; u32 offset}.
inline constexpr std::size_t kDddIndexHead = 6;
inline constexpr std::size_t kDddIndexEntry = 7;

// Position of a kind in the directory, or -1 for a kind without an index.
constexpr int DddDirectorySlot(unsigned kind) {
  for (std::size_t i = 0; i < kDddDirectoryKinds; ++i) {
    if (kDddDirectoryOrder[i] == kind) return static_cast<int>(i);
  }
  return -1;
}

// The shape of header fields 0-37: an element count of 0 means the field
// starts with its own u16 count; an element size of 0 means each element
// starts with its own u16 byte count (texts are stored texts). Row 38 ends
// the table.
struct DddHeaderFieldShape {
  std::uint32_t field;
  std::uint16_t count;
  std::uint16_t size;
};
inline constexpr DddHeaderFieldShape kDddHeaderFieldTable[39] = {
    {0, 1, 4},  {1, 1, 2},  {2, 1, 4},  {3, 0, 2},  {4, 1, 2},  {5, 1, 1},  {6, 1, 4},  {7, 1, 1},
    {8, 1, 4},  {9, 1, 4},  {10, 1, 2}, {11, 1, 4}, {12, 1, 4}, {13, 1, 0}, {14, 0, 1}, {15, 1, 4},
    {16, 1, 2}, {17, 1, 0}, {18, 1, 0}, {19, 1, 0}, {20, 1, 0}, {21, 1, 0}, {22, 1, 0}, {23, 1, 1},
    {24, 1, 2}, {25, 1, 2}, {26, 1, 4}, {27, 0, 2}, {28, 0, 0}, {29, 1, 0}, {30, 1, 0}, {31, 1, 0},
    {32, 1, 0}, {33, 1, 0}, {34, 1, 0}, {35, 0, 2}, {36, 0, 0}, {37, 0, 4}, {38, 0, 0},
};
inline constexpr std::uint32_t kDddHeaderFieldEnd = 38;

// Typed values: {byte type; u16 length n; n bytes}.
enum DddValueType : std::uint8_t {
  kDddFlag = 1,
  kDddI16 = 2,
  kDddU16 = 3,
  kDddI32 = 4,
  kDddU32 = 5,
  kDddText = 6,
  kDddFloat = 7,
  kDddByte = 8,
  kDddI32Member = 10,
  kDddTableRef = 128,
};

// List element forms.
enum DddListForm : std::uint16_t {
  kDddWordForm = 515,
  kDddConditionForm = 517,
  kDddTripleForm = 518,
  kDddPairForm = 519,
  kDddChainForm = 521,
};

// The text scrambling: a fixed, keyless transformation of each byte on its own
// (rotate left by three, then flip the bits of 0xA5). The zero byte becomes
// 0xA5, so a scrambled text never ends in 0 and a resource reference (last
// byte 0) is never mistaken for one.
constexpr std::uint8_t DddScrambleByte(std::uint8_t b) {
  return static_cast<std::uint8_t>(((b << 3) | (b >> 5)) ^ 0xA5);
}
constexpr std::uint8_t DddUnscrambleByte(std::uint8_t b) {
  const std::uint8_t x = static_cast<std::uint8_t>(b ^ 0xA5);
  return static_cast<std::uint8_t>((x >> 3) | (x << 5));
}

// A resource reference ends a stored text with {u16 module; u16 string; 0}.
inline constexpr std::size_t kDddResourceRefTail = 5;

// Parses the version text (any prefix up to the first ':', then three decimal
// numbers separated by exactly one non-digit each; the third ends at the first
// non-digit) of at most `size` bytes. Answers false for a malformed text.
bool DddParseVersion(const char* text, std::size_t size, std::uint16_t* major, std::uint16_t* minor,
                     std::uint16_t* patch);

// ((major << 8) + minor) << 16 plus the third number.
constexpr std::uint32_t DddPackVersion(std::uint32_t major, std::uint32_t minor,
                                       std::uint32_t patch) {
  return (((major << 8) + minor) << 16) + patch;
}

constexpr bool DddVersionAccepted(std::uint32_t packed) {
  return packed >= kDddVersionLowest && packed <= kDddVersionHighest;
}
