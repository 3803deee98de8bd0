// The register machine's machine object: the 64-bit address space that code runs in, the
// table of loaded modules, three object heaps, the memory blocks code allocates, the thread
// objects that run code, the import tables of native functions, and the report of unhandled
// exceptions. Addresses are selector:offset; the selector's top byte is its kind (0x01 module
// code, 0x04-0x06 module data, 0x07-0x09 the three object heaps), its low 24 bits an index.
//
// Locks: the system lock (process-wide sharable mutex) is taken before the machine lock; the
// machine lock guards the address space, module table, heaps, block lists and import tables.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vm/memory/object_heap.h"
#include "vm/natives/import_table.h"
#include "vm/objects/virtual_machine.h"
#include "system/string/s_string.h"
#include "system/thread/s_critical_section.h"

namespace SSystem {
class SEnvironmentInterface;
class SFileInterface;
class SSynchronism;
struct FileStatus;
}  // namespace SSystem

namespace BVSMovena2 {

class ExecutableModule;
class StandardVM;
class ThreadObject;

// Native function forms: a class constructor makes a new, unregistered object; a system call
// takes the argument block (the stack top) and returns null or a UTF-32 message.
using ClassNativeFunction = Object *(*)(ProcessorContext *context, uint32_t classImport);
using SystemCallNative = const wchar_t *(*)(ProcessorContext *context, uint64_t *arguments);

// Installed by a host that wants to see unhandled exceptions first; true means handled.
class ExceptionHandler {
 public:
  virtual ~ExceptionHandler() = default;
  virtual bool HandleException(StandardVM *machine, ProcessorContext *context,
                               const wchar_t *message) = 0;
};

// Selector kinds.
enum : uint32_t {
  kCodeKind = 0x01,
  kGlobalKind = 0x04,
  kConstantKind = 0x05,
  kSharedDataKind = 0x06,
  kNormalObjectKind = 0x07,
  kSharedObjectKind = 0x08,
  kThreadObjectKind = 0x09,
};

inline uint32_t SelectorOf(uint64_t address) { return static_cast<uint32_t>(address >> 32); }
inline uint32_t OffsetOf(uint64_t address) { return static_cast<uint32_t>(address); }
inline uint64_t MakeAddress(uint32_t selector, uint32_t offset) {
  return uint64_t{selector} << 32 | offset;
}

// Whether n bytes at a machine offset lie in a resolved segment; the host address or null.
uint8_t *SegmentBytes(const SegmentDescriptor &segment, uint32_t offset, uint64_t n);

class StandardVM : public VirtualMachine {
  BSL_DECLARE_RUNTIME_CLASS(StandardVM)

 public:
  StandardVM();
  ~StandardVM() override;
  StandardVM(const StandardVM &) = delete;
  StandardVM &operator=(const StandardVM &) = delete;

  // ---- the machine as an object
  const wchar_t *GetTypeName() const override;
  void ReleaseResources(VirtualMachine *machine, ProcessorContext *context) override;
  int32_t PrepareToSave(VirtualMachine *machine, ProcessorContext *context) override;
  int32_t SaveObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;
  // The same record with the heap's second pass: each object's default save, which some
  // objects (images) keep their reload record in.
  int32_t SaveObjectDefault(SSystem::SFileInterface *stream, VirtualMachine *machine,
                            ProcessorContext *context) override;
  int32_t LoadObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;
  int32_t LoadObjectDefault(SSystem::SFileInterface *stream, VirtualMachine *machine,
                            ProcessorContext *context) override;
  int32_t FinishLoading(VirtualMachine *machine, ProcessorContext *context) override;
  int32_t FixUpPointers(VirtualMachine *machine, ProcessorContext *context) override;

  // ---- address translation (callers hold the machine lock)
  void LockMachine() override { lock_.Lock(); }
  void UnlockMachine() override { lock_.Unlock(); }
  Object *GetObject(uint32_t selector) override;
  SegmentDescriptor *ResolveAddress(SegmentDescriptor &descriptor, uint32_t selector) override;

  // ---- imports and natives
  uint32_t FindClassImport(const wchar_t *name) override;
  void AddClassImport(const wchar_t *name) override;
  Object *InvokeImportedNative(ProcessorContext *context, uint32_t index) override;
  virtual const wchar_t *InvokeSystemCall(ProcessorContext *context, uint32_t index,
                                          uint64_t *arguments);
  // The native a system-call number names, resolved under the machine lock (null when none;
  // then `failure`, when given, gets the "system call empty vector (...)" text of the number).
  SystemCallNative ResolveSystemCall(uint32_t index, const wchar_t **failure = nullptr);
  virtual ClassNativeFunction FindClassNative(const wchar_t *name);
  virtual SystemCallNative FindSystemCall(const wchar_t *name);
  virtual void *FindRegisteredNative(const wchar_t *name);
  // Adds a native to the machine's own registered list (kept sorted by name).
  void RegisterNative(const wchar_t *name, void *function);
  ImportTable &GetClassImports() { return classImports_; }
  ImportTable &GetSystemCallImports() { return systemCallImports_; }

