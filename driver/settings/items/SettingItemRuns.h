// The setting item catalogue as written: runs of like items in the order of
// their offsets, exactly as the record layouts document them, and the
// compile-time expansion of the runs into the rows of each id range. Only
// the catalogue's own translation unit and compile-time checks include it.
#pragma once

#include <array>
#include <cstddef>

#include "driver/settings/items/SettingItemCatalogue.h"

namespace item_catalogue {

// A run of like items: `count` ids from `first`, `stride` bytes apart from
// `offset` (stride 0: all share one field, as the bits of a flag word do).
struct ItemRun {
  WORD area;
  WORD first;
  WORD count;
  WORD type;
  WORD presented;
  DWORD offset;
  DWORD stride;
  DWORD capacity;
};

// Numbers of one type, packed one after another (or `stride` apart).
constexpr ItemRun Nums(WORD area, WORD first, WORD last, WORD type, DWORD offset,
                       DWORD stride = 0) {
  return {area, first,  static_cast<WORD>(last - first + 1),       type,
          0,    offset, stride ? stride : ItemTypeValueSize(type), 0};
}
// Bytes handed out and taken as unsigned 16-bit numbers.
constexpr ItemRun Bytes16(WORD first, WORD last, DWORD offset) {
  return {kItemAreaDevmode,
          first,
          static_cast<WORD>(last - first + 1),
          kItemTypeByte,
          kItemTypeU16,
          offset,
          1,
          0};
}
// Text fields of `capacity` bytes, one after another (or `stride` apart).
constexpr ItemRun Text(WORD area, WORD first, WORD last, DWORD offset, DWORD capacity,
                       DWORD stride = 0) {
  return {area, first,  static_cast<WORD>(last - first + 1), kItemTypeText,
          0,    offset, stride ? stride : capacity,          capacity};
}
// Items sharing one field: the bits of a flag word, the bytes of a packed word.
constexpr ItemRun Shared(WORD area, WORD first, WORD last, WORD type, DWORD offset,
                         WORD presented = 0) {
  return {area, first, static_cast<WORD>(last - first + 1), type, presented, offset, 0, 0};
}
constexpr ItemRun Struct(WORD id, DWORD offset) {
  return {kItemAreaDevmode, id, 1, kItemTypeStruct, 0, offset, 0, 92};
}

constexpr WORD D = kItemAreaDevmode;
constexpr WORD N = kItemAreaNonDevice;
constexpr WORD V = kItemAreaDevice;
constexpr WORD FLAG = kItemTypeFlag;
constexpr WORD I16 = kItemTypeI16;
constexpr WORD U16 = kItemTypeU16;
constexpr WORD I32 = kItemTypeI32;
constexpr WORD U32 = kItemTypeU32;
constexpr WORD BYTE8 = kItemTypeByte;
constexpr WORD MEMBER = kItemTypeMember;

constexpr ItemRun kItemRuns[] = {
    // DriverDevmode, public part (DEVMODEW).
    Text(D, 1, 1, 0, 64),       // dmDeviceName
    Nums(D, 2, 5, U16, 64),     // dmSpecVersion, dmDriverVersion, dmSize, dmDriverExtra
    Nums(D, 6, 6, U32, 72),     // dmFields
    Nums(D, 7, 13, I16, 76),    // dmOrientation .. dmDefaultSource
    Nums(D, 20, 20, I16, 90),   // dmPrintQuality
    Nums(D, 14, 14, U32, 90),   // dmPrintQuality and dmYResolution as one value
    Nums(D, 15, 16, I16, 92),   // dmColor, dmDuplex
    Nums(D, 21, 21, I16, 96),   // dmYResolution
    Nums(D, 17, 18, I16, 98),   // dmTTOption, dmCollate
    Text(D, 19, 19, 102, 64),   // dmFormName
    Nums(D, 22, 25, U32, 188),  // dmICMMethod .. dmDitherType

    // DriverDevmode, private part.
    Nums(D, 257, 258, U16, 220),  // private format version, second header word
    Text(D, 259, 259, 224, 64),   // model name
    Nums(D, 260, 261, U32, 288),  // flag words 1 and 2
    Nums(D, 262, 263, U16, 296),
    Bytes16(264, 264, 300),
    Nums(D, 265, 266, U16, 302),
    Nums(D, 388, 388, U16, 306),
    Bytes16(267, 267, 308),
    Nums(D, 268, 269, U16, 310),
    Nums(D, 389, 389, U16, 314),
    Bytes16(270, 270, 316),
    Nums(D, 271, 271, U16, 318),
    Bytes16(390, 390, 320),
    Bytes16(272, 272, 321),
    Nums(D, 273, 273, U32, 324),
    Nums(D, 274, 285, I16, 328),  // colour adjustments, three groups of four
    Bytes16(391, 391, 352),
    Shared(D, 392, 394, U32, 356),  // packed words: one byte item per byte 0..2
    Shared(D, 395, 397, U32, 360),
    Shared(D, 398, 400, U32, 364),
    Shared(D, 401, 403, U32, 368),
    Bytes16(286, 288, 372),
    Text(D, 289, 290, 376, 258),
    Bytes16(291, 295, 892),
    Nums(D, 296, 296, U16, 898),
    Text(D, 297, 297, 900, 66),  // one field, two ids
    Text(D, 298, 298, 900, 66),
    Text(D, 299, 299, 966, 130),
    Bytes16(300, 300, 1096),
    Nums(D, 301, 301, U32, 1100),
    Bytes16(302, 302, 1104),
    Nums(D, 303, 303, U16, 1106),
    Struct(304, 1108),                // header/footer font
    Nums(D, 306, 306, MEMBER, 1108),  // lfHeight
    Nums(D, 319, 319, MEMBER, 1112),  // lfWidth
    Nums(D, 309, 309, MEMBER, 1116),  // lfEscapement
    Nums(D, 311, 311, MEMBER, 1116),  // lfEscapement, kept equal to lfOrientation
    Nums(D, 310, 310, MEMBER, 1120),  // lfOrientation
    Nums(D, 307, 307, MEMBER, 1124),  // lfWeight
    Nums(D, 308, 308, BYTE8, 1128),   // lfItalic
    Nums(D, 312, 318, BYTE8, 1129),   // lfUnderline .. lfPitchAndFamily
    Text(D, 305, 305, 1136, 64),      // lfFaceName
    Bytes16(320, 323, 1200),
    Nums(D, 324, 324, U16, 1204),
    Bytes16(325, 325, 1206),
    Nums(D, 326, 327, U16, 1208),
    Bytes16(328, 328, 1212),
    Text(D, 329, 329, 1213, 49),  // odd offset, odd capacity
    Bytes16(330, 332, 1262),
    Nums(D, 333, 333, U16, 1266),
    Bytes16(334, 336, 1268),
    Text(D, 337, 337, 1272, 256),
    Text(D, 338, 338, 1528, 18),
    Bytes16(339, 339, 1546),
    Text(D, 340, 340, 1548, 18),
    Bytes16(341, 343, 1566),
    Nums(D, 344, 344, U16, 1570),
    Bytes16(345, 345, 1572),
    Nums(D, 346, 346, BYTE8, 1573),
    Text(D, 347, 347, 1574, 50),
    Nums(D, 348, 350, U16, 1624),
    Nums(D, 351, 354, U32, 1632),  // margins and image offsets
    Nums(D, 355, 356, U16, 1648),
    Struct(357, 1652),                // job stamp font
    Nums(D, 359, 359, MEMBER, 1652),  // lfHeight
    Nums(D, 372, 372, MEMBER, 1656),  // lfWidth
    Nums(D, 362, 362, MEMBER, 1660),  // lfEscapement
    Nums(D, 364, 364, MEMBER, 1660),  // lfEscapement, kept equal to lfOrientation
    Nums(D, 363, 363, MEMBER, 1664),  // lfOrientation
    Nums(D, 360, 360, MEMBER, 1668),  // lfWeight
    Nums(D, 361, 361, BYTE8, 1672),   // lfItalic
    Nums(D, 365, 371, BYTE8, 1673),   // lfUnderline .. lfPitchAndFamily
    Text(D, 358, 358, 1680, 64),      // lfFaceName
    Nums(D, 373, 373, U32, 1744),     // fixed page length
    Bytes16(404, 406, 1748),
    Nums(D, 407, 410, U16, 1752),
    Bytes16(411, 413, 1760),
    Nums(D, 414, 434, U16, 1764),
    Text(D, 374, 374, 1806, 258),  // non-device file of the job
    Text(D, 375, 375, 2064, 258),
    Bytes16(376, 377, 2322),
    Text(D, 378, 378, 2324, 258),
    Bytes16(379, 379, 2582),
    Nums(D, 380, 380, U16, 2584),
    Bytes16(381, 383, 2586),
    Nums(D, 384, 385, U16, 2590),
    Bytes16(386, 387, 2594),
    Text(D, 435, 436, 2596, 16),
    Nums(D, 437, 442, BYTE8, 2628),
    Nums(D, 443, 444, U16, 2634),
    Nums(D, 445, 453, U32, 2640),
    Nums(D, 454, 455, BYTE8, 2676),
    Text(D, 456, 456, 2678, 26),
    Nums(D, 457, 457, U16, 2704),
    Nums(D, 458, 460, BYTE8, 2706),
    Text(D, 461, 461, 2710, 50),
    Nums(D, 462, 462, U32, 2760),  // flag word 3
    Nums(D, 463, 463, BYTE8, 2764),
    Nums(D, 464, 466, U16, 2766),
    Nums(D, 467, 467, BYTE8, 2772),
    Nums(D, 468, 468, U16, 2774),
    Nums(D, 469, 469, BYTE8, 2776),
    Text(D, 470, 470, 2778, 26),
    Nums(D, 471, 471, BYTE8, 2804),
    Bytes16(472, 475, 2805),
    Text(D, 476, 476, 2810, 26),
    Nums(D, 477, 479, I16, 2836),
    Nums(D, 480, 480, U16, 2842),
    Nums(D, 481, 482, BYTE8, 2844),
    Text(D, 483, 483, 2846, 34),

    // Devmode flags: bit n of flag word 1, 2 or 3.
    Shared(D, 1281, 1283, FLAG, 288),
    Shared(D, 1284, 1284, FLAG, 288, U32),  // inverted flag
    Shared(D, 1285, 1295, FLAG, 288),
    Shared(D, 1296, 1298, FLAG, 288, BYTE8),
    Shared(D, 1299, 1312, FLAG, 288),
    Shared(D, 1313, 1344, FLAG, 292),
    Shared(D, 1345, 1376, FLAG, 2760),

    // NonDeviceBlock.
    Nums(N, 1793, 1794, U16, 0),
    Text(N, 1795, 1795, 4, 258),
    Nums(N, 1796, 1796, U16, 262),
    Text(N, 1797, 1797, 264, 82),
    Text(N, 1798, 1798, 346, 166),
    Text(N, 1799, 1799, 512, 522),
    Nums(N, 1800, 1804, U16, 1034),
    Text(N, 1805, 1805, 1044, 10),
    Text(N, 1806, 1806, 1054, 58),
    Nums(N, 1807, 1812, U16, 1112),
    Text(N, 1813, 1813, 1124, 10),
    Nums(N, 1814, 1815, U16, 1134),
    Text(N, 1816, 1816, 1138, 120),
    Text(N, 1817, 1818, 1258, 42),
    Text(N, 1819, 1820, 1342, 82),
    Text(N, 1821, 1821, 1506, 418),
    Text(N, 1822, 1823, 1924, 62),
    Nums(N, 1824, 1824, U16, 2048),
    Nums(N, 1825, 1828, I32, 2052),

    // DeviceSettingsBlock. Type-1 items outside the flag bits are whole words.
    Nums(V, 5393, 5393, U16, 0),     // used length
    Nums(V, 5403, 5403, U16, 2),     // block format version
    Nums(V, 5394, 5394, U16, 4),     // driver version of the block
    Shared(V, 4097, 4128, FLAG, 8),  // device flags, bit n
    Nums(V, 5405, 5405, FLAG, 12),
    Nums(V, 4615, 4615, U16, 16),
    Text(V, 4609, 4609, 18, 66),
    Text(V, 5396, 5396, 486, 66),
    Nums(V, 4610, 4610, FLAG, 880),
    Nums(V, 4611, 4614, U16, 884),
    Nums(V, 5377, 5377, FLAG, 892),
    Nums(V, 5378, 5387, U16, 896),
    Text(V, 5388, 5392, 916, 30),
    Nums(V, 4616, 4616, FLAG, 1072),
    Text(V, 4618, 4618, 1098, 10),
    Nums(V, 4619, 4621, U16, 1108),
    Nums(V, 4622, 4623, U16, 1120),
    Nums(V, 5404, 5404, U32, 1124),  // device-data version
    Nums(V, 4624, 4624, U16, 1132),
    Text(V, 4617, 4617, 1134, 50),
    Nums(V, 4625, 4625, U16, 1188),  // model code
    Nums(V, 4626, 4626, BYTE8, 1196),
    Nums(V, 4627, 4628, U16, 1204),
    Text(V, 4629, 4629, 1208, 12),
    Nums(V, 4630, 4630, U16, 1220),
    Text(V, 4631, 4631, 1222, 12),
    Nums(V, 4632, 4632, U16, 1234),
    Shared(V, 4667, 4676, FLAG, 1236),  // bits 0..9 of a 16-bit word
    Nums(V, 4634, 4634, U16, 1244),
    Text(V, 4635, 4635, 1246, 258),
    Nums(V, 5406, 5406, U32, 1504),
    Text(V, 4636, 4636, 1508, 26),
    Nums(V, 4637, 4637, BYTE8, 1534),
    Text(V, 4638, 4638, 1536, 66),
    Nums(V, 4639, 4639, BYTE8, 1602),
    Nums(V, 5437, 5451, U16, 1608, 6),  // 15 entries of three values
    Nums(V, 5452, 5466, U16, 1610, 6),
    Nums(V, 5467, 5481, U16, 1612, 6),
    Nums(V, 5407, 5416, U16, 1698, 34),  // ten custom paper slots
    Nums(V, 5417, 5426, U16, 1700, 34),
    Text(V, 5427, 5436, 1702, 30, 34),
    Nums(V, 5492, 5492, U16, 2038),
    Text(V, 5493, 5493, 2040, 44),
    Text(V, 5482, 5491, 2084, 50),
    Nums(V, 5494, 5502, FLAG, 2588),
    Nums(V, 5507, 5513, FLAG, 2624),
    Nums(V, 5515, 5519, FLAG, 2652),
    Nums(V, 5525, 5532, FLAG, 2672),
    Nums(V, 5537, 5543, FLAG, 2704),
    Nums(V, 5545, 5548, FLAG, 2732),
    Nums(V, 5520, 5524, FLAG, 2748),
    Nums(V, 5549, 5552, FLAG, 2768),
    Nums(V, 5514, 5514, FLAG, 2784),
    Nums(V, 5544, 5544, FLAG, 2788),
    Nums(V, 5503, 5506, FLAG, 2792),
    Nums(V, 5533, 5536, FLAG, 2808),
    Nums(V, 4640, 4643, FLAG, 2824, 8),
    Nums(V, 5553, 5573, FLAG, 2856),
    Nums(V, 4644, 4644, FLAG, 2940),
    Nums(V, 4645, 4646, BYTE8, 2944),
    Nums(V, 4647, 4648, U16, 2946),
    Text(V, 4649, 4650, 2950, 66),
    Text(V, 4651, 4651, 3082, 26),
    Text(V, 4652, 4652, 3108, 34),  // pass code
    Text(V, 4653, 4653, 3142, 34),
    Text(V, 4654, 4655, 3176, 66),
    Nums(V, 4656, 4657, BYTE8, 3308),
    Nums(V, 4658, 4663, FLAG, 3312),
    Text(V, 4664, 4664, 3336, 66),
    Text(V, 4665, 4665, 3402, 34),
    Text(V, 4666, 4666, 3436, 66),
};

// The id ranges, in the order the lookup searches them.
struct RangeBounds {
  WORD area;
  WORD first;
  WORD last;
};
constexpr RangeBounds kRangeBounds[kSettingItemRangeCount] = {
    {D, 257, 303},   {D, 304, 351},   {D, 352, 399},   {D, 400, 441},
    {D, 442, 483},   {D, 1281, 1376}, {N, 1793, 1828}, {V, 4097, 4128},
    {V, 4609, 4676}, {V, 5377, 5573}, {D, 1, 25},
};

constexpr std::size_t CountRows(std::size_t range) {
  const RangeBounds& b = kRangeBounds[range];
  std::size_t n = 0;
  for (const ItemRun& run : kItemRuns) {
    for (WORD k = 0; k < run.count; ++k) {
      const unsigned id = run.first + k;
      if (run.area == b.area && id >= b.first && id <= b.last) ++n;
    }
  }
  return n;
}

// The rows of one range in catalogue order, ended by a row of id 0.
template <std::size_t Range>
consteval auto ExpandRange() {
  std::array<SettingItemDef, CountRows(Range) + 1> rows{};
  const RangeBounds& b = kRangeBounds[Range];
  std::size_t n = 0;
  for (const ItemRun& run : kItemRuns) {
    for (WORD k = 0; k < run.count; ++k) {
      const WORD id = static_cast<WORD>(run.first + k);
      if (run.area != b.area || id < b.first || id > b.last) continue;
      rows[n++] = SettingItemDef{id, run.type, run.presented,
                                 static_cast<ULONGLONG>(run.offset) + ULONGLONG{k} * run.stride,
                                 run.capacity};
    }
  }
  rows[n] = SettingItemDef{0, 0, 0, 0, 0};
  return rows;
}

// The row of `id` as the runs give it, with its area; false when no run
// holds the id. For compile-time checks of the catalogue.
struct RunRow {
  bool found;
  WORD area;
  SettingItemDef row;
};
constexpr RunRow FindRunRow(WORD id) {
  for (const ItemRun& run : kItemRuns) {
    if (id >= run.first && id < run.first + run.count) {
      const WORD k = static_cast<WORD>(id - run.first);
      return {true, run.area,
              SettingItemDef{id, run.type, run.presented,
                             static_cast<ULONGLONG>(run.offset) + ULONGLONG{k} * run.stride,
                             run.capacity}};
    }
  }
  return {false, 0, SettingItemDef{0, 0, 0, 0, 0}};
}

}  // namespace item_catalogue
