/*
 * Lends engine memory to scripts as a buffer that can be withdrawn, and keeps its owner alive
 * until then. Each alias guards its state with its own mutex; the set holds weak pointers, so
 * listing an alias does not prolong its life.
 */
#include "bindings/sorvath/frame/l_array_buf_alias.h"

#include <utility>

namespace Sorvath {

// A null address forces the size to 0, and the alias counts as revoked from the start.
LArrayBufAlias::LArrayBufAlias(void *address, size_t bytes, std::shared_ptr<Object> owner)
    : m_pAddress(static_cast<uint8_t *>(address)),
      m_nBytes(address != nullptr ? bytes : 0),
      m_spOwner(std::move(owner)) {}

LArrayBufAlias::~LArrayBufAlias() = default;

uint8_t *LArrayBufAlias::GetBufferPointer() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_nBytes != 0 ? m_pAddress : nullptr;
}

size_t LArrayBufAlias::GetBufferBytes() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_nBytes;
}

bool LArrayBufAlias::IsRevoked() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_pAddress == nullptr;
}

void LArrayBufAlias::Revoke() {
  std::shared_ptr<Object> owner;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_pAddress == nullptr) return;
    m_pAddress = nullptr;
    m_nBytes = 0;
    // Swapped out, so the owner is released at the end of the function, outside the mutex.
    owner.swap(m_spOwner);
  }
  NotifyReallocated();
  // The owner (and with it perhaps the engine object) goes only once no pointer shows its bytes.
}

void LArrayBufAlias::KeepBytes(std::shared_ptr<void> keeper) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_spBytes = std::move(keeper);
}

void LAliasSet::Add(const std::shared_ptr<LArrayBufAlias> &alias) {
  std::lock_guard<std::mutex> hold(m_mutex);
  // Dead entries are dropped on each add, which keeps the list from growing without end.
  std::erase_if(m_vecAliases, [](const std::weak_ptr<LArrayBufAlias> &open) { return open.expired(); });
  m_vecAliases.push_back(alias);
}

void LAliasSet::RevokeNewest() {
  std::shared_ptr<LArrayBufAlias> newest;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    // Expired entries are popped on the way to the newest live one.
    while (!m_vecAliases.empty() && !newest) {
      newest = m_vecAliases.back().lock();
      m_vecAliases.pop_back();
    }
  }
  if (newest) newest->Revoke();
}

void LAliasSet::RevokeAll() {
  std::vector<std::weak_ptr<LArrayBufAlias>> open;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    open.swap(m_vecAliases);
  }
  // Newest first, with the set's mutex already released.
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if (std::shared_ptr<LArrayBufAlias> alias = it->lock()) alias->Revoke();
  }
}

}  // namespace Sorvath
