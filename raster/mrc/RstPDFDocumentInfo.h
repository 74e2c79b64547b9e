// The document information of a PDF file, shared by the page headers of one
// document: the PDF version, the page count and the eight Info strings.
// Strings are multibyte text of code page 932: Info strings stored as UTF-16
// (either byte order, with its mark) are converted, any other is kept byte
// for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct RstPDFDocumentInfo {
  // Longest Info string kept, in bytes (a C buffer of 1,024 with its zero).
  static constexpr size_t kMaxTextBytes = 1023;

  // The string of one Info value as the core delivers it (null when absent;
  // the bytes are followed by at least three zero bytes). A value that
  // starts with the mark 0xFE 0xFF or 0xFF 0xFE is UTF-16 up to its first
  // zero unit and becomes code page 932, each character the page lacks (or
  // an unpaired surrogate) as "?"; any other value is copied up to its first
  // zero byte. Either is cut to kMaxTextBytes on a whole character. The
  // process locale is neither read nor changed.
  static std::string text_of(const char* value);

  int32_t version = 130;  // ten times the PDF version: 140 for 1.4
  std::string author;
  std::string subject;
  std::string keywords;
  std::string producer;
  std::string creator;
  std::string title;
  int32_t page_count = 0;
  std::string mod_date;
  std::string creation_date;
};
