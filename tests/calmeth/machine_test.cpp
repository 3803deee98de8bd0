// The machine as hosts set it up: the classes a library mask selects, its main thread, its
// end, and the version conditions it evaluates for the update packages.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "calmeth/corelib/thread/cm_thread.h"
#include "calmeth/interpreter/cm_function_prototype.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/objects/cm_dynamic_object.h"
#include "calmeth/corelib/cm_exception_value.h"
#include "calmeth/values/object/cm_value_lock.h"
#include "code_dump.h"
#include "vm/machine/standard_vm.h"
#include "vm/module/executable_module_maker.h"
#include "system/thread/lock_order_check.h"
#include "system/thread/system_locks.h"
#include "system/update/version_condition_hooks.h"

namespace CalmethTest {
namespace {

using Calmeth::CMVirtualMachine;

// The process's system locks, made for a test when nothing else made them and given back once
// its machine is gone.
struct OwnSystemLocks {
  const bool made = SSystem::ReferenceLock == nullptr;
  OwnSystemLocks() {
    if (made) SSystem::CreateSystemLocks();
  }
  ~OwnSystemLocks() {
    if (made) SSystem::DestroySystemLocks();
  }
};

TEST(Machine, TheMaskSelectsTheLibraryGroups) {
  struct Row {
    int32_t mask;
    uint32_t entries;
    bool thread;
    bool window;
  } rows[] = {
      // The classes' declarations make the array and map classes their prototypes name
      // ("HashMap<String>", "String[]", "long[]" ...) on demand.
      {0, 39, false, false},    {0x20, 39, false, false}, {0x40, 39, false, false},
      {0x01, 50, true, false},  {-1, 129, true, true},
  };
  for (const Row &row : rows) {
    CMVirtualMachine machine;
    machine.Initialize(row.mask);
    EXPECT_EQ(machine.GetRegistryCount(), row.entries) << row.mask;
    EXPECT_EQ(machine.FindClass(L"Thread") != nullptr, row.thread) << row.mask;
    EXPECT_EQ(machine.FindClass(L"Window") != nullptr, row.window) << row.mask;
    ASSERT_NE(machine.GetMainThread(), nullptr);
    EXPECT_EQ(machine.GetMainThread()->GetClassField() != nullptr, row.thread) << row.mask;
    EXPECT_EQ(machine.GetMainContext()->GetOwner(), machine.GetMainThread());
    // Every class is set up, the exception classes on "Exception".
    for (const wchar_t *name : {L"Function", L"HashMap", L"IOException", L"Uint8Pointer"}) {
      Calmeth::CMClass *cls = machine.FindClass(name);
      ASSERT_NE(cls, nullptr);
      EXPECT_TRUE(cls->IsInitialized()) << Utf8(SSystem::SString(name));
    }
    EXPECT_TRUE(machine.FindClass(L"NullPointerException")->IsDerivedFrom(machine.FindClass(L"Exception")));
    Calmeth::CMClass *object = machine.FindClass(L"Object");
    ASSERT_EQ(object->GetDocumentationCount(), 1u);
    EXPECT_EQ(Utf8(*object->GetDocumentationAt(0)), "　すべてのクラスの基底クラスです。");
    if (row.mask == -1) {
      for (const wchar_t *name : {L"Integer", L"RenderDevice", L"Quaternion", L"SceneManager"}) {
        Calmeth::CMClass *cls = machine.FindClass(name);
        ASSERT_NE(cls, nullptr) << Utf8(SSystem::SString(name));
        // Scene classes have no description of their own.
        EXPECT_EQ(cls->GetDocumentationCount(), std::wstring(name) == L"SceneManager" ? 0u : 1u)
            << Utf8(SSystem::SString(name));
      }
    }
    machine.TerminateThreads();
    machine.TerminateThreads();  // a second end does nothing
  }
}

// "RenderDevice" is named only through 0x02, and set up for 0x02 or for 0x10 with 0x20.
TEST(Machine, TheRenderDeviceIsNamedAndSetUpByItsOwnBits) {
  const struct {
    int32_t mask;
    bool named, setUp;
  } rows[] = {{0x02, true, true}, {0x30, false, true}, {0x12, true, true}, {0x10, false, false}};
  for (const auto &row : rows) {
    CMVirtualMachine machine;
    machine.Initialize(row.mask);
    EXPECT_EQ(machine.FindClass(L"RenderDevice") != nullptr, row.named) << row.mask;
    Calmeth::CMClass *device = machine.FindLibraryClass(L"RenderDevice");
    EXPECT_EQ(device != nullptr && device->IsInitialized(), row.setUp) << row.mask;
    machine.TerminateThreads();
  }
}

TEST(Machine, AScriptClassHidesTheBuiltInOfItsName) {
  CMVirtualMachine machine;
  machine.Initialize(-1);
  Calmeth::CMClass *builtIn = machine.FindClass(L"Window");
  Calmeth::CMContext *ctx = machine.GetMainContext();
  auto *defined = new Calmeth::CMClass(ctx->GetCachedClass(Calmeth::kCachedClass), L"Window");
  ctx->ReleaseObject(machine.DefineMember(ctx, L"Window", defined));
  Calmeth::CMClass *own = machine.FindClass(L"Window");
  EXPECT_EQ(own, defined);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, builtIn);
  // Exceptions raised by name keep the registered class: a top-level class of the name that
  // does not derive from "Exception" must not become the class of what a native raises.
  Calmeth::CMClass *registered = machine.FindClass(L"IOException");
  auto *named = new Calmeth::CMClass(ctx->GetCachedClass(Calmeth::kCachedClass), L"IOException");
  ctx->ReleaseObject(machine.DefineMember(ctx, L"IOException", named));
  EXPECT_EQ(machine.FindClass(L"IOException"), named);
  EXPECT_EQ(machine.GetExceptionClass(L"IOException"), registered);
  // A name first asked for is made once, on "Exception".
  Calmeth::CMClass *made = machine.GetExceptionClass(L"ProbeOnlyException");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsDerivedFrom(machine.FindClass(L"Exception")));
  EXPECT_EQ(machine.GetExceptionClass(L"ProbeOnlyException"), made);
  machine.TerminateThreads();
}

