/*
 * Compiles the text source of a model file, and of the common file it may name, into their binary
 * form. A Parser turns each line into Records held in a Source, Number gives ordinals to whatever
 * is addressed by ordinal, and an Emitter writes the records through a Writer. Record offsets are
 * known only after writing, so the directory is first reserved as zeros and patched once the
 * indexes are out. The common file is linked before the model, whose index lists the records of
 * both. Every error travels as a CompileError to DddCompile, which answers with either complete
 * results or a message.
 */
#include "tools/dddc/DddCompiler.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "driver/settings/ddd/DddFormat.h"
#include "tools/rescomp/ResPicture.h"

namespace {

// A compile error with its position; caught at the top and reported once.
struct CompileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An absent text and an empty one differ: StoredText gives no bytes for the first and a lone
// terminator for the second. Module 0 means that there is no resource reference, which is
// unambiguous because ParseText accepts only numbers from 1 up.
struct Text {
  bool present = false;
  std::string text;
  std::uint16_t module = 0;
  std::uint16_t id = 0;
};

// `present` is separate from the type. `none` leaves type 0, while `u16:none` keeps type 3 without
// data; both are written with length 0. The bytes in `data` are already in file order, low byte
// first.
struct Value {
  std::uint8_t type = 0;
  bool present = false;
  std::vector<std::uint8_t> data;
  Text text;          // type 6
  std::string table;  // type 128, resolved to the table's ordinal
};

// The defaults have meaning in the file: operator 1 is `==`, which is what a `set` line writes,
// and connector 3 is `end`, used when an `if` line names none.
struct Condition {
  std::uint16_t first = 0;
  std::uint8_t op = 1;
  std::uint16_t item = 0;
  Value value;
  std::uint8_t connector = 3;
};

struct Entry {
  Text name;
  std::uint16_t linkKind = 0, linkKey = 0, range = 0, extra = 0;
  std::vector<std::string> rules1, rules2;
  Value value;
  // The key is filled in by Number and the offset by WriteRecords; both are 0 while parsing.
  std::uint16_t key = 0;
  std::uint32_t offset = 0;
};

// One record of any kind; each kind uses the fields it needs.
struct Record {
  std::uint16_t kind = 0;
  std::uint16_t key = 0;
  std::string symbol;  // rules and tables
  Text name, name2, text1, text2;
  std::uint8_t type = 0, byte1 = 0, byte2 = 0, format = 1;
  // What each word holds depends on the kind, and only Parser::Top and Emitter::Record know it, so
  // the two must be changed together. A table, for example, keeps its element size in words[1],
  // while a size record has a measure there.
  std::uint16_t words[8] = {};
  std::vector<std::uint16_t> list1, list2;
  std::vector<std::string> rules1, rules2;
  Condition trigger;
  bool haveTrigger = false;
  std::vector<Condition> conditions, actions;
  std::vector<Entry> entries;
  std::vector<Text> names1, names2;
  std::vector<std::uint8_t> blob, attributes;
  std::vector<std::pair<std::uint16_t, Value>> settings;
  std::vector<std::uint32_t> tableValues;
  std::uint16_t bitmapWidth = 0, bitmapHeight = 0;
  std::vector<std::vector<platform::LineToken>> drawing;  // a picture's shapes
  std::uint32_t offset = 0;
};

struct HeaderField {
  std::vector<std::vector<std::uint8_t>> elements;  // stored bytes of each element
};

struct Source {
  std::string name;
  bool isModel = true;
  // A non-empty commonFile in the model makes DddCompile read the second source too.
  std::string identification, version = "Version:1.2.0", modelName, commonFile;
  std::uint32_t dataLevel = 0;
  std::map<unsigned, HeaderField> fields;
  std::vector<Record> records;
};

// ------------------------------------------------------------------ lexing

std::vector<std::string> Tokenize(const std::string& line, const std::string& where) {
  std::vector<std::string> tokens;
  std::string current;
  bool quoted = false, escaped = false, any = false;
  for (char c : line) {
    // Quotes and backslashes stay in the token for ParseText to interpret later. Blanks and `#`
    // inside quotes are ordinary characters, so `message="a # b"` is one token. The escaped flag
    // keeps `\"` from ending the text.
    if (quoted) {
      current += c;
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        quoted = false;
      }
      continue;
    }
    // Outside quotes a `#` ends the line even in the middle of a word: `12#x` gives the token
    // `12`.
    if (c == '#') break;
    if (c == ' ' || c == '\t' || c == '\r') {
      if (any) tokens.push_back(current);
      current.clear();
      any = false;
      continue;
    }
    if (c == '"') quoted = true;
    current += c;
    any = true;
  }
  if (quoted) throw CompileError(where + ": unterminated text");
  if (any) tokens.push_back(current);
  return tokens;
}

class Parser {
 public:
  explicit Parser(Source* source) : src_(source) {}

