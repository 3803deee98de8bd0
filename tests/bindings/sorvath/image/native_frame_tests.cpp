// The frame's ownership steps on a bare context: what a constructor attaches, what Dispose and
// a foreign this do to the engine object, and how an alias behaves once revoked.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "bindings/sorvath/frame/l_array_buf_alias.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/types/current_machine.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_stack_buffer.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/object/s_object.h"
#include "system/thread/system_locks.h"

namespace sorvath_image_test {

// An engine object that counts its deaths.
class CountedEngineObject : public SSystem::SObject {
  // Pairs with BSL_IMPLEMENT_RUNTIME_CLASS below, which is used at global scope with qualified
  // names, so the namespace closes before it and opens again after it.
  BSL_DECLARE_RUNTIME_CLASS(CountedEngineObject)
 public:
  ~CountedEngineObject() override { ++s_nDeaths; }
  // Static, so the count can still be read when the objects are gone. It is shared by all tests,
  // and SetUp sets it back to zero.
  static int s_nDeaths;
};
int CountedEngineObject::s_nDeaths = 0;

}  // namespace sorvath_image_test

BSL_IMPLEMENT_RUNTIME_CLASS(sorvath_image_test::CountedEngineObject, "sorvath_image_test::CountedEngineObject",
                            SSystem::SObject)

namespace sorvath_image_test {
namespace {

using Sorvath::LObjPtr;

// Builds a machine and one context without running a program, so tests can place arguments on the
// stack by hand and look at the context afterwards.
class BareContext : public ::testing::Test {
 protected:
  LObjPtr m_vm = LObjPtr::Adopt(new Sorvath::LVirtualMachine());
  Sorvath::LVirtualMachine &vm() { return *static_cast<Sorvath::LVirtualMachine *>(m_vm.Get()); }
  std::unique_ptr<Sorvath::LContext> context;

