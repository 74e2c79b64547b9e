// Small PDF documents written object by object, for tests that need what a
// PDF maker would not write: damaged content, pages of no size.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace platform::gdi::testing {

// A PDF of the objects given (numbered from 1, the first the catalog), with
// its cross-reference table.
inline std::string pdf_of_objects(const std::vector<std::string>& objects) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t o : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// A stream object of a dictionary ("<< ... >>") and its data.
inline std::string stream_object(const std::string& dict, const std::string& data) {
  return dict.substr(0, dict.size() - 2) + " /Length " + std::to_string(data.size()) +
         " >>\nstream\n" + data + "\nendstream";
}

// A page: its MediaBox ("0 0 595 842") and its content stream.
struct PdfPage {
  std::string media_box;
  std::string content;
};

// A PDF of the pages given, with Helvetica as the font /F1.
inline std::string pdf_of_pages(const std::vector<PdfPage>& pages) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::size_t page = objects.size() + 1;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [" + pages[i].media_box +
                      "] /Contents " + std::to_string(page + 1) +
                      " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
    objects.push_back(stream_object("<< >>", pages[i].content));
  }
  objects[1] =
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  return pdf_of_objects(objects);
}

}  // namespace platform::gdi::testing