  void Parse(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      where_ = src_->name + ":" + std::to_string(number);
      std::vector<std::string> t = Tokenize(line, where_);
      if (t.empty()) continue;
      // A line that yields a token is not empty, so line[0] exists. The indentation alone decides
      // whether a line opens a record or adds to the current one.
      const bool indented = line[0] == ' ' || line[0] == '\t';
      if (indented) {
        Sub(t);
      } else {
        Top(t);
      }
    }
  }

 private:
  [[noreturn]] void Fail(const std::string& message) const {
    throw CompileError(where_ + ": " + message);
  }

  long long Number(const std::string& s, long long low, long long high) const {
    if (s.empty()) Fail("number expected");
    char* end = nullptr;
    // Base 0 accepts 0x for hexadecimal, and a leading 0 means octal: `010` is 8. Text without
    // digits leaves `end` at its start and fails the next check, and a number too large for the
    // type is clamped by strtoll and then fails the range check.
    const long long v = std::strtoll(s.c_str(), &end, 0);
    if (*end != '\0') Fail("bad number '" + s + "'");
    if (v < low || v > high) Fail("number out of range: " + s);
    return v;
  }
  std::uint16_t Word(const std::string& s) const {
    return static_cast<std::uint16_t>(Number(s, 0, 0xFFFF));
  }
  std::uint8_t Byte(const std::string& s) const {
    return static_cast<std::uint8_t>(Number(s, 0, 0xFF));
  }

  // "text" or "text"@module:id.
  Text ParseText(const std::string& s) const {
    if (s.size() < 2 || s[0] != '"') Fail("text expected: " + s);
    Text t;
    t.present = true;
    std::size_t i = 1;
    for (; i < s.size(); ++i) {
      char c = s[i];
      if (c == '"') break;
      // A backslash only takes the next character as it stands, so `\"` gives a quote and `\n`
      // gives the letter n, not a line break.
      if (c == '\\') {
        if (++i >= s.size()) Fail("bad escape");
        c = s[i];
      }
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
        Fail("texts are printable ASCII");
      }
      t.text += c;
    }
    if (i >= s.size()) Fail("unterminated text");
    const std::string rest = s.substr(i + 1);
    if (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      if (rest[0] != '@' || colon == std::string::npos) Fail("resource reference is @module:id");
      // For `"Tray"@2:15` the rest is `@2:15` and the colon is at 2, so the module is the one
      // character after the `@` and the id is 15.
      t.module = static_cast<std::uint16_t>(Number(rest.substr(1, colon - 1), 1, 0xFFFF));
      t.id = static_cast<std::uint16_t>(Number(rest.substr(colon + 1), 1, 0xFFFF));
    }
    return t;
  }

  std::vector<std::string> SplitList(const std::string& s) const {
    std::vector<std::string> parts;
    std::string current;
    bool quoted = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const char c = s[i];
      // Escapes are copied whole so that an escaped quote does not switch the quoted state; the
      // parts are still in source form and go to ParseText or Word.
      if (quoted && c == '\\' && i + 1 < s.size()) {
        current += c;
        current += s[++i];
        continue;
      }
      if (c == '"') quoted = !quoted;
      if (c == ',' && !quoted) {
        parts.push_back(current);
        current.clear();
      } else {
        current += c;
      }
    }
    // An empty last part is dropped, so `1,2,` gives two parts and an empty string gives none. An
    // empty part in the middle is kept, and Word rejects it.
    if (!current.empty()) parts.push_back(current);
    return parts;
  }

  std::vector<std::uint16_t> Words(const std::string& s) const {
    std::vector<std::uint16_t> out;
    for (const std::string& p : SplitList(s)) out.push_back(Word(p));
    return out;
  }

  std::vector<std::uint8_t> Hex(const std::string& s) const {
    if (s.size() % 2 != 0) Fail("hex bytes come in pairs");
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < s.size(); i += 2) {
      out.push_back(static_cast<std::uint8_t>(Number("0x" + s.substr(i, 2), 0, 255)));
    }
    return out;
  }

  // Writes the low `bytes` bytes, lowest first: 0x1234 with 2 bytes becomes 34 12.
  static void Put(std::vector<std::uint8_t>& v, std::uint64_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
  }

  std::uint8_t TypeNumber(const std::string& name) const {
    static const std::map<std::string, std::uint8_t> types = {
        {"flag", 1},  {"i16", 2},  {"u16", 3},   {"i32", 4},     {"u32", 5},  {"text", 6},
        {"float", 7}, {"byte", 8}, {"i32m", 10}, {"table", 128}, {"raw", 255}};
    const auto it = types.find(name);
    if (it == types.end()) {
      // A type without a name here can be given as its number, in which case ParseValue reads the
      // body as hex bytes.
      return static_cast<std::uint8_t>(Number(name, 0, 255));
    }
    return it->second;
  }

  Value ParseValue(const std::string& s) const {
    Value v;
    if (s == "none" || s == "any") return v;
    // Only the first colon separates the type, so a body may contain more of them, as in
    // `text:"a"@2:3`.
    const std::size_t colon = s.find(':');
    if (colon == std::string::npos) Fail("value is TYPE:VALUE: " + s);
    const std::string type = s.substr(0, colon), body = s.substr(colon + 1);
    v.type = TypeNumber(type);
    if (body == "none") return v;
    v.present = true;
    switch (v.type) {
      case 1:
        Put(v.data, Number(body, 0, 255), 1);
        break;
      case 8:
        Put(v.data, Number(body, 0, 255), 1);
        break;
      case 2:
        // The cast to 16 bits comes before the widening in Put, so a negative number keeps its
        // two's complement form: -2 becomes 0xFFFE and is stored as FE FF.
        Put(v.data, static_cast<std::uint16_t>(Number(body, -32768, 32767)), 2);
        break;
      case 3:
        Put(v.data, Number(body, 0, 0xFFFF), 2);
        break;
      case 4:
      case 10:
        Put(v.data, static_cast<std::uint32_t>(Number(body, INT32_MIN, INT32_MAX)), 4);
        break;
      case 5:
        Put(v.data, Number(body, 0, 0xFFFFFFFFLL), 4);
        break;
      case 7: {
        char* end = nullptr;
        const float f = std::strtof(body.c_str(), &end);
        if (*end != '\0') Fail("bad float " + body);
        std::uint32_t bits;
        // The bit pattern is copied, not the number converted: 1.0 is 0x3F800000 and is stored as
        // 00 00 80 3F.
        std::memcpy(&bits, &f, 4);
        Put(v.data, bits, 4);
        break;
      }
      case 6:
        v.text = ParseText(body);
        break;
      case 128:
        v.table = body;
        break;
      default:
        v.data = Hex(body);
        break;
    }
    return v;
  }

  std::uint8_t Operator(const std::string& s) const {
    static const std::map<std::string, std::uint8_t> ops = {{"==", 1}, {"!=", 2}, {"<", 3},
                                                            {"<=", 4}, {">", 5},  {">=", 6}};
    const auto it = ops.find(s);
    return it != ops.end() ? it->second : Byte(s);
  }

  Condition ParseCondition(const std::vector<std::string>& t, std::size_t at) const {
    if (t.size() < at + 3) Fail("condition is ITEM OP VALUE");
    Condition c;
    c.item = Word(t[at]);
    // The operator `any` is stored as 1, like `==`; together with the value `any` it gives a
    // condition of type 0 with no data.
    c.op = t[at + 1] == "any" ? 1 : Operator(t[at + 1]);
    c.value = ParseValue(t[at + 2]);
    return c;
  }

  // key=value attributes from position `at` on.
  std::map<std::string, std::string> Attributes(const std::vector<std::string>& t,
                                                std::size_t at) const {
    std::map<std::string, std::string> a;
    for (std::size_t i = at; i < t.size(); ++i) {
      // The first `=` separates key and value, so a value may hold further ones. When a key is
      // repeated on a line, the last value wins.
      const std::size_t eq = t[i].find('=');
      if (eq == std::string::npos || eq == 0) Fail("attribute expected: " + t[i]);
      a[t[i].substr(0, eq)] = t[i].substr(eq + 1);
    }
    return a;
  }

  // Removes what it hands out, so that whatever remains for NoneLeft is an attribute the statement
  // does not know. A missing key without a fallback gives an empty string, which Word and Byte
  // reject; this is how required numbers such as `size` are enforced.
  static std::string Take(std::map<std::string, std::string>& a, const std::string& key,
                          const std::string& fallback = "") {
    const auto it = a.find(key);
    if (it == a.end()) return fallback;
    std::string v = it->second;
    a.erase(it);
    return v;
  }

  void NoneLeft(const std::map<std::string, std::string>& a) const {
    if (!a.empty()) Fail("unknown attribute '" + a.begin()->first + "'");
  }

  std::vector<std::string> Names(const std::string& s) const {
    return s.empty() ? std::vector<std::string>{} : SplitList(s);
  }

  // The reference points into the records vector and holds only until the next Open, which may
  // move the records. Top clears current_ before it opens another one, so no stale pointer is
  // used.
  Record& Open(std::uint16_t kind) {
    src_->records.emplace_back();
    Record& r = src_->records.back();
    r.kind = kind;
    return r;
  }

  void Need(const std::vector<std::string>& t, std::size_t n) const {
    if (t.size() < n) Fail("'" + t[0] + "' needs more arguments");
  }

  void Field(const std::vector<std::string>& t) {
    Need(t, 3);
    const unsigned k = static_cast<unsigned>(Number(t[1], 1, 37));
    const DddHeaderFieldShape& shape = kDddHeaderFieldTable[k];
    HeaderField& f = src_->fields[k];
    // A field given twice is replaced, not extended.
    f.elements.clear();
    for (std::size_t i = 3; i < t.size(); ++i) {
      std::vector<std::uint8_t> e;
      if (shape.size == 0) {
        if (t[2] != "text") Fail("field " + t[1] + " holds texts");
        e = StoredText(ParseText(t[i]));
      } else {
        // The limit follows the element size: 1 byte allows 255 and 2 bytes allow 65535, while
        // from 4 bytes on it is 0xFFFFFFFF.
        const long long v =
            Number(t[i], 0, shape.size >= 4 ? 0xFFFFFFFFLL : (1LL << (8 * shape.size)) - 1);
        Put(e, static_cast<std::uint64_t>(v), shape.size);
      }
      f.elements.push_back(e);
    }
    // A count of 0 in the shape means a list of variable length, for which WriteHead writes the
    // number of elements. A fixed count must be met exactly, as no number is written for it.
    if (shape.count != 0 && f.elements.size() != shape.count) {
      Fail("field " + t[1] + " takes " + std::to_string(shape.count) + " element(s)");
    }
  }

  void Top(const std::vector<std::string>& t) {
    const std::string& w = t[0];
    // Statements that take no indented lines leave this null, so Sub rejects a line below them
    // instead of adding it to an earlier record.
    current_ = nullptr;
    if (w == "identification" || w == "version" || w == "model-name" || w == "common-file") {
      Need(t, 2);
      const std::string text = ParseText(t[1]).text;
      if (w == "identification") src_->identification = text;
      if (w == "version") src_->version = text;
      if (w == "model-name") src_->modelName = text;
      if (w == "common-file") src_->commonFile = text;
      return;
    }
    if (w == "data-level") {
      Need(t, 2);
      src_->dataLevel = static_cast<std::uint32_t>(Number(t[1], 0, 0xFFFFFFFFLL));
      return;
    }
    if (w == "field") return Field(t);
    if (w == "size") {
      Need(t, 4);
      Record& r = Open(kDddSize);
      r.key = Word(t[1]);
      r.words[0] = Word(t[2]);
      r.words[1] = Word(t[3]);
      // The second pair of measures repeats the first unless it is given: `size 1 100 200` stores
      // 100, 200, 100, 200.
      r.words[2] = t.size() > 4 ? Word(t[4]) : r.words[0];
      r.words[3] = t.size() > 5 ? Word(t[5]) : r.words[1];
      return;
    }
    if (w == "paper") {
      Need(t, 3);
      Record& r = Open(kDddPaper);
      r.key = Word(t[1]);
      r.name = ParseText(t[2]);
      auto a = Attributes(t, 3);
      r.words[0] = Word(Take(a, "size"));
      r.words[1] = Word(Take(a, "range"));
      r.words[2] = Word(Take(a, "margin"));
      r.words[3] = Word(Take(a, "code", "0"));
      r.words[4] = Word(Take(a, "word", "0"));
      r.words[5] = Word(Take(a, "fourth", "0"));
      r.byte1 = Byte(Take(a, "byte1", "0"));
      r.byte2 = Byte(Take(a, "byte2", "0"));
      return NoneLeft(a);
    }
    if (w == "source" || w == "source2") {
      Need(t, 3);
      Record& r = Open(w == "source" ? kDddSource : kDddSource2);
      r.key = Word(t[1]);
      r.name = ParseText(t[2]);
      auto a = Attributes(t, 3);
      r.words[0] = Word(Take(a, "size"));
      r.words[1] = Word(Take(a, "word", "0"));
      r.byte1 = Byte(Take(a, "byte", "0"));
      const std::string papers = Take(a, "papers"), list2 = Take(a, "list2");
      if (!papers.empty()) r.list1 = Words(papers);
      if (!list2.empty()) r.list2 = Words(list2);
      return NoneLeft(a);
    }
    if (w == "item" || w == "flag-item") {
      Need(t, 3);
      Record& r = Open(w == "item" ? kDddItem : kDddFlagItem);
      r.key = Word(t[1]);
      r.name = ParseText(t[2]);
      auto a = Attributes(t, 3);
      r.type = TypeNumber(Take(a, "type", "u16"));
      r.words[0] = Word(Take(a, "default", "0"));
      r.words[1] = Word(Take(a, "range", "0"));
      r.words[2] = Word(Take(a, "extra", "0"));
      r.rules1 = Names(Take(a, "rules1"));
      r.rules2 = Names(Take(a, "rules2"));
      NoneLeft(a);
      current_ = &r;
      return;
    }
    if (w == "rule") {
      Need(t, 2);
      auto a = Attributes(t, 2);
      const std::string pass = Take(a, "pass", "1");
      // The two passes are different record kinds, numbered separately and looked up in separate
      // symbol maps.
      Record& r = Open(pass == "2" ? kDddRule2 : kDddRule1);
      r.symbol = t[1];
      r.words[0] = Word(Take(a, "mode", "0"));
      const std::string message = Take(a, "message");
      if (!message.empty()) r.name = ParseText(message);
      NoneLeft(a);
      current_ = &r;
      return;
    }
    if (w == "picture-header") {
      Record& r = Open(kDddPictureHeader);
      auto a = Attributes(t, 1);
      const std::vector<std::uint16_t> words = Words(Take(a, "words", "0,0"));
      if (words.size() != 2) Fail("words=W1,W2");
      r.words[0] = words[0];
      r.words[1] = words[1];
      r.words[2] = Word(Take(a, "data"));
      NoneLeft(a);
      current_ = &r;
      return;
    }
    if (w == "picture") {
      Need(t, 2);
      Record& r = Open(kDddPictureData);
      r.key = Word(t[1]);
      auto a = Attributes(t, 2);
      r.format = Byte(Take(a, "format", "1"));
      const std::vector<std::uint16_t> words = Words(Take(a, "words", "0,0"));
      const std::vector<std::uint16_t> size = Words(Take(a, "bitmap", "8,8"));
      if (words.size() != 2 || size.size() != 2) Fail("words=W1,W2 bitmap=W,H");
      r.words[0] = words[0];
      r.words[1] = words[1];
      r.bitmapWidth = size[0];
      r.bitmapHeight = size[1];
      // A stand-alone image, kept when no drawing follows; the first indented shape makes Draw
      // replace it.
      r.blob = Bitmap(size[0], size[1]);
      NoneLeft(a);
      current_ = &r;  // its drawing may follow
      return;
    }
    if (w == "font") {
      Need(t, 4);
      Record& r = Open(kDddFont);
      r.key = Word(t[1]);
      r.name = ParseText(t[2]);
      r.name2 = ParseText(t[3]);
      auto a = Attributes(t, 4);
      for (const std::string& n : Names(Take(a, "subst"))) r.names1.push_back(ParseText(n));
      for (const std::string& n : Names(Take(a, "names2"))) r.names2.push_back(ParseText(n));
      r.attributes = Hex(Take(a, "attributes"));
      r.words[0] = Word(Take(a, "word", "0"));
      return NoneLeft(a);
    }
    if (w == "extra") {
      Need(t, 3);
      Record& r = Open(kDddExtra);
      r.key = Word(t[1]);
      r.blob = Hex(t[2]);
      return;
    }
    if (w == "kind15") {
      Need(t, 2);
      Record& r = Open(kDddKind15);
      r.key = Word(t[1]);
      auto a = Attributes(t, 2);
      r.words[0] = Word(Take(a, "word", "0"));
      // The fallback is a quoted empty text, not an empty string, because ParseText requires the
      // quotes. It is stored as a present text with just its terminator.
      r.text1 = ParseText(Take(a, "text1", "\"\""));
      r.text2 = ParseText(Take(a, "text2", "\"\""));
      NoneLeft(a);
      current_ = &r;
      return;
    }
    if (w == "kind16") {
      Need(t, 2);
      Record& r = Open(kDddKind16);
      r.key = Word(t[1]);
      auto a = Attributes(t, 2);
      const std::vector<std::uint16_t> bytes = Words(Take(a, "bytes", "0,0"));
      if (bytes.size() != 2 || bytes[0] > 255 || bytes[1] > 255) Fail("bytes=B1,B2");
      r.byte1 = static_cast<std::uint8_t>(bytes[0]);
      r.byte2 = static_cast<std::uint8_t>(bytes[1]);
      r.blob = Hex(Take(a, "block"));
      NoneLeft(a);
      current_ = &r;
      return;
    }
    if (w == "kind19") {
      Need(t, 3);
      Record& r = Open(kDddKind19);
      r.key = Word(t[1]);
      r.name = ParseText(t[2]);
      auto a = Attributes(t, 3);
      r.byte1 = Byte(Take(a, "byte", "0"));
      return NoneLeft(a);
    }
    if (w == "table") {
      Need(t, 2);
      if (!src_->isModel) Fail("value tables lie in the model file");
      Record& r = Open(kDddValueTable);
      r.symbol = t[1];
      auto a = Attributes(t, 2);
      r.type = TypeNumber(Take(a, "type"));
      r.words[1] = Word(Take(a, "size"));
      r.words[0] = Word(Take(a, "word", "0"));
      if (r.words[1] == 0 || r.words[1] > 4) Fail("element size is 1 to 4");
      for (const std::string& v : SplitList(Take(a, "values"))) {
        // The range joins signed and unsigned 32-bit numbers. The emitter writes only the low
        // bytes of the element size, so -1 in a table of size 2 becomes FF FF.
        r.tableValues.push_back(static_cast<std::uint32_t>(Number(v, INT32_MIN, 0xFFFFFFFFLL)));
      }
      return NoneLeft(a);
    }
    if (w == "preset") {
      Need(t, 3);
      Record& r = Open(kDddPreset);
      r.key = Word(t[1]);
      r.name = ParseText(t[2]);
      current_ = &r;
      return;
    }
    Fail("unknown statement '" + w + "'");
  }

  void Sub(const std::vector<std::string>& t) {
    if (current_ == nullptr) Fail("indented line outside a record");
    Record& r = *current_;
    const std::string& w = t[0];
    const bool item = r.kind == kDddItem || r.kind == kDddFlagItem;
    const bool rule = r.kind == kDddRule1 || r.kind == kDddRule2;
    // Must come before the keyword tests: every line below a picture is a shape, and its words are
    // checked by ResPicture.
    if (r.kind == kDddPictureData) return Draw(r, t);
    if (w == "value" && item) {
      Need(t, 3);
      Entry e;
      e.name = ParseText(t[1]);
      e.value = ParseValue(t[2]);
      auto a = Attributes(t, 3);
      const std::string link = Take(a, "link");
      if (!link.empty()) {
        const std::size_t colon = link.find(':');
        if (colon == std::string::npos) Fail("link=KIND:KEY");
        e.linkKind = Word(link.substr(0, colon));
        e.linkKey = Word(link.substr(colon + 1));
      }
      e.range = Word(Take(a, "range", "0"));
      e.extra = Word(Take(a, "extra", "0"));
      e.rules1 = Names(Take(a, "rules1"));
      e.rules2 = Names(Take(a, "rules2"));
      NoneLeft(a);
      r.entries.push_back(e);
      return;
    }
    if (w == "when" && rule) {
      // A rule has one trigger, so a second `when` replaces the first; `if` and `set` lines add up
      // in their order.
      r.trigger = ParseCondition(t, 1);
      r.haveTrigger = true;
      return;
    }
    if (w == "set" && rule) {
      Need(t, 3);
      Condition c;
      c.item = Word(t[1]);
      c.value = ParseValue(t[2]);
      r.actions.push_back(c);
      return;
    }
    if (w == "if" &&
        (rule || r.kind == kDddPictureHeader || r.kind == kDddKind15 || r.kind == kDddKind16)) {
      Condition c = ParseCondition(t, 1);
      // The tokens are `if`, item, operator and value, so a connector is the fifth. Besides the
      // three words a plain number from 0 to 255 is accepted.
      if (t.size() > 4) {
        if (t[4] == "and") {
          c.connector = 1;
        } else if (t[4] == "or") {
          c.connector = 2;
        } else if (t[4] == "end") {
          c.connector = 3;
        } else {
          c.connector = Byte(t[4]);
        }
      }
      r.conditions.push_back(c);
      return;
    }
    if (w == "setting" && r.kind == kDddPreset) {
      Need(t, 3);
      r.settings.emplace_back(Word(t[1]), ParseValue(t[2]));
      return;
    }
    Fail("'" + w + "' does not belong here");
  }

  // One shape of a drawn picture (the resource compiler's picture lines:
  // COLOUR, FILL, BOX, FRAME, LINE, ROW): the picture becomes a complete
  // bitmap file of 8 bits a pixel with a colour table of 16 entries.
  void Draw(Record& r, const std::vector<std::string>& t) {
    std::vector<platform::LineToken> line;
    for (const std::string& word : t) {
      const bool quoted = word.size() >= 2 && word.front() == '"' && word.back() == '"';
      line.push_back(platform::LineToken{quoted ? word.substr(1, word.size() - 2) : word, quoted});
    }
    // Every new line redraws the picture from all shapes so far, so the blob is complete after
    // each of them and an error carries the number of the line that caused it.
    r.drawing.push_back(std::move(line));
    try {
      ResPicture picture(false, r.bitmapWidth, r.bitmapHeight, 16);
      for (const auto& shape : r.drawing) picture.Add(shape);
      const std::vector<std::uint8_t> packed = picture.Bytes();
      std::vector<std::uint8_t> b;
      b.push_back('B');
      b.push_back('M');
      Put(b, static_cast<std::uint32_t>(14 + packed.size()), 4);
      Put(b, 0, 4);
      // The pixels start after the file header (14), the info header (40) and 16 colours of 4
      // bytes: at 118. The packed bytes already hold everything but the file header.
      Put(b, 14 + 40 + 16 * 4, 4);
      b.insert(b.end(), packed.begin(), packed.end());
      r.blob = std::move(b);
    } catch (const ResPictureError& e) {
      // Turned into a CompileError because DddCompile catches nothing else.
      Fail(e.what());
    }
  }

  // A complete 1-bit bitmap file: a frame with a diagonal, so pictures are
  // told apart when shown.
  static std::vector<std::uint8_t> Bitmap(std::uint16_t width, std::uint16_t height) {
    // Bitmap rows are padded to a multiple of 4 bytes: 8 pixels take 4 bytes and 33 take 8. An 8
    // by 8 picture so has 32 pixel bytes and a file of 14 + 40 + 8 + 32 = 94.
    const std::uint32_t stride = ((width + 31u) / 32u) * 4u;
    const std::uint32_t pixels = stride * height;
    std::vector<std::uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    Put(b, 14 + 40 + 8 + pixels, 4);
    Put(b, 0, 4);
    Put(b, 14 + 40 + 8, 4);
    Put(b, 40, 4);
    Put(b, width, 4);
    // A positive height means that the rows are stored from the bottom up, so the first row
    // written below is the lowest and the diagonal rises from the lower left.
    Put(b, height, 4);
    Put(b, 1, 2);
    Put(b, 1, 2);
    Put(b, 0, 4);
    Put(b, pixels, 4);
    Put(b, 2835, 4);
    Put(b, 2835, 4);
    Put(b, 2, 4);
    Put(b, 2, 4);
    Put(b, 0x00FFFFFF, 4);  // white
    Put(b, 0x00000000, 4);  // black
    for (std::uint32_t y = 0; y < height; ++y) {
      std::vector<std::uint8_t> row(stride, 0);
      for (std::uint32_t x = 0; x < width; ++x) {
        const bool ink =
            x == 0 || y == 0 || x + 1 == width || y + 1 == height || x * height == y * width;
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. A set bit selects the
        // second colour, black.
        if (ink) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
      b.insert(b.end(), row.begin(), row.end());
    }
    return b;
  }

 public:
  // The terminator is scrambled like the characters, but the module, the id and the closing zero
  // are stored plain. `"Tray"@2:15` takes 5 + 5 = 10 bytes. It is public and static because the
  // Emitter uses it too, while Field needs it during parsing.
  static std::vector<std::uint8_t> StoredText(const Text& t) {
    std::vector<std::uint8_t> out;
    if (!t.present) return out;
    for (char c : t.text) out.push_back(DddScrambleByte(static_cast<std::uint8_t>(c)));
    out.push_back(DddScrambleByte(0));
    if (t.module != 0) {
      Put(out, t.module, 2);
      Put(out, t.id, 2);
      out.push_back(0);
    }
    return out;
  }

 private:
  Source* src_;
  Record* current_ = nullptr;
  std::string where_;
};

