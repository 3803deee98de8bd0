// One Sorvath world: the global namespace where every class is registered, the standard classes
// the runtime needs, the pointer classes of the primitive types, the packages compiled into it,
// and the classes it derives from types on demand (arrays, maps, pointers, data arrays,
// functions, tasks, threads, exceptions).
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_object.h"
#include "sorvath/text/l_source_producer.h"
#include "sorvath/text/l_string.h"
#include "sorvath/vm/l_engine_call.h"
#include "sorvath/vm/l_module_producer.h"
#include "sorvath/types/l_type.h"

namespace Sorvath {

class SorvathHeap;

class LContext;
class LFunctionObj;
class LNamespace;
struct LNativeFuncLink;
class LPackage;
class LPointerClass;
class LPrototype;
class LThreadObj;

class LVirtualMachine : public LObject {
 public:
  LVirtualMachine();
  ~LVirtualMachine() override;

  // A new, empty machine: nothing of this one is copied.
  LObject *Clone() override;
  LObject *Duplicate() override;

  void Initialize();
  // Whether no script Thread of the machine runs or is still letting go of its object.
  bool RunsAlone();
  // Shares ref's classes through a copy of its global namespace.
  void InitializeRef(LVirtualMachine &ref);
  // Finishes the running script threads and waits for them (not for the calling thread
  // itself), then releases the global namespace and the standard classes; a second call
  // releases nothing.
  void ReleaseAll();
  // With a shared global: disposes what this machine compiled into its copy of the scope.
  void DisposeOwnGlobalMembers();
  // Finishes the running script threads and waits for them (not for the calling thread).
  void StopThreads();
  // The stop of a host or a runner's deadline, from any thread: aborts every engine call in
  // flight and every running script thread's call, wherever their code loops or waits, and
  // takes no engine call afterwards.
  void RequestStop();
  static LVirtualMachine *GetCurrent();

  LClass *GetClassPathAs(const char32_t *path);
  LClass *GetArrayClassAs(LClass *element);
  LClass *GetMapClassAs(LClass *element);
  LClass *GetPointerClassAs(const LType &pointed);
  LClass *GetDataArrayClassAs(const LType &element, const std::vector<uint64_t> &dims);
  LClass *GetFunctionClassAs(const std::shared_ptr<LPrototype> &prototype, LClass *base);
  LClass *GetTaskClassAs(const LType &result);
  LClass *GetThreadClassAs(const LType &result);
  LClass *GetExceptionClassAs(const char32_t *name);
  // The native registry: a symbol-style name ("A_b_operator_smov_1") as the script name
  // ("A.b.operator :=.1"); registering (the caller holds the global namespace's mutex) binds
  // every function declared under the name, and a function declared later binds at once.
  static LString NativeSymbolToName(const char32_t *symbol);
  void AddNativeFunc(const char32_t *name, void (*native)(LContext &));
  void AddNativeFuncList(const LNativeFuncLink *first);
  void BindNativeFunc(const LObjPtr &function);

  // The standard class of a kind (11 Object, 13 DataArray, ... 22 Function), or null.
  LClass *GetStandardClass(int kind) const;
  LNamespace *GetGlobal() const;

  LClass *m_pClassClass = nullptr;
  LClass *m_pNamespaceClass = nullptr;
  LClass *m_pObjectClass = nullptr;
  LClass *m_pNativeObjectClass = nullptr;
  LClass *m_pStructureClass = nullptr;
  LClass *m_pDataArrayClass = nullptr;
  LClass *m_pPointerClass = nullptr;
  LClass *m_pIntegerClass = nullptr;
  LClass *m_pDoubleClass = nullptr;
  LClass *m_pArrayClass = nullptr;
  LClass *m_pMapClass = nullptr;
  LClass *m_pStringClass = nullptr;
  LClass *m_pStringBufClass = nullptr;
  LClass *m_pFunctionClass = nullptr;
  LClass *m_pExceptionClass = nullptr;
  LClass *m_pTaskClass = nullptr;
  LClass *m_pThreadClass = nullptr;
  LPointerClass *m_pPrimitivePtrClass[11] = {};
  LPointerClass *m_pConstPrimitivePtrClass[11] = {};
  LPointerClass *m_pVoidPtrClass = nullptr;
  LPointerClass *m_pConstVoidPtrClass = nullptr;
  LObjPtr m_pGlobal;
  bool m_bSharedGlobal = false;
  // With a shared global: the classes and functions the copied scope came with (sorted), which
  // the parent disposes; what this machine compiled into the copy is disposed with it.
  std::vector<const LObject *> m_vecInheritedMembers;
  LModuleProducer m_modules;
  LSourceProducer m_sources;
  // The heap total its objects charge, made with the limit of the time (one reference).
  SorvathHeap *m_pHeap;
  std::vector<std::shared_ptr<LPackage>> m_packages;
  // Guards m_packages: two threads may compile includes on one machine.
  std::mutex m_mtxPackages;
  std::map<std::u32string, std::vector<LObjPtr>> m_mapNativeBindings;
  std::map<std::u32string, void (*)(LContext &)> m_mapNativeFuncs;
  // Thread objects whose OS thread runs their call; the list holds one reference to each.
  LThreadObj *m_pRunningThreads = nullptr;
  uint32_t m_nRunning = 0;
  // OS threads of this machine that have not yet let go of their thread object. A thread
  // leaves the running list when its call ends but drops its object after that, and the
  // object's release needs the classes: ReleaseAll waits for this count first.
  uint32_t m_nThreadsAlive = 0;
  std::condition_variable m_cvThreadsAlive;
  std::mutex m_mtxThreads;
  // Code compiled into this machine for another one: its constants are objects of this
  // machine's classes, so while any of it lives the classes must stay.
  std::atomic<uint32_t> m_nOutsideCodeHolds{0};
  // The machine this one was built from: the copied scope holds its classes and functions, so
  // it stays (and counts as an outside hold on it) until this machine lets go of the copy.
  LObjPtr m_pRefMachine;
  // The script calls engine threads make into this machine (callbacks, scene handlers).
  LEngineCallGate m_engineCalls;
  // Derived classes whose name the global namespace refused (a namespace of a script took
  // it): held here under that name, so that an exception raised by name still has a class.
  std::map<std::u32string, LObjPtr> m_mapRefusedClasses;

 private:
  // The seventeen standard class fields, in field order.
  std::array<LClass **, 17> StandardFields();
  // Registers a new class object under its name; when the name is taken by something that
  // is no class it reports error 18 and the machine holds the class under the name itself.
  LClass *Register(const std::u32string &name, LClass *made, LClass *base);
  // The derived class of a name: the global namespace's, else one held for a refused name.
  LClass *FindDerived(LNamespace *global, const std::u32string &name);
};

// Makes the type rules, the runtime objects and the class objects reach classes through the
// machines; installed by Initialize.
void InstallMachineHooks();

}  // namespace Sorvath
