// The machine: the class registry every context of it shares, and the classes it caches for
// the contexts' factories.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "calmeth/values/objects/cm_namespace.h"
#include "system/memory/script_heap.h"

namespace SSystem {
class SCriticalSection;
class SFileInterface;
class SFileOpener;
}

namespace BVSMovena2 {
class ExecutableModule;
class StandardVM;
}

namespace Calmeth {

class CMContext;
class CMParenthesis;
class CMRegisterMachineLink;
class CMEngineCallGate;
class CMExceptionClass;
class CMFunctionPrototype;
class CMScript;
class CMThread;

// The cached classes, in the order contexts copy them.
enum CMCachedClass : int32_t {
  kCachedClass = 0,
  kCachedVar,
  kCachedFunction,
  kCachedBoolean,
  kCachedInteger,
  kCachedNumber,
  kCachedString,
  kCachedArray,
  kCachedArrayBuffer,
  kCachedException,
  kCachedObject,
  kCachedHashMap,
  kCachedStructure,
  kCachedByte,
  kCachedShort,
  kCachedChar,
  kCachedInt,
  kCachedLong,
  kCachedFloat,
  kCachedDouble,
  // The typed pointer classes, by element type code 0 to 8.
  kCachedTypedPointer,
  kCachedNativeObject = kCachedTypedPointer + 9,
  kCachedClassCount,
};

// Also the outermost namespace of its scripts: their top-level definitions become its members.
class CMVirtualMachine : public CMNamespace {
  BSL_DECLARE_RUNTIME_CLASS(CMVirtualMachine)

 public:
  // Builds, registers and sets up the classes every value of the factories needs:
  // "Object", "Class", "boolean", "Integer", "Number", "String", "Function", "Exception".
  CMVirtualMachine();
  ~CMVirtualMachine() override;

  // Enters the class under its name (the registry keeps one reference), replacing and
  // releasing any other value of that name; queued for set-up unless doNotQueue.
  void RegisterClass(CMClass *cls, bool doNotQueue);
  // Moves on whenever a class is registered or the registry is replaced; with the machine's
  // member version it tells whether a class found by name earlier is still the one.
  uint64_t GetRegistryVersion() const { return registryVersion_.load(std::memory_order_acquire); }
  // A registered class, not referenced, or null.
  CMClass *FindClass(const wchar_t *name);
  // A class the bindings may hand values of: a registered one, or a library class set up
  // without a name scripts can reach ("RenderDevice" when the mask leaves out 0x02).
  CMClass *FindLibraryClass(const wchar_t *name);
  // The registered exception class of that name (script classes of the name are not looked
  // at), made and registered on first use; null gives the default "Exception".
  CMClass *GetExceptionClass(const wchar_t *name);

  // The typed array class of the element class, one level per dimension: registered under
  // the element's full name and "[]", made and cached on first use.
  CMClass *GetArrayClass(CMClass *elementClass, int32_t dimensions);
  // "HashMap<element>", made, registered and cached in the element class on first use; not
  // referenced. Its element checks come with the core library's map classes.
  CMClass *GetHashMapClass(CMClass *elementClass);
  // The class of a signature, registered by its name on first use; not referenced.
  CMClass *GetFunctionClass(const CMFunctionPrototype &prototype);

  // Registers the library classes the mask selects (-1 all, 0 the core only), then the
  // exception classes, makes the contexts and the main thread, and installs the version
  // condition hook. Once, before scripts run.
  void Initialize(int32_t mask);
  // Set-up with the classes of another machine, which must outlive this one: its registry,
  // cached classes and entries are shared, and this machine's own core classes give way.
  void InitializeShared(CMVirtualMachine *source);
  bool IsShared() const { return source_ != nullptr; }
  // Stops the script threads and releases what the machine's scripts defined; safe to call
  // again and before set-up. False when a thread did not end within 10 s of the clock: that
  // thread and everything of the machine stay alive, nothing is released.
  bool TerminateThreads();
  // The running script threads: each links itself while its "run" runs.
  void LinkThread(CMThread *thread);
  void UnlinkThread(CMThread *thread);
  uint32_t GetRunningThreadCount();
  // A thread whose work has ended hands its last own reference here, since it cannot end
  // itself on its own native thread; the machine joins and releases it later.
  void RetireThread(CMThread *thread);
  // Joins and releases the retired threads: only those whose native thread has finished
  // unless `all`, which waits for each.
  void ReapRetiredThreads(bool all);
  uint32_t GetRetiredThreadCount();
  // Stop code 1 to the main context, every running thread's context and every engine call
  // in flight.
  void RequestStop();
  // The thread object of the thread that set the machine up; null before.
  CMThread *GetMainThread() const { return mainThread_; }
  // The game-script runtime's register machine this machine handles exceptions for: while
  // attached, that machine reports no unhandled exception of its own.
  void AttachRegisterMachine(BVSMovena2::StandardVM *machine);
  BVSMovena2::StandardVM *GetRegisterMachine() const;
  // A module made for the register machine, owned by this machine until it ends.
  void AddOwnedModule(BVSMovena2::ExecutableModule *module);
  // The source place of a code address in a made module; false when none is found.
  bool ResolveCodePosition(CMParenthesis *&group, uint64_t &characterIndex, uint64_t address);

