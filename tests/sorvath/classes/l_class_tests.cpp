/*
 * Exercises the class model: deriving from a base, implementing interfaces, inheriting layouts,
 * operators and finalisers, and making instances and copies. Tests build small classes with Make,
 * give them members and methods, and mostly call CompleteClass before using them as a base or
 * interface. Errors, warnings and finaliser calls go through global hooks into the lists in Seen,
 * whose exact order and content are compared. The fixture owns every class it makes, and tests
 * work with borrowed pointers.
 */
#include "sorvath/classes/l_class.h"

#include <gtest/gtest.h>

#include "sorvath/classes/l_prototype.h"
#include "sorvath/objects/l_generic_obj.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/text/compile_report_hooks.h"
#include "sorvath/types/type_class_hooks.h"
#include "sorvath/vm/l_array_buf_storage.h"

namespace {

using Sorvath::LClass;
using Sorvath::LFunctionObj;
using Sorvath::LObjPtr;
using Sorvath::LPrototype;
using Sorvath::LType;

// Static because the hooks are captureless lambdas; SetUp clears both lists so that tests do not
// see each other's entries.
struct Seen {
  static inline std::vector<std::pair<int, std::u32string>> s_reports;
  static inline std::vector<std::pair<LFunctionObj *, Sorvath::LObject *>> s_finalized;
};

class SorvathClass : public ::testing::Test {
 protected:
  void SetUp() override {
    Seen::s_reports.clear();
    Seen::s_finalized.clear();
    Sorvath::InstallClassModelHooks();
    Sorvath::g_pfnReportError = [](int code, const char32_t *a, const char32_t *b) {
      // Errors keep their bare code and both names, while warnings add a thousand per level, so
      // the two kinds stay apart in one list.
      Seen::s_reports.emplace_back(code, std::u32string(a) + U"," + b);
    };
    Sorvath::g_pfnReportWarning = [](int level, int code, const char32_t *a, const char32_t *) {
      Seen::s_reports.emplace_back(level * 1000 + code, a);
    };
    Sorvath::g_pfnCallFinalizer = [](LFunctionObj *finalize, Sorvath::LObject *object) {
      Seen::s_finalized.emplace_back(finalize, object);
      // Only records the call; the finaliser's own code is not run.
      return true;
    };
  }
  void TearDown() override {
    // Members are disposed while the hooks are still installed. The references in m_classes go
    // later, with the fixture itself, when the hooks are already null.
    for (auto &cls : m_classes) static_cast<LClass *>(cls.Get())->DisposeAllMembers();
    Sorvath::SetTypeClassHooks({});
    Sorvath::g_pfnOnReleaseObject = nullptr;
    Sorvath::g_pfnReportError = nullptr;
    Sorvath::g_pfnReportWarning = nullptr;
    Sorvath::g_pfnCallFinalizer = nullptr;
  }

  // The returned pointer is borrowed from m_classes. It stays valid when the vector grows, because
  // only the smart pointers move and not the classes.
  LClass *Make(const char32_t *name, bool complete = false) {
    m_classes.push_back(LObjPtr::Adopt(new LClass(nullptr, LObjPtr(), nullptr, name)));
    auto *cls = static_cast<LClass *>(m_classes.back().Get());
    if (complete) cls->CompleteClass();
    return cls;
  }
  // Builds a function object without registering it in the owner; OverrideVirtualFunction does
  // that. Callers keep the returned LObjPtr for as long as they use the raw pointer from F.
  static LObjPtr Method(LClass *owner, uint32_t access, std::vector<LType> args,
                        LType result = LType(LType::typeInt32), bool native = false) {
    auto prototype = std::make_shared<LPrototype>();
    prototype->m_pThisClass = owner;
    prototype->m_accMod = access;
    prototype->m_typeReturn = result;
    for (size_t i = 0; i < args.size(); ++i) prototype->m_argList.SetArgTypeAt(i, args[i]);
    auto *f = new LFunctionObj(nullptr, prototype);
    // The empty body only marks the function as native.
    if (native) f->m_pfnNative = [](Sorvath::LContext &) {};
    return LObjPtr::Adopt(f);
  }
  static LFunctionObj *F(const LObjPtr &p) { return static_cast<LFunctionObj *>(p.Get()); }

