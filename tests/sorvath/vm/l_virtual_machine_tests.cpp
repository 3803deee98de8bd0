/*
 * Builds a whole machine for each test and checks the classes it owns: the standard ones
 * registered by Initialize, those derived on demand (arrays, maps, pointers, data arrays, tasks,
 * functions, exceptions), and the objects they create. Derived classes are found by name in the
 * global namespace, so asking twice gives one class. Raw class pointers are borrowed from the
 * machine and are good only until its ReleaseAll, while LObjPtr holds a counted reference. The
 * last tests cover a second machine sharing the first one's classes, and which machine counts as
 * current.
 */
#include "sorvath/vm/l_virtual_machine.h"

#include <gtest/gtest.h>

#include "sorvath/classes/class_maker_hooks.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/classes/l_object_classes.h"
#include "sorvath/classes/l_package.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/classes/l_type_classes.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/objects/l_string_buf_obj.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/types/current_machine.h"
#include "sorvath/types/type_class_hooks.h"

namespace {

using Sorvath::LClass;
using Sorvath::LObjPtr;
using Sorvath::LType;
using Sorvath::LVirtualMachine;

// Gives each test an initialised machine that is also published as the current one. The test
// body's locals are gone before TearDown runs, so objects made there let go of their classes while
// the machine still has them.
class SorvathMachine : public ::testing::Test {
 protected:
  LObjPtr m_vm = LObjPtr::Adopt(new LVirtualMachine());
  LVirtualMachine &vm() { return *static_cast<LVirtualMachine *>(m_vm.Get()); }

