// The table in which a machine keeps the objects that code addresses by selector. It owns the
// objects, hands out slots (kept at most three quarters full, searching on from the last slot
// taken), stamps each object's selector (heap tag << 24 | slot), and writes and reads all its
// objects as one block of a saved state.
#pragma once

#include <cstdint>

#include "vm/objects/vm_object.h"
#include "system/object/s_array.h"

namespace BVSMovena2 {

class ObjectHeap : public Object {
  BSL_DECLARE_RUNTIME_CLASS(ObjectHeap)

 public:
  // Saved heaps hold at most this many slots.
  static constexpr uint32_t kMaxSavedSlots = 0x100000;
  static constexpr uint32_t kNoSlot = 0xFFFFFFFF;

  explicit ObjectHeap(uint32_t tag) : tag_(tag) {}
  ~ObjectHeap() override;

  const wchar_t *GetTypeName() const override;

  // Takes ownership; the slot number, or kNoSlot when the table cannot grow (the object is
  // then still the caller's).
  uint32_t AddObject(Object *object);
  // Stores an object in an empty slot (the table grows to it) and stamps its selector; false
  // when the slot is taken or cannot be had.
  bool PlaceAt(uint32_t slot, Object *object);
  // Takes the object out of its slot; the caller owns it again.
  Object *DetachObject(uint32_t slot);
  Object *GetAt(uint32_t slot) const { return slot < slots_.count ? slots_.items[slot] : nullptr; }

  // Release notices (ReleaseResources) to every object, then every object deleted; empty after.
  void Clear(VirtualMachine *machine, ProcessorContext *context);
  // Registers every object's type name as a class import, then its PrepareToSave; 1 when any
  // preparation did something.
  int32_t PrepareToSave(VirtualMachine *machine, ProcessorContext *context) override;
  int32_t FinishLoading(VirtualMachine *machine, ProcessorContext *context) override;
  int32_t FixUpPointers(VirtualMachine *machine, ProcessorContext *context) override;

  // Header (size 12, live count, free hint, slot count), then per slot the class-import number
  // of the object's type name (0xFFFFFFFF empty) and the object's data. 0 or 1.
  int32_t WriteHeap(SSystem::SFileInterface *stream, VirtualMachine *machine,
                    ProcessorContext *context);
  int32_t WriteHeapSecondPass(SSystem::SFileInterface *stream, VirtualMachine *machine,
                              ProcessorContext *context);
  // Replaces the contents by what WriteHeap wrote; objects are made by the machine from their
  // class-import numbers. A failed read keeps the objects read so far.
  int32_t ReadHeap(SSystem::SFileInterface *stream, VirtualMachine *machine,
                   ProcessorContext *context);
  int32_t ReadHeapSecondPass(SSystem::SFileInterface *stream, VirtualMachine *machine,
                             ProcessorContext *context);

  uint32_t GetTag() const { return tag_; }
  uint32_t GetSlotCount() const { return slots_.count; }
  uint32_t GetLiveCount() const { return liveCount_; }
  uint32_t GetFreeHint() const { return freeHint_; }

 private:
  int32_t Write(SSystem::SFileInterface *stream, VirtualMachine *machine,
                ProcessorContext *context, bool secondPass);
  int32_t Read(SSystem::SFileInterface *stream, VirtualMachine *machine,
               ProcessorContext *context, bool secondPass);
  bool ReadHeader(SSystem::SFileInterface *stream, uint32_t words[3]);
  // Every object ended (see Object::Discard), the table freed.
  void DiscardAll();
  void Stamp(uint32_t slot, Object *object) const {
    object->SetSelector(tag_ << 24 | (slot & 0xFFFFFF));
  }

  SSystem::SObjectArray<Object> slots_;
  uint32_t liveCount_ = 0;
  uint32_t freeHint_ = 0;
  uint32_t tag_;
};

}  // namespace BVSMovena2