  std::vector<LObjPtr> m_classes;
};

TEST_F(SorvathClass, DerivationIsRefusedFromItselfTwiceAndBeforeTheBaseIsComplete) {
  LClass *a = Make(U"A", true);
  LClass *b = Make(U"B");
  LClass *half = Make(U"Half");
  // Each refusal has its own cause: b itself, a base that is not complete, a second base, and a
  // base that already derives from the class.
  EXPECT_FALSE(b->AddSuperClass(b));
  EXPECT_FALSE(b->AddSuperClass(half));
  // A refused base must leave no trace, or the valid one that follows would be turned away as a
  // second.
  EXPECT_EQ(b->m_pSuperClass, nullptr);
  EXPECT_TRUE(b->AddSuperClass(a));
  // Complete, so that the refusal can only come from b having a base already.
  LClass *c = Make(U"C", true);
  EXPECT_FALSE(b->AddSuperClass(c));
  b->CompleteClass();
  EXPECT_FALSE(a->AddSuperClass(b));  // a is b's base already
  const std::vector<std::pair<int, std::u32string>> expected{
      {16, U"B,B"}, {15, U"B,Half"}, {13, U"B,C"}, {16, U"A,B"}};
  // Compares the whole list, so the successful derivation must not have reported anything.
  EXPECT_EQ(Seen::s_reports, expected);
  EXPECT_EQ(b->IsInstanceOf(a), 1);
  EXPECT_EQ(a->IsInstanceOf(b), 0);
}

TEST_F(SorvathClass, ADerivedLayoutFollowsItsOwnMembersAndHidesThePrivateOnes) {
  LClass *base = Make(U"Base");
  base->m_arrange.AddMember(U"i", LType(LType::typeInt32, LType::modPrivate), 1);
  base->m_arrange.AddMember(U"d", LType(LType::typeDouble), 1);
  base->CompleteClass();
  LClass *derived = Make(U"Derived");
  derived->m_arrange.AddMember(U"x", LType(LType::typeUint8), 1);
  // The byte x ends at 1 and the base is aligned to 8, so i moves from 0 to 8 and d from 8 to 16,
  // ending at 24.
  ASSERT_TRUE(derived->AddSuperClass(base));
  Sorvath::LArrangement::Desc desc;
  ASSERT_TRUE(derived->m_arrange.GetDescAs(U"i", desc));
  EXPECT_EQ(desc.offset, 8u);
  // The low three bits hold the access level; the base's private 3 becomes 4 in the derived
  // layout, marking a member that is hidden there.
  EXPECT_EQ(desc.type.m_accMod & 7, 4u);
  ASSERT_TRUE(derived->m_arrange.GetDescAs(U"d", desc));
  EXPECT_EQ(desc.offset, 16u);
  EXPECT_EQ(derived->m_arrange.m_nSize, 24u);
  EXPECT_EQ(derived->m_nAlignedSize, 24u);
  // The base keeps level 3, so the derived class must have changed its own copy of the
  // description.
  ASSERT_TRUE(base->m_arrange.GetDescAs(U"i", desc));
  EXPECT_EQ(desc.type.m_accMod & 7, 3u);
}

TEST_F(SorvathClass, ABasesPrivatesStayItsOwnAndItsFinaliserRunsForDerivedInstances) {
  LClass *base = Make(U"Base");
  LObjPtr secret = Method(base, LType::modPrivate, {});
  LObjPtr finalize = Method(base, LType::modPrivate, {}, LType(LType::typeUnused), true);
  LClass::OverrideVirtualFunction(base, U"secret", F(secret), nullptr);
  LClass::OverrideVirtualFunction(base, U"finalize", F(finalize), nullptr);
  auto *prototype = new Sorvath::LGenericObj(base);
  // The reference that SetElementAs returns is adopted by a temporary, so it is released at the
  // end of the statement.
  LObjPtr::Adopt(prototype->SetElementAs(U"hidden", nullptr));
  // The element just added is the first, so it has index 0.
  prototype->SetElementTypeAt(0, LType(LType::typeObject, LType::modPrivate));
  base->SetPrototypeObject(prototype);
  // Gives up the local reference; from here on the class keeps the prototype alive.
  Sorvath::LObject::ReleaseRef(reinterpret_cast<Sorvath::LObject *const *>(&prototype));
  base->CompleteClass();
  // Completing the class picks up the function named "finalize".
  EXPECT_EQ(base->m_pFinalize, F(finalize));

  LClass *derived = Make(U"Derived");
  ASSERT_TRUE(derived->AddSuperClass(base));
  derived->CompleteClass();
  EXPECT_EQ(F(secret)->GetAccessLevel(), 3u);
  // Searched with private access in both classes: the base finds its function at index 0, while
  // the derived class does not find it even so.
  EXPECT_EQ(base->m_vtable.FindVirtualFunction(U"secret", {}, nullptr, 3), 0);
  EXPECT_EQ(derived->m_vtable.FindVirtualFunction(U"secret", {}, nullptr, 3), -1);
  // The finaliser is passed on although it is private, since the base's part of a derived instance
  // needs it too.
  ASSERT_NE(derived->m_pFinalize, nullptr);

  // The derived class gets a prototype of its own, with itself as the class and the private
  // element at level 4; the base's prototype is unchanged.
  auto *derivedPrototype = dynamic_cast<Sorvath::LGenericObj *>(derived->m_pPrototype.Get());
  ASSERT_NE(derivedPrototype, nullptr);
  EXPECT_EQ(derivedPrototype->GetClass(), derived);
  EXPECT_EQ(derivedPrototype->GetElementTypeAt(0).m_accMod & 7, 4u);
  EXPECT_EQ(static_cast<Sorvath::LGenericObj *>(base->m_pPrototype.Get())->GetElementTypeAt(0).m_accMod & 7,
            3u);

  Sorvath::LObject *instance = derived->CreateInstance();
  ASSERT_NE(dynamic_cast<Sorvath::LGenericObj *>(instance), nullptr);
  EXPECT_EQ(instance->GetClass(), derived);
  // The address is kept only for comparison, because releasing the last reference ends the object.
  Sorvath::LObject *released = instance;
  Sorvath::LObject::ReleaseRef(&instance);
  ASSERT_EQ(Seen::s_finalized.size(), 1u);
  EXPECT_EQ(Seen::s_finalized[0].first, derived->m_pFinalize);
  EXPECT_EQ(Seen::s_finalized[0].second, released);

  LClass *plain = Make(U"Plain", true);
  EXPECT_EQ(plain->m_pFinalize, nullptr);
  Sorvath::LObject *bare = plain->CreateInstance();
  EXPECT_EQ(bare->GetClass(), plain);
  Sorvath::LObject::ReleaseRef(&bare);
  // Still 1: releasing an instance of a class without a finaliser must not call the hook.
  EXPECT_EQ(Seen::s_finalized.size(), 1u);
}

// Two different functions, so that a test can tell by the pointer which record was found.
uint64_t AddLong(uint64_t l, uint64_t r, uint64_t) { return l + r; }
uint64_t AddAny(uint64_t, uint64_t, uint64_t) { return 0; }

TEST_F(SorvathClass, ADerivedOperatorReplacesTheInheritedOneOfItsRightType) {
  LClass *object = Make(U"Object", true);
  LClass *a = Make(U"A");
  const LType longType(LType::typeInt64);
  const LType objectType(LType::typeObject, 0, object);
  a->AddBinaryOperator(0, longType, longType, AddLong, 0, true, true, nullptr);
  a->AddBinaryOperator(0, longType, objectType, AddAny, 0, true, true, nullptr);
  a->CompleteClass();
  LClass *b = Make(U"B");
  ASSERT_TRUE(b->AddSuperClass(a));
  // Takes the place of the inherited record for the same right type but is stored at the end, so
  // a's object record comes first and b's own second.
  b->AddBinaryOperator(0, longType, longType, AddLong, 7, true, true, nullptr);
  ASSERT_EQ(b->m_vecBinaryOperators.size(), 2u);
  EXPECT_EQ(b->m_vecBinaryOperators[0].m_pOwner, a);
  EXPECT_EQ(b->m_vecBinaryOperators[1].m_pOwner, b);
  // An int32 operand has no record of its own and is accepted by the int64 one, where the data
  // value 7 identifies b's version.
  const Sorvath::LBinaryOperatorDesc *found = b->FindBinaryOperator(0, LType(LType::typeInt32), 1);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->m_nData, 7u);
  EXPECT_EQ(b->FindBinaryOperator(0, objectType, 1)->m_pfnFunc, &AddAny);
  EXPECT_EQ(b->FindBinaryOperator(1, longType, 1), nullptr);
  // A new right type of its own goes before the inherited records.
  b->AddBinaryOperator(0, longType, LType(LType::typeDouble), AddAny, 9, true, true, nullptr);
  EXPECT_EQ(b->m_vecBinaryOperators[0].m_nData, 9u);