TEST(Machine, TerminatingStopsARunningScriptThread) {
  // The thread list is guarded by the reference lock a game's start makes: without it, the stop
  // reads the list while the ending thread changes it.
  OwnSystemLocks locks;
  CMVirtualMachine machine;
  machine.Initialize(0);
  // A thread whose run loops until it is stopped.
  machine.CompileScript(machine.GetMainContext(), L"class Spin { function run() { while (true) { } } }", L"t.cm");
  Calmeth::CMContext *ctx = machine.GetMainContext();
  Calmeth::CMObject *spin = ctx->NewObjectByClassName(L"Spin");
  ASSERT_NE(spin, nullptr);
  auto *thread = new Calmeth::CMThread(&machine, spin->Dereference(), nullptr);
  ctx->ReleaseObject(spin);
  // The thread's own "run" is looked up on it: give it the target's class.
  thread->SetClassField(thread->GetTarget()->GetClassField());
  ASSERT_TRUE(thread->Start());
  EXPECT_FALSE(thread->Start());
  // Bounded: the loop ends only through the stop.
  for (int i = 0; i < 5000 && machine.GetRunningThreadCount() == 0 && !thread->HasEnded(); ++i) {
    thread->GetSystemThread().Wait(1);
  }
  machine.TerminateThreads();
  EXPECT_TRUE(thread->HasEnded());
  EXPECT_EQ(machine.GetRunningThreadCount(), 0u);
  EXPECT_EQ(thread->GetContext(), nullptr);
  Calmeth::CMObject::ReleaseDirect(thread);
}