  void SetUp() override {
    vm().Initialize();
    Sorvath::g_pCurrentMachine = &vm();
  }
  // Unpublishes the machine before emptying it, then clears the process-wide hooks so that nothing
  // set during one test reaches the next. ReleaseAll also runs here after a test that has already
  // called it, so it has to bear repeating.
  void TearDown() override {
    Sorvath::g_pCurrentMachine = nullptr;
    vm().ReleaseAll();
    Sorvath::SetTypeClassHooks({});
    Sorvath::SetClassMakerHooks({});
    Sorvath::g_pfnOnReleaseObject = nullptr;
  }
  // Looks among the global namespace's own classes only; an unknown name gives null, which the
  // tests use to show that a class is absent.
  LClass *Find(const char32_t *name) { return vm().GetGlobal()->GetLocalClassAs(name); }
};

TEST_F(SorvathMachine, InitializeRegistersTheStandardAndPointerClasses) {
  const std::pair<const char32_t *, LClass *> standard[] = {
      {U"Class", vm().m_pClassClass},         {U"Namespace", vm().m_pNamespaceClass},
      {U"Object", vm().m_pObjectClass},       {U"NativeObject", vm().m_pNativeObjectClass},
      {U"Structure", vm().m_pStructureClass}, {U"DataArray", vm().m_pDataArrayClass},
      {U"Pointer", vm().m_pPointerClass},     {U"Integer", vm().m_pIntegerClass},
      {U"Double", vm().m_pDoubleClass},       {U"Array", vm().m_pArrayClass},
      {U"Map", vm().m_pMapClass},             {U"String", vm().m_pStringClass},
      {U"StringBuf", vm().m_pStringBufClass}, {U"Function", vm().m_pFunctionClass},
      {U"Exception", vm().m_pExceptionClass}, {U"Task", vm().m_pTaskClass},
      {U"Thread", vm().m_pThreadClass},
  };
  for (const auto &[name, field] : standard) {
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(Find(name), field);
    // The row for Class itself passes here too: the class of Class is Class.
    EXPECT_EQ(field->GetClass(), vm().m_pClassClass);
    EXPECT_TRUE(field->m_bComplete);
  }
  // The order matters: a name's position is its index in the machine's pointer class arrays.
  // Position 5 is "int", so "int*" must be m_pPrimitivePtrClass[5] and "const int*" the entry 5 of
  // the const array.
  const char32_t *kinds[] = {U"boolean", U"byte", U"uint8", U"short", U"uint16", U"int",
                             U"uint",    U"long", U"ulong", U"float", U"double"};
  for (int kind = 0; kind < 11; ++kind) {
    const std::u32string plain = std::u32string(kinds[kind]) + U"*";
    const std::u32string constant = U"const " + plain;
    EXPECT_EQ(Find(plain.c_str()), vm().m_pPrimitivePtrClass[kind]);
    EXPECT_EQ(Find(constant.c_str()), vm().m_pConstPrimitivePtrClass[kind]);
    // A const pointer class derives straight from Pointer, not from its plain counterpart.
    EXPECT_EQ(vm().m_pConstPrimitivePtrClass[kind]->m_pSuperClass, vm().m_pPointerClass);
  }
  EXPECT_EQ(Find(U"void*"), vm().m_pVoidPtrClass);
  EXPECT_EQ(Find(U"const void*"), vm().m_pConstVoidPtrClass);
  EXPECT_EQ(vm().GetGlobal()->GetClass(), vm().m_pNamespaceClass);
  // Derivation as scripts see it: a StringBuf is a String and a Thread is a Task, while Object
  // ends the chain with no base.
  EXPECT_EQ(vm().m_pStringBufClass->m_pSuperClass, vm().m_pStringClass);
  EXPECT_EQ(vm().m_pThreadClass->m_pSuperClass, vm().m_pTaskClass);
  EXPECT_EQ(vm().m_pObjectClass->m_pSuperClass, nullptr);
  EXPECT_EQ(vm().m_pArrayClass->m_pSuperClass, vm().m_pObjectClass);
  // StringBuf derives from String without taking String's own prototype.
  EXPECT_EQ(vm().m_pStringClass->m_pPrototype->GetClass(), vm().m_pStringClass);
  // The built-in classes belong to a package of their own, the first in the list, and Initialize
  // leaves no package current when it is done.
  ASSERT_FALSE(vm().m_packages.empty());
  EXPECT_EQ(vm().m_packages[0]->m_nType, Sorvath::LPackage::typeSystem);
  EXPECT_EQ(std::u32string(vm().m_packages[0]->m_name.c_str()), U"system");
  const auto &declared = vm().m_packages[0]->m_vecClasses;
  EXPECT_NE(std::find(declared.begin(), declared.end(), vm().m_pObjectClass), declared.end());
  EXPECT_EQ(Sorvath::LPackage::t_pCurrent, nullptr);
}

TEST_F(SorvathMachine, LibraryClassesAreRegisteredAndTheMachineIsASorvath) {
  const std::pair<const char32_t *, LClass *> library[] = {
      {U"Console", vm().m_pObjectClass},  {U"DateTime", vm().m_pStructureClass},
      {U"Clock", vm().m_pObjectClass},    {U"Math", vm().m_pObjectClass},
      {U"File", vm().m_pObjectClass},     {U"OutputStream", vm().m_pObjectClass},
      {U"Sorvath", vm().m_pObjectClass},
  };
  int row = 0;
  for (const auto &[name, base] : library) {
    // The names are char32_t text, so the trace gives the row's number: a failure traced as 1 is
    // about DateTime.
    SCOPED_TRACE(row++);
    LClass *cls = Find(name);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->GetClass(), vm().m_pClassClass);
    EXPECT_EQ(cls->m_pSuperClass, base);
    EXPECT_TRUE(cls->m_bComplete);
  }
  LClass *machineClass = Find(U"Sorvath");
  // The machine is itself a script object, whose class is the one it registered under this name.
  EXPECT_EQ(vm().GetClass(), machineClass);
  // Instantiating the class gives an empty machine: no class, nothing initialised.
  auto *prototype = dynamic_cast<LVirtualMachine *>(machineClass->m_pPrototype.Get());
  ASSERT_NE(prototype, nullptr);
  EXPECT_EQ(prototype->GetClass(), nullptr);
  EXPECT_EQ(prototype->GetGlobal(), nullptr);
}

