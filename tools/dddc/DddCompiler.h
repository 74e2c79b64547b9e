// The driver data file compiler: turns the readable text source of a printer
// model (and of its common file) into the two binary driver data files.
//
// Source form: one statement a line, "#" starts a comment. A line that starts
// at the left margin opens a header statement or a record; an indented line
// adds to the record above it. Texts are ASCII in double quotes ("\"" and
// "\\" escaped) and may name a string resource as "fallback"@module:id.
// Values are TYPE:VALUE with the types flag, i16, u16, i32, u32, i32m, byte,
// float, text, table (a value-table name) and raw (hex bytes); "none" is a
// value without data. A condition is ITEM OP VALUE with OP one of
// == != < <= > >= or an operator number, and VALUE may be "any".
//
//   identification "..."      version "..."       data-level N
//   model-name "..."          common-file "NAME.DDD"
//   field K TYPE V...         (TYPE u8 u16 u32 text; counted fields take several V)
//   size KEY W H [W2 H2]
//   paper KEY "name" size=K margin=K range=K [code= word= byte1= byte2= fourth=K]
//   source|source2 KEY "name" size=K [word= byte= papers=N,.. list2=N,..]
//   item|flag-item KEY "name" type=T [default=N range=K extra=K rules1=R,.. rules2=R,..]
//     value "name" VALUE [link=KIND:KEY range=K extra=K rules1=R,.. rules2=R,..]
//   rule NAME pass=1|2 mode=N [message="..."]
//     when COND               (the trigger; "when ITEM any any" matches any value)
//     if COND [and|or|end]    (connector; end by default)
//     set ITEM VALUE          (an action)
//   picture-header words=W1,W2 data=KEY   (+ if lines)
//   picture KEY [format=1] words=W1,W2 bitmap=W,H   (a generated 1-bit bitmap)
//   font KEY "name" "name2" [subst="a","b" names2="c" attributes=HEX word=N]
//   extra KEY HEX
//   kind15 KEY [word=N text1="" text2=""]  (+ if lines)
//   kind16 KEY [bytes=B1,B2 block=HEX]     (+ if lines)
//   kind19 KEY "name" [byte=N]
//   table NAME type=T size=N values=V,V,.. [word=N]
//   preset KEY "name"
//     setting ITEM VALUE
//
// Keys of rules, value entries, picture headers and value tables are their
// ordinals, numbered model file first; rules and tables are named in the
// source and referred to by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DddCompileResult {
  bool ok = false;
  std::string error;  // "source:line: message"
  std::vector<std::uint8_t> model;
  std::vector<std::uint8_t> common;  // empty when the model names no common file
};

// Compiles a model source and, when it names a common file, the common
// source. The names are used in error messages.
DddCompileResult DddCompile(const std::string& modelSource, const std::string& modelName,
                            const std::string& commonSource, const std::string& commonName);