  b->AddUnaryOperator(1, longType, nullptr, 1, true, true, nullptr);
  // A second record for the same unary operator replaces the first instead of joining it.
  b->AddUnaryOperator(1, longType, nullptr, 2, true, true, nullptr);
  ASSERT_EQ(b->m_vecUnaryOperators.size(), 1u);
  EXPECT_EQ(b->FindUnaryOperator(1, 1)->m_nData, 2u);

  // A replaced record moves behind the inherited ones; the class's own is still found first,
  // though an inherited one that also takes the operand comes before it.
  LClass *c = Make(U"C");
  c->AddBinaryOperator(0, longType, longType, AddLong, 0, true, true, nullptr);
  c->AddBinaryOperator(0, longType, LType(LType::typeDouble), AddAny, 0, true, true, nullptr);
  c->AddUnaryOperator(3, longType, nullptr, 4, true, true, nullptr);
  c->AddUnaryOperator(5, longType, nullptr, 6, true, true, nullptr);
  // Attaching a private function is what limits the access to operator 5.
  c->m_vecUnaryOperators.back().m_pFunction = Method(c, LType::modPrivate, {});
  c->CompleteClass();
  LClass *d = Make(U"D");
  ASSERT_TRUE(d->AddSuperClass(c));
  // Leaves c's double record in front, which would also take an int32, and d's int64 record behind
  // it; the lookup must still return d's own, with data 5.
  d->AddBinaryOperator(0, longType, longType, AddLong, 5, true, true, nullptr);
  EXPECT_EQ(d->m_vecBinaryOperators[0].m_pOwner, c);
  EXPECT_EQ(d->FindBinaryOperator(0, LType(LType::typeInt32), 1)->m_nData, 5u);
  // Unary records are inherited too; one written as a private function needs private access.
  ASSERT_NE(d->FindUnaryOperator(3, 1), nullptr);
  EXPECT_EQ(d->FindUnaryOperator(3, 1)->m_nData, 4u);
  EXPECT_EQ(c->FindUnaryOperator(5, LType::modPublic), nullptr);
  ASSERT_NE(c->FindUnaryOperator(5, LType::modPrivate), nullptr);

