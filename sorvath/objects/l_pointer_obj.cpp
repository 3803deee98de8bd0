/*
 * Keeps a pointer object's window on a shared byte buffer current, and loads, stores, copies and
 * prints values through it. SetPointer and AssignPointer both end in PointAt, which fills the
 * object's own fields or publishes a separate window that readers pick up through Window(). When a
 * buffer's storage moves, OnBufferReallocated refreshes the window under the same link lock
 * PointAt holds while publishing. Value access asks for an address relative to the position and
 * gets null outside the window. StoreValueAs recurses through containers, while printing recurses
 * through temporary pointers to the members. The type class hooks supply families, layouts and
 * element types.
 */
#include "sorvath/objects/l_pointer_obj.h"

#include <algorithm>
#include <cstring>

#include "sorvath/classes/l_arrangement.h"
#include "sorvath/objects/container_visit.h"
#include "sorvath/objects/integer_expression.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/object_sharing.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/objects/typed_memory.h"
#include "sorvath/text/l_string.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_value.h"
#include "sorvath/types/type_class_hooks.h"

namespace Sorvath {

namespace {

// A null class or an unset hook gives -1, so callers can compare the result without checking
// either first.
int FamilyOf(const LClass *cls) {
  const auto &hooks = GetTypeClassHooks();
  return cls != nullptr && hooks.pfnFamilyOf != nullptr ? hooks.pfnFamilyOf(cls) : -1;
}

// Guards the load and store tables indexed by kind: a negative kind or one past the end would read
// outside them.
bool IsPrimitiveKind(int kind) { return kind >= 0 && kind < kPrimitiveKinds; }

// The class of a structure or data-array type: its own, or the machine's standard one.
LClass *FamilyClass(const LType &type, int family) {
  // Serves as test and look-up in one: null means the type is not of the family, whether it was
  // marked with the family directly or as an object of such a class.
  if (type.m_type == family) return type.GetClass();
  if (type.m_type == LType::typeObject && type.m_pClass != nullptr &&
      FamilyOf(type.m_pClass) == family) {
    return type.m_pClass;
  }
  return nullptr;
}

}  // namespace

// A window published when the pointer was pointed elsewhere, with the one it replaced.
struct LPointerObj::Published : LPointerWindow {
  // A raw link: nothing frees a replaced window before the pointer's destructor walks the chain.
  Published *older = nullptr;
};

LPointerObj::LPointerObj(LClass *cls) : LObject(cls) {}

LPointerObj::~LPointerObj() {
  const LPointerWindow &window = Window();
  // Only the latest window's buffer can still have this object linked, since PointAt detaches from
  // the former one at each change. The link must go before the object does, or a later move would
  // call into freed memory.
  if (window.m_spBuffer != nullptr) window.m_spBuffer->DetachLink(this);
  // One by one: a pointer pointed elsewhere many times holds a long chain.
  for (auto *published = static_cast<Published *>(m_pPublished.load(std::memory_order_relaxed)); published != nullptr;) {
    Published *older = published->older;
    delete published;
    published = older;
  }
}

void LPointerObj::PointAt(const std::shared_ptr<LArrayBuffer> &buffer, uint64_t pos, uint64_t lower,
                          uint64_t upper) {
  // Two threads re-pointing at once would otherwise both take the same head of the chain and one
  // window would be lost. This lock comes before the buffer's link lock; taking them the other way
  // round could deadlock.
  LSpinLocker pointing(m_lockPointing);
  auto *const current = static_cast<Published *>(m_pPublished.load(std::memory_order_relaxed));
  LPointerWindow &now = current != nullptr ? *static_cast<LPointerWindow *>(current) : *this;
  // The object's own fields take the window while no other thread can read them: before the
  // sharing, or while the pointer is being made (it stands nowhere yet). Otherwise the new window
  // is made aside and published whole.
  const bool inPlace = current == nullptr && (!LObjectSharing::Sharing() || (now.m_spBuffer == nullptr && now.m_pData == nullptr));
  Published *const made = inPlace ? nullptr : new Published();
  LPointerWindow &target = inPlace ? now : *made;
  // Kept as a bare address: in place, the assignment to m_spBuffer below may free the former
  // buffer, so after that it is only compared, never followed.
  LArrayBuffer *const former = now.m_spBuffer.get();
  // Pointing elsewhere within the same buffer keeps the existing link: nothing is detached here
  // and nothing attached below.
  if (former != nullptr && former != buffer.get()) {
    if (inPlace) {
      former->DetachLink(this);
    } else {
      former->DetachLinkLeavingReaders(this);
    }
  }
  target.m_spBuffer = buffer;  // in place, the former buffer goes; aside, the old window keeps it
  auto fill = [&] {
    const uint64_t size = buffer != nullptr ? buffer->GetBufferBytes() : 0;
    target.m_nBufSize = size;
    target.m_iPos = pos;
    target.m_iLower = lower;
    // Only the upper bound is clamped. With a 64-byte buffer, offset 8 and 100 bytes give an upper
    // bound of 64, not 108. Offset 80 leaves lower at 80 above upper at 64, a window in which no
    // index passes AddressIn.
    target.m_iUpper = upper < size ? upper : size;
    target.m_pData = buffer != nullptr ? buffer->GetBufferPointer() : nullptr;
    if (made != nullptr) {
      made->older = current;
      // The release store comes after every field and the older link are written; it pairs with
      // the acquire load in Window(), so a reader that sees the window sees it filled.
      m_pPublished.store(made, std::memory_order_release);
      // A fast path reading the object's own fields finds no window now and takes Window().
      if (current == nullptr) m_pData = nullptr;
    }
  };
  // Without a buffer there is no link lock to take and no move to miss; the window gets size 0 and
  // a null address.
  if (buffer == nullptr) {
    fill();
    return;
  }
  // Under the buffer's link lock: no move falls between reading its address and publishing it.
  LArrayBuffer::LinkHold hold(*buffer);
  // Attached under the same hold that reads the address, so any move after the hold ends reaches
  // this pointer.
  if (former != buffer.get()) hold.Attach(this);
  fill();
}

void LPointerObj::SetPointer(std::shared_ptr<LArrayBuffer> buffer, uint64_t offset,
                             uint64_t bytes) {
  // The sum stops at the maximum instead of wrapping: offset 16 with UINT64_MAX bytes would wrap
  // to 15, below the offset. PointAt then lowers the end to the buffer's size.
  const uint64_t end = bytes > UINT64_MAX - offset ? UINT64_MAX : offset + bytes;
  PointAt(buffer, offset, offset, end);
}

void LPointerObj::AssignPointer(const LPointerObj &other) {
  // Re-pointing at its own place would change nothing, yet add one more window to the chain once
  // sharing is on.
  if (&other == this) return;
  // Taken once, so that buffer, position and bounds all come from one window even if the other
  // pointer is pointed elsewhere meanwhile.
  const LPointerWindow &from = other.Window();
  // The address and size come from the buffer itself, under its lock: a move the other pointer
  // has not been told of yet still reaches this one.
  const std::shared_ptr<LArrayBuffer> buffer = from.m_spBuffer;
  PointAt(buffer, from.m_iPos, from.m_iLower, from.m_iUpper);
}

void LPointerObj::OnBufferReallocated(LArrayBuffer &buffer) {
  // Called under the buffer's link lock, which every publishing of a window on it holds too.
  auto &window = const_cast<LPointerWindow &>(Window());
  // The pointer may stand in another buffer by now; news of the one it left must not touch the
  // current window.
  if (window.m_spBuffer.get() != &buffer) return;
  // The bound first, the address last: a reader that sees the new address sees the new bound.
  const uint64_t bytes = buffer.GetBufferBytes();
  window.m_nBufSize = bytes;
  // The bound never rises here. A buffer going from 64 bytes to 32 and back to 64 leaves a window
  // that ended at 64 ending at 32.
  if (window.m_iUpper > bytes) window.m_iUpper = bytes;
  window.m_pData = buffer.GetBufferPointer();
}

int64_t LPointerObj::LoadIntegerAt(uint64_t offset, int kind) {
  // The kind is tested before it is used for the size or the table, so an unknown kind raises the
  // same exception as a range outside the window.
  uint8_t *at = IsPrimitiveKind(kind) ? AddressPastPosition(offset, LType::PrimitiveSizeOf(kind)) : nullptr;
  if (at == nullptr) {
    ThrowExceptionInCurrent(kPointerOutOfBoundsMessage, kPointerOutOfBoundsException);
    return 0;
  }
  return s_pfnLoadInteger[kind](at);
}

double LPointerObj::LoadDoubleAt(uint64_t offset, int kind) {
  uint8_t *at = IsPrimitiveKind(kind) ? AddressPastPosition(offset, LType::PrimitiveSizeOf(kind)) : nullptr;
  if (at == nullptr) {
    ThrowExceptionInCurrent(kPointerOutOfBoundsMessage, kPointerOutOfBoundsException);
    return 0.0;
  }
  return s_pfnLoadDouble[kind](at);
}

// The source is looked at first: an array is spread over consecutive places, whatever the
// destination. Otherwise the destination decides between a primitive and a structure. False does
// not mean untouched, as items stored before or after a failing one stay written.
bool LPointerObj::StoreValueAs(uint64_t offset, const LType &type, const LValue &value) {
  const auto &hooks = GetTypeClassHooks();
  const int source = value.m_type.m_type;
  LObject *object = value.m_pObject.Get();
  if (source == LType::typeArray ||
      (source == LType::typeObject && FamilyOf(value.m_type.m_pClass) == LType::typeArray)) {
    if (object == nullptr) return false;
    LContainerVisit visit(object);
    // An array that contains itself would otherwise recurse without end.
    if (visit.IsRepeat()) return false;
    LType element = type;
    // For a data array the items take its element type; for other types each item takes the type
    // itself. With a 4-byte type at offset 8, three items land at 8, 12 and 16.
    if (LClass *dataArray = FamilyClass(type, LType::typeDataArray)) {
      if (hooks.pfnElementTypeOf == nullptr) return false;
      element = hooks.pfnElementTypeOf(dataArray);
    }
    const uint64_t step = element.GetSizeOf();
    bool stored = true;
    const uint64_t count = object->GetElementCount();
    for (uint64_t i = 0; i < count; ++i, offset += step) {
      LObjPtr item = LObjPtr::Adopt(object->GetElementAt(i));
      // A null item leaves its bytes as they were; the offset still advances, so later items keep
      // their places.
      if (!item) continue;
      LValue itemValue(LType(LType::typeObject, 0, item->GetClass()), item.Get());
      if (!StoreValueAs(offset, element, itemValue)) stored = false;
    }
    return stored;
  }

  const int kind = type.m_type;
  if (IsPrimitiveKind(kind)) {
    uint8_t *const at = AddressPastPosition(offset, LType::PrimitiveSizeOf(kind));
    if (at == nullptr) return false;
    if (kind >= LType::typeInt8 && kind <= LType::typeUint64) {
      int64_t v = 0;
      if (source >= LType::typeInt8 && source <= LType::typeUint64) {
        v = value.GetInt();
      } else if (source == LType::typeFloat || source == LType::typeDouble) {
        v = DoubleToInt64(value.GetDouble());
      } else if (source == LType::typeBoolean) {
        // Only the low byte counts. An integer destination gets that byte's value, while a
        // floating one below gets just 1.0 or 0.0.
        v = static_cast<int64_t>(value.m_value & 0xFF);
      } else if (object == nullptr || !object->AsInteger(v)) {
        // A value with no integer form is written as zero and still reported as stored.
        v = 0;
      }
      s_pfnStoreInteger[kind](at, v);
      return true;
    }
    if (kind == LType::typeFloat || kind == LType::typeDouble) {
      double d = 0.0;
      if (source >= LType::typeInt8 && source <= LType::typeUint64) {
        d = static_cast<double>(value.GetInt());
      } else if (source == LType::typeFloat || source == LType::typeDouble) {
        d = value.GetDouble();
      } else if (source == LType::typeBoolean) {
        d = (value.m_value & 0xFF) != 0 ? 1.0 : 0.0;
      } else if (object == nullptr || !object->AsDouble(d)) {
        d = 0.0;
      }
      s_pfnStoreDouble[kind](at, d);
      return true;
    }
    return false;  // boolean destinations are not stored this way
  }

  // Members are matched by name, not by order. A name the layout lacks makes the result false but
  // the rest are still stored; layout members the source lacks keep their bytes.
  if (LClass *structure = FamilyClass(type, LType::typeStructure)) {
    if (object == nullptr || hooks.pfnLayoutOf == nullptr) return false;
    const LArrangementBuffer *layout = hooks.pfnLayoutOf(structure);
    if (layout == nullptr) return false;
    LContainerVisit visit(object);
    if (visit.IsRepeat()) return false;
    bool stored = true;
    const uint64_t count = object->GetElementCount();
    for (uint64_t i = 0; i < count; ++i) {
      LString name;
      if (object->GetElementNameAt(name, i) == nullptr) {
        stored = false;
        continue;
      }
      LObjPtr item = LObjPtr::Adopt(object->GetElementAt(i));
      if (!item) continue;
      LArrangement::Desc desc;
      if (!layout->GetDescAs(name.c_str(), desc)) {
        stored = false;
        continue;
      }
      LValue itemValue(LType(LType::typeObject, 0, item->GetClass()), item.Get());
      // Offsets add up through nested structures: a member at 4 in a structure stored at 16 is
      // written at 20.
      if (!StoreValueAs(offset + desc.offset, desc.type, itemValue)) stored = false;
    }
    return stored;
  }
  return false;
}

bool LPointerObj::CopyBytes(LPointerObj &destination, const LPointerObj &source, int64_t bytes) {
  if (bytes < 0) return false;
  const auto n = static_cast<uint64_t>(bytes);
  const LPointerWindow &to = destination.Window();
  const LPointerWindow &from = source.Window();
  // Both ranges are checked before any byte moves. A zero count passes at the very end of a window
  // but still fails for a pointer without an address.
  uint8_t *const target = to.AddressIn(to.m_iPos, n);
  const uint8_t *const origin = from.AddressIn(from.m_iPos, n);
  if (target == nullptr || origin == nullptr) return false;
  // Both pointers may stand in the same buffer with overlapping ranges, which memcpy does not
  // allow.
  if (n != 0) std::memmove(target, origin, n);
  return true;
}

LType LPointerObj::GetElementType() const {
  const auto &hooks = GetTypeClassHooks();
  if (FamilyOf(m_pClass) != LType::typePointer || hooks.pfnElementTypeOf == nullptr) {
    return LType(LType::typeUnused);
  }
  return hooks.pfnElementTypeOf(m_pClass);
}

// Counts bytes from the position to the upper bound, not elements of the pointed type: position 16
// with upper bound 64 gives 48.
uint64_t LPointerObj::GetElementCount() {
  const LPointerWindow &window = Window();
  // Read once, as a move may lower the bound between the comparison and the subtraction, which
  // would then wrap to a huge count.
  const uint64_t upper = window.m_iUpper;
  return upper >= window.m_iPos ? upper - window.m_iPos : 0;
}

LObject *LPointerObj::GetBufferPointer() {
  // The caller receives a reference of its own to release.
  AddRef();
  return this;
}

// Unlike LoadIntegerAt, a failed read raises no exception; the value is left alone and false
// returned.
bool LPointerObj::AsInteger(int64_t &value) {
  const int kind = GetElementType().m_type;
  uint8_t *at = IsPrimitiveKind(kind) ? AddressPastPosition(0, LType::PrimitiveSizeOf(kind)) : nullptr;
  if (at == nullptr) return false;
  value = s_pfnLoadInteger[kind](at);
  return true;
}

bool LPointerObj::AsDouble(double &value) {
  const int kind = GetElementType().m_type;
  uint8_t *at = IsPrimitiveKind(kind) ? AddressPastPosition(0, LType::PrimitiveSizeOf(kind)) : nullptr;
  if (at == nullptr) return false;
  value = s_pfnLoadDouble[kind](at);
  return true;
}

bool LPointerObj::ToString(LString &text) { return ToExpression(text, 0); }

// Writes the value pointed at, not the address. A place that cannot be read gives "null" and true;
// false is left for classes and element types that have no text form.
bool LPointerObj::ToExpression(LString &text, uint64_t flags) {
  if (PositionAddress() == 0) {
    text = LString(U"null");
    return true;
  }
  if (FamilyOf(m_pClass) != LType::typePointer) return false;
  const LType element = GetElementType();
  const bool compact = (flags & 1) != 0;
  const uint8_t *const at = AddressPastPosition(0, element.GetSizeOf());
  // A position exactly at the window's end passes PositionAddress but has no room for an element,
  // so it ends here.
  if (at == nullptr) {
    text = LString(U"null");
    return true;
  }
  const int kind = element.m_type;
  if (kind == LType::typeBoolean) {
    text = LString(*at != 0 ? U"true" : U"false");
    return true;
  }
  if (kind >= LType::typeInt8 && kind <= LType::typeUint64) {
    FormatIntegerExpression(text, s_pfnLoadInteger[kind](at));
    return true;
  }
  if (kind == LType::typeFloat || kind == LType::typeDouble) {
    text.SetNumberOf(14, true, s_pfnLoadDouble[kind](at));
    return true;
  }
  if (LClass *structure = FamilyClass(element, LType::typeStructure)) {
    return StructureExpression(text, compact, structure);
  }
  if (LClass *dataArray = FamilyClass(element, LType::typeDataArray)) {
    return DataArrayExpression(text, compact, dataArray);
  }
  return false;
}

bool LPointerObj::StructureExpression(LString &text, bool compact, LClass *structure) {
  const auto &hooks = GetTypeClassHooks();
  const LArrangementBuffer *layout =
      hooks.pfnLayoutOf != nullptr ? hooks.pfnLayoutOf(structure) : nullptr;
  if (layout == nullptr || hooks.pfnPointerClassFor == nullptr) return false;
  LContainerVisit visit(this);
  if (visit.IsRepeat()) return false;
  const LPointerWindow &window = Window();
  LString out(compact ? U"{" : U"{ ");
  bool first = true;
  for (const std::u32string &name : layout->GetOrderedNames()) {
    if (!first) out.Append(LString(compact ? U"," : U", "));
    first = false;
    if (compact) {
      out.Append(LString(U"\""));
      if (!name.empty()) out.Append(LStringParser::EscapeString(name.c_str(), name.size()));
      out.Append(LString(U"\":"));
    } else {
      out.Append(LString(name));
      out.Append(LString(U": "));
    }
    LArrangement::Desc desc;
    if (!layout->GetDescAs(name.c_str(), desc)) continue;
    LObjPtr member = LObjPtr::Adopt(new LPointerObj(hooks.pfnPointerClassFor(m_pClass, desc.type)));
    auto *pointer = static_cast<LPointerObj *>(member.Get());
    pointer->SetPointer(window.m_spBuffer, 0, UINT64_MAX);  // the whole buffer
    // The position is set directly after SetPointer, which leaves the lower bound at 0 and the
    // upper at the buffer's end. Writing the field is allowed only because this new pointer is not
    // shared yet. Position 16 and member offset 4 give 20.
    pointer->m_iPos = window.m_iPos + desc.offset;
    LString part;
    if (pointer->ToString(part)) out.Append(part);
  }
  out.Append(LString(compact ? U"}" : U" }"));
  text = std::move(out);
  return true;
}

bool LPointerObj::DataArrayExpression(LString &text, bool compact, LClass *dataArray) {
  const auto &hooks = GetTypeClassHooks();
  if (hooks.pfnElementTypeOf == nullptr || hooks.pfnPointerClassFor == nullptr) return false;
  LContainerVisit visit(this);
  if (visit.IsRepeat()) return false;
  const LType element = hooks.pfnElementTypeOf(dataArray);
  // Without the dimension hook the count is 0 and only the brackets are written.
  const uint64_t count = std::min<uint64_t>(
      hooks.pfnFirstDimensionOf != nullptr ? hooks.pfnFirstDimensionOf(dataArray) : 0,
      MaxSorvathElements());
  const uint64_t step = element.GetSizeOf();
  // One temporary pointer serves the whole array, its position moved on by a step per element.
  LObjPtr holder = LObjPtr::Adopt(new LPointerObj(hooks.pfnPointerClassFor(m_pClass, element)));
  auto *pointer = static_cast<LPointerObj *>(holder.Get());
  const LPointerWindow &window = Window();
  pointer->SetPointer(window.m_spBuffer, 0, UINT64_MAX);
  pointer->m_iPos = window.m_iPos;
  // The compact form uses braces for arrays too: 1, 2 and 3 come out as {1,2,3}, otherwise as [ 1,
  // 2, 3 ].
  LString out(compact ? U"{" : U"[ ");
  // Elements past the buffer write "null"; the count still ends the walk.
  for (uint64_t i = 0; i < count; ++i, pointer->m_iPos += step) {
    if (i != 0) out.Append(LString(compact ? U"," : U", "));
    LString part;
    if (pointer->ToString(part)) out.Append(part);
    // Stops after the first element that does not fit. With 4-byte elements, a 12-byte buffer and
    // position 0, a count of 100 writes three values and one "null". A zero step would never
    // advance, so it ends after one element.
    if (step == 0 || pointer->m_iPos + step > window.m_nBufSize) break;
  }
  out.Append(LString(compact ? U"}" : U" ]"));
  text = std::move(out);
  return true;
}

// The new pointer has the same buffer, position and window but reads the bytes as the target's
// element type. Only the target's family is checked, not whether the element types agree.
LObject *LPointerObj::CastClassTo(LClass *target) {
  if (FamilyOf(target) != LType::typePointer) return nullptr;
  auto *pointer = new LPointerObj(target);
  pointer->AssignPointer(*this);
  return pointer;
}

// The clone is linked to the same buffer, so writes through either pointer show in both; pointing
// one elsewhere leaves the other.
LObject *LPointerObj::Clone() {
  auto *pointer = new LPointerObj(m_pClass);
  pointer->AssignPointer(*this);
  return pointer;
}

LObject *LPointerObj::Duplicate() { return Clone(); }

}  // namespace Sorvath