  // ---- environment and defaults
  virtual SSystem::SEnvironmentInterface *GetEnvironment();
  void SetEnvironment(SSystem::SEnvironmentInterface *environment) { environment_ = environment; }
  virtual uint32_t GetDefaultStackSize();
  virtual uint32_t GetDefaultHeapBlockSize();

  // ---- memory blocks
  virtual uint64_t AllocateMemory(uint64_t size, int32_t kind);
  virtual uint64_t ReallocateMemory(uint64_t address, uint64_t size);
  virtual void FreeMemory(uint64_t address, ProcessorContext *context);

  // ---- objects
  // Offset 0 of the object in the heap of the kind (0 default, 2 shared, 3 threads, else
  // normal); 0 when the heap cannot take it (the object stays the caller's).
  virtual uint64_t AddObject(Object *object, int32_t kind);
  // Releases and destroys the object under the address (heap kinds only).
  virtual void RemoveObject(uint64_t address, ProcessorContext *context);
  virtual uint64_t SetObjectAt(uint64_t address, Object *object);
  ObjectHeap &GetHeap(uint32_t kind);

  // ---- threads and calls
  virtual int32_t WaitForThread(ProcessorContext *context, SSystem::SSynchronism *waiter,
                                int64_t timeoutMs);
  virtual void ReportUnhandledException(ProcessorContext *context, const wchar_t *message);
  virtual uint32_t OnBreak(ProcessorContext *context, uint32_t status);
  virtual void OnModuleAdded(uint32_t number, ExecutableModule *module);
  virtual void OnModuleRemoved(uint32_t number, ExecutableModule *module);
  virtual void OnThreadAttached(ThreadObject *thread);
  virtual void OnThreadDetached(ThreadObject *thread);
  virtual ThreadObject *GetMainThread();
  virtual ThreadObject *LockCallThread();
  virtual void UnlockCallThread(ThreadObject *thread);
  virtual ThreadObject *TakePooledThread();
  virtual void ReturnPooledThread(ThreadObject *thread);
  virtual uint64_t CallFunction(uint64_t address, const uint64_t *arguments, uint32_t count);
  virtual uint64_t CallFunctionOnPooledThread(uint64_t address, const uint64_t *arguments,
                                              uint32_t count);
  uint64_t CallVirtualFunction(uint64_t object, int32_t number, const uint64_t *arguments,
                               uint32_t count) override;
  virtual uint64_t CallVirtualFunctionOnPooledThread(uint64_t object, int32_t number,
                                                     const uint64_t *arguments, uint32_t count);
  ExceptionHandler *GetExceptionHandler() const { return exceptionHandler_; }
  void SetExceptionHandler(ExceptionHandler *handler) { exceptionHandler_ = handler; }
  // The report's value dump ("name=SSSSSSSS:OOOOOOOO", object, memory) and argument text.
  bool DescribeValue(const SSystem::SString &name, uint64_t value, SSystem::SString &text);
  void FormatArgument(uint64_t value, SSystem::SString &text);

  // ---- modules and functions
  virtual const wchar_t *AddModuleOnThread(ThreadObject *thread, ExecutableModule *module,
                                           int32_t number);
  virtual const wchar_t *AddModule(ExecutableModule *module, int32_t number);
  virtual const wchar_t *RemoveModuleOnThread(ThreadObject *thread, ExecutableModule *module);
  virtual const wchar_t *RemoveModule(ExecutableModule *module);
  // Drops a module without running its finalisers.
  void DetachModule(ExecutableModule *module);
  ExecutableModule *GetModule(uint32_t number);
  uint32_t GetModuleCount() const { return static_cast<uint32_t>(modules_.size()); }
  // Places a module at a number without registering it (saved-state loading).
  void SetModuleAt(uint32_t number, ExecutableModule *module);
  // Makes each of the four segment lists hold exactly one region, as module 0's: the code, the
  // global data, the constant data and the shared data (not owned; null leaves a list empty).
  void SetSegmentRegions(Object *code, Object *globals, Object *constants, Object *shared);
  virtual uint64_t FindFunction(const wchar_t *name);
  struct FunctionLocation {
    ExecutableModule *module = nullptr;
    const void *entry = nullptr;  // the function's record
    std::u16string name;
  };
  virtual int32_t FindFunctionAt(FunctionLocation &result, uint64_t address);