TEST(Machine, DerivedClassesAreMadeOnceByName) {
  CMVirtualMachine machine;
  machine.Initialize(0);
  Calmeth::CMContext *ctx = machine.GetMainContext();
  Calmeth::CMClass *string = ctx->GetCachedClass(Calmeth::kCachedString);
  Calmeth::CMClass *two = machine.GetArrayClass(string, 2);
  EXPECT_EQ(Utf8(two->GetFullName()), "String[][]");
  EXPECT_EQ(machine.GetArrayClass(string, 1), machine.FindClass(L"String[]"));
  EXPECT_EQ(machine.GetArrayClass(string, 0), string);
  EXPECT_EQ(machine.GetArrayClass(string, -1), string);
  auto *outer = new Calmeth::CMClass(ctx->GetCachedClass(Calmeth::kCachedClass), L"Image");
  machine.RegisterClass(outer, false);
  Calmeth::CMObject::ReleaseDirect(outer);
  auto *inner = new Calmeth::CMClass(ctx->GetCachedClass(Calmeth::kCachedClass), L"BufferInfo");
  ctx->ReleaseObject(outer->DefineMember(ctx, L"BufferInfo", inner));
  machine.SetUpQueuedClasses();
  EXPECT_EQ(Utf8(machine.GetArrayClass(inner, 1)->GetFullName()), "Image.BufferInfo[]");

  Calmeth::CMClass *map = machine.GetHashMapClass(string);
  EXPECT_EQ(Utf8(map->GetFullName()), "HashMap<String>");
  EXPECT_EQ(machine.GetHashMapClass(string), map);
  EXPECT_EQ(map->GetBaseClass(), machine.FindClass(L"HashMap"));

  Calmeth::CMFunctionPrototype bare;
  Calmeth::CMClass *plain = machine.GetFunctionClass(bare);
  EXPECT_EQ(Utf8(plain->GetFullName()), "Function<void,Object>");
  Calmeth::CMFunctionPrototype typed;
  typed.AddParameter(ctx->GetCachedClass(Calmeth::kCachedInt), L"a");
  typed.AddParameter(nullptr, L"b");
  Calmeth::CMClass *signature = machine.GetFunctionClass(typed);
  EXPECT_EQ(Utf8(signature->GetFullName()), "Function<void,Object,int,Object>");
  Calmeth::CMFunctionPrototype same(typed);
  EXPECT_EQ(machine.GetFunctionClass(same), signature);
  EXPECT_TRUE(signature->IsInitialized());
  EXPECT_TRUE(signature->IsDerivedFrom(machine.FindClass(L"HashMap")));
  EXPECT_EQ(ctx->GetCachedClass(Calmeth::kCachedFunction)->GetBaseClass(), machine.FindClass(L"HashMap"));

  // "var" keeps every value as it is.
  Calmeth::CMClass *var = ctx->GetCachedClass(Calmeth::kCachedVar);
  Calmeth::CMObject *text = ctx->NewString(L"s");
  Calmeth::CMObject *cast = var->CastObject(ctx, text, false);
  EXPECT_EQ(cast, text);
  ctx->ReleaseObject(cast);
  ctx->ReleaseObject(text);
  EXPECT_EQ(var->CastObject(ctx, nullptr, false), nullptr);
  Calmeth::CMObject *made = var->NewInstance(ctx, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetKind(), Calmeth::kKindPointer);
  EXPECT_EQ(made->Dereference(), nullptr);
  ctx->ReleaseObject(made);
  machine.TerminateThreads();
}