TEST_F(SorvathMachine, DerivedClassesAreMadeOnceUnderTheirTypesNames) {
  LClass *strings = vm().GetArrayClassAs(vm().m_pStringClass);
  ASSERT_NE(strings, nullptr);
  EXPECT_EQ(strings->m_name.Text(), U"String[]");
  // The second request must find the class made by the first; a new one would make two arrays of
  // String differ in type.
  EXPECT_EQ(vm().GetArrayClassAs(vm().m_pStringClass), strings);
  EXPECT_EQ(Find(U"String[]"), strings);
  EXPECT_EQ(strings->m_pSuperClass, vm().m_pArrayClass);
  // No element type, or Object, sets no restriction, so both give the plain Array class rather
  // than an "Object[]".
  EXPECT_EQ(vm().GetArrayClassAs(nullptr), vm().m_pArrayClass);
  EXPECT_EQ(vm().GetArrayClassAs(vm().m_pObjectClass), vm().m_pArrayClass);
  EXPECT_EQ(vm().GetMapClassAs(vm().m_pIntegerClass)->m_name.Text(), U"Map<Integer>");

  LClass *npe = vm().GetExceptionClassAs(U"NullPointerException");
  ASSERT_NE(npe, nullptr);
  EXPECT_EQ(vm().GetExceptionClassAs(U"NullPointerException"), npe);
  EXPECT_EQ(npe->m_pSuperClass, vm().m_pExceptionClass);
  EXPECT_EQ(vm().GetExceptionClassAs(nullptr), vm().m_pExceptionClass);
  // The name is looked up before anything is made, so an existing class comes back even when it
  // isn't an exception; a caller can't count on the base.
  EXPECT_EQ(vm().GetExceptionClassAs(U"String"), vm().m_pStringClass);  // whatever bears the name

  // For a primitive the type's own number picks the entry, and const picks the array.
  EXPECT_EQ(vm().GetPointerClassAs(LType(LType::typeInt32, LType::modConst)),
            vm().m_pConstPrimitivePtrClass[LType::typeInt32]);
  // String is neither a structure nor a data array, and a pointer to it has no class: callers must
  // expect null here.
  EXPECT_EQ(vm().GetPointerClassAs(LType(LType::typeObject, 0, vm().m_pStringClass)), nullptr);

  LClass *four = vm().GetDataArrayClassAs(LType(LType::typeInt32), {4});
  ASSERT_NE(four, nullptr);
  EXPECT_EQ(four->m_name.Text(), U"int[4]");
  // Two elements of the class int[4]: the new dimension goes in front of the element's own, which
  // gives int[2][4] and not int[4][2]. Naming both dimensions at once, {2, 4}, reaches the same
  // class.
  LClass *grid = vm().GetDataArrayClassAs(LType(LType::typeObject, 0, four), {2});
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->m_name.Text(), U"int[2][4]");
  EXPECT_EQ(vm().GetDataArrayClassAs(LType(LType::typeInt32), {2, 4}), grid);
  LClass *toGrid = vm().GetPointerClassAs(LType(LType::typeObject, 0, grid));
  ASSERT_NE(toGrid, nullptr);
  EXPECT_EQ(toGrid->m_name.Text(), U"int[2][4]*");
  // Const is dropped for a pointer to a data array, unlike one to a structure, which has a class
  // for each.
  EXPECT_EQ(vm().GetPointerClassAs(LType(LType::typeObject, LType::modConst, grid)), toGrid);

  // A default LType names no result type, so the plain Task class serves.
  EXPECT_EQ(vm().GetTaskClassAs(LType()), vm().m_pTaskClass);
  LClass *task = vm().GetTaskClassAs(LType(LType::typeInt64));
  EXPECT_EQ(task->m_name.Text(), U"Task<long>");
  // The typed thread class derives from Thread, not from Task<long>, though both carry the same
  // result type.
  EXPECT_EQ(vm().GetThreadClassAs(LType(LType::typeInt64))->m_pSuperClass, vm().m_pThreadClass);
  auto prototype = std::make_shared<Sorvath::LPrototype>();
  prototype->m_typeReturn = LType(LType::typeInt32);
  prototype->m_argList.SetArgTypeAt(0, LType(LType::typeInt32));
  LClass *function = vm().GetFunctionClassAs(prototype, nullptr);
  // The name is spelled from the prototype, return type first and then the arguments, so equal
  // signatures lead to one class.
  EXPECT_EQ(function->m_name.Text(), U"Function<int(int)>");
  EXPECT_EQ(function->IsInstanceOf(vm().m_pFunctionClass), 1);

  EXPECT_EQ(vm().GetClassPathAs(U"String"), vm().m_pStringClass);
  // Each part of a path has to be found: the first of these fails at its first part, the second at
  // its last.
  EXPECT_EQ(vm().GetClassPathAs(U"Nowhere.String"), nullptr);
  EXPECT_EQ(vm().GetClassPathAs(U"String.Nothing"), nullptr);
}