  // ---- files
  virtual SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t flags);
  virtual bool IsExisting(const wchar_t *path);
  virtual int32_t GetFileStatus(const wchar_t *path, SSystem::FileStatus &status);
  virtual SSystem::SString GetFullPath(const wchar_t *path);
  SSystem::SFileInterface *OpenFileThroughEnvironment(const wchar_t *path, uint64_t flags);

  // ---- life cycle
  virtual void Startup();
  virtual void ReleaseAllObjects();
  virtual void ResetAddressSpace();
  // How many times the heaps were emptied: an address handed out before a later reset names
  // another object, or none.
  uint64_t GetResetCount() const { return resetCount_.load(std::memory_order_acquire); }

  // ---- saved state (the machine's own block)
  int32_t WriteMachineState(SSystem::SFileInterface *stream, ProcessorContext *context);
  int32_t ReadMachineState(SSystem::SFileInterface *stream, ProcessorContext *context);
  // The state record, then the normal-object heap in its first or second pass.
  int32_t SaveWithHeap(SSystem::SFileInterface *stream, bool secondPass);
  int32_t LoadWithHeap(SSystem::SFileInterface *stream, bool secondPass);
  // Takes a saved name list into the table when it agrees with every name the table holds at
  // the numbers both have (the saves of one program always do) and appends the names beyond
  // the table's count; false, with the table unchanged, when a number names another name.
  bool ReadImportNames(ImportTable &table, const std::vector<SSystem::SString *> &names);
  // A name list of saved states: a u32 count, then per slot a u32 count of UTF-16 units and
  // the units, or 0xFFFFFFFF for an empty slot. False on a short write.
  static bool WriteNameList(SSystem::SFileInterface *stream, const ImportTable &table);
  // Reads a whole name list, then ReadImportNames: 0, kNameListMalformed when the list did not
  // arrive whole, kNameListMismatch when it disagrees with the table (which stays unchanged in
  // both cases).
  static constexpr int32_t kNameListMalformed = 1;
  static constexpr int32_t kNameListMismatch = 2;
  int32_t ReadNameList(SSystem::SFileInterface *stream, ImportTable &table);

  int32_t GetDefaultKind() const { return defaultKind_; }

  // Machine memory for native code, under the machine lock: n bytes at an address, and the
  // UTF-16 text at an address, never read past the segment of its first unit.
  bool ReadMemory(uint64_t address, void *out, uint64_t n);
  enum class TextRead { kUnmapped, kCut, kTerminated };
  TextRead ReadText(uint64_t address, std::u16string &text);
  // Function n of a machine object's function table (the object's first 8 bytes address the
  // table); traces "invalid object" or "invalid index" and answers false when unreadable.
  bool ReadVirtualEntry(uint64_t object, int32_t number, uint64_t &function);

 protected:
  struct HeapBlockList {
    std::vector<uint32_t> selectors;
    uint32_t current = 0;
  };
  struct RegisteredNative {
    std::u16string name;
    void *function;
  };

  ThreadObject *NewAttachedThread();
  void ClearThreadPool();
  uint32_t DefaultSize(uint32_t headerWord, uint64_t (SSystem::SEnvironmentInterface::*setting)(),
                       uint32_t fallback);
  uint32_t PlaceModule(ExecutableModule *module, int32_t number);
  void RegisterModule(uint32_t number, ExecutableModule *module);
  uint64_t AllocateInHeapBlocks(HeapBlockList &list, uint64_t size);
  uint64_t LargeBlockThreshold();
  uint64_t CallOn(ThreadObject *thread, uint64_t address, const uint64_t *arguments,
                  uint32_t count);
  const wchar_t *SystemCallFailure(const SSystem::SString *name);

  SSystem::SCriticalSection lock_;
  std::vector<ExecutableModule *> modules_;
  std::vector<Object *> images_[4];  // code, globals, constants, shared data by module number
  SSystem::SEnvironmentInterface *environment_ = nullptr;
  ThreadObject *callThread_ = nullptr;
  std::vector<ThreadObject *> pool_;  // under the reference lock: engine threads take and return
  ThreadObject *mainThread_ = nullptr;
  HeapBlockList heapBlocks_[2];  // normal, shared
  // The texts of failed system calls, one per distinct text, kept for the machine's life: a
  // thread may still be copying its text while another thread's call fails.
  std::vector<std::unique_ptr<const std::wstring>> systemCallMessages_;
  ExceptionHandler *exceptionHandler_ = nullptr;
  std::vector<RegisteredNative> registered_;
  int32_t defaultKind_ = 1;
  std::atomic<uint64_t> resetCount_{0};
  ObjectHeap heaps_[3] = {ObjectHeap(kNormalObjectKind), ObjectHeap(kSharedObjectKind),
                          ObjectHeap(kThreadObjectKind)};
  ImportTable classImports_;
  ImportTable systemCallImports_;
};

}  // namespace BVSMovena2
