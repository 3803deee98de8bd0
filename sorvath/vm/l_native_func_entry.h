// The registration records of natives: each binding unit lists its natives in records that its
// static initialisation links into one process-wide list (newest first); machines register the
// list when they start. Names are symbol-style ("RuxalTez4_Window_lock").
#pragma once

namespace Sorvath {

class LContext;

using LNativeFunction = void (*)(LContext &context);

struct LNativeFuncEntry {
  const char32_t *pwszName;
  LNativeFunction pfnNative;
  LNativeFuncEntry *pNext;

  static LNativeFuncEntry *s_pHead;
};

// A list a host registers into one machine.
struct LNativeFuncLink {
  LNativeFuncEntry *pEntry;
  LNativeFuncLink *pNext;
};

// Links a record at the head of the process-wide list; made by a static initialiser.
struct LNativeFuncRegistration {
  explicit LNativeFuncRegistration(LNativeFuncEntry &entry) {
    entry.pNext = LNativeFuncEntry::s_pHead;
    LNativeFuncEntry::s_pHead = &entry;
  }
};

}  // namespace Sorvath
