#include "sorvath/vm/l_argument_reader.h"

#include <algorithm>
#include <bit>
#include <typeinfo>
#include <utility>

#include "sorvath/objects/l_native_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_stack_buffer.h"

namespace Sorvath {

void LArgumentReader::LetGoOfKept() {
  while (!m_vecKeep.empty()) m_vecKeep.pop_back();  // last taken first
  while (m_nInlineKept != 0) {
    LObject *object = m_apInlineKeep[--m_nInlineKept];
    if (object != nullptr) LObject::ReleaseRef(&object);
  }
}

void LArgumentReader::Keep(LObjPtr object) {
  if (m_nInlineKept < kInlineKeep) {
    m_apInlineKeep[m_nInlineKept++] = object.Detach();
  } else {
    m_vecKeep.push_back(std::move(object));
  }
}

bool LArgumentReader::HasArgument(uint64_t index) const {
  const LStackBuffer *stack = m_context.m_spStack.get();
  if (stack == nullptr || stack->m_iArgBase < 0) return false;
  const uint64_t base = static_cast<uint64_t>(stack->m_iArgBase);
  // Below the top and inside the slots, however the registers were left.
  return index < stack->m_nTop - std::min(base, stack->m_nTop) &&
         base + index < stack->m_nCapacity;
}

uint64_t LArgumentReader::WordAt(uint64_t index) const {
  if (!HasArgument(index)) return 0;
  const LStackBuffer *stack = m_context.m_spStack.get();
  return stack->m_pWords[static_cast<uint64_t>(stack->m_iArgBase) + index];
}

LObject *LArgumentReader::ObjectAt(uint64_t index) const {
  return reinterpret_cast<LObject *>(static_cast<uintptr_t>(WordAt(index)));
}

int64_t LArgumentReader::NextInteger() { return static_cast<int64_t>(WordAt(m_nNext++)); }

double LArgumentReader::NextDouble() { return std::bit_cast<double>(WordAt(m_nNext++)); }

bool LArgumentReader::NextBoolean() { return (WordAt(m_nNext++) & 1) != 0; }

LString LArgumentReader::NextString() {
  LString text;
  LObject *object = ObjectAt(m_nNext++);
  if (object != nullptr && !object->ToString(text)) text = LString();
  return text;
}

LObjPtr LArgumentReader::NextObject() { return LObjPtr(ObjectAt(m_nNext++)); }

std::shared_ptr<Object> LArgumentReader::NextNativeObject() {
  LObject *object = ObjectAt(m_nNext++);
  if (object == nullptr) return nullptr;
  // The caller gets the engine-side object, held by its own count, and not the script object:
  // that one needs no count of the reader (its slot is read once, here, as a count would be).
  // Binding objects are plain LNativeObj nearly always: the exact type test spares the cast's
  // walk of the class tree.
  auto *native = typeid(*object) == typeid(LNativeObj) ? static_cast<LNativeObj *>(object)
                                                       : dynamic_cast<LNativeObj *>(object);
  return native != nullptr ? native->GetNativeObject() : nullptr;
}

void *LArgumentReader::NextPointer(uint64_t bytes) {
  LObject *object = ObjectAt(m_nNext++);
  if (object == nullptr) return nullptr;
  Keep(LObjPtr(object));
  LObjPtr pointer = LObjPtr::Adopt(object->GetBufferPointer());
  auto *p = dynamic_cast<LPointerObj *>(pointer.Get());
  if (p == nullptr) return nullptr;
  Keep(pointer);
  return p->AddressPastPosition(0, bytes);
}

void LArgumentReader::SetNativeObject(uint64_t index, const std::shared_ptr<Object> &object) {
  auto *native = dynamic_cast<LNativeObj *>(ObjectAt(index));
  if (native != nullptr) native->SetNativeObject(object);
}

}  // namespace Sorvath
