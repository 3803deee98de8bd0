// The address of `bytes` at `offset` in the data an object's pointer word reaches, for the two
// objects whose data the machine reads in place: a pointer itself, and a script object (through
// the pointer to its data once one is made, else its data as a pointer made now would span it).
// Null sends the access the general way, which raises what is wrong.
#pragma once

#include <atomic>
#include <cstdint>
#include <typeinfo>

#include "sorvath/objects/l_generic_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/vm/l_array_buf_storage.h"

namespace Sorvath {

// The pointer's window holds [pos, pos + bytes): unsigned, so a position that wrapped around
// lies below the window or past its end.
inline uint8_t *AddressInPointerWindow(const LPointerObj &p, uint64_t offset, uint64_t bytes) {
  return p.AddressPastPosition(offset, bytes);
}

// The type records of one program are one each: comparing their addresses spares the name
// comparison a mismatch costs, and a record met twice only sends the object the general way.
inline uint8_t *DirectMemberAddress(LObject *object, uint64_t offset, uint64_t bytes) {
  const std::type_info &type = typeid(*object);
  if (&type == &typeid(LPointerObj)) return AddressInPointerWindow(*static_cast<LPointerObj *>(object), offset, bytes);
  if (&type != &typeid(LGenericObj)) return nullptr;
  auto *generic = static_cast<LGenericObj *>(object);
  if (const LPointerObj *made = generic->m_pBufPointer.load(std::memory_order_acquire)) {
    return AddressInPointerWindow(*made, offset, bytes);
  }
  // No pointer made yet: one made now would span the whole data from its start, so the members
  // are reached without making one (an object made and dropped in a loop would make and drop a
  // pointer object each pass).
  LArrayBufStorage *data = generic->m_pBuf.get();
  if (data == nullptr || data->empty() || bytes > data->size() || offset > data->size() - bytes) return nullptr;
  return data->data() + offset;
}

// The `count` (1 or 2) plain members of `object` at `offsets`, of the machine kinds `kinds`, read
// into `out` as a member's load reads them, the object's data found once for all of them: false,
// with nothing read, where one is not in place (another kind of object, a member past its data).
// Out of line, for callers beside the run loop: a second caller in line in its file made the
// compiler stop putting the loop's own member reads in line.
bool ReadMembersInPlace(LObject *object, const int64_t *offsets, const uint8_t *kinds, int count, uint64_t *out);

}  // namespace Sorvath