  // The empty record at the end closes the table.
  const Sorvath::LBinaryOperatorDesc table[] = {a->m_vecBinaryOperators[0], {}};
  EXPECT_EQ(LClass::FindBinaryOperatorIn(0, nullptr, longType, table, 2, 1), &table[0]);
  // With a class given, a record owned by another class is not accepted, whereas a null class
  // above accepts it.
  EXPECT_EQ(LClass::FindBinaryOperatorIn(0, b, longType, table, 2, 1), nullptr);
}

TEST_F(SorvathClass, InterfacesMergeTheirFunctionsAndMayHoldNoMembers) {
  LClass *face = Make(U"I");
  LObjPtr f = Method(face, LType::modPublic, {LType(LType::typeInt32)});
  LObjPtr g = Method(face, LType::modPublic, {LType(LType::typeInt32)}, LType(LType::typeDouble));
  LClass::OverrideVirtualFunction(face, U"f", F(f), nullptr);
  LClass::OverrideVirtualFunction(face, U"g", F(g), nullptr);
  face->CompleteClass();

  LClass *cls = Make(U"C");
  LObjPtr own = Method(cls, LType::modPublic, {LType(LType::typeInt32)});
  // Same name and argument as the interface's g but returning an int32 instead of a double, so the
  // two cannot be merged.
  LObjPtr ownG = Method(cls, LType::modPublic, {LType(LType::typeInt32)});
  LClass::OverrideVirtualFunction(cls, U"f", F(own), nullptr);
  LClass::OverrideVirtualFunction(cls, U"g", F(ownG), nullptr);
  ASSERT_TRUE(cls->AddImplementClass(face));
  EXPECT_EQ(cls->m_vtable.GetLocalFunctionsAs(U"f")->size(), 1u);  // the same signature
  EXPECT_EQ(cls->m_vtable.GetLocalFunctionsAs(U"g")->size(), 2u);  // another return type
  // Level 3, code 21, for g alone, since f matched fully.
  const std::vector<std::pair<int, std::u32string>> warned{{3021, U"g"}};
  EXPECT_EQ(Seen::s_reports, warned);
  // The class keeps a separate function vector for each interface it implements.
  ASSERT_NE(cls->GetVirtualVectorAs(face), nullptr);
  EXPECT_EQ(cls->IsInstanceOf(face), 1);
  EXPECT_FALSE(face->AddImplementClass(cls));  // circular

  // The interfaces an interface implements come with it; a "const" that differs is another
  // signature.
  LClass *outer = Make(U"J");
  LObjPtr h = Method(outer, LType::modPublic | LType::modConst, {LType(LType::typeInt32)});
  LClass::OverrideVirtualFunction(outer, U"h", F(h), nullptr);
  ASSERT_TRUE(outer->AddImplementClass(face));
  outer->CompleteClass();
  LClass *both = Make(U"K");
  LObjPtr ownH = Method(both, LType::modPublic, {LType(LType::typeInt32)});
  LClass::OverrideVirtualFunction(both, U"h", F(ownH), nullptr);
  Seen::s_reports.clear();
  ASSERT_TRUE(both->AddImplementClass(outer));
  // K names only J, yet it also receives I, which J implements.
  EXPECT_NE(both->GetVirtualVectorAs(face), nullptr);
  EXPECT_EQ(both->m_vtable.GetLocalFunctionsAs(U"h")->size(), 2u);
  const std::vector<std::pair<int, std::u32string>> constWarned{{3021, U"h"}};
  EXPECT_EQ(Seen::s_reports, constWarned);

  LClass *holder = Make(U"H");
  holder->m_arrange.AddMember(U"v", LType(LType::typeInt32), 1);
  // The temporary holds the new object until the end of the statement, by which time the class has
  // its own reference.
  holder->SetPrototypeObject(LObjPtr::Adopt(new Sorvath::LGenericObj(holder)).Get());
  LObjPtr::Adopt(holder->m_pPrototype->SetElementAs(U"o", nullptr));
  holder->CompleteClass();
  Seen::s_reports.clear();
  LClass *user = Make(U"U");
  // The call succeeds but reports twice, once for the layout member v and once for the prototype
  // element o.
  EXPECT_TRUE(user->AddImplementClass(holder));
  const std::vector<std::pair<int, std::u32string>> twice{{16, U"I,C"}, {17, U"U,H"}, {17, U"U,H"}};
  EXPECT_EQ(Seen::s_reports.size(), 2u);
  EXPECT_EQ(Seen::s_reports[0], twice[1]);
  EXPECT_EQ(Seen::s_reports[1], twice[2]);
}