// A class made on demand (a derived class, an exception class) has its base set up outside the
// reference lock: that set-up copies the base's template and may call out (a member declared
// with an array type asks for another class).
TEST(Machine, DerivedClassesAreSetUpOutsideTheReferenceLock) {
  OwnSystemLocks locks;
  // A base template that notes the lock depth its copy is made at.
  struct DepthProbe : Calmeth::CMDynamicObject {
    int *seen;
    DepthProbe(Calmeth::CMClass *cls, int *out) : CMDynamicObject(cls), seen(out) {}
    Calmeth::CMObject *CloneDeep(Calmeth::CMContext *ctx) override {
      *seen = SSystem::ReferenceLockDepth();
      return CMDynamicObject::CloneDeep(ctx);
    }
  };
  CMVirtualMachine machine;
  machine.Initialize(0);
  Calmeth::CMContext *ctx = machine.GetMainContext();
  // A class of its own, so that none of its derived classes exists yet.
  auto *element = new Calmeth::CMClass(ctx->GetCachedClass(Calmeth::kCachedClass), L"Probe");
  machine.RegisterClass(element, false);
  Calmeth::CMObject::ReleaseDirect(element);
  machine.SetUpQueuedClasses();
  Calmeth::CMFunctionPrototype prototype;
  prototype.AddParameter(element, L"a");
  struct Row {
    const char *name;
    int base;
    std::function<Calmeth::CMClass *()> make;
  } rows[] = {
      {"array", Calmeth::kCachedArray, [&] { return machine.GetArrayClass(element, 1); }},
      {"hash map", Calmeth::kCachedHashMap, [&] { return machine.GetHashMapClass(element); }},
      {"function", Calmeth::kCachedFunction, [&] { return machine.GetFunctionClass(prototype); }},
      {"exception", Calmeth::kCachedException, [&] { return machine.GetExceptionClass(L"ProbeException"); }},
  };
  for (const Row &row : rows) {
    Calmeth::CMClass *base = ctx->GetCachedClass(row.base);
    Calmeth::CMObject *original = base->GetInstanceTemplate();
    Calmeth::CMObject::AddRef(original);
    int seen = -1;
    base->SetInstanceTemplate(ctx, new DepthProbe(base, &seen));
    Calmeth::CMClass *made = row.make();
    ASSERT_NE(made, nullptr) << row.name;
    EXPECT_EQ(made->GetBaseClass(), base) << row.name;
    EXPECT_TRUE(made->IsInitialized()) << row.name;
    EXPECT_EQ(seen, 0) << row.name;
    // Asked again, the same class comes back without another set-up.
    seen = -1;
    EXPECT_EQ(row.make(), made) << row.name;
    EXPECT_EQ(seen, -1) << row.name;
    base->SetInstanceTemplate(ctx, original);
  }
  machine.TerminateThreads();
}

TEST(Machine, AnAttachedRegisterMachineMapsCodeBackToSource) {
  BVSMovena2::StandardVM vm;
  {
    CMVirtualMachine machine;
    machine.Initialize(0);
    machine.AttachRegisterMachine(&vm);
    ASSERT_NE(vm.GetExceptionHandler(), nullptr);
    // The register machine skips its own report of what the Calmeth machine handles.
    EXPECT_TRUE(vm.GetExceptionHandler()->HandleException(&vm, nullptr, L"failed"));

    auto *made = new BVSMovena2::ExecutableModuleMaker;
    made->SetIdentifier(7);
    auto *group = reinterpret_cast<Calmeth::CMParenthesis *>(uintptr_t{0x1000});
    auto *later = reinterpret_cast<Calmeth::CMParenthesis *>(uintptr_t{0x2000});
    made->AddSourcePosition(0x40, reinterpret_cast<uintptr_t>(later), 9);
    made->AddSourcePosition(0x10, reinterpret_cast<uintptr_t>(group), 5);
    vm.SetModuleAt(0, new BVSMovena2::ExecutableModule);  // a module read from a file
    vm.SetModuleAt(1, made);
    machine.AddOwnedModule(made);
    struct Row {
      uint64_t address;
      bool found;
      Calmeth::CMParenthesis *group;
      uint64_t index;
    } rows[] = {
        {uint64_t{7} << 32 | 0x05, true, group, 5},  // below the first entry: the first
        {uint64_t{7} << 32 | 0x10, true, group, 5},
        {uint64_t{7} << 32 | 0x3F, true, group, 5},
        {uint64_t{7} << 32 | 0x40, true, later, 9},
        {uint64_t{7} << 32 | 0xFFFF, true, later, 9},
        {uint64_t{8} << 32 | 0x10, false, nullptr, 77},
    };
    for (const Row &row : rows) {
      Calmeth::CMParenthesis *found = nullptr;
      uint64_t index = 77;
      EXPECT_EQ(machine.ResolveCodePosition(found, index, row.address), row.found) << row.address;
      EXPECT_EQ(found, row.group) << row.address;
      EXPECT_EQ(index, row.index) << row.address;
    }
    machine.TerminateThreads();
    EXPECT_EQ(vm.GetExceptionHandler(), nullptr);
    EXPECT_EQ(vm.GetModule(1), nullptr);
    EXPECT_EQ(machine.GetRegisterMachine(), nullptr);
  }
  delete vm.GetModule(0);
  vm.SetModuleAt(0, nullptr);
}

