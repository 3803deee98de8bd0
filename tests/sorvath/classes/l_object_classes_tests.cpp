/*
 * Checks function, structure, data-array and task classes: which signatures match, how structure
 * members are laid out, what an instance copies, and how structures embed others. SetUp installs
 * the class model hooks and an error recorder before a test makes its classes; tests pass these to
 * Keep, whose references TearDown walks before it clears the hooks. Reported codes pile up in one
 * static list, so a test compares the whole sequence so far, not just the latest report.
 */
#include "sorvath/classes/l_object_classes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "sorvath/classes/class_maker_hooks.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/classes/l_type_classes.h"
#include "sorvath/objects/l_generic_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/text/compile_report_hooks.h"
#include "sorvath/types/type_class_hooks.h"
#include "sorvath/vm/l_array_buf_storage.h"

namespace {

using Sorvath::LClass;
using Sorvath::LObjPtr;
using Sorvath::LPrototype;
using Sorvath::LType;

// The report hook below is a captureless lambda and can't reach the fixture, so the codes go to
// static storage; it outlives a test, hence the clear in SetUp.
struct Errors {
  static inline std::vector<int> s_codes;
};

class SorvathObjectClasses : public ::testing::Test {
 protected:
  std::vector<LObjPtr> m_made;

  void SetUp() override {
    Errors::s_codes.clear();
    Sorvath::InstallClassModelHooks();
    Sorvath::g_pfnReportError = [](int code, const char32_t *, const char32_t *) {
      Errors::s_codes.push_back(code);
    };
  }
  void TearDown() override {
    // Members are disposed while m_made still holds its references, which go later, with the
    // fixture, once the hooks are cleared.
    for (LObjPtr &cls : m_made) static_cast<LClass *>(cls.Get())->DisposeAllMembers();
    Sorvath::SetTypeClassHooks({});
    Sorvath::g_pfnOnReleaseObject = nullptr;
    Sorvath::g_pfnReportError = nullptr;
  }
  // Takes over the reference that comes with new, so the raw pointer returned stays usable until
  // the fixture goes and the test must not release it.
  template <typename T>
  T *Keep(T *cls) {
    m_made.push_back(LObjPtr::Adopt(cls));
    return cls;
  }
  Sorvath::LFunctionClass *FunctionClass(std::shared_ptr<LPrototype> prototype) {
    return Keep(new Sorvath::LFunctionClass(nullptr, LObjPtr(), nullptr, U"", std::move(prototype)));
  }
  // The return type is fixed to int32, so two prototypes differ just in what a test passes in. One
  // argName serves the whole list; null leaves the arguments unnamed.
  static std::shared_ptr<LPrototype> Proto(std::vector<LType> args, uint32_t mods = 0,
                                           const char32_t *argName = nullptr) {
    auto p = std::make_shared<LPrototype>();
    p->m_typeReturn = LType(LType::typeInt32);
    p->m_accMod = mods;
    for (size_t i = 0; i < args.size(); ++i) {
      p->m_argList.SetArgTypeAt(i, args[i]);
      if (argName != nullptr) p->m_argList.SetArgNameAt(i, argName);
    }
    return p;
  }
};

TEST_F(SorvathObjectClasses, FunctionClassesMatchBySignatureNotNames) {
  auto *plain = FunctionClass(nullptr);
  auto *f = FunctionClass(Proto({LType(LType::typeInt32)}, 0, U"a"));
  auto *renamed = FunctionClass(Proto({LType(LType::typeInt32)}, 0, U"b"));
  auto withCapture = Proto({LType(LType::typeInt32)});
  withCapture->m_captureList.SetArgTypeAt(0, LType(LType::typeDouble));
  auto *captured = FunctionClass(withCapture);
  auto *constant = FunctionClass(Proto({LType(LType::typeInt32)}, LType::modConst));
  EXPECT_EQ(f->IsInstanceOf(renamed), 1);
  EXPECT_EQ(f->IsInstanceOf(captured), 1);
  EXPECT_EQ(f->IsInstanceOf(constant), 0);
  // A signature passes for the class without a prototype, but not the reverse: a bare function
  // promises nothing about its arguments.
  EXPECT_EQ(f->IsInstanceOf(plain), 1);
  EXPECT_EQ(plain->IsInstanceOf(f), 0);
  EXPECT_EQ(f->GetFamily(), LType::typeFunction);
}

TEST_F(SorvathObjectClasses, StructureInstancesOwnFreshCopiesOfTheInitialValues) {
  auto *point = Keep(new Sorvath::LStructureClass(nullptr, LObjPtr(), nullptr, U"P"));
  point->m_arrange.AddMember(U"c", LType(LType::typeUint8), 1);
  point->m_arrange.AddMember(U"d", LType(LType::typeDouble), 1);
  point->m_arrange.GetBuffer()->data()[0] = 42;
  point->CompleteClass();
  LObjPtr instance = LObjPtr::Adopt(point->CreateInstance());
  auto *p = dynamic_cast<Sorvath::LPointerObj *>(instance.Get());
  ASSERT_NE(p, nullptr);
  // c takes byte 0, seven bytes of padding follow, d takes 8 to 15: 16 bytes in the instance.
  EXPECT_EQ(p->GetElementCount(), 16u);
  EXPECT_EQ(p->m_pData[0], 42);
  p->m_pData[0] = 7;
  EXPECT_EQ(point->m_arrange.m_spBuffer->data()[0], 42);

  // Copies between structures need both windows to hold the whole size.
  LObjPtr other = LObjPtr::Adopt(point->CreateInstance());
  auto *q = static_cast<Sorvath::LPointerObj *>(other.Get());
  const auto word = [](Sorvath::LObject *o) { return reinterpret_cast<uint64_t>(o); };
  EXPECT_EQ(Sorvath::LStructureClass::CopyPointerStructure(word(q), word(p), 16), 16u);
  EXPECT_EQ(q->m_pData[0], 7);
  p->m_pData[0] = 9;
  q->m_iPos = 4;  // 12 bytes left: too short
  EXPECT_EQ(Sorvath::LStructureClass::CopyPointerStructure(word(q), word(p), 16), 16u);
  q->m_iPos = 0;
  EXPECT_EQ(q->m_pData[0], 7);
  // The size asked for comes back even with a null destination, so the result doesn't tell whether
  // bytes were moved.
  EXPECT_EQ(Sorvath::LStructureClass::CopyPointerStructure(0, word(p), 16), 16u);
}

TEST_F(SorvathObjectClasses, StructuresAndDataArraysHeldByValueTakeTheirWholeSize) {
  auto *point = Keep(new Sorvath::LStructureClass(nullptr, LObjPtr(), nullptr, U"P"));
  point->m_arrange.AddMember(U"c", LType(LType::typeUint8), 1);
  point->m_arrange.AddMember(U"d", LType(LType::typeDouble), 1);
  auto *ints = Keep(new Sorvath::LDataArrayClass(nullptr, LObjPtr(), nullptr, U"", LType(LType::typeInt32), {3}));
  Sorvath::LArrangement layout;
  layout.AddMember(U"b", LType(LType::typeUint8), 1);
  layout.AddMember(U"p", LType(LType::typeObject, 0, point), 1);
  layout.AddMember(U"a", LType(LType::typeObject, 0, ints), 1);
  Sorvath::LArrangement::Desc desc;
  ASSERT_TRUE(layout.GetDescAs(U"p", desc));
  EXPECT_EQ(desc.offset, 8u);
  EXPECT_EQ(desc.size, 16u);
  ASSERT_TRUE(layout.GetDescAs(U"a", desc));
  EXPECT_EQ(desc.offset, 24u);
  EXPECT_EQ(desc.size, 12u);
  // b is at 0, p is aligned up from 1 to 8 and ends at 24, a takes 12 bytes up to 36. Rounding up
  // to the 8-byte alignment gives 40.
  EXPECT_EQ(layout.m_nSize, 36u);
  EXPECT_EQ(layout.GetAlignedSize(), 40u);
  auto *huge = Keep(new Sorvath::LDataArrayClass(nullptr, LObjPtr(), nullptr, U"", LType(LType::typeInt64),
                                                 {uint64_t{1} << 31}));
  // 2^31 elements of 8 bytes are 2^34 bytes, which would wrap to 0 in 32 bits; the size is held at
  // the maximum instead.
  EXPECT_EQ(LType(LType::typeObject, 0, huge).GetSizeOf(), UINT32_MAX);
}

TEST_F(SorvathObjectClasses, StructuresEmbedWhatTheyImplement) {
  auto *inner = Keep(new Sorvath::LStructureClass(nullptr, LObjPtr(), nullptr, U"I"));
  inner->m_arrange.AddMember(U"v", LType(LType::typeDouble), 1);
  inner->SetPrototypeObject(LObjPtr::Adopt(new Sorvath::LGenericObj(inner)).Get());
  LObjPtr::Adopt(inner->m_pPrototype->SetElementAs(U"o", nullptr));
  inner->CompleteClass();
  auto *outer = Keep(new Sorvath::LStructureClass(nullptr, LObjPtr(), nullptr, U"O"));
  outer->m_arrange.AddMember(U"b", LType(LType::typeUint8), 1);
  EXPECT_TRUE(outer->AddImplementClass(inner));
  // A report is not a refusal: code 17 is recorded although the call returned true.
  EXPECT_EQ(Errors::s_codes, std::vector<int>{17});
  Sorvath::LArrangement::Desc desc;
  ASSERT_TRUE(outer->m_arrange.GetDescAs(U"v", desc));
  EXPECT_EQ(desc.offset, 8u);
  EXPECT_EQ(outer->m_mapBaseOffsets.at(inner), 8u);
  // b ends at 1, and inner's double needs 8-byte alignment, so the embedded part runs from 8 to
  // 16.
  EXPECT_EQ(outer->m_nAlignedSize, 16u);
  // The test hasn't completed outer either, yet code 16 is reported here and not 15, so the circle
  // is found first.
  EXPECT_FALSE(inner->AddImplementClass(outer));  // circular
  auto *unfinished = Keep(new Sorvath::LStructureClass(nullptr, LObjPtr(), nullptr, U"U"));
  EXPECT_FALSE(outer->AddImplementClass(unfinished));
  EXPECT_EQ(Errors::s_codes, (std::vector<int>{17, 16, 15}));

  auto *base = Keep(new Sorvath::LStructureClass(nullptr, LObjPtr(), nullptr, U"B"));
  base->CompleteClass();
  auto *derived = Keep(new Sorvath::LStructureClass(nullptr, LObjPtr(), nullptr, U"D"));
  derived->m_arrange.AddMember(U"x", LType(LType::typeInt32), 1);
  EXPECT_TRUE(derived->AddSuperClass(base));
  // x was there first and fills bytes 0 to 3, so the empty base is placed behind it at 4, not at
  // the front.
  EXPECT_EQ(derived->m_mapBaseOffsets.at(base), 4u);

  auto *task = Keep(new Sorvath::LTaskClass(nullptr, LObjPtr(), nullptr, U"Task",
                                            LType(LType::typeInt64)));
  task->ImportNativeClass();
  ASSERT_NE(task->GetTypeDefAs(U"@Type"), nullptr);
  EXPECT_EQ(task->GetTypeDefAs(U"@Type")->m_type, LType::typeInt64);
  LObjPtr copy = LObjPtr::Adopt(task->Clone());
  EXPECT_NE(dynamic_cast<Sorvath::LTaskClass *>(copy.Get()), nullptr);
  static_cast<LClass *>(copy.Get())->DisposeAllMembers();
}

}  // namespace