TEST_F(SorvathMachine, NestedAndStructureDerivationsKeepTheirOwnClasses) {
  LObjPtr outer = LObjPtr::Adopt(
      new Sorvath::LNamespace(&vm(), vm().m_pGlobal, vm().m_pNamespaceClass, U"A"));
  // A namespace enters through AddClassAs although it is no class; the path search then steps
  // through it to reach B.
  ASSERT_TRUE(vm().GetGlobal()->AddClassAs(U"A", outer));
  auto *scope = static_cast<Sorvath::LNamespace *>(outer.Get());
  LObjPtr inner = LObjPtr::Adopt(new LClass(&vm(), outer, vm().m_pClassClass, U"B"));
  ASSERT_TRUE(scope->DeclareClassAs(U"B", inner));
  auto *b = static_cast<LClass *>(inner.Get());
  EXPECT_EQ(vm().GetClassPathAs(U"A.B"), b);
  EXPECT_EQ(vm().GetClassPathAs(U"A"), nullptr);  // a plain namespace is no class
  // The derived name carries the whole path, so arrays of a B from another namespace don't get
  // this class.
  EXPECT_EQ(vm().GetArrayClassAs(b)->m_name.Text(), U"A.B[]");

  LObjPtr point = LObjPtr::Adopt(
      new Sorvath::LStructureClass(&vm(), vm().m_pGlobal, vm().m_pClassClass, U"P"));
  ASSERT_TRUE(vm().GetGlobal()->DeclareClassAs(U"P", point));
  auto *p = static_cast<Sorvath::LStructureClass *>(point.Get());
  LClass *plain = vm().GetPointerClassAs(LType(LType::typeObject, 0, p));
  LClass *fixed = vm().GetPointerClassAs(LType(LType::typeObject, LType::modConst, p));
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(fixed, nullptr);
  EXPECT_NE(plain, fixed);
  EXPECT_EQ(plain->m_name.Text(), U"P*");
  // The structure remembers both of its pointer classes in its own fields.
  EXPECT_EQ(p->m_pPointerClass, plain);
  EXPECT_EQ(p->m_pConstPointerClass, fixed);
  EXPECT_EQ(vm().GetPointerClassAs(LType(LType::typeObject, LType::modConst, p)), fixed);

  // The first creation under a name decides its base.
  auto prototype = std::make_shared<Sorvath::LPrototype>();
  prototype->m_typeReturn = LType(LType::typeInt32);
  LClass *first = vm().GetFunctionClassAs(prototype, nullptr);
  // Object is asked for as the base this time, yet the class already made, deriving from Function,
  // is returned unchanged.
  EXPECT_EQ(vm().GetFunctionClassAs(prototype, vm().m_pObjectClass), first);
  EXPECT_EQ(first->m_pSuperClass, vm().m_pFunctionClass);
}

