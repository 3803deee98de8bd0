// String objects: an immutable text, so copies are the object itself and any number of holders
// and threads may share one.
#pragma once

#include "sorvath/objects/l_object.h"
#include "sorvath/text/l_string.h"

namespace Sorvath {

class LStringObj : public LObject {
 public:
  // A null text is the empty text.
  LStringObj(LClass *cls, const char32_t *text) : LObject(cls), m_string(text) {}
  LStringObj(LClass *cls, LString text) : LObject(cls), m_string(std::move(text)) {}

  uint64_t GetElementCount() override;
  // A character's code as an Integer object of the machine's Integer class.
  LObject *GetElementAt(uint64_t index) override;
  LType GetElementTypeAt(uint64_t index) override;
  bool AsInteger(int64_t &value) override;
  bool AsDouble(double &value) override;
  bool ToString(LString &text) override;
  // The text as a quoted, escaped literal; the flags change nothing.
  bool ToExpression(LString &text, uint64_t flags) override;
  LObject *Clone() override;
  LObject *Duplicate() override;

  const LString &GetString() const { return m_string; }

 protected:
  LString m_string;
};

}  // namespace Sorvath
