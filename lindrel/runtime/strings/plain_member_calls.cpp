/*
 * Runs native members for call sites and, after success, releases the arguments of those members
 * that count as plain. Call finds the member index, either from a fixed table keyed by the address
 * of the site's function record or by full name resolution, and passes it to Invoke. It can also
 * fill a Resolved, with which a caller goes straight to InvokeResolved next time. After a failure
 * or a member that is not plain, the argument list is left as the member left it. The table is
 * shared without a lock, so each remembered index is verified before use.
 */
#include "lindrel/runtime/strings/plain_member_calls.h"

#include <atomic>
#include <iterator>

#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/objects/object_list.h"
#include "lindrel/runtime/setup/member_names.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/strings/string_members.h"
#include "lindrel/runtime/structures/member_calls.h"

namespace BVSPlainMembers {

namespace {

// Calculate, Execute and Call run other code with the arguments.
bool StringMemberIsPlain(int32_t index) {
  // Checked before the table is read; an index outside it is simply not plain.
  if (index < 0 || index >= static_cast<int32_t>(std::size(BVSStringMembers::kMembers))) return false;
  const BVSStringMembers::Member member = BVSStringMembers::kMembers[index];
  return member != &BVSStringMembers::Calculate && member != &BVSStringMembers::Execute &&
         member != &BVSStringMembers::Call;
}

// The member-name table of the classes whose members are remembered by call site.
bool TableOfKind(int32_t kind, BVSRuntime::MemberTable *table) {
  switch (kind) {
    case BVSKind::kString: *table = BVSRuntime::MemberTable::kString; return true;
    case BVSKind::kInteger: *table = BVSRuntime::MemberTable::kInteger; return true;
    case BVSKind::kReal: *table = BVSRuntime::MemberTable::kReal; return true;
    case BVSKind::kHash: *table = BVSRuntime::MemberTable::kHash; return true;
    default: return false;
  }
}

// The two fields are written separately, so a reader may see one call's function with another's
// index; RememberedIndex catches this by comparing names. The initial null matches no record.
struct RememberedSite {
  std::atomic<const BVSClassInfo::MemberFunction *> function{nullptr};
  std::atomic<int32_t> index{-1};
};
constexpr uint32_t kRememberedSites = 256;
RememberedSite g_sites[kRememberedSites];

// Folds the record's address into one of 256 slots: 0x12340 gives 0x1234 ^ 0x12 = 0x1226, slot
// 0x26. Colliding records overwrite each other, which costs a new resolution.
RememberedSite &SiteFor(const BVSClassInfo::MemberFunction *function) {
  const auto bits = reinterpret_cast<uintptr_t>(function);
  return g_sites[((bits >> 4) ^ (bits >> 12)) % kRememberedSites];
}

// Member names are a few characters: compared in place, without a library call per call.
bool SameText(const wchar_t *a, const wchar_t *b) {
  for (;; ++a, ++b) {
    if (*a != *b) return false;
    if (*a == 0) return true;
  }
}

// The remembered index for the record on a receiver of this table, or -1.
int32_t RememberedIndex(const RememberedSite &site, const BVSClassInfo::MemberFunction &function,
                        BVSRuntime::MemberTable table) {
  // One record may meet receivers of different kinds. An index learned on a String is used on a
  // Hash only if the Hash table has the same name at that index.
  if (site.function.load(std::memory_order_relaxed) != &function) return -1;
  const int32_t index = site.index.load(std::memory_order_relaxed);
  const BVSStrTagArray *names = BVSRuntime::MemberNames(table);
  const wchar_t *own = names != nullptr && index >= 0 ? names->GetAt(static_cast<uint32_t>(index)) : nullptr;
  const wchar_t *name = function.Name.GetText();
  return own != nullptr && name != nullptr && SameText(own, name) ? index : -1;
}

}  // namespace

// False for kinds without a table here, so their arguments are not released by this code. Strings
// are bounded by their function table, the others by their member count.
bool IsPlain(int32_t kind, int32_t index) {
  BVSRuntime::MemberTable table{};
  if (index < 0 || !TableOfKind(kind, &table)) return false;
  if (kind == BVSKind::kString) return StringMemberIsPlain(index);
  return static_cast<uint32_t>(index) < BVSRuntime::MemberCount(table);
}

namespace {

// Last first, as the list's own deletion goes; each slot is emptied before its object goes.
void ReleaseArguments(BVSContextServices *context, ObjectList &arguments) {
  while (arguments.count > 0) {
    BVSObject *argument = arguments.items[--arguments.count];
    arguments.items[arguments.count] = nullptr;
    context->ReleaseTemporary(argument);
  }
}

}  // namespace

const char *Invoke(BVSContextServices *context, BVSObject *receiver, int32_t index,
                   ObjectList &arguments) {
  // Asked first: the member may let go of its receiver (a File's LoadContext replaces the
  // globals that hold it).
  const bool plain = IsPlain(receiver->GetKind(), index);
  const char *failed = receiver->InvokeMemberFunction(context, index, arguments);
  if (failed != nullptr || !plain) return failed;
  ReleaseArguments(context, arguments);
  return nullptr;
}

// The member must have been resolved on a receiver of the same kind: a set stringMember is called
// directly and the receiver is cast to String unchecked. Whether it is plain comes from the
// record, so the receiver is not touched after the call.
const char *InvokeResolved(BVSContextServices *context, BVSObject *receiver, const Resolved &member,
                           ObjectList &arguments) {
  const char *failed = member.stringMember != nullptr
                           ? member.stringMember(static_cast<BVSString *>(receiver), context, arguments)
                           : receiver->InvokeMemberFunction(context, member.index, arguments);
  if (failed != nullptr || !member.plain) return failed;
  ReleaseArguments(context, arguments);
  return nullptr;
}

namespace {

// What a site may remember of the member at `index` of a receiver of `kind`.
Resolved ResolvedAt(int32_t kind, int32_t index) {
  Resolved member;
  member.index = index;
  member.plain = IsPlain(kind, index);
  if (kind == BVSKind::kString && index >= 0 && index < static_cast<int32_t>(std::size(BVSStringMembers::kMembers))) {
    member.stringMember = BVSStringMembers::kMembers[index];
  }
  return member;
}

}  // namespace

const char *Call(BVSContextServices *context, BVSObject *receiver,
                 const BVSClassInfo::MemberFunction &function, ObjectList &arguments,
                 Resolved *resolved) {
  // Cleared first, so a call that cannot be remembered leaves the caller an empty record.
  if (resolved != nullptr) *resolved = Resolved{};
  BVSRuntime::MemberTable table{};
  const bool remembers = receiver != nullptr && TableOfKind(receiver->GetKind(), &table);
  RememberedSite &site = SiteFor(&function);
  if (remembers) {
    const int32_t index = RememberedIndex(site, function, table);
    if (index >= 0) {
      // Filled before the call, because the receiver may be gone once the member returns.
      if (resolved != nullptr) *resolved = ResolvedAt(receiver->GetKind(), index);
      return Invoke(context, receiver, index, arguments);
    }
  }
  MemberFunctionHandle record = {};
  if (const char *failed = BVSMemberCalls::ResolveNativeMemberOn(context, receiver, function, &record)) {
    return failed;
  }
  // Resolution may end at another object than the receiver. Its index would then belong to that
  // object and must not be remembered for this receiver's table.
  if (remembers && record.Object() == receiver) {
    site.index.store(record.functionIndex, std::memory_order_relaxed);
    site.function.store(&function, std::memory_order_relaxed);
    if (resolved != nullptr) *resolved = ResolvedAt(receiver->GetKind(), record.functionIndex);
  }
  // Runs on the object that resolution found, which need not be the receiver passed in.
  return Invoke(context, record.Object(), record.functionIndex, arguments);
}

}  // namespace BVSPlainMembers
