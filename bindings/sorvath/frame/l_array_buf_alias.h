// Script memory over engine memory the buffer does not own (locked pixels, a material's face
// attributes, a vertex buffer's primitives). It keeps its owner alive, so the bytes never
// dangle, and it can be revoked: from then on it shows 0 bytes and every pointer on it raises
// PointerOutOfBoundsException instead of reaching memory the engine took back.
//
// Pointers read the address without a lock, so a revoke on another thread (the tick freeing an
// image) can meet a read that took the address just before. Bytes given to KeepBytes stay until
// the alias itself goes, which is after every pointer on it: such a read still finds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "sorvath/vm/l_array_buffer.h"

namespace Sorvath {

class LArrayBufAlias : public LArrayBuffer {
 public:
  LArrayBufAlias(void *address, size_t bytes, std::shared_ptr<Object> owner);
  ~LArrayBufAlias() override;

  uint8_t *GetBufferPointer() override;
  size_t GetBufferBytes() const override;

  // Empties the alias and tells its pointers; the owner is let go afterwards.
  void Revoke();
  // Holds what keeps the bytes (a reference on locked pixels) for the alias's whole life, past
  // a revoke.
  void KeepBytes(std::shared_ptr<void> keeper);
  bool IsRevoked() const;

 private:
  mutable std::mutex m_mutex;
  uint8_t *m_pAddress;
  size_t m_nBytes;
  std::shared_ptr<Object> m_spOwner;
  std::shared_ptr<void> m_spBytes;
};

// The aliases handed out over one engine object, revoked together or newest first.
class LAliasSet {
 public:
  void Add(const std::shared_ptr<LArrayBufAlias> &alias);
  // Revokes the newest alias still open (a nested lock ends innermost first).
  void RevokeNewest();
  void RevokeAll();

 private:
  std::mutex m_mutex;
  std::vector<std::weak_ptr<LArrayBufAlias>> m_vecAliases;
};

}  // namespace Sorvath
