// Saving and loading a machine: a state record (the main thread and the names of both import
// tables), then the normal-object heap. Shared and thread objects are not saved.
#include <algorithm>

#include "vm/machine/standard_vm.h"
#include "vm/objects/stream_io.h"
#include "vm/memory/heap_buffer.h"
#include "vm/threads/thread_object.h"

namespace BVSMovena2 {
namespace {

constexpr uint32_t kStateFlags = 7;  // main thread, class imports, system-call imports
constexpr uint32_t kMissingName = 0xFFFFFFFF;

// Reads the whole list first; the table changes only when every name arrived.
bool ReadNames(SSystem::SFileInterface *stream, std::vector<SSystem::SString *> &names) {
  uint32_t count = 0;
  if (!ReadU32(stream, count) || uint64_t{count} * 4 > BytesLeft(stream)) return false;
  names.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t length = 0;
    if (!ReadU32(stream, length)) return false;
    if (length == kMissingName) {
      names.push_back(nullptr);
      continue;
    }
    if (uint64_t{length} * 2 > BytesLeft(stream)) return false;
    std::u16string units(length, u'\0');
    if (!ReadExact(stream, units.data(), uint64_t{length} * 2)) return false;
    auto *name = new SSystem::SString;
    name->AssignUTF16(units.data(), length);
    names.push_back(name);
  }
  return true;
}

void FreeNames(std::vector<SSystem::SString *> &names) {
  for (SSystem::SString *name : names) delete name;
  names.clear();
}

}  // namespace

bool StandardVM::WriteNameList(SSystem::SFileInterface *stream, const ImportTable &table) {
  if (!WriteU32(stream, table.GetCount())) return false;
  for (uint32_t i = 0; i < table.GetCount(); ++i) {
    const SSystem::SString *name = table.GetName(i);
    if (name == nullptr) {
      if (!WriteU32(stream, kMissingName)) return false;
      continue;
    }
    if (!WriteU32(stream, name->GetLength()) ||
        !WriteExact(stream, name->GetText(), uint64_t{name->GetLength()} * 2)) {
      return false;
    }
  }
  return true;
}

int32_t StandardVM::ReadNameList(SSystem::SFileInterface *stream, ImportTable &table) {
  std::vector<SSystem::SString *> names;
  int32_t result = ReadNames(stream, names) ? 0 : kNameListMalformed;
  if (result == 0) {
    SSystem::SCriticalSection::ScopedLock hold(&lock_);
    result = ReadImportNames(table, names) ? 0 : kNameListMismatch;
    // What the names resolved to before the load may not hold for the loaded game.
    if (result == 0) table.ForgetFunctions();
  }
  FreeNames(names);
  return result;
}

int32_t StandardVM::PrepareToSave(VirtualMachine *, ProcessorContext *) {
  ThreadObject *call = LockCallThread();
  if (mainThread_ != nullptr) mainThread_->PrepareToSave(this, call);
  const int32_t any = GetHeap(kNormalObjectKind).PrepareToSave(this, call);
  UnlockCallThread(call);
  return any;
}

int32_t StandardVM::WriteMachineState(SSystem::SFileInterface *stream, ProcessorContext *) {
  if (mainThread_ == nullptr) return WriteU32(stream, 0) ? 0 : 1;
  WriteU32(stream, kStateFlags);
  ThreadObject *call = LockCallThread();
  bool failed = mainThread_->SaveObject(stream, this, call) != 0;
  if (!failed) {
    SSystem::SCriticalSection::ScopedLock hold(&lock_);
    failed = !WriteNameList(stream, classImports_) || !WriteNameList(stream, systemCallImports_);
  }
  UnlockCallThread(call);
  return failed ? 1 : 0;
}

int32_t StandardVM::SaveWithHeap(SSystem::SFileInterface *stream, bool secondPass) {
  ThreadObject *call = LockCallThread();
  int32_t failed = WriteMachineState(stream, call);
  if (failed == 0) {
    ObjectHeap &heap = GetHeap(kNormalObjectKind);
    failed = secondPass ? heap.WriteHeapSecondPass(stream, this, call) : heap.WriteHeap(stream, this, call);
  }
  UnlockCallThread(call);
  return failed;
}