  // Named 16-byte payloads a host fills before scripts run.
  void SetEntry(const wchar_t *name, const uint8_t payload[16]);
  // 0 and the payload copied out when the name is there, else 1; the second argument is not
  // read.
  virtual int32_t FindEntry(void *out, void *unused, const wchar_t *name);

  // How many names the class registry holds.
  uint32_t GetRegistryCount();

  CMClass *GetCachedClass(int32_t index) const {
    return index >= 0 && index < kCachedClassCount ? cached_[index] : nullptr;
  }

  // Initialize, then FinishLayout, on every class queued since the last call, in
  // registration order.
  void SetUpQueuedClasses();

  // The machine's own contexts, made on first use: the main one for hosts and set-up, and
  // the one source text is tokenised in (its one scope receives "#define" variables).
  CMContext *GetMainContext();
  CMContext *GetCompileContext();
  // Held while source text is tokenised in the compile context; recursive.
  SSystem::SCriticalSection &GetCompileLock() { return *compileLock_; }

  // Loading. Openers are tried first, in order; they are not owned.
  void AddFileOpener(SSystem::SFileOpener *opener);
  void RemoveFileOpener(SSystem::SFileOpener *opener);
  void AddIncludeDirectory(const wchar_t *directory);
  bool GetDebugFlag() const { return debug_; }
  void SetDebugFlag(bool on) { debug_ = on; }
  // An opened file the caller deletes, or null.
  SSystem::SFileInterface *OpenSourceFile(const wchar_t *name);
  // Compiles the file and runs its top level in ctx with the machine as scope; the script
  // stays the machine's. Null when it could not be opened or tokenised (errors logged).
  CMScript *LoadScript(CMContext *ctx, const wchar_t *name);
  CMScript *CompileScript(CMContext *ctx, const wchar_t *text, const wchar_t *name);
  // Keeps a script no table holds until the machine ends: functions it defined still run
  // its code.
  void KeepScript(std::unique_ptr<CMScript> script);
  CMScript *FindLoadedScript(const wchar_t *name);
  // The lower-cased last component of a script's name.
  static SSystem::SString MakeScriptKey(const wchar_t *name);

  struct SErrorRecord {
    SSystem::SString message;
    SSystem::SString sourceName;
    SSystem::SString lineText;
    int64_t line = 0;
    int64_t column = 0;
  };
  virtual void ReportError(const wchar_t *message, const wchar_t *sourceName, const wchar_t *lineText,
                           int64_t line, int64_t column);
  // A copy of the error log, in reporting order.
  std::vector<SErrorRecord> GetErrorLog();

  CMObject *CloneDeep(CMContext *ctx) override;
  // Hosts destroy a machine directly; closures over it must not end it.
  bool IsHostOwned() const override { return true; }
  // Scripts of several threads share the machine's members.
  CMObject *GetMember(CMContext *ctx, const wchar_t *name) override;
  CMObject *SetMember(CMContext *ctx, const wchar_t *name, CMObject *value) override;
  CMObject *DefineMember(CMContext *ctx, const wchar_t *name, CMObject *value) override;
  // A member of the machine's own table, with a reference, and its place there; null when
  // the table has none of the name (its links may still know it).
  CMObject *FindOwnMember(const wchar_t *name, uint32_t &position);
  // The member at the place when it still has the name there, with a reference; else null.
  CMObject *GetOwnMemberAt(uint32_t position, const wchar_t *name);

