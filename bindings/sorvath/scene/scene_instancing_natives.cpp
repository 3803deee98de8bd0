// RuxalTez4.SceneInstancingItem: the instancing record of items that draw many copies of one
// mesh: its base rotation and zoom, its static instances, temporary instances for this frame,
// and its lock, which a script may keep across calls (counted per context, given back when the
// context ends).
#include <cstring>
#include <vector>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/frame/script_lock_wait.h"
#include "bindings/sorvath/scene/parameter_scene_hold.h"
#include "bindings/sorvath/scene/scene_lock_attempt.h"
#include "bindings/sorvath/scene/script_section_holds.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/items/instancing/s3d_instancing_interfaces.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "system/thread/s_critical_section.h"

namespace Sorvath {

// Helpers and natives of this class; the natives are reached only through the records below.
namespace instancing_natives {

using MovenaGL::Color3D;
using MovenaGL::S3DInstanceMatrix;
using MovenaGL::S3DInstancingItemInterface;
using MovenaGL::S3DItemInstancingSerializer;
using ItemSerializer = MovenaGL::S3DSceneComposer::ItemSerializer;
static_assert(sizeof(S3DInstanceMatrix) == 64 && sizeof(Color3D) == 8, "scripts pass instances as 64 + 8 bytes");

struct InstancingThis {
  S3DInstancingItemInterface *item = nullptr;
  S3DItemInstancingSerializer *record = nullptr;
};

// this and its record; both null after raising.
InstancingThis NeedRecord(LNativeArgs &args) {
  InstancingThis found;
  found.item = args.NextEngineObject<S3DInstancingItemInterface>();
  found.record = found.item != nullptr ? found.item->GetInstancingRecord() : nullptr;
  if (found.record == nullptr) {
    found.item = nullptr;
    ThrowNullPointer(args.Context());
  }
  return found;
}

ItemSerializer *OwnerItemOf(S3DInstancingItemInterface *item) {
  return static_cast<ItemSerializer *>(item->DynamicCast(BSL_RUNTIME_CLASS(ItemSerializer)));
}

SSystem::SCriticalSection *ItemLockOf(const std::shared_ptr<Object> &held) {
  auto *item = GetEngineObjectAs<ItemSerializer>(held);
  return item != nullptr ? &item->GetSerializerLock() : nullptr;
}

// The record's lock is taken after its item's, never before (the frame's collection takes them
// in that order): holding both keeps a script's hold from closing a ring with the update.
class RecordHold {
 public:
  explicit RecordHold(const InstancingThis &self) : m_item(OwnerItemOf(self.item)), m_record(&self.record->lock) {
    if (m_item != nullptr) m_item->GetSerializerLock().Lock();
    m_record->Lock();
  }
  ~RecordHold() {
    m_record->Unlock();
    if (m_item != nullptr) m_item->GetSerializerLock().Unlock();
  }
  RecordHold(const RecordHold &) = delete;
  RecordHold &operator=(const RecordHold &) = delete;

