/*
 * Builds scalar nodes and keeps dictionary members in a plain vector searched from the front,
 * which preserves insertion order at the cost of linear lookups.
 */
#include "motion/psb/psb_value.h"

namespace PSB {

PSBValue::Ptr PSBValue::MakeInteger(int64_t v) {
  auto p = std::make_shared<PSBValue>(Kind::Integer);
  p->integer_ = v;
  return p;
}

PSBValue::Ptr PSBValue::MakeReal(double v) {
  auto p = std::make_shared<PSBValue>(Kind::Real);
  p->real_ = v;
  return p;
}

PSBValue::Ptr PSBValue::MakeString(std::u16string v) {
  auto p = std::make_shared<PSBValue>(Kind::String);
  p->string_ = std::move(v);
  return p;
}

PSBValue::Ptr PSBValue::MakeOctet(std::vector<uint8_t> v) {
  auto p = std::make_shared<PSBValue>(Kind::Octet);
  p->octet_ = std::move(v);
  return p;
}

void PSBValue::Set(const std::u16string &name, Ptr value) {
  for (auto &m : members_)
    if (m.first == name) {
      // Replacing keeps the member's place in the order.
      m.second = std::move(value);
      return;
    }
  members_.emplace_back(name, std::move(value));
}

// The pointer is borrowed from the tree. A member stored with a null value also gives null, like
// an absent one.
const PSBValue *PSBValue::Find(const std::u16string &name) const {
  for (const auto &m : members_)
    if (m.first == name) return m.second.get();
  return nullptr;
}

}  // namespace PSB
