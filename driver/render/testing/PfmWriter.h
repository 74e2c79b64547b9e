// Test helper: a small writer of device-font data (a 6-byte head, then a
// printer font metrics image) with the fields the device fonts read, and the
// driver-data source line of a font record that carries it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "driver/render/DeviceFont.h"

namespace pfm_test {

// The defaults describe 95 characters, 0x20 to 0x7E. Keep firstChar no greater than lastChar,
// because the width table is sized from their difference.
struct PfmSpec {
  std::string face = "KRT Test";
  std::string second = "KRT Test Regular";
  std::string driverInfo = "1A";  // the font id, hexadecimal
  BYTE charSet = 0;
  BYTE pitchAndFamily = 0x21;  // swiss, variable
  WORD weight = 400;
  BYTE italic = 0;
  BYTE underline = 0;
  BYTE strikeOut = 0;
  WORD ascent = 800;
  WORD internalLeading = 100;
  WORD externalLeading = 150;
  WORD avgWidth = 500;
  WORD maxWidth = 600;
  BYTE firstChar = 0x20;
  BYTE lastChar = 0x7E;
  BYTE defaultChar = 0x1F;  // relative to firstChar: '?'
  BYTE breakChar = 0;
  WORD horizRes = 600;
  WORD vertRes = 600;
  bool extents = true;                          // one width per character
  WORD extentWidth = 550;                       // every extent entry
  std::vector<std::pair<BYTE, WORD>> widthsOf;  // (character, width) overrides
  std::vector<PfmKernPair> kernPairs;
  SHORT slant = 0;
  SHORT capHeight = 700;
  SHORT xHeight = 500;
  SHORT lowerCaseAscent = 750;
  SHORT underlineWidth = 50;
  SHORT strikeOutWidth = 40;
  SHORT minScale = 4;
};

// The font data (head and image) of a spec.
inline std::vector<BYTE> WriteFontData(const PfmSpec& s) {
  // Zeroed room for the header and extension comes first, so that appended blocks get their final
  // offsets; both structures are copied in once those offsets are known.
  std::vector<BYTE> pfm(sizeof(PfmHeader) + sizeof(PfmExtension), 0);
  // Returns where the block starts, counted from the image's start. Blocks follow each other
  // without padding: the default names take 9 + 17 = 26 bytes, so the text metrics begin 26 bytes
  // after the names.
  auto append = [&](const void* bytes, std::size_t n) {
    const auto offset = static_cast<DWORD>(pfm.size());
    const auto* b = static_cast<const BYTE*>(bytes);
    pfm.insert(pfm.end(), b, b + n);
    return offset;
  };
  PfmHeader h{};
  h.dfVersion = 0x100;
  h.dfType = 0x80;
  h.dfVertRes = s.vertRes;
  h.dfHorizRes = s.horizRes;
  h.dfAscent = s.ascent;
  h.dfInternalLeading = s.internalLeading;
  h.dfExternalLeading = s.externalLeading;
  h.dfItalic = s.italic;
  h.dfUnderline = s.underline;
  h.dfStrikeOut = s.strikeOut;
  h.dfWeight = s.weight;
  h.dfCharSet = s.charSet;
  h.dfPitchAndFamily = s.pitchAndFamily;
  h.dfAvgWidth = s.avgWidth;
  h.dfMaxWidth = s.maxWidth;
  h.dfFirstChar = s.firstChar;
  h.dfLastChar = s.lastChar;
  h.dfDefaultChar = s.defaultChar;
  h.dfBreakChar = s.breakChar;
  PfmExtension e{};
  e.dfSizeFields = sizeof(PfmExtension);
  // Adding '\0' as a character keeps both terminators inside the string, and names.size() counts
  // them.
  const std::string names = s.face + '\0' + s.second + '\0';
  h.dfFace = append(names.data(), names.size());
  PfmExtTextMetric etm{};
  etm.etmSize = sizeof etm;
  etm.etmMinScale = s.minScale;
  etm.etmCapHeight = s.capHeight;
  etm.etmXHeight = s.xHeight;
  etm.etmLowerCaseAscent = s.lowerCaseAscent;
  etm.etmSlant = s.slant;
  etm.etmUnderlineWidth = s.underlineWidth;
  etm.etmStrikeOutWidth = s.strikeOutWidth;
  etm.etmKernPairs = static_cast<WORD>(s.kernPairs.size());
  e.dfExtMetricsOffset = append(&etm, sizeof etm);
  // Without extents the table offset stays 0.
  if (s.extents) {
    std::vector<WORD> widths(s.lastChar - s.firstChar + 1, s.extentWidth);
    // Entries count from firstChar: 'A' (0x41) with firstChar 0x20 is entry 33. Each character
    // must lie within firstChar to lastChar; of duplicates, the last wins.
    for (auto [c, w] : s.widthsOf) widths[c - s.firstChar] = w;
    e.dfExtentTable = append(widths.data(), widths.size() * 2);
  }
  // The offset points at the count, and the pairs must follow it directly. With no pairs it stays
  // 0.
  if (!s.kernPairs.empty()) {
    const auto count = static_cast<WORD>(s.kernPairs.size());
    e.dfPairKernTable = append(&count, 2);
    append(s.kernPairs.data(), s.kernPairs.size() * sizeof(PfmKernPair));
  }
  // The extra byte is the terminator; an empty id leaves the offset 0.
  if (!s.driverInfo.empty()) e.dfDriverInfo = append(s.driverInfo.c_str(), s.driverInfo.size() + 1);
  // Taken after the last append, and before the head is added, so the size covers the image alone.
  h.dfSize = static_cast<DWORD>(pfm.size());
  std::memcpy(pfm.data(), &h, sizeof h);
  std::memcpy(pfm.data() + sizeof h, &e, sizeof e);
  // The head is zero-filled. Offsets inside the image still count from the image, not from the
  // start of this buffer.
  std::vector<BYTE> data(kDeviceFontDataHead, 0);
  data.insert(data.end(), pfm.begin(), pfm.end());
  return data;
}

// Each byte gives two upper-case digits, with a leading zero where needed: 10 becomes 0A.
inline std::string Hex(const std::vector<BYTE>& bytes) {
  std::string out;
  char b[3];
  for (BYTE x : bytes) {
    std::snprintf(b, sizeof b, "%02X", x);
    out += b;
  }
  return out;
}

// A font line of the driver-data source.
inline std::string FontLine(int key, const std::string& recordName, const std::vector<BYTE>& data) {
  // The key is written twice, as the record's number and as its word; recordName goes between the
  // quotes unescaped.
  return "font " + std::to_string(key) + " \"" + recordName + "\" \"" + recordName +
         " Regular\" attributes=" + Hex(data) + " word=" + std::to_string(key) + "\n";
}

}  // namespace pfm_test
