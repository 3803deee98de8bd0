/*
 * Builds, shares and tears down a machine's world of classes. Initialize makes the standard
 * classes by hand, registers them in a new global namespace, derives them in dependency order and
 * then adds natives and library classes; InitializeRef instead clones another machine's namespace
 * and takes its own references to the same standard classes. ReleaseAll undoes either: it shuts
 * the engine-call gate, ends the script threads, disposes members, collects cycles and only then
 * drops the classes. InstallMachineHooks lets types and objects reach a machine's classes through
 * function pointers.
 */
#include "sorvath/vm/l_virtual_machine.h"

#include "sorvath/objects/cycle_collector.h"
#include "sorvath/objects/sorvath_heap.h"
#include "sorvath/vm/l_plugin_exporter.h"
#include "sorvath/objects/sorvath_limits.h"

#include <algorithm>

#include "sorvath/objects/l_task_obj.h"

#include "sorvath/classes/class_maker_hooks.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/classes/l_object_classes.h"
#include "sorvath/classes/l_package.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/classes/l_type_classes.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/classes/l_value_classes.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_generic_obj.h"
#include "sorvath/objects/l_map_obj.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_string_buf_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/types/current_machine.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/types/type_class_hooks.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/library_classes.h"

namespace Sorvath {

namespace {

// Restores the thread's current package however the initialisation ends.
class CurrentPackage {
 public:
  // The initialiser saves the old package before the body overwrites it, so nested guards unwind
  // correctly as long as they end in reverse order on the same thread.
  explicit CurrentPackage(LPackage *package) : m_pPrevious(LPackage::t_pCurrent) {
    LPackage::t_pCurrent = package;
  }
  ~CurrentPackage() { LPackage::t_pCurrent = m_pPrevious; }
  // A copy would write the saved package back a second time, later than the scope it was saved
  // for.
  CurrentPackage(const CurrentPackage &) = delete;
  CurrentPackage &operator=(const CurrentPackage &) = delete;