TEST_F(SorvathClass, ObjectOperatorsAndCopies) {
  LClass *a = Make(U"A", true);
  LClass *b = Make(U"B");
  b->AddSuperClass(a);
  b->CompleteClass();
  LObjPtr instance = LObjPtr::Adopt(b->CreateInstance());
  EXPECT_TRUE(LClass::InstanceOf(instance.Get(), a));
  // The relation runs one way: an instance of the base is not one of the derived class. The
  // temporary instance lives until the statement ends.
  EXPECT_FALSE(LClass::InstanceOf(LObjPtr::Adopt(a->CreateInstance()).Get(), b));
  EXPECT_FALSE(LClass::InstanceOf(instance.Get(), nullptr));
  EXPECT_FALSE(LClass::InstanceOf(instance.Get(), instance.Get()));  // not a class object
  EXPECT_EQ(LClass::SizeOf(nullptr), 0u);

  b->m_arrange.AddMember(U"v", LType(LType::typeInt32), 1);
  // Asking for the buffer makes sure there is one to compare after cloning.
  b->m_arrange.GetBuffer();
  LObjPtr copy = LObjPtr::Adopt(b->Clone());
  auto *clone = dynamic_cast<LClass *>(copy.Get());
  ASSERT_NE(clone, nullptr);
  // A copy starts incomplete even though its source is complete, and it shares the source's
  // initial bytes and base class.
  EXPECT_FALSE(clone->m_bComplete);
  EXPECT_EQ(clone->m_arrange.m_spBuffer, b->m_arrange.m_spBuffer);
  EXPECT_EQ(clone->m_pSuperClass, a);
  // Handed to the fixture so that TearDown disposes of the copy's members too.
  m_classes.push_back(copy);
}

}  // namespace