// A host's set keeps the very value it hands over, for a new name as for a known one.
TEST(Machine, SettingATopLevelNameKeepsTheHandedValue) {
  CMVirtualMachine machine;
  machine.Initialize(-1);
  Calmeth::CMContext *ctx = machine.GetMainContext();
  // First a name the machine does not have, then the same name again.
  for (const int64_t number : {7, 8}) {
    const wchar_t *name = L"fresh";
    Calmeth::CMObject *value = ctx->NewInteger(number, 7);
    Calmeth::CMObject *stored = machine.SetMember(ctx, name, value);
    EXPECT_EQ(stored, value);
    EXPECT_EQ(ctx->GetPendingException(), nullptr);
    ctx->ReleaseObject(stored);
    Calmeth::CMObject *read = machine.GetMember(ctx, name);
    EXPECT_EQ(read, value) << "the member is the value handed over, not a copy into the old one";
    ctx->ReleaseObject(read);
  }
  machine.TerminateThreads();
}

// A top-level name defined twice keeps the first value, and the refused one is released with the
// machine unlocked: its release may run a script's finalizer.
TEST(Machine, ANameDefinedTwiceReleasesTheRefusedValueUnlocked) {
  OwnSystemLocks locks;
  struct DepthAtEnd : Calmeth::CMDynamicObject {
    int *seen;
    DepthAtEnd(Calmeth::CMClass *cls, int *out) : CMDynamicObject(cls), seen(out) {}
    ~DepthAtEnd() override { *seen = SSystem::ReferenceLockDepth(); }
  };
  CMVirtualMachine machine;
  machine.Initialize(0);
  Calmeth::CMContext *ctx = machine.GetMainContext();
  // Values are shared between threads: the machine's members are locked.
  Calmeth::CMValueLock::StartSharing();
  Calmeth::CMClass *cls = ctx->GetCachedClass(Calmeth::kCachedClass);
  int firstSeen = -1, secondSeen = -1;
  auto *first = new DepthAtEnd(cls, &firstSeen);
  ctx->ReleaseObject(machine.DefineMember(ctx, L"twice", first));
  EXPECT_EQ(ctx->GetPendingException(), nullptr);
  EXPECT_EQ(machine.DefineMember(ctx, L"twice", new DepthAtEnd(cls, &secondSeen)), nullptr);
  EXPECT_EQ(secondSeen, 0) << "the refused value went while the machine was locked";
  auto *refusal = BSLCast<Calmeth::CMExceptionValue>(ctx->GetPendingException());
  ASSERT_NE(refusal, nullptr);
  SSystem::SByteArray bytes;
  EXPECT_STREQ(refusal->GetMessage().GetUTF8(bytes), "twice は二重定義です");
  ctx->ClearPendingException();
  Calmeth::CMObject *kept = machine.GetMember(ctx, L"twice");
  EXPECT_EQ(kept, first);
  ctx->ReleaseObject(kept);
  machine.TerminateThreads();
}

