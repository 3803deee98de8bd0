#include "rxs2/core/rxs_member_template.h"

namespace RXS {

bool tRXSMemberTemplate::Holds(const char16_t *name, uint32_t hash) const {
  for (const Entry &e : Entries) {
    if (e.Hash != hash) continue;
    const char16_t *a = e.Name.c_str(), *b = name;
    while (*a && *a == *b) ++a, ++b;
    if (*a == *b) return true;
  }
  return false;
}

void tRXSMemberTemplate::CopyInto(iRXSDispatch2 *target) const {
  for (const Entry &e : Entries) {
    tRXSVariant copy(e.Value);
    if (copy.Type() == tRXSVariant::kObject && !copy.Context()) copy.SetObject(copy.Object(), target);
    const uint32_t setFlags = e.Flags | MemberFlag::MemberEnsure | MemberFlag::IgnoreProperty;
    tRXSVariantString *name = e.Name.Record();
    if (target->PropSetByString(setFlags, name, &copy, target) == NotImplemented)
      target->PropSet(setFlags, name ? name->Text() : u"", nullptr, &copy, target);
  }
}

}  // namespace RXS
