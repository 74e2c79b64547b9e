// The code words of CCITT Group 3 and Group 4 facsimile coding, as constant
// data: ITU-T T.4 (07/2003) section 4.1.2, Table 2 (terminating codes) and
// Table 3 (make-up codes, including the extended make-up codes that white and
// black share), and section 4.2.1.3.3, Table 4 (two-dimensional codes), which
// ITU-T T.6 section 2.2.3 uses unchanged.
//
// Each entry is written as the bit string of the standard, first bit first.
// `RstCCITTBWTables` builds the shared code tables from these lists; the
// encoders index the flat per-run arrays at the end of this file directly.
#pragma once

#include <array>
#include <cstdint>

struct RstCCITTCode {
  int32_t value;    // run length, or mode number, or kEOLValue
  uint32_t code;    // code bits, right-aligned
  uint32_t length;  // number of bits
};

namespace rst_ccitt {

// Value under which the EOL code stands in the run tables.
inline constexpr int32_t kEOLValue = -1000;
// The longest run a single make-up code covers; longer runs repeat it.
inline constexpr int32_t kMaxMakeup = 2560;

// Mode numbers of the two-dimensional code table: vertical offsets a1 - b1
// from -3 to 3, then horizontal and pass.
inline constexpr int32_t kModeHorizontal = 4;
inline constexpr int32_t kModePass = 5;

consteval RstCCITTCode C(int32_t value, const char* bits) {
  uint32_t code = 0;
  uint32_t length = 0;
  for (const char* p = bits; *p != '\0'; ++p) {
    if (*p != '0' && *p != '1') throw "code strings hold only 0 and 1";
    code = (code << 1) | static_cast<uint32_t>(*p - '0');
    ++length;
  }
  return RstCCITTCode{value, code, length};
}

// T.4 Table 2: white terminating codes, runs 0 to 63.
inline constexpr std::array<RstCCITTCode, 64> kWhiteTerminating = {{
    C(0, "00110101"),  C(1, "000111"),    C(2, "0111"),      C(3, "1000"),      C(4, "1011"),
    C(5, "1100"),      C(6, "1110"),      C(7, "1111"),      C(8, "10011"),     C(9, "10100"),
    C(10, "00111"),    C(11, "01000"),    C(12, "001000"),   C(13, "000011"),   C(14, "110100"),
    C(15, "110101"),   C(16, "101010"),   C(17, "101011"),   C(18, "0100111"),  C(19, "0001100"),
    C(20, "0001000"),  C(21, "0010111"),  C(22, "0000011"),  C(23, "0000100"),  C(24, "0101000"),
    C(25, "0101011"),  C(26, "0010011"),  C(27, "0100100"),  C(28, "0011000"),  C(29, "00000010"),
    C(30, "00000011"), C(31, "00011010"), C(32, "00011011"), C(33, "00010010"), C(34, "00010011"),
    C(35, "00010100"), C(36, "00010101"), C(37, "00010110"), C(38, "00010111"), C(39, "00101000"),
    C(40, "00101001"), C(41, "00101010"), C(42, "00101011"), C(43, "00101100"), C(44, "00101101"),
    C(45, "00000100"), C(46, "00000101"), C(47, "00001010"), C(48, "00001011"), C(49, "01010010"),
    C(50, "01010011"), C(51, "01010100"), C(52, "01010101"), C(53, "00100100"), C(54, "00100101"),
    C(55, "01011000"), C(56, "01011001"), C(57, "01011010"), C(58, "01011011"), C(59, "01001010"),
    C(60, "01001011"), C(61, "00110010"), C(62, "00110011"), C(63, "00110100"),
}};

// T.4 Table 2: black terminating codes, runs 0 to 63.
inline constexpr std::array<RstCCITTCode, 64> kBlackTerminating = {{
    C(0, "0000110111"),
    C(1, "010"),
    C(2, "11"),
    C(3, "10"),
    C(4, "011"),
    C(5, "0011"),
    C(6, "0010"),
    C(7, "00011"),
    C(8, "000101"),
    C(9, "000100"),
    C(10, "0000100"),
    C(11, "0000101"),
    C(12, "0000111"),
    C(13, "00000100"),
    C(14, "00000111"),
    C(15, "000011000"),
    C(16, "0000010111"),
    C(17, "0000011000"),
    C(18, "0000001000"),
    C(19, "00001100111"),
    C(20, "00001101000"),
    C(21, "00001101100"),
    C(22, "00000110111"),
    C(23, "00000101000"),
    C(24, "00000010111"),
    C(25, "00000011000"),
    C(26, "000011001010"),
    C(27, "000011001011"),
    C(28, "000011001100"),
    C(29, "000011001101"),
    C(30, "000001101000"),
    C(31, "000001101001"),
    C(32, "000001101010"),
    C(33, "000001101011"),
    C(34, "000011010010"),
    C(35, "000011010011"),
    C(36, "000011010100"),
    C(37, "000011010101"),
    C(38, "000011010110"),
    C(39, "000011010111"),
    C(40, "000001101100"),
    C(41, "000001101101"),
    C(42, "000011011010"),
    C(43, "000011011011"),
    C(44, "000001010100"),
    C(45, "000001010101"),
    C(46, "000001010110"),
    C(47, "000001010111"),
    C(48, "000001100100"),
    C(49, "000001100101"),
    C(50, "000001010010"),
    C(51, "000001010011"),
    C(52, "000000100100"),
    C(53, "000000110111"),
    C(54, "000000111000"),
    C(55, "000000100111"),
    C(56, "000000101000"),
    C(57, "000001011000"),
    C(58, "000001011001"),
    C(59, "000000101011"),
    C(60, "000000101100"),
    C(61, "000001011010"),
    C(62, "000001100110"),
    C(63, "000001100111"),
}};

// T.4 Table 3: white make-up codes, runs 64 to 1728.
inline constexpr std::array<RstCCITTCode, 27> kWhiteMakeup = {{
    C(64, "11011"),       C(128, "10010"),      C(192, "010111"),     C(256, "0110111"),
    C(320, "00110110"),   C(384, "00110111"),   C(448, "01100100"),   C(512, "01100101"),
    C(576, "01101000"),   C(640, "01100111"),   C(704, "011001100"),  C(768, "011001101"),
    C(832, "011010010"),  C(896, "011010011"),  C(960, "011010100"),  C(1024, "011010101"),
    C(1088, "011010110"), C(1152, "011010111"), C(1216, "011011000"), C(1280, "011011001"),
    C(1344, "011011010"), C(1408, "011011011"), C(1472, "010011000"), C(1536, "010011001"),
    C(1600, "010011010"), C(1664, "011000"),    C(1728, "010011011"),
}};

// T.4 Table 3: black make-up codes, runs 64 to 1728.
inline constexpr std::array<RstCCITTCode, 27> kBlackMakeup = {{
    C(64, "0000001111"),      C(128, "000011001000"),   C(192, "000011001001"),
    C(256, "000001011011"),   C(320, "000000110011"),   C(384, "000000110100"),
    C(448, "000000110101"),   C(512, "0000001101100"),  C(576, "0000001101101"),
    C(640, "0000001001010"),  C(704, "0000001001011"),  C(768, "0000001001100"),
    C(832, "0000001001101"),  C(896, "0000001110010"),  C(960, "0000001110011"),
    C(1024, "0000001110100"), C(1088, "0000001110101"), C(1152, "0000001110110"),
    C(1216, "0000001110111"), C(1280, "0000001010010"), C(1344, "0000001010011"),
    C(1408, "0000001010100"), C(1472, "0000001010101"), C(1536, "0000001011010"),
    C(1600, "0000001011011"), C(1664, "0000001100100"), C(1728, "0000001100101"),
}};

// T.4 Table 3 (extended make-up codes, both colours): runs 1792 to 2560.
inline constexpr std::array<RstCCITTCode, 13> kExtendedMakeup = {{
    C(1792, "00000001000"),
    C(1856, "00000001100"),
    C(1920, "00000001101"),
    C(1984, "000000010010"),
    C(2048, "000000010011"),
    C(2112, "000000010100"),
    C(2176, "000000010101"),
    C(2240, "000000010110"),
    C(2304, "000000010111"),
    C(2368, "000000011100"),
    C(2432, "000000011101"),
    C(2496, "000000011110"),
    C(2560, "000000011111"),
}};

// T.4 section 4.1.2: the end-of-line code.
inline constexpr RstCCITTCode kEOL = C(kEOLValue, "000000000001");

// T.4 Table 4: the two-dimensional codes, vertical VL3 to VR3 first (mode
// numbers -3 to 3), then horizontal and pass. The encoders rely on this order.
inline constexpr std::array<RstCCITTCode, 9> kModes = {{
    C(-3, "0000010"),
    C(-2, "000010"),
    C(-1, "010"),
    C(0, "1"),
    C(1, "011"),
    C(2, "000011"),
    C(3, "0000011"),
    C(kModeHorizontal, "001"),
    C(kModePass, "0001"),
}};

// A code as the encoders store it: bits right-aligned and their count.
struct PackedCode {
  uint16_t code;
  uint8_t length;
};

// Flat per-colour tables for direct indexing: `terminating[r]` for runs 0 to
// 63, `makeup[r / 64]` for runs 64 to 2560 (index 1 to 40; index 0 unused).
struct RunCodes {
  std::array<PackedCode, 64> terminating;
  std::array<PackedCode, 41> makeup;
};

consteval RunCodes make_run_codes(const std::array<RstCCITTCode, 64>& term,
                                  const std::array<RstCCITTCode, 27>& makeup) {
  RunCodes r{};
  for (const RstCCITTCode& c : term) {
    r.terminating[c.value] =
        PackedCode{static_cast<uint16_t>(c.code), static_cast<uint8_t>(c.length)};
  }
  for (const RstCCITTCode& c : makeup) {
    r.makeup[c.value / 64] =
        PackedCode{static_cast<uint16_t>(c.code), static_cast<uint8_t>(c.length)};
  }
  for (const RstCCITTCode& c : kExtendedMakeup) {
    r.makeup[c.value / 64] =
        PackedCode{static_cast<uint16_t>(c.code), static_cast<uint8_t>(c.length)};
  }
  return r;
}

inline constexpr RunCodes kWhiteRuns = make_run_codes(kWhiteTerminating, kWhiteMakeup);
inline constexpr RunCodes kBlackRuns = make_run_codes(kBlackTerminating, kBlackMakeup);

}  // namespace rst_ccitt