int32_t StandardVM::SaveObject(SSystem::SFileInterface *stream, VirtualMachine *, ProcessorContext *) {
  return SaveWithHeap(stream, false);
}

int32_t StandardVM::SaveObjectDefault(SSystem::SFileInterface *stream, VirtualMachine *, ProcessorContext *) {
  return SaveWithHeap(stream, true);
}

bool StandardVM::ReadImportNames(ImportTable &table, const std::vector<SSystem::SString *> &names) {
  // Code and class records hold the numbers of the names already in the table, so a saved
  // list must agree with every one of them; it may only add names after them.
  const uint32_t common = std::min<uint64_t>(names.size(), table.GetCount());
  for (uint32_t i = 0; i < common; ++i) {
    const SSystem::SString *now = table.GetName(i), *saved = names[i];
    if ((now == nullptr) != (saved == nullptr)) return false;
    if (now != nullptr &&
        CompareUnits(now->GetText(), now->GetLength(), saved->GetText(), saved->GetLength()) != 0) {
      return false;
    }
  }
  for (size_t i = common; i < names.size(); ++i) table.Add(names[i]);
  return true;
}

int32_t StandardVM::ReadMachineState(SSystem::SFileInterface *stream, ProcessorContext *) {
  uint32_t flags = 0;
  if (!ReadU32(stream, flags)) return 1;
  ThreadObject *call = LockCallThread();
  int32_t failed = 0;
  if ((flags & 1) != 0) {
    ThreadObject *main = GetMainThread();
    failed = main == nullptr || main->LoadObject(stream, this, call) != 0;
    // The loaded main thread is attached again so that code can run on it; it runs no
    // procedure of its own.
    if (!failed) main->Reattach(this);
  }
  for (uint32_t bit = 2; failed == 0 && bit <= 4; bit <<= 1) {
    if ((flags & bit) == 0) continue;
    failed = ReadNameList(stream, bit == 2 ? classImports_ : systemCallImports_);
  }
  UnlockCallThread(call);
  return failed;
}

int32_t StandardVM::LoadObject(SSystem::SFileInterface *stream, VirtualMachine *, ProcessorContext *) {
  return LoadWithHeap(stream, false);
}

int32_t StandardVM::LoadObjectDefault(SSystem::SFileInterface *stream, VirtualMachine *, ProcessorContext *) {
  return LoadWithHeap(stream, true);
}

int32_t StandardVM::LoadWithHeap(SSystem::SFileInterface *stream, bool secondPass) {
  ThreadObject *call = LockCallThread();
  GetHeap(kNormalObjectKind).Clear(this, call);
  {
    SSystem::SCriticalSection::ScopedLock hold(&lock_);
    heapBlocks_[0].selectors.clear();
    heapBlocks_[0].current = 0;
  }
  int32_t failed = ReadMachineState(stream, call);
  if (failed == 0) {
    ObjectHeap &heap = GetHeap(kNormalObjectKind);
    failed = secondPass ? heap.ReadHeapSecondPass(stream, this, call) : heap.ReadHeap(stream, this, call);
  }
  UnlockCallThread(call);
  return failed;
}

int32_t StandardVM::FinishLoading(VirtualMachine *, ProcessorContext *context) {
  return GetHeap(kNormalObjectKind).FinishLoading(this, context);
}

int32_t StandardVM::FixUpPointers(VirtualMachine *, ProcessorContext *context) {
  int32_t any = GetHeap(kNormalObjectKind).FixUpPointers(this, context);
  // Pages read back join the allocator's list again.
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  ObjectHeap &heap = GetHeap(kNormalObjectKind);
  for (uint32_t i = 0; i < heap.GetSlotCount(); ++i) {
    if (BSLCast<HeapBufferObject>(heap.GetAt(i)) != nullptr) {
      heapBlocks_[0].selectors.push_back(kNormalObjectKind << 24 | i);
    }
  }
  return any;
}

}  // namespace BVSMovena2