  // Holds a scope a function closed over until the machine ends (the machine itself and
  // anything but a plain scope are left alone).
  void KeepClosureScope(CMObject *scope);
  // Holds a class a script declared until the machine ends: its instances name it without
  // a reference, and may outlive the scope that held it.
  void KeepScriptClass(CMClass *cls);
  // The values made by this machine's code that can hold others, for the cycle collector.
  CMCycleRegistry *GetCycleRegistry() { return &cycles_; }
  // Frees the cycles of values nothing else holds (a scope only this machine's list of
  // closure scopes and its own functions keep counts as such); how many values went.
  uint64_t CollectCycles(CMContext *ctx);
  // Past this many bytes of script heap, or this many registered values, a statement of the
  // main context collects cycles when no script thread runs; the marks then move on.
  bool PastCollectionMark() const {
    return SSystem::ScriptHeapBytes() >= collectionMark_.load(std::memory_order_relaxed) ||
           cycles_.GetCount() >= collectionCountMark_.load(std::memory_order_relaxed);
  }
  void CollectCyclesAtMark(CMContext *ctx);
  // The script calls engine threads make into this machine (listeners, timers, callbacks).
  CMEngineCallGate &GetEngineCallGate() { return *engineCalls_; }

 private:
  // The core classes in their set-up order: "Object", "Class", then the others by name
  // (16-bit code order), "Function" last, so every class a declaration names already stands.
  void SetUpCoreClasses();
  // Empties and lets go of every scope kept for closures.
  void ReleaseClosureScopes(CMContext *ctx);
  void ReleaseScriptClasses(CMContext *ctx);
  void CreateMainThread();
  void ReleaseMainThread();
  // Asks every running thread's context to stop and waits for each, pass after pass.
  bool StopScriptThreads();
  void InstallVersionHook();
  void AttachDocumentation();
  // The script's top-level statements in ctx, with the machine as scope.
  void RunTopLevel(CMContext *ctx, CMScript *script);
  // Registers a class just made and hands the maker's reference to the registry.
  void Adopt(CMClass *cls);

  struct Entry {
    SSystem::SString name;
    CMObject *value;
  };
  struct LoadedScript {
    SSystem::SString key;
    std::unique_ptr<CMScript> script;
  };
  // Whether the value is a class of the machine this one shares its classes with.
  bool IsSourceClass(CMObject *value);
  // Where the key stands or would stand in the loaded-script table; under the table lock.
  std::vector<LoadedScript>::iterator FindScriptPlace(const wchar_t *key);

  struct EntryRecord {
    SSystem::SString name;
    uint8_t payload[16];
  };
  CMClass *cached_[kCachedClassCount] = {};
  std::unique_ptr<CMRegisterMachineLink> link_;
  std::unique_ptr<CMEngineCallGate> engineCalls_;
  std::vector<EntryRecord> entries_;  // sorted by name
  CMContext *mainContext_ = nullptr;
  CMThread *mainThread_ = nullptr;
  CMThread *runningThreads_ = nullptr;
  uint32_t runningCount_ = 0;
  std::vector<CMThread *> retiredThreads_;  // each holds one reference
  std::vector<CMThread *> strandedThreads_; // did not stop in time; each holds one reference
  CMContext *compileContext_ = nullptr;
  std::unique_ptr<SSystem::SCriticalSection> compileLock_;
  std::vector<SSystem::SFileOpener *> openers_;
  std::vector<SSystem::SString> includeDirectories_;
  std::vector<LoadedScript> loadedScripts_;  // sorted by key
  // Scripts a new one of their key replaced, and evaluated texts that defined functions: the
  // functions they defined still run their code.
  std::vector<std::unique_ptr<CMScript>> replacedScripts_;
  std::vector<SErrorRecord> errorLog_;
  bool debug_ = false;
  CMVirtualMachine *source_ = nullptr;  // the machine whose classes are shared
  bool compileScope_ = true;            // the compile context gets its "#define" scope
  std::vector<Entry> registry_;
  // Registry positions by a hash of the name: names are looked up at nearly every statement.
  std::unordered_multimap<uint64_t, uint32_t> registryIndex_;
  std::atomic<uint64_t> registryVersion_{0};  // moves on with every change of the registry
  // The registry position of the name, or -1; under the registry lock.
  int64_t FindRegistryPosition(const wchar_t *name) const;
  void RebuildRegistryIndex();
  std::vector<CMClass *> setUpQueue_;
  // Built by every set-up; registered by name only when the mask has 0x02 (one reference).
  CMClass *renderDevice_ = nullptr;
  std::vector<CMObject *> closureScopes_;
  CMCycleRegistry cycles_;
  std::vector<CMClass *> scriptClasses_;
  std::atomic<int64_t> collectionMark_{int64_t{32} << 20};
  std::atomic<size_t> collectionCountMark_{size_t{1} << 17};
  size_t closureSweepMark_ = 256;
};

}  // namespace Calmeth