  void SetUp() override {
    // The locks are process-wide and are not destroyed in TearDown, so only the first test to get
    // here creates them.
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
    vm().Initialize();
    Sorvath::g_pCurrentMachine = &vm();
    context = std::make_unique<Sorvath::LContext>(&vm(), 16);
    CountedEngineObject::s_nDeaths = 0;
  }
  void TearDown() override {
    // The context was built on the machine and has to go before the machine releases its objects.
    context.reset();
    Sorvath::g_pCurrentMachine = nullptr;
    vm().ReleaseAll();
  }
  // Argument 0 of the next native call (the slot borrows the caller's reference).
  void SetThis(Sorvath::LObject *self) {
    Sorvath::LStackBuffer &stack = *context->m_spStack;
    // The slot holds a raw address and takes no reference, so the caller's LObjPtr must stay alive
    // for as long as the argument is used. With the top at 1 the call has exactly one argument.
    stack.m_pWords[0] = reinterpret_cast<uintptr_t>(self);
    stack.m_iArgBase = 0;
    stack.m_nTop = 1;
  }
  CountedEngineObject *Construct() {
    // The arguments are read from the stack, so SetThis has to come before this.
    Sorvath::LNativeArgs args(*context);
    return args.Construct<CountedEngineObject>(new CountedEngineObject());
  }
  bool Raised() const { return static_cast<bool>(context->m_pCaught); }
};

TEST_F(BareContext, AConstructorOwnsItsObjectUntilDispose) {
  LObjPtr self = LObjPtr::Adopt(new Sorvath::LNativeObj(nullptr));
  SetThis(self.Get());
  EXPECT_NE(Construct(), nullptr);
  EXPECT_FALSE(Raised());
  EXPECT_EQ(CountedEngineObject::s_nDeaths, 0);
  auto *native = static_cast<Sorvath::LNativeObj *>(self.Get());
  // The engine object is still reachable after the LNativeArgs that attached it has gone, so the
  // wrapper is what keeps it alive.
  EXPECT_NE(Sorvath::GetEngineObjectAs<CountedEngineObject>(native->GetNativeObject()), nullptr);
  // Dispose deletes the engine object at once, although `self` still refers to the wrapper.
  native->Dispose();
  EXPECT_EQ(CountedEngineObject::s_nDeaths, 1);
}

TEST_F(BareContext, AConstructorOnAForeignThisDeletesWhatItMadeAndRaises) {
  // A string object has no place for an engine object, so Construct can't attach what it was
  // given. It has to delete it, since the caller gets only null back and could not free it.
  LObjPtr foreign = LObjPtr::Adopt(new Sorvath::LStringObj(vm().m_pStringClass, Sorvath::LString(U"x")));
  SetThis(foreign.Get());
  EXPECT_EQ(Construct(), nullptr);
  EXPECT_EQ(CountedEngineObject::s_nDeaths, 1);
  EXPECT_TRUE(Raised());
}

// The painter's drawing natives answer false for an engine object that cannot draw (nothing at
// all for the one without a result); only a this without an engine object raises. Its painting
// natives raise for both.
TEST_F(BareContext, DrawingOnAnObjectThatCannotDrawAnswersFalse) {
  struct Row {
    const char32_t *native;
    bool withEngineObject;
    bool raises;
    // Starting from 1 separates the outcomes: 0 means the native stored false, and 1 means it left
    // the register alone, as the natives that raise and freeGradation do.
    int64_t result;  // the value register, which starts at 1
  };
  const Row rows[] = {
      {U"RuxalTez4_PaintContext_drawPoints", true, false, 0},
      {U"RuxalTez4_PaintContext_setRingedGradation", true, false, 0},
      {U"RuxalTez4_PaintContext_freeGradation", true, false, 1},
      {U"RuxalTez4_PaintContext_getPaintFlags", true, true, 1},
      {U"RuxalTez4_PaintContext_drawPoints", false, true, 1},
      {U"RuxalTez4_PaintContext_freeGradation", false, true, 1},
  };
  for (const Row &row : rows) {
    LObjPtr self = LObjPtr::Adopt(new Sorvath::LNativeObj(nullptr));
    if (row.withEngineObject) {
      // Attaches a CountedEngineObject, which is a valid engine object but not a painter. Without
      // this step the wrapper stays empty, which is the case that raises in both kinds of native.
      SetThis(self.Get());
      ASSERT_NE(Construct(), nullptr);
    }
    Sorvath::LNativeFunction native = nullptr;
    // Natives are found by name in the linked list of registered entries, so a misspelt or
    // unregistered name leaves `native` null and stops at the assertion below.
    for (const Sorvath::LNativeFuncEntry *e = Sorvath::LNativeFuncEntry::s_pHead; e != nullptr; e = e->pNext) {
      if (std::u32string_view(row.native) == e->pwszName) native = e->pfnNative;
    }
    ASSERT_NE(native, nullptr);
    SetThis(self.Get());
    // Clears the exception left by the previous row, which would otherwise make Raised() true for
    // this one.
    context->m_pCaught = LObjPtr();
    context->SetResultBoolean(true);
    native(*context);
    EXPECT_EQ(Raised(), row.raises) << row.withEngineObject;
    EXPECT_EQ(context->m_valResult.GetInt(), row.result) << row.withEngineObject;
  }
}

TEST_F(BareContext, AKeptObjectClearsItsWrappersWhenItDies) {
  auto *kept = new CountedEngineObject();
  // MakeReference only refers to the object and does not own it: the test deletes `kept` itself,
  // and `held` then gives null instead of a stale address.
  std::shared_ptr<Sorvath::Object> held = Sorvath::MakeReference(kept);
  EXPECT_EQ(Sorvath::GetEngineObjectAs<CountedEngineObject>(held), kept);
  delete kept;
  EXPECT_EQ(Sorvath::GetEngineObjectAs<CountedEngineObject>(held), nullptr);
}

TEST_F(BareContext, ARevokedAliasShowsNoBytesAndLetsItsOwnerGo) {
  std::shared_ptr<Sorvath::LOwningReference> owner = Sorvath::MakeOwningReference(new CountedEngineObject());
  uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The alias keeps the object on its own, as a lock keeps its image.
  auto alias = std::make_shared<Sorvath::LArrayBufAlias>(bytes, sizeof(bytes),
                                                         Sorvath::MakeReference(owner->GetLockedTarget()));
  owner->Aliases().Add(alias);
  LObjPtr pointer = LObjPtr::Adopt(context->NewPointerObj(alias));
  auto *p = static_cast<Sorvath::LPointerObj *>(pointer.Get());
  EXPECT_TRUE(p->CanAccess(0, 8));
  owner.reset();  // the last wrapper lets go: its aliases are revoked first
  EXPECT_FALSE(p->CanAccess(0, 1));
  EXPECT_EQ(alias->GetBufferBytes(), 0u);
  // `alias` and `pointer` are both still alive here, so the death shows that revoking made the
  // alias drop its reference to the object.
  EXPECT_EQ(CountedEngineObject::s_nDeaths, 1);
}

TEST_F(BareContext, NestedAliasesAreRevokedInnermostFirst) {
  uint8_t bytes[4] = {};
  Sorvath::LAliasSet set;
  // A null third argument makes an alias that keeps no object alive, which is enough for testing
  // the order.
  auto outer = std::make_shared<Sorvath::LArrayBufAlias>(bytes, 4, nullptr);
  auto inner = std::make_shared<Sorvath::LArrayBufAlias>(bytes, 4, nullptr);
  set.Add(outer);
  set.Add(inner);
  // Takes back only the alias added last, so a nested lock can end while the outer one stays
  // usable.
  set.RevokeNewest();
  EXPECT_TRUE(inner->IsRevoked());
  EXPECT_FALSE(outer->IsRevoked());
  set.RevokeAll();
  EXPECT_TRUE(outer->IsRevoked());
}

TEST_F(BareContext, CountedPointersRefuseNegativeAndOverflowingCounts) {
  struct Row {
    int64_t count;
    uint64_t element;
  };
  // The byte size is count times element. INT64_MAX * 16 does not fit in 64 bits, and INT64_MAX /
  // 2 * 4 is 2^64 - 4, which fits unsigned but would read as -4 if taken as signed. A bounds check
  // on a wrapped size could let either through, so all three rows must give null.
  for (const Row &row : {Row{-1, 4}, Row{INT64_MAX, 16}, Row{INT64_MAX / 2, 4}}) {
    LObjPtr memory = LObjPtr::Adopt(context->NewPointerObjOnMemory("abcdefgh", 8));
    SetThis(memory.Get());
    Sorvath::LNativeArgs args(*context);
    EXPECT_EQ(args.NextPointer(row.count, row.element), nullptr) << row.count;
  }
  LObjPtr memory = LObjPtr::Adopt(context->NewPointerObjOnMemory("abcdefgh", 8));
  SetThis(memory.Get());
  Sorvath::LNativeArgs args(*context);
  // Two elements of 4 bytes are exactly the 8 bytes available, so a request that reaches the very
  // end is still accepted.
  EXPECT_NE(args.NextPointer(2, 4), nullptr);
}

}  // namespace
}  // namespace sorvath_image_test
