// Pointer objects: a typed position in a shared byte buffer with a window of bytes it may
// touch. Every access is checked against the window; the buffer tells its pointers when its
// storage moves, so the cached address stays current and a shrunk buffer shrinks the window.
#pragma once

#include <cstdint>
#include <memory>

#include "sorvath/objects/l_object.h"
#include "sorvath/vm/l_array_buffer.h"

namespace Sorvath {

class LContext;
class LValue;

class LPointerObj : public LObject, public LBufferLink {
 public:
  explicit LPointerObj(LClass *cls);
  ~LPointerObj() override;

  // Points at offset in the buffer, the window reaching `bytes` further (within the buffer).
  void SetPointer(std::shared_ptr<LArrayBuffer> buffer, uint64_t offset, uint64_t bytes);
  void AssignPointer(const LPointerObj &other);
  void OnBufferReallocated(LArrayBuffer &buffer) override;

  // n bytes at byte index q lie inside the window.
  bool CanAccess(uint64_t q, uint64_t n) const;
  // Loads of a primitive kind at a byte offset from the position; outside the window they raise
  // PointerOutOfBoundsException and give 0.
  int64_t LoadIntegerAt(uint64_t offset, int kind);
  double LoadDoubleAt(uint64_t offset, int kind);
  // Converts the value to the type and writes it at the offset; false when it cannot.
  bool StoreValueAs(uint64_t offset, const LType &type, const LValue &value);
  // Moves bytes from the source's position to the destination's; false (nothing copied) for a
  // negative count or a range outside either window.
  static bool CopyBytes(LPointerObj &destination, const LPointerObj &source, int64_t bytes);

  // "copy" (bytes from argument 1 into this pointer) and "copyTo" (from this into argument 1).
  static void method_copy(LContext &context);
  static void method_copyTo(LContext &context);

  // The type pointed to, from the pointer's class.
  LType GetElementType() const;

  uint64_t GetElementCount() override;
  LObject *GetBufferPointer() override;
  bool AsInteger(int64_t &value) override;
  bool AsDouble(double &value) override;
  bool ToString(LString &text) override;
  bool ToExpression(LString &text, uint64_t flags) override;
  LObject *CastClassTo(LClass *target) override;
  bool CastsToItself(LClass *) override { return false; }
  LObject *Clone() override;
  LObject *Duplicate() override;

  std::shared_ptr<LArrayBuffer> m_spBuffer;
  uint8_t *m_pData = nullptr;
  uint64_t m_nBufSize = 0;
  uint64_t m_iPos = 0;
  uint64_t m_iLower = 0;
  uint64_t m_iUpper = 0;

 private:
  void Relink(const std::shared_ptr<LArrayBuffer> &buffer);
  bool StructureExpression(LString &text, bool compact, LClass *structure);
  bool DataArrayExpression(LString &text, bool compact, LClass *dataArray);
};

}  // namespace Sorvath
