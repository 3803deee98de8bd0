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

}  // namespace RXS
