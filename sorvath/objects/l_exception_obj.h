// Exception objects: what scripts throw and catch, with a message and the place in compiled code
// where they were first thrown.
#pragma once

#include <cstdint>

#include "sorvath/objects/l_generic_obj.h"
#include "sorvath/text/l_string.h"

namespace Sorvath {

class LCodeBuffer;
class LContext;

class LExceptionObj : public LGenericObj {
 public:
  LExceptionObj(LClass *cls, const char32_t *message) : LGenericObj(cls), m_message(message) {}
  LExceptionObj(const LExceptionObj &source) = default;

  bool ToString(LString &text) override;
  // new Class("message"), the message escaped as a literal.
  bool ToExpression(LString &text, uint64_t flags) override;
  LObject *Clone() override;
  LObject *Duplicate() override;
  // Where the first throw happened: line 1 onwards (0 for none), and the line's first index and
  // the index past its line feed in the source text.
  struct SourceLocation {
    int64_t line = 0;
    int64_t lineStart = 0;
    int64_t lineEnd = 0;
  };
  // True, with the source's file name, when the thrown place has a line.
  bool GetSourceLocation(LString &file, SourceLocation &where) const;
  // The same for word `at` of `code`.
  static bool LocateThrow(const LCodeBuffer *code, uint64_t at, LString &file, SourceLocation &where);

  // "<init>": the message is the text of argument 1, empty without one.
  static void method_init(LContext &context);
  // "getThrownSource": the file name, the line stored through argument 1 when it holds 8 bytes.
  static void method_getThrownSource(LContext &context);

  LString m_message;
  LCodeBuffer *m_pThrownCode = nullptr;
  uint64_t m_iThrownPos = 0;
};

}  // namespace Sorvath