TEST(Machine, EntriesAreFoundByExactName) {
  CMVirtualMachine machine;
  uint8_t out[16] = {};
  EXPECT_EQ(machine.FindEntry(out, nullptr, L"a"), 1);
  const uint8_t one[16] = {1}, two[16] = {2}, empty[16] = {9};
  machine.SetEntry(L"beta", two);
  machine.SetEntry(L"alpha", one);
  machine.SetEntry(nullptr, empty);
  struct Row {
    const wchar_t *name;
    int32_t result;
    uint8_t first;
  } rows[] = {{L"alpha", 0, 1}, {L"beta", 0, 2}, {L"alph", 1, 0}, {L"alphas", 1, 0}, {nullptr, 0, 9}, {L"", 0, 9}};
  for (const Row &row : rows) {
    uint8_t payload[16] = {};
    EXPECT_EQ(machine.FindEntry(payload, nullptr, row.name), row.result);
    EXPECT_EQ(payload[0], row.first);
  }
}

TEST(Machine, ASharedMachineUsesTheClassesOfItsSource) {
  CMVirtualMachine source;
  source.Initialize(0);
  {
    CMVirtualMachine shared;
    shared.InitializeShared(&source);
    EXPECT_TRUE(shared.IsShared());
    EXPECT_EQ(shared.FindClass(L"Integer"), source.FindClass(L"Integer"));
    EXPECT_EQ(shared.GetMainContext()->GetCachedClass(Calmeth::kCachedString),
              source.GetMainContext()->GetCachedClass(Calmeth::kCachedString));
    // Its compile context has no scope for directive variables.
    EXPECT_EQ(shared.CompileScript(shared.GetMainContext(), L"#define N 3\nvar n = N;", L"d.cm"), nullptr);
    ASSERT_FALSE(shared.GetErrorLog().empty());
    EXPECT_EQ(Utf8(shared.GetErrorLog()[0].message), "名前空間が存在しない為、変数を作成できません");
    ASSERT_NE(shared.CompileScript(shared.GetMainContext(), L"class Local { int x = 2; }\nvar v = new Local().x + 1;",
                                   L"s.cm"),
              nullptr);
    EXPECT_EQ(shared.GetMainContext()->GetPendingException(), nullptr);
    shared.TerminateThreads();
  }
  // The source's classes keep working after the shared machine ended.
  Calmeth::CMContext *ctx = source.GetMainContext();
  ASSERT_NE(source.CompileScript(ctx, L"var s = \"a\" + Number.doubleToLongBits(0.0);\nclass K { }", L"after.cm"),
            nullptr);
  EXPECT_EQ(ctx->GetPendingException(), nullptr);
  Calmeth::CMObject *s = source.GetMember(ctx, L"s");
  EXPECT_EQ(TextOf(s), "a0");
  ctx->ReleaseObject(s);
  EXPECT_TRUE(source.FindClass(L"Object")->IsInitialized());
  EXPECT_TRUE(source.FindClass(L"NullPointerException")->IsDerivedFrom(source.FindClass(L"Exception")));
  EXPECT_EQ(source.FindClass(L"Function")->GetBaseClass(), source.FindClass(L"HashMap"));
  source.TerminateThreads();
}

TEST(Machine, VersionConditionsEvaluateAgainstTheVersion) {
  CMVirtualMachine installer;
  installer.Initialize(0);
  const MovenaGL::VersionConditionHooks *hooks = MovenaGL::GetVersionConditionHooks();
  ASSERT_NE(hooks, nullptr);
  struct Row {
    int64_t version;
    const wchar_t *condition;
    int32_t result;
  } rows[] = {
      {5, L"version >= 3 && version < 10", 1}, {11, L"version >= 3 && version < 10", 0},
      {5, L"version +", -1},                   {5, L"missing", -1},
      {5, L"version == 5", 1},
  };
  for (const Row &row : rows) {
    void *machine = hooks->createMachine(row.version);
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(hooks->evaluate(machine, row.condition), row.result) << Utf8(SSystem::SString(row.condition));
    hooks->destroyMachine(machine);
  }
  MovenaGL::SetVersionConditionHooks(nullptr);
  installer.TerminateThreads();
}

}  // namespace
}  // namespace CalmethTest
