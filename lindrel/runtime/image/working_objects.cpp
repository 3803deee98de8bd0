// What a started image gives the machine and the script at run time: the objects of its
// globals and shared data by name, memory blocks as buffer objects in the object heap, class
// imports created by the calling context, and the image's own context.
#include <cstdint>

#include "base/e_wide_string.h"
#include "base/text_encoding.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/context_segment_table.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/objects/context_services.h"
#include "vm/machine/heap_access_scope.h"

namespace {

// The object under a name of the table, filling an empty typed slot with a copy of the
// element type; null when the name is not there or the slot stays empty.
BVSObject* NamedObject(BVSGlobal& table, const wchar_t* name) {
  std::int32_t index = -1;
  if (table.ResolveElementName(&index, name) != nullptr) return nullptr;
  BVSObject* object = table.Elements().GetAt(static_cast<std::uint32_t>(index));
  if (object != nullptr) return object;
  BVSObject* elementType = table.GetTemplate();
  // SetElementAt admits only indexes below the declared size (unsigned; unbounded admits all).
  if (elementType == nullptr || static_cast<std::uint32_t>(index) >= table.GetDeclaredSize()) {
    return nullptr;
  }
  BVSObject* copy = elementType->Duplicate();
  if (copy != nullptr && table.SetElementAt(index, copy) == nullptr) {
    delete copy;
    return nullptr;
  }
  return copy;
}

}  // namespace

BVSObject* BVSExecutionImage::FindGlobalObject(const wchar_t* name) {
  if (BVSObject* object = NamedObject(workingGlobals_, name)) return object;
  return NamedObject(workingShared_, name);
}

std::uint64_t BVSExecutionImage::AllocateMemory(std::uint64_t size, std::int32_t kind) {
  if (size > INT32_MAX) return 0;
  auto* buffer = new BVSBuffer;
  if (buffer->Resize(static_cast<std::uint32_t>(size), 0) != 0) {
    delete buffer;
    return 0;
  }
  std::uint64_t address;
  {
    BVSMovena2::HeapAccessScope access;
    address = AddObject(buffer, kind);
  }
  if (address == 0) delete buffer;
  return address;
}

std::uint64_t BVSExecutionImage::ReallocateMemory(std::uint64_t address, std::uint64_t size) {
  if (address == 0) return AllocateMemory(size, 0);
  if (size > INT32_MAX) return 0;
  BVSMovena2::HeapAccessScope access;
  BVSMovena2::MachineLock hold(this);
  // Looked up inside the access, so no other thread frees the buffer while it grows.
  auto* buffer = BSLCast<BVSBuffer>(GetObject(BVSMovena2::SelectorOf(address)));
  if (buffer == nullptr) return 0;
  // A buffer that cannot grow keeps its bytes; the caller sees the failure.
  return buffer->Grow(static_cast<std::uint32_t>(size), buffer->GetBase()) == 0 ? address : 0;
}

void BVSExecutionImage::FreeMemory(std::uint64_t address, BVSMovena2::ProcessorContext* context) {
  {
    BVSMovena2::MachineLock hold(this);
    // Only the address a block was handed out at frees it: an address inside a block (a naked
    // stack, where a caught object lived) leaves the block where it is.
    auto* buffer = BSLCast<BVSBuffer>(GetObject(BVSMovena2::SelectorOf(address)));
    if (buffer != nullptr && BVSMovena2::OffsetOf(address) != static_cast<std::uint32_t>(buffer->GetBase())) return;
  }
  RemoveObject(address, context);
}

BVSMovena2::Object* BVSExecutionImage::InvokeImportedNative(BVSMovena2::ProcessorContext* context,
                                                            std::uint32_t index) {
  if (context == nullptr) return nullptr;
  EWideString name;
  {
    BVSMovena2::MachineLock hold(this);
    const SSystem::SString* symbol = classImports_.GetName(index);
    if (symbol == nullptr || !DecodeUTF16ToWide(symbol->GetText(), symbol->GetLength(), name)) {
      return nullptr;
    }
  }
  if (BVSContextServices* services = ContextServicesOf(context)) {
    if (BVSObject* object = services->CreateObject(name.GetText())) return object;
  }
  return StandardVM::InvokeImportedNative(context, index);
}

BVSContext* BVSExecutionImage::GetPrivateContext() {
  std::lock_guard<std::recursive_mutex> hold(privateContextMutex_);
  if (privateContext_ != nullptr) return privateContext_;
  auto* context = new BVSContext;
  if (context->InitializeContext(this, false) != nullptr) {
    context->ReleaseContext(false);
    delete context;
    return nullptr;
  }
  privateContext_ = context;
  return context;
}

void BVSExecutionImage::ReleasePrivateContext() {
  std::lock_guard<std::recursive_mutex> hold(privateContextMutex_);
  BVSContext* context = privateContext_;
  if (context == nullptr) return;
  privateContext_ = nullptr;
  // Not a full release: the image goes on for the contexts that started it.
  context->ReleaseContext(false);
  delete context;
}

void BVSExecutionImage::ResetObjectTables() {
  ReleasePrivateContext();
  ResetAddressSpace();
}

BVSMovena2::Object* BVSExecutionImage::GetObject(std::uint32_t selector) {
  const std::uint32_t segment = selector >> 24;
  if (segment >= ContextSegmentTable::kFirstContextEntry) {
    return ContextSegmentTable::Of(this).ObjectAt(segment, selector & 0xFFFFFFu);
  }
  return StandardVM::GetObject(selector);
}
