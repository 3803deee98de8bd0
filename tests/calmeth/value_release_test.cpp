/*
 * Follows a value through its last release by the context: it is reset, then kept on the free list
 * of its kind or deleted, and a class finalizer runs before both. Probe values and a native
 * finalizer append to one event string, so the order of the steps can be compared as text.
 * Factories take listed values back before they allocate, which means a case must create all the
 * values it wants to count before it releases the first. Classes and functions made here by hand
 * are given up with ReleaseDirect.
 */
#include <vector>

#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/values/number/cm_integer.h"
#include "calmeth/values/number/cm_number.h"
#include "calmeth_fixture.h"

namespace {

using Calmeth::CMObject;
using CalmethTest::ProbeLog;
using CalmethTest::ProbeValue;

class ValueRelease : public CalmethTest::CalmethTestBase {};

TEST_F(ValueRelease, ASharedValueLivesOnWithOneReferenceLess) {
  CMObject *value = ctx_->NewInt32Number(5);
  value->AddRef();
  ctx_->ReleaseObject(value);
  EXPECT_EQ(value->GetReferenceCount(), 1);
  // Dropping from two references to one neither resets nor lists the value.
  EXPECT_EQ(ctx_->GetFreeCount(Calmeth::kKindNumber), 0);
  ctx_->ReleaseObject(value);
}

TEST_F(ValueRelease, ALastReleaseListsTheValueResetWithCountOne) {
  std::vector<CMObject *> made;
  // All four exist before the first release; a release in between would let the factory hand the
  // same value out again.
  for (int i = 0; i < 4; ++i) made.push_back(ctx_->NewNumber(1.5));
  for (int i = 0; i < 3; ++i) ctx_->ReleaseObject(made[i]);
  ASSERT_EQ(ctx_->GetFreeCount(Calmeth::kKindNumber), 3);
  CMObject *number = made[3];
  // Sets something the reset has to clear. The note is only compared with null later, so any
  // address will do.
  number->SetDeclaration(Calmeth::kDeclConst | Calmeth::kDeclStatic, &made);
  ctx_->ReleaseObject(number);
  EXPECT_EQ(ctx_->GetFreeCount(Calmeth::kKindNumber), 4);
  // The list still holds the value, so it can be read after its release. Its count is already 1,
  // ready for the next caller.
  EXPECT_EQ(number->GetReferenceCount(), 1);
  EXPECT_EQ(number->GetDeclarationFlags(), 0u);
  EXPECT_EQ(number->GetDeclarationNote(), nullptr);
  // Last in, first out.
  CMObject *again = ctx_->NewInt32Number(2);
  // Both number factories draw on the same list: the value was made by NewNumber.
  EXPECT_EQ(again, number);
  ctx_->ReleaseObject(again);
}

// A full list still has the value reset first, so what it holds goes through the context
// (finalized, recycled) rather than being dropped by its destructor.
TEST_F(ValueRelease, AFullListDeletesAfterTheResetAndTheFactoriesReuseTheListed) {
  std::vector<CMObject *> listed;
  for (int i = 0; i < Calmeth::CMContext::kFreeListLimit; ++i) listed.push_back(ctx_->NewInteger(i, 7));
  for (CMObject *value : listed) ctx_->ReleaseObject(value);
  ASSERT_EQ(ctx_->GetFreeCount(Calmeth::kKindInteger), 16);

  ProbeLog log;
  // The probe claims to be an Integer, so its release meets the full list. With a place free it
  // would be listed, and a factory could hand it out as an integer.
  ctx_->ReleaseObject(new ProbeValue(Calmeth::kKindInteger, nullptr, &log));
  EXPECT_EQ(log.events, "reset;delete;");
  EXPECT_EQ(ctx_->GetFreeCount(Calmeth::kKindInteger), 16);

  // The next sixteen come off the list, newest first: nothing is allocated.
  std::vector<CMObject *> reused;
  for (int i = 0; i < 16; ++i) reused.push_back(ctx_->NewInteger(100 + i, 7));
  // For example, reused[0] is listed[15] and reused[15] is listed[0].
  for (int i = 0; i < 16; ++i) EXPECT_EQ(reused[i], listed[15 - i]) << i;
  EXPECT_EQ(ctx_->GetFreeCount(Calmeth::kKindInteger), 0);
  for (CMObject *value : reused) ctx_->ReleaseObject(value);
}

// Handed to the native finalizer as its untyped value pointer, so it must outlive the last release
// of the object.
struct FinalizerLog {
  ProbeLog *probe;
  int calls = 0;
  CMObject *seenThis = nullptr;
  bool keepThis = false;
  CMObject *kept = nullptr;
};

CMObject *RecordFinalize(Calmeth::CMContext *, void *value, CMObject *thisValue, CMObject **,
                         uint32_t count) {
  auto *log = static_cast<FinalizerLog *>(value);
  ++log->calls;
  log->seenThis = thisValue;
  log->probe->events += "finalize(" + std::to_string(count) + ");";
  if (log->keepThis) {
    // This new reference is what saves the object: it raises the count while the release is still
    // under way.
    thisValue->AddRef();
    log->kept = thisValue;
  }
  return nullptr;
}

TEST_F(ValueRelease, AFinalizerRunsOnceBeforeTheMembersGo) {
  auto *cls = new Calmeth::CMClass(nullptr, L"Finalized");
  ProbeLog probe;
  FinalizerLog log{&probe};
  auto *finalizer = new Calmeth::CMFunctionObject(nullptr, &RecordFinalize, &log);
  cls->SetFinalizer(finalizer);
  // The class holds its own reference, so the finalizer stays callable after this one is dropped.
  CMObject::ReleaseDirect(finalizer);

  auto *object = new ProbeValue(Calmeth::kKindGenericObject, cls, &probe);
  ctx_->ReleaseObject(object);
  EXPECT_EQ(log.calls, 1);
  // The object is already deleted; only its address is compared.
  EXPECT_EQ(log.seenThis, object);
  EXPECT_EQ(probe.events, "finalize(0);reset;delete;");
  CMObject::ReleaseDirect(cls);
}

TEST_F(ValueRelease, AFinalizerKeepingThisLeavesTheObjectAliveAndReset) {
  auto *cls = new Calmeth::CMClass(nullptr, L"Resurrected");
  ProbeLog probe;
  FinalizerLog log{&probe};
  log.keepThis = true;
  auto *finalizer = new Calmeth::CMFunctionObject(nullptr, &RecordFinalize, &log);
  cls->SetFinalizer(finalizer);
  CMObject::ReleaseDirect(finalizer);

  auto *object = new ProbeValue(Calmeth::kKindGenericObject, cls, &probe);
  object->SetDeclaration(Calmeth::kDeclConst, &log);
  ctx_->ReleaseObject(object);
  EXPECT_EQ(probe.deletions, 0);
  ASSERT_EQ(log.kept, object);
  // The one reference left is the finalizer's. The reset has run all the same, so the const flag
  // set above is gone.
  EXPECT_EQ(object->GetReferenceCount(), 1);
  EXPECT_EQ(object->GetDeclarationFlags(), 0u);
  EXPECT_EQ(probe.events, "finalize(0);reset;");
  CMObject::ReleaseDirect(object);
  EXPECT_EQ(probe.deletions, 1);
  CMObject::ReleaseDirect(cls);
}

TEST_F(ValueRelease, AClassWithoutFinalizerDeletesWithoutACall) {
  auto *cls = new Calmeth::CMClass(nullptr, L"Plain");
  ProbeLog probe;
  ctx_->ReleaseObject(new ProbeValue(Calmeth::kKindGenericObject, cls, &probe));
  EXPECT_EQ(probe.events, "reset;delete;");
  CMObject::ReleaseDirect(cls);
}

TEST_F(ValueRelease, CountsStayExactUnderThreads) {
  CMObject *value = ctx_->NewInt32Number(1);
  constexpr int kThreads = 4;
  constexpr int kSteps = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([value] {
      for (int i = 0; i < kSteps; ++i) {
        value->AddRef();
        // The test's own reference keeps the count at 1 or more, so no drop in a thread may report
        // the last one.
        EXPECT_FALSE(value->DropReference());
      }
    });
  }
  for (auto &thread : threads) thread.join();
  // After 4 times 20000 balanced pairs a single lost update would leave another count.
  EXPECT_EQ(value->GetReferenceCount(), 1);
  ctx_->ReleaseObject(value);
}

}  // namespace
