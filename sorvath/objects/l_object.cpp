#include "sorvath/objects/l_object.h"

#include <algorithm>
#include <vector>

#include <unordered_map>

#include "sorvath/objects/sorvath_heap.h"

#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/text/l_string.h"

namespace Sorvath {

std::atomic<OnReleaseObjectFn> g_pfnOnReleaseObject{nullptr};

LObject::LObject(LClass *cls) : m_pClass(cls), m_nRefCount(1) {}

namespace {

// The monitor words of the objects that used their monitor, under the monitor mutex. Never
// freed: objects may go after static destruction.
std::unordered_map<const LObject *, LMonitorWords> &MonitorTable() {
  static auto *table = new std::unordered_map<const LObject *, LMonitorWords>();
  return *table;
}

}  // namespace

LObject::~LObject() {
  if (m_bHasMonitorWords) {
    std::lock_guard<std::mutex> lock(s_mtxMonitor);
    MonitorTable().erase(this);
  }
  if (SorvathHeap *heap = m_pHeap.load(std::memory_order_acquire)) {
    heap->GiveBack(m_nHeapBytes.load(std::memory_order_relaxed));
    heap->Release();
  }
}

LMonitorWords &LObject::MonitorWords() {
  m_bHasMonitorWords = true;
  return MonitorTable()[this];
}

bool LObject::TryAddRef() {
  if (LObjectSharing::BeginPlain()) {
    const int32_t count = m_nRefCount.load(std::memory_order_relaxed);
    if (count > 0) m_nRefCount.store(count + 1, std::memory_order_relaxed);
    LObjectSharing::EndPlain();
    return count > 0;
  }
  int32_t count = m_nRefCount.load(std::memory_order_relaxed);
  do {
    if (count <= 0) return false;
  } while (!m_nRefCount.compare_exchange_weak(count, count + 1, std::memory_order_relaxed));
  return true;
}

bool LObject::ChargeHeap(uint64_t bytes) {
  if (bytes == 0) return true;
  SorvathHeap *heap = m_pHeap.load(std::memory_order_acquire);
  if (heap == nullptr) {  // the first charge: for most objects the only one
    heap = CurrentSorvathHeap();
    if (heap == nullptr) return true;
    // Two threads charging a new object at once set one account between them; the running
    // machine holds its account meanwhile, and the object's own reference is taken once set.
    SorvathHeap *set = nullptr;
    if (m_pHeap.compare_exchange_strong(set, heap, std::memory_order_acq_rel, std::memory_order_acquire))
      heap->AddRef();
    else
      heap = set;
  }
  if (!heap->Charge(bytes)) return !RaiseHeapRefusal();
  m_nHeapBytes.fetch_add(bytes, std::memory_order_relaxed);
  if (heap->CollectionDue()) EndSliceForCollection();
  return true;
}

bool LObject::ChargeHeapFresh(uint64_t bytes) {
  if (bytes == 0) return true;
  if (m_pHeap.load(std::memory_order_relaxed) != nullptr) return ChargeHeap(bytes);
  SorvathHeap *heap = CurrentSorvathHeap();
  if (heap == nullptr) return true;
  m_pHeap.store(heap, std::memory_order_relaxed);
  heap->AddRef();
  if (!heap->Charge(bytes)) return !RaiseHeapRefusal();
  m_nHeapBytes.store(m_nHeapBytes.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
  if (heap->CollectionDue()) EndSliceForCollection();
  return true;
}

void LObject::GiveBackHeap(uint64_t bytes) {
  SorvathHeap *heap = m_pHeap.load(std::memory_order_acquire);
  if (heap == nullptr) return;
  uint64_t held = m_nHeapBytes.load(std::memory_order_relaxed);
  uint64_t taken = 0;
  do {
    taken = std::min(bytes, held);
    if (taken == 0) return;
  } while (!m_nHeapBytes.compare_exchange_weak(held, held - taken, std::memory_order_relaxed));
  heap->GiveBack(taken);
}

bool LObject::ChargeHeapTogether(LObject *const *objects, size_t count, uint64_t total,
                                 uint64_t (*bytesOf)(const LObject *)) {
  if (count == 0) return true;
  SorvathHeap *heap = CurrentSorvathHeap();
  if (heap == nullptr) return true;
  if (!heap->Charge(total)) return false;
  heap->AddRefs(static_cast<int64_t>(count));
  for (size_t i = 0; i < count; ++i) {
    LObject *object = objects[i];
    object->m_pHeap.store(heap, std::memory_order_relaxed);
    object->m_nHeapBytes.store(bytesOf(object), std::memory_order_relaxed);
  }
  if (heap->CollectionDue()) EndSliceForCollection();
  return true;
}

namespace {

// Deletions nest: an object's destructor releases what it holds, which may delete that in
// turn. A chain of objects each holding the next (a script's linked list of a million nodes)
// would nest one destructor per node until the stack ran out, so past a depth the deletions
// wait in a list of the deepest deletion under way, which takes them one after another. The
// list lives on that deletion's stack: nothing is left to destroy when the thread ends.
constexpr uint32_t kNestedDeleteDepth = 128;
constinit thread_local uint32_t t_deleteDepth = 0;
constinit thread_local std::vector<LObject *> *t_pendingDeletes = nullptr;

// Deletes the object; what its destructor releases past the depth is deleted after it, begun
// in the order a nested deletion would have begun it.
void DeleteObject(LObject *object) {
  uint32_t &depth = t_deleteDepth;
  if (depth + 1 < kNestedDeleteDepth) {
    ++depth;
    delete object;
    --depth;
    return;
  }
  if (depth >= kNestedDeleteDepth) {
    t_pendingDeletes->push_back(object);
    return;
  }
  // The deepest deletion that nests: what it releases past it waits here.
  std::vector<LObject *> pending;
  t_pendingDeletes = &pending;
  ++depth;
  delete object;
  // Each deletion's own releases come before what was waiting already, first released first.
  std::reverse(pending.begin(), pending.end());
  while (!pending.empty()) {
    LObject *next = pending.back();
    pending.pop_back();
    const size_t mark = pending.size();
    delete next;
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(mark), pending.end());
  }
  --depth;
  t_pendingDeletes = nullptr;
}

}  // namespace

void LObject::ReleaseRef(LObject *const *holder) {
  LObject *object = *holder;
  if (object == nullptr) return;
  if (object->DropCount() != 1) return;
  // Nothing else holds the object now: its flag and count are set without a locked exchange.
  if (!object->m_bFinalised.load(std::memory_order_relaxed)) {
    object->m_bFinalised.store(true, std::memory_order_relaxed);
    // Our own reference keeps the finaliser's takes and drops from reaching zero again; a
    // reference it keeps outlives this release.
    object->m_nRefCount.store(1, std::memory_order_relaxed);
    object->OnRelease();
    if (object->DropCount() != 1) return;
  }
  DeleteObject(object);
}

uint64_t LObject::GetElementCount() { return 0; }
LObject *LObject::GetElementAt(uint64_t) { return nullptr; }
LObject *LObject::GetElementAs(const char32_t *) { return nullptr; }
int64_t LObject::FindElementAs(const char32_t *) { return -1; }
const char32_t *LObject::GetElementNameAt(LString &, uint64_t) { return nullptr; }
LType LObject::GetElementTypeAt(uint64_t index) {
  LObjPtr element = LObjPtr::Adopt(GetElementAt(index));
  return LType(LType::typeObject, 0, element ? element->GetClass() : nullptr);
}

LType LObject::GetElementTypeAs(const char32_t *name) {
  LObjPtr element = LObjPtr::Adopt(GetElementAs(name));
  return LType(LType::typeObject, 0, element ? element->GetClass() : nullptr);
}

void LObject::SetElementTypeAt(uint64_t, const LType &) {}
void LObject::SetElementTypeAs(const char32_t *, const LType &) {}

LObject *LObject::SetElementAt(uint64_t, LObject *object) { return object; }
LObject *LObject::SetElementAs(const char32_t *, LObject *object) { return object; }
LObject *LObject::GetBufferPointer() { return nullptr; }
bool LObject::AsInteger(int64_t &) { return false; }
bool LObject::AsDouble(double &) { return false; }

bool LObject::ToString(LString &text) {
  text = LString();
  return true;
}

bool LObject::ToExpression(LString &text, uint64_t) { return ToString(text); }

LObject *LObject::Clone() { return new LObject(m_pClass); }
LObject *LObject::Duplicate() { return new LObject(m_pClass); }

void LObject::OnRelease() noexcept {
  if (m_pClass == nullptr) return;
  OnReleaseObjectFn notify = g_pfnOnReleaseObject.load(std::memory_order_acquire);
  if (notify != nullptr) notify(m_pClass, this);
}

void LObject::Dispose() {}

}  // namespace Sorvath