TEST_F(SorvathMachine, InstancesOfDerivedClassesAreTheirRuntimeObjects) {
  LClass *npe = vm().GetExceptionClassAs(U"NullPointerException");
  // CreateInstance returns a reference the caller owns; Adopt takes it over without counting it
  // again.
  LObjPtr error = LObjPtr::Adopt(npe->CreateInstance());
  ASSERT_NE(dynamic_cast<Sorvath::LExceptionObj *>(error.Get()), nullptr);
  EXPECT_EQ(error->GetClass(), npe);
  LObjPtr native = LObjPtr::Adopt(vm().m_pNativeObjectClass->CreateInstance());
  EXPECT_NE(dynamic_cast<Sorvath::LNativeObj *>(native.Get()), nullptr);
  LClass *strings = vm().GetArrayClassAs(vm().m_pStringClass);
  LObjPtr array = LObjPtr::Adopt(strings->CreateInstance());
  ASSERT_NE(dynamic_cast<Sorvath::LArrayObj *>(array.Get()), nullptr);
  EXPECT_EQ(array->GetClass(), strings);
  auto prototype = std::make_shared<Sorvath::LPrototype>();
  prototype->m_typeReturn = LType(LType::typeInt32);
  LClass *type = vm().GetFunctionClassAs(prototype, nullptr);
  LObjPtr function = LObjPtr::Adopt(type->CreateInstance());
  auto *f = dynamic_cast<Sorvath::LFunctionObj *>(function.Get());
  ASSERT_NE(f, nullptr);
  // This compares the shared pointers: the instance refers to the very prototype the class was
  // made from, not an equal copy.
  EXPECT_EQ(f->m_spPrototype, prototype);
  LObjPtr buf = LObjPtr::Adopt(vm().m_pStringBufClass->CreateInstance());
  EXPECT_NE(dynamic_cast<Sorvath::LStringBufObj *>(buf.Get()), nullptr);
}

TEST_F(SorvathMachine, RuntimeObjectsReachTheMachinesClasses) {
  Sorvath::LArrayObj array(vm().GetArrayClassAs(vm().m_pStringClass));
  // The element type is String, so the Integer 5 is converted on its way in and comes out below as
  // a String object.
  ASSERT_TRUE(array.Add(LObjPtr::Adopt(new Sorvath::LIntegerObj(vm().m_pIntegerClass, 5)).Get(), nullptr));
  LObjPtr text = LObjPtr::Adopt(array.GetElementAt(0));
  ASSERT_NE(dynamic_cast<Sorvath::LStringObj *>(text.Get()), nullptr);
  EXPECT_EQ(text->GetClass(), vm().m_pStringClass);

  auto *point = new Sorvath::LStructureClass(&vm(), LObjPtr(), vm().m_pClassClass, U"Point");
  LObjPtr held = LObjPtr::Adopt(point);
  vm().GetGlobal()->DeclareClassAs(U"Point", held);
  // Members are laid out before CompleteClass, and instances are created only after it.
  point->m_arrange.AddMember(U"x", LType(LType::typeInt32), 1);
  point->m_arrange.AddMember(U"y", LType(LType::typeInt32), 1);
  point->CompleteClass();
  LObjPtr instance = LObjPtr::Adopt(point->CreateInstance());
  ASSERT_NE(instance->GetClass(), nullptr);
  // An instance of a structure is handled through a pointer object, so its class is Point* and not
  // Point.
  EXPECT_EQ(static_cast<LClass *>(instance->GetClass())->m_name.Text(), U"Point*");
  Sorvath::LString out;
  EXPECT_TRUE(instance->ToExpression(out, 0));
  // The members were never assigned, so the text also shows that new structure memory starts as
  // zeros.
  EXPECT_EQ(out.Text(), U"{ x: 0, y: 0 }");
}

