// Model feature bits of the driver data file.
#include "driver/settings/base/Lib.h"
#include "driver/settings/ddd/DFile.h"

// ---------------------------------------------------------- model features

int LibGetModelFeatures(DddFile* dataFile, DWORD words[2]) {
  if (dataFile == nullptr || words == nullptr) return 0;
  // Cleared first, so a header field that can't be read leaves its word at 0, meaning no features;
  // the answer is still 1.
  words[0] = 0;
  words[1] = 0;
  DFileReadHeaderInt(dataFile, 26, 4, 0, &words[0]);
  DWORD level = 0;
  if (DFileReadDataLevel(dataFile, &level) == kDddOk && level > kDddFeatureWord2DataLevel) {
    DFileReadHeaderInt(dataFile, 37, 4, 0, &words[1]);
  }
  return 1;
}

bool LibTestFeature(const DWORD words[2], DWORD feature) {
  if (words == nullptr) return false;
  // From 0xFFFF0000 up, the low half is a bit number across both words: 0xFFFF0025 is bit 37, so
  // bit 5 of words[1]. Smaller numbers are masks on words[0], and one shared bit is enough.
  if (feature >= 0xFFFF0000u) {
    const DWORD bit = feature & 0xFFFF;
    if (bit < 32) return (words[0] >> bit & 1) != 0;
    if (bit < 64) return (words[1] >> (bit - 32) & 1) != 0;
    return false;
  }
  return (words[0] & feature) != 0;
}

bool LibHasModelFeature(DddFile* dataFile, DWORD feature) {
  DWORD words[2] = {};
  return LibGetModelFeatures(dataFile, words) != 0 && LibTestFeature(words, feature);
}
