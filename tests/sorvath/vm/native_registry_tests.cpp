/*
 * Tests how native functions get their script names and how a machine ties them to declared script
 * functions. A symbol such as String_operator_smov_1 becomes String.operator :=.1, and a
 * declaration's namespace, name and variation give the same key, which is where the two meet.
 * Either side may come first: the machine keeps the declarations passed to BindNativeFunc, so a
 * later registration under their name still reaches them. The natives add 1 or 10 to a shared
 * counter, so its running total tells which of them ran.
 */
#include <gtest/gtest.h>

#include "sorvath/classes/class_maker_hooks.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/types/current_machine.h"
#include "sorvath/types/type_class_hooks.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace {

using Sorvath::LObjPtr;
using Sorvath::LVirtualMachine;

int g_calls = 0;
void First(Sorvath::LContext &) { g_calls += 1; }
void Second(Sorvath::LContext &) { g_calls += 10; }

// Registered by this unit's static initialisation, as the binding units do.
Sorvath::LNativeFuncEntry g_staticEntry{U"RegistryTest_staticNative", &First, nullptr};
// Objects in one unit are initialised from top to bottom, so the entry has to stay above the
// registration that refers to it.
const Sorvath::LNativeFuncRegistration g_staticRegistration(g_staticEntry);

// A single underscore becomes a dot, unless the symbol starts with one: then the double underscore
// is the dot and single ones stay. An operator word without a sign, like frob, is joined with dots
// instead.
TEST(SorvathNativeNames, SymbolsBecomeScriptNames) {
  const std::pair<const char32_t *, std::u32string> rows[] = {
      {U"RuxalTez4_Window_lock", U"RuxalTez4.Window.lock"},
      {U"_A__b_c", U"A.b_c"},
      {U"StringParser_operator_smov", U"StringParser.operator :="},
      {U"StringParser_operator_smov_1", U"StringParser.operator :=.1"},
      {U"Vec_operator_at", U"Vec.operator []"},
      {U"Vec_operator_frob_2", U"Vec.operator.frob.2"},
      {U"", U""},
  };
  for (const auto &[symbol, name] : rows) {
    EXPECT_EQ(LVirtualMachine::NativeSymbolToName(symbol).Text(), name);
  }
}

class SorvathNativeRegistry : public ::testing::Test {
 protected:
  LObjPtr m_holder = LObjPtr::Adopt(new LVirtualMachine());
  LVirtualMachine &vm() { return *static_cast<LVirtualMachine *>(m_holder.Get()); }
  void SetUp() override {
    g_calls = 0;
    vm().Initialize();
  }
  void TearDown() override {
    vm().ReleaseAll();
    // These are process-wide and would outlive the machine, reaching into the next test.
    Sorvath::SetTypeClassHooks({});
    Sorvath::SetClassMakerHooks({});
    Sorvath::g_pfnOnReleaseObject = nullptr;
    Sorvath::g_pfnThrowExceptionInCurrent = nullptr;
    Sorvath::g_pfnContextMachine = nullptr;
  }
  LObjPtr Declare(const char32_t *name, int64_t variation) {
    auto prototype = std::make_shared<Sorvath::LPrototype>();
    LObjPtr f = LObjPtr::Adopt(new Sorvath::LFunctionObj(nullptr, prototype));
    auto *function = static_cast<Sorvath::LFunctionObj *>(f.Get());
    function->m_name = name;
    function->m_iVariation = variation;
    function->m_pNamespace = vm().m_pStringClass;
    // Starts at 1, a value that binding a native has to change, so the later check for 0 means
    // something.
    function->m_bConstCall = 1;
    return f;
  }
  static void Run(const LObjPtr &f) {
    // Eight words and no machine are enough, because First and Second never touch the context.
    Sorvath::LContext context(nullptr, 8);
    static_cast<Sorvath::LFunctionObj *>(f.Get())->m_pfnNative(context);
  }
  static bool HasNative(const LObjPtr &f) {
    return static_cast<bool>(static_cast<Sorvath::LFunctionObj *>(f.Get())->m_pfnNative);
  }
};

TEST_F(SorvathNativeRegistry, DeclaredFunctionsBindToTheirNamesInEitherOrder) {
  EXPECT_EQ(vm().m_mapNativeFuncs.count(U"RegistryTest.staticNative"), 1u);  // from the list

  LObjPtr early = Declare(U"operator :=", 1);  // String.operator :=.1
  vm().BindNativeFunc(early);
  EXPECT_FALSE(HasNative(early));
  Sorvath::LNativeFuncEntry entry{U"String_operator_smov_1", &First, nullptr};
  Sorvath::LNativeFuncLink link{&entry, nullptr};
  vm().AddNativeFuncList(&link);
  ASSERT_TRUE(HasNative(early));
  EXPECT_EQ(static_cast<Sorvath::LFunctionObj *>(early.Get())->m_bConstCall, 0);
  Run(early);
  EXPECT_EQ(g_calls, 1);

  LObjPtr late = Declare(U"operator :=", 1);
  vm().BindNativeFunc(late);
  ASSERT_TRUE(HasNative(late));
  {
    std::lock_guard<std::recursive_mutex> lock(vm().GetGlobal()->m_mutex);
    vm().AddNativeFunc(U"String.operator :=.1", &Second);  // rebinds both
  }
  Run(early);
  Run(late);
  EXPECT_EQ(g_calls, 21);
  // The later registration replaced the entry: a function declared now binds to it.
  LObjPtr after = Declare(U"operator :=", 1);
  vm().BindNativeFunc(after);
  Run(after);
  EXPECT_EQ(g_calls, 31);
  {
    std::lock_guard<std::recursive_mutex> lock(vm().GetGlobal()->m_mutex);
    vm().AddNativeFunc(U"String.operator :=.1", nullptr);
  }
  EXPECT_FALSE(HasNative(early));

  // Taking the native away leaves the binding in place, so the count stays at 2 until ReleaseAll.
  EXPECT_EQ(early->GetRefCount(), 2);  // the machine's binding holds one
  vm().ReleaseAll();
  EXPECT_TRUE(vm().m_mapNativeBindings.empty());
  EXPECT_TRUE(vm().m_mapNativeFuncs.empty());
  EXPECT_EQ(early->GetRefCount(), 1);
}

}  // namespace