TEST_F(SorvathMachine, ReleasingTwiceAndCopiesLeaveNothingBehind) {
  // Cloning a machine copies none of its contents: the result is as empty as one never
  // initialised, and ReleaseAll has to cope with that.
  LObjPtr copy = LObjPtr::Adopt(vm().Clone());
  auto *empty = static_cast<LVirtualMachine *>(copy.Get());
  EXPECT_EQ(empty->GetGlobal(), nullptr);
  EXPECT_EQ(empty->m_pObjectClass, nullptr);
  empty->ReleaseAll();

  LObjPtr sharing = LObjPtr::Adopt(new LVirtualMachine());
  auto *other = static_cast<LVirtualMachine *>(sharing.Get());
  other->InitializeRef(*empty);  // nothing to share
  EXPECT_EQ(other->GetGlobal(), nullptr);
  other->InitializeRef(vm());
  EXPECT_EQ(other->m_pStringClass, vm().m_pStringClass);
  EXPECT_EQ(other->GetGlobal()->GetLocalClassAs(U"String"), vm().m_pStringClass);
  // The classes are shared but the namespace holding them is not, which keeps later declarations
  // apart.
  EXPECT_NE(other->GetGlobal(), vm().GetGlobal());
  // The sharing machine takes the other's class, pointer classes, natives and module producers.
  EXPECT_EQ(other->GetClass(), vm().GetClass());
  for (int kind = 0; kind < 11; ++kind) {
    EXPECT_EQ(other->m_pPrimitivePtrClass[kind], vm().m_pPrimitivePtrClass[kind]);
    EXPECT_EQ(other->m_pConstPrimitivePtrClass[kind], vm().m_pConstPrimitivePtrClass[kind]);
  }
  EXPECT_EQ(other->m_pConstVoidPtrClass, vm().m_pConstVoidPtrClass);
  // Without this check two empty maps would pass the comparison that follows.
  EXPECT_FALSE(vm().m_mapNativeFuncs.empty());
  EXPECT_EQ(other->m_mapNativeFuncs, vm().m_mapNativeFuncs);
  EXPECT_EQ(other->m_modules.m_vecProducers.size(), vm().m_modules.m_vecProducers.size());
  EXPECT_TRUE(other->m_packages.empty());
  // A class declared later in the copy stays in the copy.
  {
    // The inner block lets go of this reference before the sharing machine is released.
    LObjPtr later = LObjPtr::Adopt(new LClass(other, LObjPtr(), other->m_pClassClass, U"Later"));
    EXPECT_TRUE(other->GetGlobal()->DeclareClassAs(U"Later", later));
    EXPECT_EQ(other->GetGlobal()->GetLocalClassAs(U"Later"), later.Get());
    EXPECT_EQ(Find(U"Later"), nullptr);
  }
  other->ReleaseAll();
  EXPECT_EQ(other->GetClass(), nullptr);
  // Index 5 is the int pointer class; the sharer drops its own pointers without touching the
  // owner's classes.
  EXPECT_EQ(other->m_pPrimitivePtrClass[5], nullptr);
  EXPECT_TRUE(other->m_mapNativeFuncs.empty());
  EXPECT_NE(Find(U"String"), nullptr);  // the shared classes stay with their machine

  vm().ReleaseAll();
  vm().ReleaseAll();
  EXPECT_EQ(vm().GetGlobal(), nullptr);
  EXPECT_EQ(vm().m_pClassClass, nullptr);
  EXPECT_EQ(vm().m_pVoidPtrClass, nullptr);
}

TEST_F(SorvathMachine, TheCurrentMachineIsTheCompilersBeforeTheContexts) {
  // With the global cleared, the answers below can come only from a context or a compiler.
  Sorvath::g_pCurrentMachine = nullptr;
  LObjPtr held = LObjPtr::Adopt(new LVirtualMachine());
  auto *other = static_cast<LVirtualMachine *>(held.Get());
  other->Initialize();
  // Initialize doesn't make a machine current by itself.
  EXPECT_EQ(LVirtualMachine::GetCurrent(), nullptr);
  {
    Sorvath::LContext context(&vm(), 64);
    Sorvath::LContext *saved = Sorvath::LContext::t_pCurrent;
    Sorvath::LContext::t_pCurrent = &context;
    EXPECT_EQ(LVirtualMachine::GetCurrent(), &vm());
    {
      // The compiler belongs to the other machine while the context still names the fixture's, so
      // the answer shows which one wins. The guard is declared after the compiler and therefore
      // ends before it, which uncovers the context again.
      Sorvath::LCompiler compiler(other);
      Sorvath::LCurrentCompiler current(&compiler);
      EXPECT_EQ(LVirtualMachine::GetCurrent(), other);
    }
    EXPECT_EQ(LVirtualMachine::GetCurrent(), &vm());
    // Put back before the block ends, since the context is a local and the pointer would outlive
    // it.
    Sorvath::LContext::t_pCurrent = saved;
  }
  // TearDown knows only the fixture's machine, so this one is emptied here.
  other->ReleaseAll();
}

}  // namespace
