/*
 * Serves a string's elements, numbers, literal form and copies from its one text, and charges
 * texts to the heap. Because the text does not change, Clone and Duplicate return the same object
 * with one more reference, which the caller must release. The number conversions write their
 * output even when they answer false.
 */
#include "sorvath/objects/l_string_obj.h"

#include "sorvath/objects/l_number_obj.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/type_class_hooks.h"

namespace Sorvath {

uint64_t LStringObj::GetElementCount() { return m_string.GetLength(); }

bool LStringObj::ChargeTexts(LObject *const *texts, size_t count, uint64_t units, bool together) {
  if (together) {
    // Equals the sum of the single charges: three texts of 10 units in all cost 3 *
    // sizeof(LStringObj) plus 40 bytes.
    const uint64_t total = count * sizeof(LStringObj) + units * sizeof(char32_t);
    const auto bytesOf = [](const LObject *text) {
      return TextCharge(static_cast<const LStringObj *>(text)->m_string.GetLength());
    };
    if (ChargeHeapTogether(texts, count, total, bytesOf)) return true;
  }
  for (size_t i = 0; i < count; ++i) {
    if (!static_cast<LStringObj *>(texts[i])->ChargeText()) return false;
  }
  return true;
}

LObject *LStringObj::GetElementAt(uint64_t index) {
  if (index >= m_string.GetLength()) return nullptr;
  const auto &hooks = GetTypeClassHooks();
  // Without the hook or a class of its own, the string boxes the code with a null class.
  LClass *integerClass = (hooks.pfnMachineClassOf != nullptr && m_pClass != nullptr)
                             ? hooks.pfnMachineClassOf(m_pClass, LType::typeInteger)
                             : nullptr;
  const auto code = static_cast<int32_t>(m_string[index]);
  return new LIntegerObj(integerClass, code);
}

LType LStringObj::GetElementTypeAt(uint64_t) { return LType(LType::typeUint32); }

bool LStringObj::AsInteger(int64_t &value) {
  bool found = false;
  value = m_string.AsInteger(&found, 10);
  return found;
}

bool LStringObj::AsDouble(double &value) {
  bool found = false;
  value = m_string.AsNumber(&found);
  return found;
}

bool LStringObj::ToString(LString &text) {
  text = m_string;
  return true;
}

bool LStringObj::ToExpression(LString &text, uint64_t) {
  LString quoted(U"\"");
  if (!m_string.IsEmpty()) {
    // Escaping keeps a quote inside the text from ending the literal early.
    quoted.Append(LStringParser::EscapeString(m_string.c_str(), m_string.GetLength()));
  }
  quoted.Append(LString(U"\""));
  text = std::move(quoted);
  return true;
}

LObject *LStringObj::Clone() {
  AddRef();
  return this;
}

LObject *LStringObj::Duplicate() {
  AddRef();
  return this;
}

}  // namespace Sorvath
