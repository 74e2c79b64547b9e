// Builds JPEG marker segments byte by byte for the header tests, and cuts or
// patches the segments of streams that tools made.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using JPEGBytes = std::vector<uint8_t>;

inline JPEGBytes jpeg_seg(uint8_t code, const JPEGBytes& payload) {
  const size_t n = payload.size() + 2;
  JPEGBytes out{0xFF, code, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

inline JPEGBytes jpeg_cat(std::initializer_list<JPEGBytes> parts) {
  JPEGBytes out;
  for (const JPEGBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline JPEGBytes jpeg_soi() { return {0xFF, 0xD8}; }
inline JPEGBytes jpeg_eoi() { return {0xFF, 0xD9}; }

// One DQT table: Pq 0 values first, first + 1, ...; Pq 1 values as 16-bit.
inline JPEGBytes jpeg_dqt_table(uint8_t id, uint8_t precision = 0, uint16_t first = 1) {
  JPEGBytes t{static_cast<uint8_t>(precision << 4 | id)};
  for (int i = 0; i < 64; ++i) {
    const uint16_t v = static_cast<uint16_t>(first + i);
    if (precision) t.push_back(static_cast<uint8_t>(v >> 8));
    t.push_back(static_cast<uint8_t>(v));
  }
  return t;
}
inline JPEGBytes jpeg_dqt(uint8_t id, uint8_t precision = 0, uint16_t first = 1) {
  return jpeg_seg(0xDB, jpeg_dqt_table(id, precision, first));
}

// One DHT table of class `tc` and id `th` with the given counts (length 1
// first) and values 0, 1, 2, ... unless given.
inline JPEGBytes jpeg_dht_table(uint8_t tc, uint8_t th, const std::vector<uint8_t>& counts,
                                const JPEGBytes& values = {}) {
  JPEGBytes t{static_cast<uint8_t>(tc << 4 | th)};
  std::vector<uint8_t> c = counts;
  c.resize(16, 0);
  t.insert(t.end(), c.begin(), c.end());
  size_t total = 0;
  for (uint8_t n : c) total += n;
  for (size_t i = 0; i < total; ++i) {
    t.push_back(i < values.size() ? values[i] : static_cast<uint8_t>(i));
  }
  return t;
}
inline JPEGBytes jpeg_dht(uint8_t tc, uint8_t th, const std::vector<uint8_t>& counts = {0, 2, 3},
                          const JPEGBytes& values = {}) {
  return jpeg_seg(0xC4, jpeg_dht_table(tc, th, counts, values));
}

// A frame header of `nf` components, each 1x1 on table 0.
inline JPEGBytes jpeg_sof(uint8_t code = 0xC0, uint8_t precision = 8, uint16_t width = 16,
                          uint16_t height = 8, uint8_t nf = 1) {
  JPEGBytes p{precision,
              static_cast<uint8_t>(height >> 8),
              static_cast<uint8_t>(height),
              static_cast<uint8_t>(width >> 8),
              static_cast<uint8_t>(width),
              nf};
  for (uint8_t i = 0; i < nf; ++i) {
    p.insert(p.end(), {static_cast<uint8_t>(i + 1), 0x11, 0});
  }
  return jpeg_seg(code, p);
}

inline JPEGBytes jpeg_sos(uint8_t ns = 1, uint8_t ss = 0, uint8_t se = 63, uint8_t ahal = 0) {
  JPEGBytes p{ns};
  for (uint8_t i = 0; i < ns; ++i) p.insert(p.end(), {static_cast<uint8_t>(i + 1), 0x00});
  p.insert(p.end(), {ss, se, ahal});
  return jpeg_seg(0xDA, p);
}

inline JPEGBytes jpeg_app(uint8_t n, const std::string& id, const JPEGBytes& rest = {}) {
  JPEGBytes p(id.begin(), id.end());
  p.insert(p.end(), rest.begin(), rest.end());
  return jpeg_seg(static_cast<uint8_t>(0xE0 + n), p);
}

// A JFIF APP0 payload after "JFIF\0".
inline JPEGBytes jpeg_jfif(uint8_t major, uint8_t units, uint16_t xd, uint16_t yd) {
  return jpeg_app(0, std::string("JFIF") + '\0',
                  {major, 2, units, static_cast<uint8_t>(xd >> 8), static_cast<uint8_t>(xd),
                   static_cast<uint8_t>(yd >> 8), static_cast<uint8_t>(yd), 0, 0});
}

// A G3FAX APP1 segment of the given version and resolution.
inline JPEGBytes jpeg_g3fax(uint16_t version, uint16_t resolution) {
  return jpeg_app(1, std::string("G3FAX") + '\0',
                  {static_cast<uint8_t>(version >> 8), static_cast<uint8_t>(version),
                   static_cast<uint8_t>(resolution >> 8), static_cast<uint8_t>(resolution)});
}

// Where the segments of a stream lie: marker code and the offset of its 0xFF,
// up to and including the first SOS.
struct JPEGSegmentAt {
  uint8_t code;
  size_t at;
  size_t size;  // marker and segment
};

inline std::vector<JPEGSegmentAt> jpeg_segments(const JPEGBytes& s) {
  std::vector<JPEGSegmentAt> out;
  size_t i = 2;
  while (i + 4 <= s.size() && s[i] == 0xFF) {
    const size_t n = 2 + (size_t{s[i + 2]} << 8 | s[i + 3]);
    out.push_back({s[i + 1], i, n});
    if (s[i + 1] == 0xDA) break;
    i += n;
  }
  return out;
}

// The stream without its segments of the given codes.
inline JPEGBytes jpeg_without(const JPEGBytes& s, std::initializer_list<uint8_t> codes) {
  JPEGBytes out(s.begin(), s.begin() + 2);
  size_t end = 2;
  for (const JPEGSegmentAt& seg : jpeg_segments(s)) {
    bool drop = false;
    for (uint8_t c : codes) drop = drop || c == seg.code;
    if (!drop) out.insert(out.end(), s.begin() + seg.at, s.begin() + seg.at + seg.size);
    end = seg.at + seg.size;
  }
  out.insert(out.end(), s.begin() + end, s.end());
  return out;
}

// SOI, the stream's segments of the given codes, EOI.
inline JPEGBytes jpeg_only(const JPEGBytes& s, std::initializer_list<uint8_t> codes) {
  JPEGBytes out = jpeg_soi();
  for (const JPEGSegmentAt& seg : jpeg_segments(s)) {
    for (uint8_t c : codes) {
      if (c == seg.code) out.insert(out.end(), s.begin() + seg.at, s.begin() + seg.at + seg.size);
    }
  }
  const JPEGBytes e = jpeg_eoi();
  out.insert(out.end(), e.begin(), e.end());
  return out;
}

// The stream with `segment` put in right after SOI.
inline JPEGBytes jpeg_insert_after_soi(const JPEGBytes& s, const JPEGBytes& segment) {
  JPEGBytes out(s.begin(), s.begin() + 2);
  out.insert(out.end(), segment.begin(), segment.end());
  out.insert(out.end(), s.begin() + 2, s.end());
  return out;
}