 private:
  ItemSerializer *m_item;
  SSystem::SCriticalSection *m_record;
};

SSystem::SCriticalSection *InstancingLockOf(const std::shared_ptr<Object> &held) {
  auto *item = GetEngineObjectAs<S3DInstancingItemInterface>(held);
  S3DItemInstancingSerializer *record = item != nullptr ? item->GetInstancingRecord() : nullptr;
  return record != nullptr ? &record->lock : nullptr;
}

// Any component unequal as a double is a change: NaN always, -0.0 against 0.0 never.
template <size_t N>
void SetBaseComponents(LContext &context, double (S3DItemInstancingSerializer::*field)[N]) {
  LNativeArgs args(context);
  InstancingThis self = NeedRecord(args);
  if (self.record == nullptr) return;
  const void *bytes = args.NeedPointer(uint64_t{N * sizeof(double)});
  if (bytes == nullptr) return;
  double value[N];
  std::memcpy(value, bytes, sizeof value);
  double *stored = self.record->*field;
  bool changed = false;
  for (size_t i = 0; i < N; ++i) changed = changed || !(value[i] == stored[i]);
  if (!changed) return;
  std::memcpy(stored, value, sizeof value);
  S3DInstancingItemInterface::UpdateBaseMatrix(*self.record);
}

template <size_t N>
void GetBaseComponents(LContext &context, double (S3DItemInstancingSerializer::*field)[N]) {
  LNativeArgs args(context);
  InstancingThis self = NeedRecord(args);
  if (self.record == nullptr) return;
  double value[N];
  std::memcpy(value, self.record->*field, sizeof value);
  ReturnCopy(context, value, sizeof value);
}

SORVATH_NATIVE(RuxalTez4_SceneInstancingItem_getBaseRotation) {
  GetBaseComponents(context, &S3DItemInstancingSerializer::baseRotation);
}
SORVATH_NATIVE(RuxalTez4_SceneInstancingItem_setBaseRotation) {
  SetBaseComponents(context, &S3DItemInstancingSerializer::baseRotation);
}
SORVATH_NATIVE(RuxalTez4_SceneInstancingItem_getBaseZoom) {
  GetBaseComponents(context, &S3DItemInstancingSerializer::baseZoom);
}
SORVATH_NATIVE(RuxalTez4_SceneInstancingItem_setBaseZoom) {
  SetBaseComponents(context, &S3DItemInstancingSerializer::baseZoom);
}

// The count (argument 3) sizes both buffers before they are read; a negative count or one whose
// bytes overflow finds no buffer. The source item (argument 4) is looked up under the scene lock
// too unless this thread holds its lock as well.
SORVATH_NATIVE(RuxalTez4_SceneInstancingItem_addTemporaryInstances) {
  LNativeArgs args(context);
  auto *item = args.NeedEngineObject<S3DInstancingItemInterface>();
  if (item == nullptr) return;
  const int64_t count = args.PeekInt64(3);
  const void *matrixBytes = args.NeedPointer(count, uint64_t{sizeof(S3DInstanceMatrix)});
  if (matrixBytes == nullptr) return;
  const void *colourBytes = args.NeedPointer(count, uint64_t{sizeof(Color3D)});
  if (colourBytes == nullptr) return;
  args.NextInt64();
  ItemSerializer *source = args.NextEngineObject<ItemSerializer>();
  if (count == 0) return;
  // Copied out: the script's buffer need not be aligned for floats.
  std::vector<S3DInstanceMatrix> matrices(static_cast<size_t>(count));
  std::vector<Color3D> colours(static_cast<size_t>(count));
  std::memcpy(matrices.data(), matrixBytes, matrices.size() * sizeof(S3DInstanceMatrix));
  std::memcpy(colours.data(), colourBytes, colours.size() * sizeof(Color3D));
  item->AddTemporaryInstances(matrices.data(), colours.data(), static_cast<uint64_t>(count), source);
}

SORVATH_NATIVE(RuxalTez4_SceneInstancingItem_getStaticInstanceCount) {
  LNativeArgs args(context);
  InstancingThis self = NeedRecord(args);
  if (self.record == nullptr) return;
  context.SetResultInteger(int64_t{self.record->staticMatrices.count});
}

SORVATH_NATIVE(RuxalTez4_SceneInstancingItem_getStaticInstanceAt) {
  LNativeArgs args(context);
  InstancingThis self = NeedRecord(args);
  if (self.record == nullptr) return;
  const auto index = static_cast<uint64_t>(args.NextInt64());
  void *matrixOut = args.NeedPointer(uint64_t{sizeof(S3DInstanceMatrix)});
  if (matrixOut == nullptr) return;
  void *colourOut = args.NeedPointer(uint64_t{sizeof(Color3D)});
  if (colourOut == nullptr) return;
  S3DItemInstancingSerializer &record = *self.record;
  bool copied = false;
  {
    RecordHold hold(self);
    if (record.staticsLeadCollected && index < record.collectedMatrices.count) {
      std::memcpy(matrixOut, &record.collectedMatrices.items[index], sizeof(S3DInstanceMatrix));
      const Color3D colour =
          index < record.collectedColours.count ? record.collectedColours.items[index] : MovenaGL::kInstanceDefaultColour;
      std::memcpy(colourOut, &colour, sizeof colour);
      copied = true;
    } else if (index < record.staticMatrices.count) {
      std::memcpy(matrixOut, &record.staticMatrices.items[index], sizeof(S3DInstanceMatrix));
      const Color3D colour =
          index < record.staticColours.count ? record.staticColours.items[index] : MovenaGL::kInstanceDefaultColour;
      std::memcpy(colourOut, &colour, sizeof colour);
      copied = true;
    }
  }
  context.SetResultBoolean(copied);
}

// The index is clamped to the static count.
SORVATH_NATIVE(RuxalTez4_SceneInstancingItem_insertStaticInstanceAt) {
  LNativeArgs args(context);
  InstancingThis self = NeedRecord(args);
  if (self.record == nullptr) return;
  const auto index = static_cast<uint64_t>(args.NextInt64());
  const void *matrixBytes = args.NeedPointer(uint64_t{sizeof(S3DInstanceMatrix)});
  if (matrixBytes == nullptr) return;
  const void *colourBytes = args.NeedPointer(uint64_t{sizeof(Color3D)});
  if (colourBytes == nullptr) return;
  S3DInstanceMatrix matrix;
  Color3D colour;
  std::memcpy(&matrix, matrixBytes, sizeof matrix);
  std::memcpy(&colour, colourBytes, sizeof colour);
  RecordHold hold(self);
  S3DInstancingItemInterface::InsertStaticInstanceAt(*self.record, index, matrix, colour, OwnerItemOf(self.item));
}

// An index at or past the count removes nothing.
SORVATH_NATIVE(RuxalTez4_SceneInstancingItem_removeStaticInstanceAt) {
  LNativeArgs args(context);
  InstancingThis self = NeedRecord(args);
  if (self.record == nullptr) return;
  const auto index = static_cast<uint64_t>(args.NextInt64());
  RecordHold hold(self);
  S3DInstancingItemInterface::RemoveStaticInstanceAt(*self.record, index, OwnerItemOf(self.item));
}

// The holder may be another context or an engine thread: the wait goes in slices that see the
// stop. Each try takes the item's lock first, as RecordHold does, and gives it back when the
// record's stays taken elsewhere: the item's frame goes on meanwhile.
SORVATH_NATIVE(RuxalTez4_SceneInstancingItem_lockInstancing) {
  LNativeArgs args(context);
  {
    SceneHoldUnlessHoldingThis lookup(ThisObjectOf(context));
    if (!lookup.Held()) return;  // stopped meanwhile
    if (NeedRecord(args).record == nullptr) return;
  }
  LContext *waiter = &context;
  std::shared_ptr<Object> held = args.LastHeld();
  BeginSlicedLockWait(context, -1, [waiter, held](int64_t ms) {
    return AttemptUnderSceneLock(ms, held, [waiter, &held] {
      SSystem::SCriticalSection *record = InstancingLockOf(held);
      if (record == nullptr) return LockAttempt::kGone;
      SSystem::SCriticalSection *owner = ItemLockOf(held);
      if (owner != nullptr && !TryHoldSectionForContext(*waiter, *owner, held, &ItemLockOf, 0)) {
        return LockAttempt::kRetry;
      }
      if (TryHoldSectionForContext(*waiter, *record, held, &InstancingLockOf, 0)) return LockAttempt::kTaken;
      if (owner != nullptr) ReleaseSectionForContext(*waiter, *owner);
      return LockAttempt::kRetry;
    });
  });
}

// False when this context holds the lock no more (it never took it, or another context did).
SORVATH_NATIVE(RuxalTez4_SceneInstancingItem_unlockInstancing) {
  LNativeArgs args(context);
  InstancingThis self = NeedRecord(args);
  if (self.record == nullptr) return;
  const bool released = ReleaseSectionForContext(context, self.record->lock);
  ItemSerializer *owner = OwnerItemOf(self.item);
  if (released && owner != nullptr) ReleaseSectionForContext(context, owner->GetSerializerLock());
  context.SetResultBoolean(released);
}

namespace {

LNativeFuncEntry sceneInstancingItemNatives[] = {
    {U"RuxalTez4_SceneInstancingItem_getBaseRotation", &SceneLockedUnlessHoldingThis<&sorvath_func_RuxalTez4_SceneInstancingItem_getBaseRotation>,
     nullptr},
    {U"RuxalTez4_SceneInstancingItem_setBaseRotation", &SceneLockedUnlessHoldingThis<&sorvath_func_RuxalTez4_SceneInstancingItem_setBaseRotation>,
     nullptr},
    {U"RuxalTez4_SceneInstancingItem_getBaseZoom", &SceneLockedUnlessHoldingThis<&sorvath_func_RuxalTez4_SceneInstancingItem_getBaseZoom>, nullptr},
    {U"RuxalTez4_SceneInstancingItem_setBaseZoom", &SceneLockedUnlessHoldingThis<&sorvath_func_RuxalTez4_SceneInstancingItem_setBaseZoom>, nullptr},
    {U"RuxalTez4_SceneInstancingItem_addTemporaryInstances",
     &SceneLockedUnlessHoldingThisAnd<&sorvath_func_RuxalTez4_SceneInstancingItem_addTemporaryInstances, 4>, nullptr},
    {U"RuxalTez4_SceneInstancingItem_getStaticInstanceCount",
     &SceneLockedUnlessHoldingThis<&sorvath_func_RuxalTez4_SceneInstancingItem_getStaticInstanceCount>, nullptr},
    {U"RuxalTez4_SceneInstancingItem_getStaticInstanceAt",
     &SceneLockedUnlessHoldingThis<&sorvath_func_RuxalTez4_SceneInstancingItem_getStaticInstanceAt>, nullptr},
    {U"RuxalTez4_SceneInstancingItem_insertStaticInstanceAt",
     &SceneLockedUnlessHoldingThis<&sorvath_func_RuxalTez4_SceneInstancingItem_insertStaticInstanceAt>, nullptr},
    {U"RuxalTez4_SceneInstancingItem_removeStaticInstanceAt",
     &SceneLockedUnlessHoldingThis<&sorvath_func_RuxalTez4_SceneInstancingItem_removeStaticInstanceAt>, nullptr},
    {U"RuxalTez4_SceneInstancingItem_lockInstancing", &sorvath_func_RuxalTez4_SceneInstancingItem_lockInstancing,
     nullptr},
    {U"RuxalTez4_SceneInstancingItem_unlockInstancing",
     &SceneLockedUnlessHoldingThis<&sorvath_func_RuxalTez4_SceneInstancingItem_unlockInstancing>, nullptr},
};

const bool sceneInstancingItemRegistered = [] {
  for (LNativeFuncEntry &entry : sceneInstancingItemNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace instancing_natives

}  // namespace Sorvath
