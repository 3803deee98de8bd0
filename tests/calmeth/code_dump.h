// Code trees as short texts for tests: i:/n:/s: literals, kw() reserved words, op()
// operators, @ line markers, bare symbols, groups in their brackets, a script in <>.
#pragma once

#include <cstdio>
#include <string>

#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_language_tables.h"
#include "calmeth/values/object/cm_object.h"
#include "calmeth/values/object/cm_value_kind.h"
#include "system/object/s_array.h"
#include "system/string/s_string.h"

namespace CalmethTest {

using Calmeth::CMCode;

// Turns a tree of code nodes into one line of text by recursion. Dump picks the form from the
// node's kind and hands a group to DumpChildren, which calls Dump for each child and joins the
// results with single spaces. Names, reserved words and operators go through Utf8, which copies
// the converted bytes into a std::string before its local buffer is destroyed.
inline std::string Utf8(const SSystem::SString &text) {
  SSystem::SByteArray bytes;
  const char *utf8 = text.GetUTF8(bytes);
  return utf8 != nullptr ? utf8 : "";
}

inline std::string TextOf(Calmeth::CMObject *value) {
  SSystem::SString text;
  if (value == nullptr || !value->ToText(text)) return "<none>";
  return Utf8(text);
}

inline std::string Dump(const CMCode *node);

inline std::string DumpChildren(const Calmeth::CMParenthesis *group) {
  std::string out;
  for (uint32_t i = 0; i < group->GetChildCount(); ++i) {
    if (i != 0) out += ' ';
    out += Dump(group->GetChildAt(i));
  }
  return out;
}

inline std::string Dump(const CMCode *node) {
  switch (node->GetKind()) {
    case CMCode::kindLiteral: {
      Calmeth::CMObject *value = static_cast<const Calmeth::CMCodeLiteral *>(node)->GetValue();
      if (value->GetKind() == Calmeth::kKindInteger) {
        int64_t v = 0;
        value->GetInteger(v);
        return "i:" + std::to_string(v);
      }
      if (value->GetKind() == Calmeth::kKindNumber) {
        double v = 0;
        value->GetNumber(v);
        char text[64];
        // %g keeps six significant digits: 0.5 gives n:0.5 and 1234567.0 gives n:1.23457e+06, so
        // numbers that differ only beyond that dump alike.
        std::snprintf(text, sizeof text, "n:%g", v);
        return text;
      }
      return "s:" + TextOf(value);
    }
    case CMCode::kindControl: {
      uint32_t code = static_cast<const Calmeth::CMCodeControl *>(node)->GetCode();
      // Tested before the lookup, so the marker's code is not used as an index into
      // kReservedWords.
      if (code == Calmeth::kLineMarkerCode) return "@";
      return "kw(" + Utf8(SSystem::SString(Calmeth::kReservedWords[code])) + ")";
    }
    case CMCode::kindOperator: {
      uint32_t code = static_cast<const Calmeth::CMCodeOperator *>(node)->GetCode();
      return "op(" + Utf8(SSystem::SString(Calmeth::kOperatorTexts[code])) + ")";
    }
    case CMCode::kindSymbol:
      return Utf8(static_cast<const Calmeth::CMCodeSymbol *>(node)->GetName());
    default: {
      // A node kind without a case of its own lands here and is cast to a group unchecked.
      auto *group = static_cast<const Calmeth::CMParenthesis *>(node);
      static const char kOpen[] = "([{", kClose[] = ")]}";
      int32_t b = group->GetBracketKind();
      // A negative kind must leave before the lookup below, where the kind indexes both bracket
      // strings: 1 around a and b gives "[a b]".
      if (b < 0) return "<" + DumpChildren(group) + ">";
      return std::string(1, kOpen[b]) + DumpChildren(group) + kClose[b];
    }
  }
}

}  // namespace CalmethTest