// ---------------------------------------------------------------- emitting

class Writer {
 public:
  void U8(std::uint64_t v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
  void U16(std::uint64_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(std::uint64_t v) {
    U16(v);
    U16(v >> 16);
  }
  void Raw(const std::vector<std::uint8_t>& v) { bytes.insert(bytes.end(), v.begin(), v.end()); }
  void Fixed(const std::string& s, std::size_t width) {
    // A longer text is cut at the width and a shorter one filled with zeros; one that fills the
    // width exactly has no zero after it.
    for (std::size_t i = 0; i < width; ++i) U8(i < s.size() ? s[i] : 0);
  }
  void PatchU32(std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::size_t Size() const { return bytes.size(); }
  std::vector<std::uint8_t> bytes;
};

// Maps source names to the ordinals given by Number. With a map for each pass, a first-pass and a
// second-pass rule may share a name.
struct Symbols {
  std::map<std::string, std::uint16_t> rules1, rules2, tables;
};

class Emitter {
 public:
  Emitter(const Symbols& symbols, const std::string& where) : sym_(symbols), where_(where) {}

  // The methods here bear the names of the record types and hide them inside the class, which is
  // why the parameters are written with a leading `::`.
  void Text(Writer& w, const ::Text& t) {
    const std::vector<std::uint8_t> stored = Parser::StoredText(t);
    if (stored.size() > 0xFFFF) Fail("text too long");
    w.U16(stored.size());
    w.Raw(stored);
  }

  // The layout is a type byte, a 16-bit length and the data. A value that is not present still
  // writes its type and a length of 0, so the layout stays readable without knowing the type.
  void TypedValue(Writer& w, const Value& v) {
    w.U8(v.type);
    if (!v.present) {
      w.U16(0);
      return;
    }
    if (v.type == kDddText) {
      const std::vector<std::uint8_t> stored = Parser::StoredText(v.text);
      w.U16(stored.size());
      w.Raw(stored);
      return;
    }
    if (v.type == kDddTableRef) {
      const auto it = sym_.tables.find(v.table);
      if (it == sym_.tables.end()) Fail("no value table '" + v.table + "'");
      w.U16(2);
      // A table is referred to by its ordinal, so Number must have run over all records before any
      // is written.
      w.U16(it->second);
      return;
    }
    if (v.data.size() > 0xFFFF) Fail("value too long");
    w.U16(v.data.size());
    w.Raw(v.data);
  }

  // Conditions in a chain end with their connector; a rule's trigger and its actions have none.
  void Condition(Writer& w, const ::Condition& c, bool chained) {
    w.U16(c.first);
    w.U8(c.op);
    w.U16(c.item);
    TypedValue(w, c.value);
    if (chained) w.U8(c.connector);
  }

  // A list: u32 byte length of the rest, u16 count, elements.
  template <typename F>
  void List(Writer& w, std::size_t count, F element) {
    if (count > 0xFFFF) Fail("list too long");
    const std::size_t at = w.Size();
    w.U32(0);
    w.U16(count);
    for (std::size_t i = 0; i < count; ++i) element(i);
    // The length covers the count but not itself: two 16-bit words give 2 + 4 = 6.
    w.PatchU32(at, w.Size() - at - 4);
  }

  void Words(Writer& w, const std::vector<std::uint16_t>& words) {
    List(w, words.size(), [&](std::size_t i) { w.U16(words[i]); });
  }

  // `first` selects the pass in which the names are looked up. A rule may be used before it is
  // defined, or from the other file, since all ordinals exist by now.
  void Rules(Writer& w, const std::vector<std::string>& names, bool first) {
    std::vector<std::uint16_t> ordinals;
    const auto& table = first ? sym_.rules1 : sym_.rules2;
    for (const std::string& n : names) {
      const auto it = table.find(n);
      if (it == table.end()) {
        Fail(std::string("no ") + (first ? "first" : "second") + "-pass rule '" + n + "'");
      }
      ordinals.push_back(it->second);
    }
    Words(w, ordinals);
  }

  void Chains(Writer& w, const std::vector<::Condition>& list) {
    List(w, list.size(), [&](std::size_t i) { Condition(w, list[i], true); });
  }

  void TextList(Writer& w, const std::vector<::Text>& texts) {
    w.U16(texts.size());
    // All lengths precede all texts, so the texts are converted first and written in a second
    // loop. Unlike List, this form has no byte length in front.
    std::vector<std::vector<std::uint8_t>> stored;
    for (const ::Text& t : texts) stored.push_back(Parser::StoredText(t));
    for (const auto& s : stored) w.U16(s.size());
    for (const auto& s : stored) w.Raw(s);
  }

  void Entry(Writer& w, const ::Entry& e) {
    const std::size_t at = Start(w, e.key);
    Text(w, e.name);
    w.U16(e.linkKind);
    w.U16(e.linkKey);
    w.U16(e.range);
    Rules(w, e.rules1, true);
    Rules(w, e.rules2, false);
    TypedValue(w, e.value);
    w.U16(e.extra);
    Finish(w, at);
  }

  void Record(Writer& w, const ::Record& r) {
    const std::size_t at = Start(w, r.key);
    switch (r.kind) {
      case kDddFlagItem:
      case kDddItem: {
        Text(w, r.name);
        w.U8(r.type);
        w.U16(r.words[0]);
        w.U16(r.words[1]);
        // An item holds only the keys of its entries; the entries themselves are separate records
        // that WriteRecords puts right behind it.
        std::vector<std::uint16_t> keys;
        for (const ::Entry& e : r.entries) keys.push_back(e.key);
        Words(w, keys);
        Rules(w, r.rules1, true);
        Rules(w, r.rules2, false);
        w.U16(r.words[2]);
        break;
      }
      case kDddSource:
      case kDddSource2:
        Text(w, r.name);
        w.U16(r.words[0]);
        w.U16(r.words[1]);
        Words(w, r.list1);
        Words(w, r.list2);
        w.U8(r.byte1);
        break;
      case kDddRule1:
      case kDddRule2:
        Condition(w, r.trigger, false);
        w.U16(r.words[0]);
        Text(w, r.name);
        Chains(w, r.conditions);
        List(w, r.actions.size(), [&](std::size_t i) { Condition(w, r.actions[i], false); });
        break;
      case kDddPictureHeader:
        Chains(w, r.conditions);
        w.U16(r.words[0]);
        w.U16(r.words[1]);
        w.U16(r.words[2]);
        break;
      case kDddPaper:
        Text(w, r.name);
        w.U8(r.byte1);
        // The words of a paper are not written in one run: byte1 comes before the first and byte2
        // before the last, so the order of these calls is the file layout.
        w.U16(r.words[0]);
        w.U16(r.words[1]);
        w.U16(r.words[2]);
        w.U16(r.words[3]);
        w.U16(r.words[4]);
        w.U8(r.byte2);
        w.U16(r.words[5]);
        break;
      case kDddFont:
        Text(w, r.name);
        Text(w, r.name2);
        TextList(w, r.names1);
        TextList(w, r.names2);
        w.U16(0);  // the skipped block
        w.U32(r.attributes.size());
        w.Raw(r.attributes);
        w.U16(r.words[0]);
        break;
      case kDddPictureData:
        w.U8(r.format);
        w.U16(r.words[0]);
        w.U16(r.words[1]);
        w.U16(0);
        w.U32(r.blob.size());
        w.Raw(r.blob);
        break;
      case kDddKind15:
        w.U16(r.words[0]);
        Chains(w, r.conditions);
        Text(w, r.text1);
        Text(w, r.text2);
        break;
      case kDddKind16:
        Chains(w, r.conditions);
        w.U8(r.byte1);
        w.U8(r.byte2);
        Blob(w, r.blob);
        break;
      case kDddSize:
        for (int i = 0; i < 4; ++i) w.U16(r.words[i]);
        break;
      case kDddExtra:
        Blob(w, r.blob);
        break;
      case kDddKind19:
        Text(w, r.name);
        w.U8(r.byte1);
        break;
      case kDddValueTable: {
        w.U16(r.words[0]);
        w.U8(r.type);
        const std::uint16_t size = r.words[1];
        w.U16(size);
        // The byte length includes the 16-bit count after it: three elements of 2 bytes give 2 + 6
        // = 8.
        w.U32(2 + r.tableValues.size() * size);
        w.U16(r.tableValues.size());
        for (std::uint32_t v : r.tableValues) {
          for (int i = 0; i < size; ++i) w.U8(v >> (8 * i));
        }
        break;
      }
      case kDddPreset:
        Text(w, r.name);
        w.U32(0);
        w.U16(r.settings.size());
        for (const auto& [item, value] : r.settings) {
          w.U16(item);
          TypedValue(w, value);
        }
        break;
      default:
        Fail("unknown record kind");
    }
    Finish(w, at);
  }

 private:
  [[noreturn]] void Fail(const std::string& message) const {
    throw CompileError(where_ + ": " + message);
  }
  // Reserves the record length and writes the key; the returned position must go to Finish once
  // the body is out.
  static std::size_t Start(Writer& w, std::uint16_t key) {
    const std::size_t at = w.Size();
    w.U32(0);
    w.U16(key);
    return at;
  }
  // Here the length includes its own four bytes, unlike in List: a size record has 4 + 2 + 8 = 14.
  static void Finish(Writer& w, std::size_t at) { w.PatchU32(at, w.Size() - at); }
  void Blob(Writer& w, const std::vector<std::uint8_t>& blob) {
    if (blob.size() > 0xFFFF) Fail("block too long");
    w.U16(blob.size());
    w.Raw(blob);
  }

  const Symbols& sym_;
  std::string where_;
};

// An index entry as the writer lays it out.
struct IndexEntry {
  std::uint8_t file;
  std::uint16_t key;
  std::uint32_t offset;
};
using Indexes = std::map<std::uint16_t, std::vector<IndexEntry>>;

// Header, fields and a directory placeholder; answers the directory offset.
std::size_t WriteHead(Writer& w, const Source& s) {
  w.Fixed(s.identification, kDddIdentificationSize);
  w.Fixed(s.version, kDddVersionSize);
  w.U32(0);
  // The loop writes the high byte first, whereas Writer::U32 writes the low byte first.
  for (int shift = 24; shift >= 0; shift -= 8) w.U8(s.dataLevel >> shift);  // big-endian
  w.Fixed(s.modelName, kDddModelNameSize);
  w.Fixed(s.isModel ? s.commonFile : "", kDddCommonNameSize);
  const std::size_t fieldsAt = w.Size();
  w.U32(0);
  for (unsigned k = 1; k < kDddHeaderFieldEnd; ++k) {
    const DddHeaderFieldShape& shape = kDddHeaderFieldTable[k];
    const auto it = s.fields.find(k);
    std::vector<std::vector<std::uint8_t>> elements;
    if (it != s.fields.end()) elements = it->second.elements;
    if (shape.count != 0) {
      // A field of fixed count that the source leaves out is filled with zero elements, so the
      // fields after it keep their places. A variable one gets a count of 0.
      while (elements.size() < shape.count) {
        elements.push_back(std::vector<std::uint8_t>(shape.size, 0));
      }
    } else {
      w.U16(elements.size());
    }
    for (const auto& e : elements) {
      if (shape.size == 0) w.U16(e.size());
      w.Raw(e);
    }
  }
  w.PatchU32(fieldsAt, w.Size() - fieldsAt - 4);
  const std::size_t directory = w.Size();
  // Zeros hold the place of the directory, because the index positions are not known until
  // WriteIndexes has run.
  for (std::size_t i = 0; i < kDddDirectorySize; ++i) w.U8(0);
  return directory;
}

void WriteIndexes(Writer& w, std::size_t directory, const Indexes& indexes) {
  // The slots follow kDddDirectoryOrder, and a kind without records still gets an index with a
  // count of 0, so each slot ends up with a valid position.
  for (std::size_t slot = 0; slot < kDddDirectoryKinds; ++slot) {
    const std::uint16_t kind = kDddDirectoryOrder[slot];
    const std::size_t at = w.Size();
    w.U32(0);
    const auto it = indexes.find(kind);
    const std::size_t count = it == indexes.end() ? 0 : it->second.size();
    if (count > 0xFFFF)
      throw CompileError("more than 65535 records of kind " + std::to_string(kind));
    w.U16(count);
    if (it != indexes.end()) {
      for (const IndexEntry& e : it->second) {
        w.U8(e.file);
        w.U16(e.key);
        w.U32(e.offset);
      }
    }
    // The position counts from the start of the file and goes 3 bytes into the slot; the bytes
    // before it keep the zeros of the placeholder.
    w.PatchU32(directory + kDddDirectoryHead + slot * kDddDirectoryEntry + 3, at);
  }
}

// Writes the records of one file, noting the offset of each.
void WriteRecords(Writer& w, Source& s, const Symbols& sym) {
  Emitter emit(sym, s.name);
  for (Record& r : s.records) {
    // Taken before the record is written, so the offset points at its length field. AddToIndex
    // copies these offsets and must therefore run afterwards.
    r.offset = static_cast<std::uint32_t>(w.Size());
    emit.Record(w, r);
    for (Entry& e : r.entries) {
      e.offset = static_cast<std::uint32_t>(w.Size());
      emit.Entry(w, e);
    }
  }
}

void AddToIndex(Indexes& index, const Source& s, std::uint8_t file) {
  for (const Record& r : s.records) {
    index[r.kind].push_back({file, r.key, r.offset});
    const std::uint16_t entryKind = r.kind == kDddFlagItem ? kDddFlagEntry : kDddEntry;
    for (const Entry& e : r.entries) index[entryKind].push_back({file, e.key, e.offset});
  }
}

// Numbers the records addressed by ordinal, model file first.
void Number(Source& model, Source* common, Symbols& sym) {
  // Ordinals start at 1, run separately for each kind and continue from the model into the common
  // file: after three first-pass rules in the model, the first one of the common file is number 4.
  std::map<std::uint16_t, std::uint16_t> next;
  auto pass = [&](Source& s) {
    for (Record& r : s.records) {
      if (r.kind == kDddRule1 || r.kind == kDddRule2 || r.kind == kDddPictureHeader ||
          r.kind == kDddValueTable) {
        r.key = ++next[r.kind];
        if (!r.symbol.empty()) {
          auto& table = r.kind == kDddRule1   ? sym.rules1
                        : r.kind == kDddRule2 ? sym.rules2
                                              : sym.tables;
          // The maps serve both files, so a name used in the model cannot be used again for the
          // same kind in the common file.
          if (!table.emplace(r.symbol, r.key).second) {
            throw CompileError(s.name + ": '" + r.symbol + "' is named twice");
          }
        }
      }
      const std::uint16_t entryKind = r.kind == kDddFlagItem ? kDddFlagEntry : kDddEntry;
      // Entries are counted through all items of both files, not anew for each item, so an entry's
      // key is unique within its kind.
      for (Entry& e : r.entries) e.key = ++next[entryKind];
    }
  };
  pass(model);
  if (common != nullptr) pass(*common);
}

std::vector<std::uint8_t> Link(Source& s, const Symbols& sym, Indexes& index,
                               const Indexes* extra) {
  Writer w;
  const std::size_t directory = WriteHead(w, s);
  WriteRecords(w, s, sym);
  // The file's own records enter the index before those in `extra`, which keeps the ordinal kinds
  // in the order in which Number counted them. The caller gets the filled index back through
  // `index`.
  AddToIndex(index, s, s.isModel ? kDddModelFile : kDddCommonFile);
  if (extra != nullptr) {
    for (const auto& [kind, entries] : *extra) {
      auto& list = index[kind];
      list.insert(list.end(), entries.begin(), entries.end());
    }
  }
  WriteIndexes(w, directory, index);
  return w.bytes;
}

}  // namespace

DddCompileResult DddCompile(const std::string& modelSource, const std::string& modelName,
                            const std::string& commonSource, const std::string& commonName) {
  DddCompileResult result;
  try {
    Source model, common;
    model.name = modelName;
    common.name = commonName;
    common.isModel = false;
    Parser(&model).Parse(modelSource);
    const bool haveCommon = !model.commonFile.empty();
    if (haveCommon) Parser(&common).Parse(commonSource);
    Symbols sym;
    Number(model, haveCommon ? &common : nullptr, sym);
    Indexes commonIndex;
    if (haveCommon) {
      // The common file is linked first because its offsets are needed for the model's index. It
      // gets no `extra`, so its own index lists only its own records.
      result.common = Link(common, sym, commonIndex, nullptr);
    }
    // The model index lists the records of both files, model file first.
    Indexes modelIndex;
    result.model = Link(model, sym, modelIndex, haveCommon ? &commonIndex : nullptr);
    std::uint16_t major = 0, minor = 0, patch = 0;
    for (const Source* s : {&model, haveCommon ? &common : nullptr}) {
      if (s == nullptr) continue;
      // The parsed numbers are not used further; the call only checks the form of the text. The
      // default version in Source is checked as well when the source gives none.
      if (!DddParseVersion(s->version.c_str(), s->version.size(), &major, &minor, &patch)) {
        throw CompileError(s->name + ": malformed version text '" + s->version + "'");
      }
    }
    result.ok = true;
  } catch (const CompileError& e) {
    // Drops whatever was already linked, such as a finished common file when the model fails, so
    // an error never comes with partial output.
    result = DddCompileResult{};
    result.error = e.what();
  }
  return result;
}
