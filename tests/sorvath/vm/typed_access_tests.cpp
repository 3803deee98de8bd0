/*
 * Exercises the typed getters and setters of script objects, which convert between native values
 * and stored elements, pointed-to memory or class data members. The fixture starts a machine and
 * makes one context current on the thread. An accessor that fails raises into that context, so the
 * tests read the failure back from its caught exception instead of from a return value. A plain
 * miss gives the caller's default and raises nothing, whereas a pointer access out of bounds
 * raises.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "sorvath/classes/class_maker_hooks.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_type_classes.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_generic_obj.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_string_buf_obj.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/types/current_machine.h"
#include "sorvath/types/type_class_hooks.h"
#include "sorvath/vm/l_array_buf_storage.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace {

using Sorvath::LObjPtr;
using Sorvath::LType;

class SorvathTypedAccess : public ::testing::Test {
 protected:
  LObjPtr m_holder = LObjPtr::Adopt(new Sorvath::LVirtualMachine());
  Sorvath::LVirtualMachine &vm() { return *static_cast<Sorvath::LVirtualMachine *>(m_holder.Get()); }
  std::unique_ptr<Sorvath::LContext> m_context;

  void SetUp() override {
    vm().Initialize();
    m_context = std::make_unique<Sorvath::LContext>(&vm(), 64);
    Sorvath::LContext::t_pCurrent = m_context.get();
  }
  // The order matters: the thread's current pointer is cleared before the context it names is
  // destroyed, and the context goes before the machine releases its objects. The hooks are
  // process-wide, so leaving them set would carry this machine's wiring into the next test.
  void TearDown() override {
    Sorvath::LContext::t_pCurrent = nullptr;
    m_context.reset();
    vm().ReleaseAll();
    Sorvath::SetTypeClassHooks({});
    Sorvath::SetClassMakerHooks({});
    Sorvath::g_pfnOnReleaseObject = nullptr;
    Sorvath::g_pfnThrowExceptionInCurrent = nullptr;
    Sorvath::g_pfnContextMachine = nullptr;
  }
  // An empty name means that nothing has been caught since the register was last cleared.
  std::u32string CaughtClass() {
    Sorvath::LObject *caught = m_context->m_pCaught.Get();
    return caught != nullptr ? caught->GetClass()->m_name.Text() : U"";
  }
};

TEST_F(SorvathTypedAccess, ElementsFirstThenTheArrayAPointerPointsTo) {
  Sorvath::LArrayObj array(vm().m_pArrayClass);
  array.SetElementAt(2, new Sorvath::LDoubleObj(vm().m_pDoubleClass, 2.5));
  // The stored double 2.5 is truncated to 2, while the empty index 5 gives the default.
  EXPECT_EQ(array.GetIntegerAt(2, -1), 2);
  EXPECT_EQ(array.GetIntegerAt(5, -1), -1);
  EXPECT_EQ(array.GetStringAt(9, nullptr).Text(), U"");
  array.SetStringAt(0, Sorvath::LString(U"s"));
  LObjPtr stored = LObjPtr::Adopt(array.GetElementAt(0));
  EXPECT_NE(dynamic_cast<Sorvath::LStringBufObj *>(stored.Get()), nullptr);
  array.SetIntegerAt(1, 7);
  EXPECT_EQ(array.GetDoubleAt(1, 0.0), 7.0);
  EXPECT_EQ(array.GetNativeObjectAt(1), nullptr);

  auto buffer = Sorvath::LArrayBufStorage::Make(8);
  const int32_t values[2] = {10, 20};
  std::memcpy(buffer->data(), values, 8);
  Sorvath::LPointerObj ints(vm().m_pPrimitivePtrClass[LType::typeInt32]);
  ints.SetPointer(buffer, 0, 8);
  EXPECT_EQ(ints.GetIntegerAt(1, -1), 20);
  EXPECT_TRUE(CaughtClass().empty());
  // Two int32 values fill the 8 bytes, so index 2 starts at byte 8, past the end. The result is 0
  // and not the default -1, and an exception is raised.
  EXPECT_EQ(ints.GetIntegerAt(2, -1), 0);
  EXPECT_EQ(CaughtClass(), U"PointerOutOfBoundsException");
  // Only the low 32 bits fit the element: 0x1234567890 becomes 0x34567890.
  ints.SetIntegerAt(0, 0x1234567890);
  EXPECT_EQ(ints.GetIntegerAt(0, -1), 0x34567890);
  // Without this reset the exception from the earlier read would satisfy the check below.
  m_context->m_pCaught = LObjPtr();
  ints.SetDoubleAt(5, 1.0);  // nothing stored
  EXPECT_EQ(CaughtClass(), U"PointerOutOfBoundsException");
}

TEST_F(SorvathTypedAccess, DataMembersAreReachedByName) {
  auto *cls = new Sorvath::LClass(&vm(), LObjPtr(), vm().m_pClassClass, U"Shape");
  LObjPtr held = LObjPtr::Adopt(cls);
  vm().GetGlobal()->DeclareClassAs(U"Shape", held);
  cls->m_arrange.AddMember(U"count", LType(LType::typeInt32), 1);
  cls->m_arrange.AddMember(U"small", LType(LType::typeInt16), 1);
  cls->m_arrange.AddMember(U"label", LType(LType::typeObject, 0, vm().m_pStringClass), 1);
  const int32_t five = 5;
  // Sets the initial value of the first member, at offset 0 of the class's own buffer. The
  // instance made later starts with these bytes, hence the 5.
  std::memcpy(cls->m_arrange.GetBuffer()->data(), &five, 4);
  cls->CompleteClass();

  Sorvath::LGenericObj object(cls);
  EXPECT_EQ(object.GetIntegerAs(U"count", -1), 5);
  EXPECT_EQ(object.GetIntegerAs(U"nothing", -1), -1);
  EXPECT_EQ(object.GetIntegerAs(U"label", -1), -1);  // not a primitive member
  object.SetIntegerAs(U"small", 0x12345);
  // An int16 member keeps the low 16 bits of 0x12345.
  EXPECT_EQ(object.GetIntegerAs(U"small", -1), 0x2345);
  object.SetDoubleAs(U"count", 9.75);
  EXPECT_EQ(object.GetDoubleAs(U"count", 0.0), 9.0);
  void *label = object.GetPointerAs(U"label", 8);
  EXPECT_EQ(label, object.m_pBuf->data() + 8);  // any member's own bytes
  // The label member is 8 bytes long, so a request for 9 is refused.
  EXPECT_EQ(object.GetPointerAs(U"label", 9), nullptr);

  // Names that are no data member become elements.
  object.SetIntegerAs(U"extra", 3);
  LObjPtr extra = LObjPtr::Adopt(object.GetElementAs(U"extra"));
  ASSERT_NE(dynamic_cast<Sorvath::LIntegerObj *>(extra.Get()), nullptr);
  EXPECT_EQ(extra->GetClass(), vm().m_pIntegerClass);
  object.SetStringAs(U"text", Sorvath::LString(U"t"));
  EXPECT_EQ(object.GetStringAs(U"text", U"d").Text(), U"t");
  EXPECT_EQ(object.GetStringAs(U"none", U"d").Text(), U"d");

  auto bytes = Sorvath::LArrayBufStorage::Make(4);
  object.SetPointerAs(U"mem", bytes);
  EXPECT_EQ(object.GetPointerAs(U"mem", 4), bytes->data());
  object.SetPointerAs(U"mem", nullptr);
  // Storing a null pointer keeps the name and empties its value; the element is not removed.
  EXPECT_GE(object.FindElementAs(U"mem"), 0);
  EXPECT_EQ(LObjPtr::Adopt(object.GetElementAs(U"mem")).Get(), nullptr);

  struct Engine : Sorvath::Object {};
  auto engine = std::make_shared<Engine>();
  LObjPtr native = LObjPtr::Adopt(new Sorvath::LNativeObj(vm().m_pNativeObjectClass));
  static_cast<Sorvath::LNativeObj *>(native.Get())->SetNativeObject(engine);
  // SetElementAs takes over one reference, so this one is added for it and native keeps its own.
  native->AddRef();
  LObjPtr::Adopt(object.SetElementAs(U"native", native.Get()));
  EXPECT_EQ(object.GetNativeObjectAs(U"native").get(), engine.get());
  EXPECT_TRUE(CaughtClass().empty());
  object.RemoveAll();
}

}  // namespace
