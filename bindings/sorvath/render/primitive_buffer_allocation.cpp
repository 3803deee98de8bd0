#include "bindings/sorvath/render/primitive_buffer_allocation.h"

#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "sorvath/vm/l_context.h"

namespace Sorvath {

namespace {

using MovenaGL::S3DVertexBufferInterface;

struct OpenList {
  std::mutex mutex;
  std::multimap<const void *, std::weak_ptr<LPrimitiveAllocation>> open;
  // Runs (by context id) whose end action is installed; they leave the set when they end.
  std::set<uint64_t> watched;
};

OpenList &Opened() {
  static OpenList *list = new OpenList();  // outlives every static wrapper
  return *list;
}

SSystem::SObject *ObjectPart(S3DVertexBufferInterface *buffer) {
  return static_cast<MovenaGL::S3DRenderBufferInterface *>(buffer);
}

}  // namespace

LPrimitiveAllocation::LPrimitiveAllocation(S3DVertexBufferInterface *buffer, const MovenaGL::PrimitiveBuffer &record,
                                           uint64_t indices, uint64_t vertices, MovenaGL::MGLImageMemoryCharge charge)
    : m_spBuffer(LReference::MakeReference(ObjectPart(buffer))),
      m_record(record),
      m_nIndices(indices),
      m_nVertices(vertices),
      m_charge(std::move(charge)) {}

// The script let go of every alias without closing: on the opening thread the arrays go back
// and the lock with them; another thread cannot end that thread's hold.
LPrimitiveAllocation::~LPrimitiveAllocation() {
  if (m_bOpen && m_thread == std::this_thread::get_id()) {
    if (S3DVertexBufferInterface *buffer = Buffer()) buffer->FreePrimitiveBuffer(&m_record);
  }
}

S3DVertexBufferInterface *LPrimitiveAllocation::Buffer() const {
  return static_cast<S3DVertexBufferInterface *>(m_spBuffer->GetTargetAs(BSL_RUNTIME_CLASS(S3DVertexBufferInterface)));
}

std::shared_ptr<LPrimitiveAllocation> LPrimitiveAllocation::TakeOpen(S3DVertexBufferInterface *buffer) {
  OpenList &list = Opened();
  std::shared_ptr<LPrimitiveAllocation> found;
  {
    std::lock_guard<std::mutex> hold(list.mutex);
    auto [first, last] = list.open.equal_range(buffer);
    for (auto it = first; it != last; ++it) {
      std::shared_ptr<LPrimitiveAllocation> open = it->second.lock();
      if (open && open->m_thread == std::this_thread::get_id()) {
        list.open.erase(it);
        found = std::move(open);
        break;
      }
    }
  }
  return found;
}

namespace {

// The context's run has ended: what it opened on this thread and left open is closed here,
// which lets the vertex buffers' locks go on the thread that holds them.
void CloseLeftOpen(uint64_t opener) {
  std::vector<std::shared_ptr<LPrimitiveAllocation>> left;
  {
    OpenList &list = Opened();
    std::lock_guard<std::mutex> hold(list.mutex);
    list.watched.erase(opener);
    for (auto it = list.open.begin(); it != list.open.end();) {
      std::shared_ptr<LPrimitiveAllocation> open = it->second.lock();
      if (open && open->IsOpenedBy(opener)) {
        left.push_back(std::move(open));
        it = list.open.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const std::shared_ptr<LPrimitiveAllocation> &open : left) open->Free();
}

}  // namespace

bool LPrimitiveAllocation::IsOpenedBy(uint64_t opener) const {
  return m_nOpener == opener && m_thread == std::this_thread::get_id();
}

void LPrimitiveAllocation::Register(S3DVertexBufferInterface *buffer, const std::shared_ptr<LPrimitiveAllocation> &open,
                                    LContext &context) {
  OpenList &list = Opened();
  std::lock_guard<std::mutex> hold(list.mutex);
  std::erase_if(list.open, [](const auto &entry) { return entry.second.expired(); });
  open->m_nOpener = context.RunId();
  list.open.emplace(buffer, open);
  if (list.watched.insert(context.RunId()).second) {
    context.m_vecAtEnd.push_back([key = context.RunId()] { CloseLeftOpen(key); });
  }
}

bool LPrimitiveAllocation::Add(MovenaGL::S3DMaterial *material, uint32_t flags, int32_t type,
                               const MovenaGL::PrimitiveBuffer &record, uint64_t indices, uint64_t vertices) {
  int32_t status = 1;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (!m_bOpen) return false;
    m_bOpen = false;
    S3DVertexBufferInterface *buffer = Buffer();
    if (buffer != nullptr) status = buffer->AddPrimitiveBuffer(material, flags, type, &record, indices, vertices);
    if (status != 0) m_charge.Release();
  }
  // The memory belongs to the mesh now (or went back on a refusal).
  m_aliases.RevokeAll();
  return status == 0;
}

bool LPrimitiveAllocation::Free() {
  int32_t status = 1;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (!m_bOpen) return false;
    m_bOpen = false;
    if (S3DVertexBufferInterface *buffer = Buffer()) status = buffer->FreePrimitiveBuffer(&m_record);
    m_charge.Release();
  }
  m_aliases.RevokeAll();
  return status == 0;
}

MovenaGL::MGLImageMemoryCharge LPrimitiveAllocation::TakeCharge() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return std::move(m_charge);
}

}  // namespace Sorvath
