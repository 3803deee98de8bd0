// Scopes that functions close over. A function declared in a block or a body is a member
// of the scope it captures, so counting alone never frees either; the machine holds each
// such scope and empties it when it ends, which frees the functions and with them the
// scopes. Scopes only the machine still holds are let go on the way, so a closure that
// leaves its scope and dies costs nothing until the end.
#include <algorithm>
#include <vector>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/object/cm_value_kind.h"
#include "calmeth/values/object/cm_value_lock.h"
#include "system/memory/script_heap.h"

namespace Calmeth {

namespace {

using ClosureLock = CMValueLock;

constexpr size_t kFirstSweepMark = 256;
// A block declaring several functions captures its scope once for each.
constexpr size_t kRecentLookBack = 8;

}  // namespace

void CMVirtualMachine::KeepClosureScope(CMObject *scope) {
  if (scope == nullptr || scope == this || scope->GetKind() != kKindNamespace) return;
  std::vector<CMObject *> unused;
  {
    ClosureLock lock;
    const size_t count = closureScopes_.size();
    for (size_t i = count; i > 0 && i + kRecentLookBack > count; --i) {
      if (closureScopes_[i - 1] == scope) return;
    }
    scope->AddRef();
    closureScopes_.push_back(scope);
    if (closureScopes_.size() < closureSweepMark_) return;
    size_t kept = 0;
    for (CMObject *each : closureScopes_) {
      // Held by the machine alone: nothing can reach it again.
      if (each->GetReferenceCount() == 1) {
        unused.push_back(each);
      } else {
        closureScopes_[kept++] = each;
      }
    }
    closureScopes_.resize(kept);
    closureSweepMark_ = std::max(kFirstSweepMark, kept * 2);
  }
  for (CMObject *each : unused) CMObject::ReleaseDirect(each);
}

void CMVirtualMachine::ReleaseClosureScopes(CMContext *ctx) {
  std::vector<CMObject *> scopes;
  {
    ClosureLock lock;
    scopes.swap(closureScopes_);
    closureSweepMark_ = kFirstSweepMark;
  }
  // Emptied first, all of them: a scope's functions may hold any other scope of the list.
  for (CMObject *scope : scopes) scope->ResetForReuse(ctx);
  for (CMObject *scope : scopes) ctx->ReleaseObject(scope);
}

void CMVirtualMachine::KeepScriptClass(CMClass *cls) {
  if (cls == nullptr) return;
  cls->AddRef();
  ClosureLock lock;
  scriptClasses_.push_back(cls);
}

void CMVirtualMachine::ReleaseScriptClasses(CMContext *ctx) {
  std::vector<CMClass *> classes;
  {
    ClosureLock lock;
    classes.swap(scriptClasses_);
  }
  // Their methods hold the scopes they close over: the members go first.
  for (CMClass *cls : classes) cls->ReleaseMembers();
  for (CMClass *cls : classes) ctx->ReleaseObject(cls);
}

uint64_t CMVirtualMachine::CollectCycles(CMContext *ctx) {
  // The list is taken out while the collector runs: releases may run script code, which may
  // keep new scopes meanwhile.
  std::vector<CMObject *> scopes;
  {
    ClosureLock lock;
    scopes.swap(closureScopes_);
  }
  const uint64_t freed = cycles_.Collect(ctx, scopes);
  {
    ClosureLock lock;
    scopes.insert(scopes.end(), closureScopes_.begin(), closureScopes_.end());
    closureScopes_.swap(scopes);
    closureSweepMark_ = std::max(kFirstSweepMark, closureScopes_.size() * 2);
  }
  return freed;
}

void CMVirtualMachine::CollectCyclesAtMark(CMContext *ctx) {
  constexpr int64_t kLeastGrowth = int64_t{16} << 20;
  constexpr size_t kLeastValues = size_t{1} << 17;
  if (!PastCollectionMark()) return;
  // Only while the main context's thread alone runs this machine's code, and not from a
  // finalizer, whose release is still letting values go.
  if (ctx == mainContext_ && !ctx->IsReleasing() && GetRunningThreadCount() == 0) CollectCycles(ctx);
  const int64_t after = SSystem::ScriptHeapBytes();
  collectionMark_.store(std::max(after * 2, after + kLeastGrowth), std::memory_order_relaxed);
  const size_t values = cycles_.GetCount();
  collectionCountMark_.store(std::max(values * 2, values + kLeastValues), std::memory_order_relaxed);
}

}  // namespace Calmeth
