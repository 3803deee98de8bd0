// Typed loads and stores between slots and memory, the checked resolution of pointer objects to
// raw addresses, and the windows raw addresses are pinned to.
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "sorvath/objects/l_generic_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/vm/l_array_buf_storage.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_stack_buffer.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "sorvath/vm/member_address.h"

namespace Sorvath {

namespace {

// Two script threads may share a field without a lock: an aligned word is read and written as
// a relaxed atomic (a plain move on x86-64), so a race in the script gives one value or the
// other, never a data race of the engine's own. An unaligned one is copied.
template <typename T>
bool AlignedFor(const void *address) {
  return reinterpret_cast<uintptr_t>(address) % alignof(T) == 0;
}

template <typename T>
T Read(const void *address) {
  if (AlignedFor<T>(address)) {
    return std::atomic_ref<T>(*static_cast<T *>(const_cast<void *>(address))).load(std::memory_order_relaxed);
  }
  T value;
  std::memcpy(&value, address, sizeof(T));
  return value;
}

template <typename T>
void Write(void *address, T value) {
  if (AlignedFor<T>(address)) {
    std::atomic_ref<T>(*static_cast<T *>(address)).store(value, std::memory_order_relaxed);
    return;
  }
  std::memcpy(address, &value, sizeof(T));
}

template <typename T>
uint64_t LoadAs(const void *address) {
  // Signed kinds sign-extend, unsigned ones zero-extend, through the 64-bit type of their sign.
  if constexpr (std::is_signed_v<T>) {
    return static_cast<uint64_t>(static_cast<int64_t>(Read<T>(address)));
  } else {
    return static_cast<uint64_t>(Read<T>(address));
  }
}

uint64_t LoadFloat(const void *address) {
  return std::bit_cast<uint64_t>(static_cast<double>(Read<float>(address)));
}

template <typename T>
void StoreAs(void *address, const uint64_t *slot) {
  Write<T>(address, static_cast<T>(*slot));
}

void StoreFloat(void *address, const uint64_t *slot) {
  Write<float>(address, static_cast<float>(std::bit_cast<double>(*slot)));
}

uint64_t SlotUnchanged(const uint64_t *slot) { return *slot; }

// A local of kind float keeps the float's bits; its load reads them back as a double.
uint64_t SlotToFloatStorage(const uint64_t *slot) {
  return std::bit_cast<uint32_t>(static_cast<float>(std::bit_cast<double>(*slot)));
}

}  // namespace

const uint8_t LContext::s_nPrimitiveSize[kKinds] = {1, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 8, 8, 8,
                                                    8, 8, 8, 8, 8, 8, 8, 8, 8};

#define SORVATH_WIDE8 &LoadAs<uint64_t>
const LContext::LoadValueFn LContext::s_pfnLoadValue[kKinds] = {
    &LoadAs<uint8_t>,  &LoadAs<int8_t>,  &LoadAs<uint8_t>,  &LoadAs<int16_t>, &LoadAs<uint16_t>,
    &LoadAs<int32_t>,  &LoadAs<uint32_t>, &LoadAs<int64_t>, &LoadAs<uint64_t>, &LoadFloat,
    SORVATH_WIDE8,     SORVATH_WIDE8,    SORVATH_WIDE8,     SORVATH_WIDE8,    SORVATH_WIDE8,
    SORVATH_WIDE8,     SORVATH_WIDE8,    SORVATH_WIDE8,     SORVATH_WIDE8,    SORVATH_WIDE8,
    SORVATH_WIDE8,     SORVATH_WIDE8,    SORVATH_WIDE8};
#undef SORVATH_WIDE8

#define SORVATH_SAME &SlotUnchanged
const LContext::SlotToStorageFn LContext::s_pfnSlotToStorage[kKinds] = {
    SORVATH_SAME, SORVATH_SAME, SORVATH_SAME, SORVATH_SAME, SORVATH_SAME, SORVATH_SAME,
    SORVATH_SAME, SORVATH_SAME, SORVATH_SAME, &SlotToFloatStorage, SORVATH_SAME, SORVATH_SAME,
    SORVATH_SAME, SORVATH_SAME, SORVATH_SAME, SORVATH_SAME, SORVATH_SAME, SORVATH_SAME,
    SORVATH_SAME, SORVATH_SAME, SORVATH_SAME, SORVATH_SAME, SORVATH_SAME};
#undef SORVATH_SAME

#define SORVATH_WIDE8 &StoreAs<uint64_t>
const LContext::StoreValueFn LContext::s_pfnStoreValue[kKinds] = {
    &StoreAs<uint8_t>,  &StoreAs<uint8_t>,  &StoreAs<uint8_t>, &StoreAs<uint16_t>,
    &StoreAs<uint16_t>, &StoreAs<uint32_t>, &StoreAs<uint32_t>, &StoreAs<uint64_t>,
    &StoreAs<uint64_t>, &StoreFloat,        SORVATH_WIDE8,      SORVATH_WIDE8,
    SORVATH_WIDE8,      SORVATH_WIDE8,      SORVATH_WIDE8,      SORVATH_WIDE8,
    SORVATH_WIDE8,      SORVATH_WIDE8,      SORVATH_WIDE8,      SORVATH_WIDE8,
    SORVATH_WIDE8,      SORVATH_WIDE8,      SORVATH_WIDE8};
#undef SORVATH_WIDE8

namespace {

// An object that is a pointer itself (not a subclass, which may answer GetBufferPointer its own
// way) is its own buffer pointer: the stack slot that holds it keeps it alive while its address
// is worked out, so it is read without a reference taken and let go of for each use. So is the
// pointer a script object keeps to its data, once GetBufferPointer has made it.
// Type records compared by address, as DirectMemberAddress compares them.
LPointerObj *PlainPointer(LObject *object) {
  const std::type_info &type = typeid(*object);
  if (&type == &typeid(LPointerObj)) return static_cast<LPointerObj *>(object);
  // A script object's pointer to its data, once made, is kept by the object until it ends.
  if (&type == &typeid(LGenericObj)) return static_cast<LGenericObj *>(object)->m_pBufPointer.load(std::memory_order_acquire);
  return nullptr;
}

}  // namespace

bool ReadMembersInPlace(LObject *object, const int64_t *offsets, const uint8_t *kinds, int count, uint64_t *out) {
  // A script object whose data no pointer has reached yet (the usual receiver) is looked at
  // once; a pointer's window member by member, as its own reads find it.
  const uint8_t *data = nullptr;
  uint64_t size = 0;
  bool window = true;
  if (&typeid(*object) == &typeid(LGenericObj)) {
    auto *generic = static_cast<LGenericObj *>(object);
    if (generic->m_pBufPointer.load(std::memory_order_acquire) == nullptr) {
      const LArrayBufStorage *buf = generic->m_pBuf.get();
      if (buf == nullptr || buf->empty()) return false;
      data = buf->data();
      size = buf->size();
      window = false;
    }
  }
  for (int k = 0; k < count; ++k) {
    const uint8_t kind = kinds[k];
    const auto offset = static_cast<uint64_t>(offsets[k]);
    const uint64_t bytes = LContext::s_nPrimitiveSize[kind];
    const uint8_t *address;
    if (!window) {
      if (bytes > size || offset > size - bytes) return false;
      address = data + offset;
    } else {
      address = DirectMemberAddress(object, offset, bytes);
      if (address == nullptr) return false;
    }
    // As a member's load reads it: a word as a relaxed atomic where aligned.
    if (kind >= 7 && kind != 9 && reinterpret_cast<uintptr_t>(address) % 8 == 0) {
      out[k] = std::atomic_ref<uint64_t>(*reinterpret_cast<uint64_t *>(const_cast<uint8_t *>(address)))
                   .load(std::memory_order_relaxed);
    } else if (kind >= 7 && kind != 9) {
      std::memcpy(&out[k], address, 8);
    } else {
      out[k] = LContext::s_pfnLoadValue[kind](address);
    }
  }
  return true;
}

uint8_t *LContext::GetPointerAddress(uint64_t slot, uint64_t offset, uint64_t bytes,
                                     bool nullCheck) {
  LStackBuffer &stack = *m_spStack;
  if (slot >= stack.m_nTop) {
    ThrowIndexOutOfBounds();
    return nullptr;
  }
  auto *object = reinterpret_cast<LObject *>(stack.m_pWords[slot]);
  if (object == nullptr) {
    if (nullCheck) ThrowNullPointer();
    return nullptr;
  }
  if (uint8_t *direct = DirectMemberAddress(object, offset, bytes)) return direct;
  LObjPtr held;
  LPointerObj *p = PlainPointer(object);
  if (p == nullptr) {
    held = LObjPtr::Adopt(object->GetBufferPointer());
    p = dynamic_cast<LPointerObj *>(held.Get());
  }
  if (p == nullptr) {
    ThrowNullPointer();
    return nullptr;
  }
  uint8_t *address = AddressInPointerWindow(*p, offset, bytes);
  if (address == nullptr) ThrowNew(kPointerOutOfBoundsException, kPointerOutOfBoundsMessage);
  return address;
}

LPointerObj *LContext::NewPointerObj(const std::shared_ptr<LArrayBuffer> &buffer) {
  auto *pointer = new LPointerObj(m_pVM != nullptr ? m_pVM->m_pPointerClass : nullptr);
  pointer->SetPointer(buffer, 0, UINT64_MAX);
  return pointer;
}

LPointerObj *LContext::NewPointerObjOnMemory(const void *address, uint64_t bytes) {
  if (address == nullptr) return nullptr;
  auto storage = LArrayBufStorage::Make(static_cast<size_t>(bytes));
  if (bytes != 0) std::memcpy(storage->data(), address, static_cast<size_t>(bytes));
  return NewPointerObj(storage);
}

void LContext::PinWindow(uint64_t slot, uint8_t *address, uint64_t bytes) {
  // The pointer's buffer stays put for the frame that holds the address.
  auto *object = reinterpret_cast<LObject *>(Slots()[slot]);
  LObjPtr held;
  LPointerObj *p = PlainPointer(object);
  if (p == nullptr) {
    held = LObjPtr::Adopt(object->GetBufferPointer());
    p = static_cast<LPointerObj *>(held.Get());
  }
  (void)address;
  (void)bytes;
  PinPointerWindow(p->Window());
}

void LContext::PinPointerWindow(const LPointerWindow &window) {
  const int64_t frame = m_spStack->m_iFrameBase;
  const auto data = reinterpret_cast<uintptr_t>(static_cast<uint8_t *>(window.m_pData));
  const auto first = data + window.m_iLower;
  const auto end = data + window.m_iUpper;
  const LArrayBuffer *buffer = window.m_spBuffer.get();
  // The latest pins first: a loop's accesses meet the one they made.
  for (auto pin = m_vecPins.rbegin(); pin != m_vecPins.rend(); ++pin) {
    if (pin->Covers(frame, buffer, first, end)) return;
  }
  // The pin a return of this run parked serves again, still counted, for the same window: its
  // reference moves back without a count (a function called in a loop with its caller's array).
  if (m_parkedPin.buffer.get() == buffer && buffer != nullptr && m_parkedPin.first == first &&
      m_parkedPin.end == end) {
    Pin &pin = m_vecPins.emplace_back();
    pin.frame = frame;
    pin.first = first;
    pin.end = end;
    pin.buffer.swap(m_parkedPin.buffer);
    return;
  }
  window.m_spBuffer->Pin();
  // The reference kept from the last pin let go of serves again when it is to the same buffer.
  if (m_spLastUnpinned == window.m_spBuffer) {
    m_vecPins.push_back(Pin{frame, std::move(m_spLastUnpinned), first, end});
  } else {
    m_vecPins.push_back(Pin{frame, window.m_spBuffer, first, end});
  }
}

void LContext::PinFrameWindow(uint8_t *first, uint64_t bytes) {
  const int64_t frame = m_spStack->m_iFrameBase;
  const auto begin = reinterpret_cast<uintptr_t>(first);
  const uintptr_t end = begin + bytes;
  for (const Pin &pin : m_vecPins) {
    if (pin.frame == frame && pin.buffer == m_spStack && pin.first == begin && pin.end == end) return;
  }
  m_spStack->Pin();
  m_vecPins.push_back(Pin{frame, m_spStack, begin, end});
}

bool LContext::InPinnedWindow(uintptr_t address, uint64_t bytes) const {
  for (const Pin &pin : m_vecPins) {
    if (address >= pin.first && address <= pin.end && bytes <= pin.end - address) return true;
  }
  return false;
}

}  // namespace Sorvath