 private:
  LPackage *m_pPrevious;
};

// How long the machine's end waits, on the machine's clock, for an engine call that ignores
// the abort (a native wait that never sees it).
constexpr int64_t kEngineCallEndLimitMs = 10000;

// A class's own machine wins over the current one, so a type derived from it lands in the same
// world even while another machine is current. The result can be null, and the hooks below test
// for that.
LVirtualMachine *MachineOf(const LClass *cls) {
  if (cls != nullptr && cls->m_pVM != nullptr) return cls->m_pVM;
  return LVirtualMachine::GetCurrent();
}

}  // namespace

LVirtualMachine::LVirtualMachine() : LObject(nullptr), m_pHeap(SorvathHeap::Make(MaxSorvathHeapBytes())) {}

// Packages are popped from the back, so later ones go before earlier ones and the system package
// that Initialize pushes goes last.
LVirtualMachine::~LVirtualMachine() {
  ReleaseAll();
  while (!m_packages.empty()) m_packages.pop_back();
  // Objects that outlive the machine keep the account until they go.
  m_pHeap->Release();
}

// Both counts are read under one lock because a thread stops running before it lets go of its
// object. The answer is a snapshot: a thread may start as soon as the lock is dropped.
bool LVirtualMachine::RunsAlone() {
  std::lock_guard<std::mutex> lock(m_mtxThreads);
  return m_nRunning == 0 && m_nThreadsAlive == 0;
}

// The result has no namespace or classes until Initialize or InitializeRef runs on it.
LObject *LVirtualMachine::Clone() { return new LVirtualMachine(); }
LObject *LVirtualMachine::Duplicate() { return new LVirtualMachine(); }

LVirtualMachine *LVirtualMachine::GetCurrent() { return GetCurrentMachine(); }

// Null before initialisation and again after ReleaseAll.
LNamespace *LVirtualMachine::GetGlobal() const {
  return static_cast<LNamespace *>(m_pGlobal.Get());
}

// Hands out the addresses of the fields so that one loop can count, copy or clear them all.
// InitializeRef pairs two machines' arrays by index, and a standard class field left out here
// would get no reference in Initialize and no release in ReleaseAll.
std::array<LClass **, 17> LVirtualMachine::StandardFields() {
  return {&m_pClassClass,     &m_pNamespaceClass, &m_pObjectClass,   &m_pNativeObjectClass,
          &m_pStructureClass, &m_pDataArrayClass, &m_pPointerClass,  &m_pIntegerClass,
          &m_pDoubleClass,    &m_pArrayClass,     &m_pMapClass,      &m_pStringClass,
          &m_pStringBufClass, &m_pFunctionClass,  &m_pExceptionClass, &m_pTaskClass,
          &m_pThreadClass};
}

// The pointer is borrowed from the machine. Namespace, NativeObject, Exception, Task and Thread
// have no case here and are reached through their fields.
LClass *LVirtualMachine::GetStandardClass(int kind) const {
  switch (kind) {
    case LType::typeObject: return m_pObjectClass;
    case LType::typeDataArray: return m_pDataArrayClass;
    case LType::typeStructure: return m_pStructureClass;
    case LType::typePointer: return m_pPointerClass;
    case LType::typeInteger: return m_pIntegerClass;
    case LType::typeDoubleObj: return m_pDoubleClass;
    case LType::typeString: return m_pStringClass;
    case LType::typeStringBuf: return m_pStringBufClass;
    case LType::typeArray: return m_pArrayClass;
    case LType::typeMap: return m_pMapClass;
    case LType::typeFunction: return m_pFunctionClass;
    default: return nullptr;
  }
}

void LVirtualMachine::Initialize() {
  m_engineCalls.Open();
  InstallMachineHooks();
  // The modules the library's plug-ins export are asked for first.
  m_modules.m_vecProducers.push_back(LPluginExporter::Producer());
  auto system = std::make_shared<LPackage>(LPackage::typeSystem, U"system");
  m_packages.push_back(system);
  // The system package stays the thread's current one until Initialize returns or throws.
  CurrentPackage current(system.get());

  // The meta class is its own class, so it is built with a null class and pointed at itself
  // straight afterwards; the classes below then take it as theirs.
  auto *classClass = new LClassClass(this, LObjPtr(), nullptr, U"Class");
  classClass->SetClass(classClass);
  LClass *cc = classClass;
  std::vector<LObjPtr> made;  // the creation references, until the namespace takes them
  // Adopt takes over the creation reference without adding one. The raw fields count nothing
  // themselves until the AddRef loop further down, so `made` has to live until then.
  auto keep = [&made](LClass *cls) {
    made.push_back(LObjPtr::Adopt(cls));
    return cls;
  };
  keep(classClass);
  // The standard classes are built without a parent because the global namespace cannot exist
  // before its own class, m_pNamespaceClass.
  const LObjPtr none;
  m_pClassClass = classClass;
  m_pNamespaceClass = keep(new LClass(this, none, cc, U"Namespace"));
  m_pObjectClass = keep(new LGenericObjClass(this, none, cc, U"Object"));
  m_pNativeObjectClass = keep(new LNativeObjClass(this, none, cc, U"NativeObject"));
  m_pStructureClass = keep(new LStructureClass(this, none, cc, U"Structure"));
  m_pDataArrayClass = keep(new LDataArrayClass(this, none, cc, U"DataArray", LType(), {}));
  m_pPointerClass = keep(new LPointerClass(this, none, cc, U"Pointer", LType()));
  m_pIntegerClass = keep(new LIntegerClass(this, none, cc, U"Integer"));
  m_pDoubleClass = keep(new LDoubleClass(this, none, cc, U"Double"));
  m_pArrayClass = keep(new LArrayClass(this, none, cc, U"Array"));
  m_pMapClass = keep(new LMapClass(this, none, cc, U"Map"));
  m_pStringClass = keep(new LStringClass(this, none, cc, U"String"));
  m_pStringBufClass = keep(new LStringBufClass(this, none, cc, U"StringBuf"));
  m_pFunctionClass = keep(new LFunctionClass(this, none, cc, U"Function", nullptr));
  m_pExceptionClass = keep(new LExceptionClass(this, none, cc, U"Exception"));
  m_pTaskClass = keep(new LTaskClass(this, none, cc, U"Task", LType()));
  m_pThreadClass = keep(new LThreadClass(this, none, cc, U"Thread", LType()));

  // The temporary holds the object until SetPrototypeObject returns and then drops the creation
  // reference, so the object lives on only through what the class keeps.
  auto prototype = [](LClass *cls, LObject *object) {
    cls->SetPrototypeObject(LObjPtr::Adopt(object).Get());
  };
  prototype(m_pObjectClass, new LGenericObj(m_pObjectClass));
  prototype(m_pIntegerClass, new LIntegerObj(m_pIntegerClass, 0));
  prototype(m_pDoubleClass, new LDoubleObj(m_pDoubleClass, 0.0));

  prototype(m_pStringClass, new LStringObj(m_pStringClass, U""));
  prototype(m_pStringBufClass, new LStringBufObj(m_pStringBufClass, U""));
  prototype(m_pTaskClass, new LTaskObj(m_pTaskClass));
  prototype(m_pThreadClass, new LThreadObj(m_pThreadClass));

  m_pGlobal = LObjPtr::Adopt(new LNamespace(this, none, m_pNamespaceClass, nullptr));
  // Tells ReleaseAll that this machine owns the scope and may dispose every member of it.
  m_bSharedGlobal = false;
  LNamespace *global = GetGlobal();
  for (const LObjPtr &cls : made) {
    global->DeclareClassAs(static_cast<LClass *>(cls.Get())->m_name.c_str(), cls);
  }

  std::vector<LPointerClass *> pointers;
  // The local reference ends with the lambda, so the raw pointers in `pointers` and in the
  // machine's pointer class fields rest on the namespace's reference.
  auto pointerClass = [&](const LType &type) {
    LString name = type.GetTypeName();
    name.Append(LString(U"*"));
    LObjPtr cls = LObjPtr::Adopt(new LPointerClass(this, m_pGlobal, cc, name.c_str(), type));
    global->DeclareClassAs(name.c_str(), cls);
    pointers.push_back(static_cast<LPointerClass *>(cls.Get()));
    return pointers.back();
  };
  for (int kind = 0; kind < 11; ++kind) {
    m_pPrimitivePtrClass[kind] = pointerClass(LType(kind));
    m_pConstPrimitivePtrClass[kind] = pointerClass(LType(kind, LType::modConst));
  }
  m_pVoidPtrClass = pointerClass(LType());
  m_pConstVoidPtrClass = pointerClass(LType(LType::typeObject, LType::modConst));

  // Object is completed before the batches because they all derive from it, directly or through
  // String or Task.
  m_pObjectClass->ImportNativeClass();
  m_pObjectClass->CompleteClass();
  // Each batch needs its base completed by an earlier step: StringBuf waits for String in the
  // second batch, and Thread waits for Task, which is the last entry of the first.
  const std::vector<std::pair<std::vector<LClass *>, LClass *>> batches = {
      {{m_pClassClass, m_pNamespaceClass, m_pNativeObjectClass, m_pStructureClass,
        m_pDataArrayClass, m_pPointerClass, m_pIntegerClass, m_pDoubleClass, m_pArrayClass,
        m_pMapClass, m_pFunctionClass, m_pExceptionClass, m_pTaskClass},
       m_pObjectClass},
      {{m_pStringClass}, m_pObjectClass},
      {{m_pStringBufClass}, m_pStringClass},
      {{m_pThreadClass}, m_pTaskClass},
  };
  for (const auto &[classes, base] : batches) {
    std::vector<LClass *> derived;
    // Every class of a batch gets its base before the first one imports members, so no import
    // meets a sibling still without a base.
    for (LClass *cls : classes) LClass::AddSuperClassToList(cls, base, derived);
    for (LClass *cls : derived) {
      cls->ImportNativeClass();
      cls->CompleteClass();
    }
  }
  // These come after the batches because their base, m_pPointerClass, is completed in the first
  // one.
  for (LPointerClass *cls : pointers) {
    cls->AddSuperClass(m_pPointerClass);
    cls->ImportNativeClass();
    cls->CompleteClass();
  }
  // Each field takes one reference, which ReleaseAll gives back. The meta class takes a second, so
  // it outlasts the loop that releases the seventeen fields.
  for (LClass **field : StandardFields()) (*field)->AddRef();
  m_pClassClass->AddRef();

  {
    // AddNativeFunc expects its caller to hold this mutex. Functions already declared are bound
    // here; later ones find their native in the table through BindNativeFunc.
    std::lock_guard<std::recursive_mutex> lock(global->m_mutex);
    for (const LNativeFuncEntry *entry = LNativeFuncEntry::s_pHead; entry != nullptr;
         entry = entry->pNext) {
      AddNativeFunc(NativeSymbolToName(entry->pwszName).c_str(), entry->pfnNative);
    }
  }

  // The library classes: all registered and derived first, so that their members may name
  // one another, then each declares its members.
  std::vector<LClass *> library;
  for (const LLibraryClassRow &row : g_libraryClasses) {
    if (row.pfnMake == nullptr) continue;
    LObjPtr cls = LObjPtr::Adopt(row.pfnMake(this, m_pGlobal, cc, row.pwszName));
    // When the name is refused, the creation reference drops with `cls` at the end of this pass
    // and the row adds nothing to `library`.
    if (!cls || !global->DeclareClassAs(row.pwszName, cls)) continue;
    auto *made = static_cast<LClass *>(cls.Get());
    made->AddSuperClass(row.bStructure ? m_pStructureClass : m_pObjectClass);
    library.push_back(made);
  }
  for (LClass *cls : library) {
    cls->ImportNativeClass();
    cls->CompleteClass();
  }
  // A machine is an instance of "Sorvath"; the namespace holds the class.
  if (LClass *machineClass = GetClassPathAs(U"Sorvath")) {
    // Only a class made by the loop above is accepted, not another one found under the same name.
    // No reference is taken, which is why ReleaseAll clears m_pClass before it releases any class.
    if (std::find(library.begin(), library.end(), machineClass) != library.end()) m_pClass = machineClass;
  }
}

// A ref without a global namespace leaves this machine untouched.
void LVirtualMachine::InitializeRef(LVirtualMachine &ref) {
  if (!ref.m_pGlobal) return;
  m_pGlobal = LObjPtr::Adopt(ref.GetGlobal()->Clone());
  m_bSharedGlobal = true;
  // The snapshot must be taken before anything is compiled into the copy, since whatever is
  // missing from it counts as this machine's own and is disposed by DisposeOwnGlobalMembers.
  m_vecInheritedMembers.clear();
  for (const auto &entry : GetGlobal()->m_mapClasses) m_vecInheritedMembers.push_back(entry.second.Get());
  for (const auto &entry : GetGlobal()->m_mapFunctions) {
    for (const LObjPtr &function : entry.second.m_vecFunctions) m_vecInheritedMembers.push_back(function.Get());
  }
  // Sorted by address for the binary search there; the pointers are only compared, not followed.
  std::sort(m_vecInheritedMembers.begin(), m_vecInheritedMembers.end());
  const auto mine = StandardFields();
  const auto theirs = ref.StandardFields();
  for (size_t i = 0; i < mine.size(); ++i) {
    *mine[i] = *theirs[i];
    (*mine[i])->AddRef();
  }
  // The second meta class reference, as in Initialize, so that ReleaseAll can release both kinds
  // of machine the same way.
  m_pClassClass->AddRef();
  // Copied without references: the pointer classes live through the copied scope, and ReleaseAll
  // merely nulls these fields.
  for (int kind = 0; kind < 11; ++kind) {
    m_pPrimitivePtrClass[kind] = ref.m_pPrimitivePtrClass[kind];
    m_pConstPrimitivePtrClass[kind] = ref.m_pConstPrimitivePtrClass[kind];
  }
  m_pVoidPtrClass = ref.m_pVoidPtrClass;
  m_pConstVoidPtrClass = ref.m_pConstVoidPtrClass;
  if (&ref != this) {
    // Paired with the fetch_sub in ReleaseAll, which runs only while m_pRefMachine is set.
    ref.m_nOutsideCodeHolds.fetch_add(1);
    m_pRefMachine = LObjPtr(&ref);
    m_modules = ref.m_modules;
    m_sources.m_mapFiles = ref.m_sources.m_mapFiles;
    m_sources.m_mapAnonymous = ref.m_sources.m_mapAnonymous;
    m_sources.m_dirs = ref.m_sources.m_dirs;
    // The two native tables are copies, so a later registration enters one machine's table only,
    // while the function objects in the binding lists are shared by both.
    m_mapNativeBindings = ref.m_mapNativeBindings;
    m_mapNativeFuncs = ref.m_mapNativeFuncs;
  }
  m_pClass = ref.m_pClass;
}

// The list is scanned from its head again after each thread, because it may change while the lock
// is dropped for the wait.
void LVirtualMachine::StopThreads() {
  for (;;) {
    LThreadObj *next = nullptr;
    {
      std::lock_guard<std::mutex> lock(m_mtxThreads);
      for (LThreadObj *t = m_pRunningThreads; t != nullptr; t = t->m_pNextRunning) {
        // The calling thread's own object cannot be waited for here.
        if (!t->IsOwnThread()) {
          next = t;
          break;
        }
      }
      if (next == nullptr) break;
      // The reference is taken under the lock: once it is dropped, the thread may leave the list,
      // and the list's reference goes with it.
      next->AddRef();
    }
    LObjPtr held = LObjPtr::Adopt(next);
    next->Finish();
    next->WaitFinished(-1);
    next->JoinThread();
  }
  // Threads that ended by themselves may still be releasing their objects; the calling
  // thread, when it is one of them, cannot be waited for.
  std::unique_lock<std::mutex> lock(m_mtxThreads);
  // A script thread of this machine counts itself among the living. With three alive and one of
  // them calling, the wait ends when the count falls to 1, not 0.
  const uint32_t own = LThreadObj::IsScriptThreadOf(this) ? 1 : 0;
  m_cvThreadsAlive.wait(lock, [&] { return m_nThreadsAlive <= own; });
}

void LVirtualMachine::RequestStop() {
  // The gate goes first, so no new engine call slips in while the threads are being told.
  m_engineCalls.RequestStop();
  std::lock_guard<std::mutex> lock(m_mtxThreads);
  // Only posts the request and returns; waiting for the threads is left to StopThreads. The lock
  // keeps the list still during the walk.
  for (LThreadObj *t = m_pRunningThreads; t != nullptr; t = t->m_pNextRunning) t->m_context.PostRequest(3);
}

void LVirtualMachine::ReleaseAll() {
  // An engine call still running here keeps the classes its code runs on: nothing is
  // released under it.
  if (!m_engineCalls.Close(kEngineCallEndLimitMs)) return;
  StopThreads();
  m_pClass = nullptr;
  // The binding lists hold references to functions, which would otherwise keep them past the
  // disposal below.
  m_mapNativeBindings.clear();
  m_mapNativeFuncs.clear();
  // A second call ends here, as does the release of a machine that was never initialised.
  if (!m_pGlobal) return;
  if (!m_bSharedGlobal) {
    GetGlobal()->DisposeMembers();
  } else {
    DisposeOwnGlobalMembers();
  }
  // These classes are not in the namespace, so disposing its members does not reach them.
  for (auto &entry : m_mapRefusedClasses) entry.second->Dispose();
  // What the program left in cycles goes now: its variables and code are let go, and the
  // classes its objects and finalisers need are still here.
  CollectCycles(*m_pHeap);
  m_pGlobal = LObjPtr();
  m_mapRefusedClasses.clear();
  m_bSharedGlobal = false;
  // Saved because the loop below nulls m_pClassClass along with the other fields.
  LClass *classClass = m_pClassClass;
  for (LClass **field : StandardFields()) {
    LObject *held = *field;
    LObject::ReleaseRef(&held);
    *field = nullptr;
  }
  LObject *second = classClass;  // the meta class goes last: every class object refers to it
  LObject::ReleaseRef(&second);
  for (int kind = 0; kind < 11; ++kind) {
    m_pPrimitivePtrClass[kind] = nullptr;
    m_pConstPrimitivePtrClass[kind] = nullptr;
  }
  m_pVoidPtrClass = nullptr;
  m_pConstVoidPtrClass = nullptr;
  if (m_pRefMachine) {
    // The count drops before the reference, since letting go of the reference may destroy the
    // parent.
    static_cast<LVirtualMachine *>(m_pRefMachine.Get())->m_nOutsideCodeHolds.fetch_sub(1);
    m_pRefMachine = LObjPtr();
  }
}

// A class or function compiled into the copied scope refers to the parent's classes, and its
// code to itself: left alone, such a cycle would keep both machines' classes for ever.
void LVirtualMachine::DisposeOwnGlobalMembers() {
  LNamespace *global = GetGlobal();
  auto inherited = [this](const LObject *member) {
    return std::binary_search(m_vecInheritedMembers.begin(), m_vecInheritedMembers.end(), member);
  };
  for (auto &entry : global->m_mapClasses) {
    // This copy keeps the class alive while Dispose runs, even if the map's entry changes.
    LObjPtr nested = entry.second;
    if (nested && !inherited(nested.Get())) nested->Dispose();
  }
  for (auto &entry : global->m_mapFunctions) {
    for (const LObjPtr &held : entry.second.m_vecFunctions) {
      auto *function = dynamic_cast<LFunctionObj *>(held.Get());
      if (function == nullptr || inherited(function)) continue;
      // Dropping the code breaks the cycle between a function and its own code; the prototype
      // holds the code too, so both must let go.
      function->m_spCode.reset();
      if (function->m_spPrototype) function->m_spPrototype->m_spCode.reset();
    }
  }
  // The addresses may go stale once the scope is released.
  m_vecInheritedMembers.clear();
}

// The hooks are shared by all machines and capture nothing, so each Initialize can install them
// again with the same functions.
void InstallMachineHooks() {
  InstallClassModelHooks();
  InstallContextHooks();
  g_pfnThrowExceptionInCurrent.store(&LContext::ThrowExceptionInCurrent, std::memory_order_release);
  // A compilation under way on the thread goes first: the classes it derives belong to its
  // machine, whatever context is current.
  g_pfnCompilerMachine.store(
      []() -> LVirtualMachine * {
        return LCompiler::t_pCurrent != nullptr ? LCompiler::t_pCurrent->m_pVM : nullptr;
      },
      std::memory_order_release);
  g_pfnContextMachine.store(
      []() -> LVirtualMachine * {
        return LContext::t_pCurrent != nullptr ? LContext::t_pCurrent->m_pVM : nullptr;
      },
      std::memory_order_release);
  // Starts from the installed table and replaces three entries, so hooks set elsewhere stay in
  // force.
  TypeClassHooks hooks = GetTypeClassHooks();
  hooks.pfnStandardClass = [](int kind) -> LClass * {
    LVirtualMachine *vm = LVirtualMachine::GetCurrent();
    return vm != nullptr ? vm->GetStandardClass(kind) : nullptr;
  };
  hooks.pfnMachineClassOf = [](const LClass *cls, int kind) -> LClass * {
    LVirtualMachine *vm = MachineOf(cls);
    return vm != nullptr ? vm->GetStandardClass(kind) : nullptr;
  };
  hooks.pfnPointerClassFor = [](const LClass *cls, const LType &type) -> LClass * {
    LVirtualMachine *vm = MachineOf(cls);
    return vm != nullptr ? vm->GetPointerClassAs(type) : nullptr;
  };
  SetTypeClassHooks(hooks);
  ClassMakerHooks makers;
  makers.pfnArrayClassAs = [](LClass *element) -> LClass * {
    LVirtualMachine *vm = MachineOf(element);
    return vm != nullptr ? vm->GetArrayClassAs(element) : nullptr;
  };
  makers.pfnMapClassAs = [](LClass *element) -> LClass * {
    LVirtualMachine *vm = MachineOf(element);
    return vm != nullptr ? vm->GetMapClassAs(element) : nullptr;
  };
  // The machine is chosen by the element's class; when m_pClass is null, MachineOf falls back to
  // the current machine.
  makers.pfnDataArrayClassAs = [](const LType &element,
                                  const std::vector<uint64_t> &dims) -> LClass * {
    LVirtualMachine *vm = MachineOf(element.m_pClass);
    return vm != nullptr ? vm->GetDataArrayClassAs(element, dims) : nullptr;
  };
  makers.pfnPointerClassAs = [](const LType &pointed) -> LClass * {
    LVirtualMachine *vm = MachineOf(pointed.m_pClass);
    return vm != nullptr ? vm->GetPointerClassAs(pointed) : nullptr;
  };
  SetClassMakerHooks(makers);
}

}  // namespace Sorvath
