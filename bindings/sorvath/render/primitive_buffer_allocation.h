// A primitive buffer a script opened on a vertex buffer: the engine's arrays, handed to the
// script as aliases, and the vertex buffer's lock, held by the opening thread. It is closed
// exactly once: by addPrimitiveBuffer or freePrimitiveBuffer, by clearBuffer, when the
// script's run that opened it ends on the opening thread (a script exception ended it with the
// buffer still in a global, a script thread ended), or, when the script lets go of its aliases
// (the frame holding them unwound, the vertex buffer's wrapper was disposed), by its own end
// on the opening thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "bindings/sorvath/frame/l_array_buf_alias.h"
#include "bindings/sorvath/hosting/l_reference.h"
#include "common/movenagl/image/mgl_image_memory_charge.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "sorvath/objects/object.h"

namespace Sorvath {

class LContext;

class LPrimitiveAllocation : public Object {
 public:
  // charge: the arrays' bytes, counted against the image memory budget until they are given
  // back or become a mesh (TakeCharge).
  LPrimitiveAllocation(MovenaGL::S3DVertexBufferInterface *buffer, const MovenaGL::PrimitiveBuffer &record,
                       uint64_t indices, uint64_t vertices, MovenaGL::MGLImageMemoryCharge charge);
  ~LPrimitiveAllocation() override;

  // The allocation open on buffer by the calling thread, taken out of the open list (null when
  // none is): the caller closes it.
  static std::shared_ptr<LPrimitiveAllocation> TakeOpen(MovenaGL::S3DVertexBufferInterface *buffer);
  // Enters a new allocation in the open list, to be closed at the end of the context's run if
  // the script leaves it open.
  static void Register(MovenaGL::S3DVertexBufferInterface *buffer, const std::shared_ptr<LPrimitiveAllocation> &open,
                       LContext &context);

  const MovenaGL::PrimitiveBuffer &Record() const { return m_record; }
  uint64_t Indices() const { return m_nIndices; }
  uint64_t Vertices() const { return m_nVertices; }
  LAliasSet &Aliases() { return m_aliases; }

  // Hands the arrays to the engine as a mesh (record: the arrays the script's object still
  // names); false when the engine refused them. Either way the lock is let go.
  bool Add(MovenaGL::S3DMaterial *material, uint32_t flags, int32_t type, const MovenaGL::PrimitiveBuffer &record,
           uint64_t indices, uint64_t vertices);
  // Gives the arrays back and lets the lock go.
  bool Free();
  // Whether the run (a context's id) opened it on the calling thread.
  bool IsOpenedBy(uint64_t opener) const;
  // The count of the arrays, for the mesh they became (empty after a refusal or a free).
  MovenaGL::MGLImageMemoryCharge TakeCharge();

 private:
  MovenaGL::S3DVertexBufferInterface *Buffer() const;

  std::shared_ptr<LReference> m_spBuffer;  // not owning: a disposed wrapper lets its buffer go
  MovenaGL::PrimitiveBuffer m_record;
  uint64_t m_nIndices;
  uint64_t m_nVertices;
  std::thread::id m_thread = std::this_thread::get_id();
  uint64_t m_nOpener = 0;  // the opening context's id
  std::mutex m_mutex;
  bool m_bOpen = true;
  LAliasSet m_aliases;
  MovenaGL::MGLImageMemoryCharge m_charge;
};

}  // namespace Sorvath
