/*
 * Turns a pick index on an item into a handle on the whole item, a static instance or a
 * controller's entry, and keeps the handle usable while the lists behind it change.
 * ResolveInstanceRef fills plain fields by walking from record to owner; GetRefTarget then chooses
 * what target_ refers to, while itemRef_ refers to the item. The fields are a snapshot, so a
 * handle kept across frames needs CorrectInstanceRef before its indices are used again, as
 * DeleteInstance does. Where an item's lock and its record's lock are both taken, the item's comes
 * first.
 */
#include "scene3d/items/instancing/s3d_item_instance_ref.h"

#include <vector>

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/serializer/s3d_item_common_serializer.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/composer/serializer/s3d_space_serializer.h"
#include "scene3d/items/instancing/s3d_instancing_interfaces.h"
#include "scene3d/items/subcomp/s3d_sub_composition_serializer.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/object/s_smart_reference.h"

namespace MovenaGL {

namespace {

using Record = S3DItemInstancingSerializer;
using Ref = S3DItemInstancingSerializer::InstanceRef;
using Item = S3DSceneComposer::ItemSerializer;

// "camera" up to "static_item2": items whose changes the static collision set holds.
constexpr int32_t kLastStaticRenderClass = 10;

SSystem::SObject *AsObject(BSLObject *object) {
  return object != nullptr ? static_cast<SSystem::SObject *>(object->DynamicCast(&SSystem::SObject::kClassRecord))
                           : nullptr;
}

Item *AsItem(SSystem::SObject *object) { return SSystem::SmartReferenceDetail::AsTyped<Item>(object); }

// Null for an item that is not an instancing one; ResolveInstanceRef takes that as the end of an
// owner chain and names the item as a whole.
Record *RecordOf(Item *item) {
  auto *instancing = item != nullptr ? BSLCast<S3DInstancingItemInterface>(static_cast<BSLObject *>(item)) : nullptr;
  return instancing != nullptr ? instancing->GetInstancingRecord() : nullptr;
}

// The sub-composition item that plays the composition, or null.
S3DSubCompositionSerializer *HolderOf(S3DSceneComposer::Composition *composition) {
  S3DScene::Item *link = composition != nullptr ? composition->GetLinkItem() : nullptr;
  return link != nullptr ? BSLCast<S3DSubCompositionSerializer>(static_cast<BSLObject *>(link)) : nullptr;
}

// An item outside any space lives on only as a composition its sub-composition item still
// plays: a released (perhaps pooled) instance names nothing any more.
bool IsStillPlaced(Item *item) {
  // Having a parent space is enough. The searches below are for compositions, which a
  // sub-composition item holds as its main, a dynamic or an instancing instance.
  if (item->GetParentSpaceItem() != nullptr) return true;
  auto *composition = BSLCast<S3DSceneComposer::Composition>(static_cast<BSLObject *>(item));
  S3DSubCompositionSerializer *holder = HolderOf(composition);
  if (holder == nullptr) return false;
  if (holder->GetMainInstance() == composition || holder->IsDynamicInstance(composition)) return true;
  for (uint64_t i = 0, n = holder->GetInstancingInstanceCount(); i < n; ++i)
    if (holder->GetInstancingInstance(i) == composition) return true;
  return false;
}

// A disabled controller is treated as absent, so its entries take up no places in the pick order.
// Code that counts places has to go through here to agree with ResolveInstanceRef.
S3DSceneComposer::Controller *EnabledController(Item *item, uint64_t c) {
  S3DSceneComposer::Controller *controller = item->GetControllerAt(static_cast<int64_t>(c));
  return controller != nullptr && !controller->IsDisabled() ? controller : nullptr;
}

// The entries of the enabled entry controllers before a controller of the item.
uint64_t EntriesBefore(Item *item, int64_t controllerIndex) {
  uint64_t before = 0;
  for (int64_t c = 0; c < controllerIndex; ++c) {
    // Null arguments ask for the count alone. With entry controllers of 2, 5 (disabled) and 3
    // entries ahead of controllerIndex, the result is 5.
    if (auto *entry = BSLCast<S3DInstancingEntryInterface>(EnabledController(item, static_cast<uint64_t>(c))))
      before += entry->GetInstanceEntries(nullptr, nullptr);
  }
  return before;
}

}  // namespace

BSL_IMPLEMENT_RUNTIME_CLASS(S3DItemInstanceRef, "MovenaGL::S3DItemInstanceRef", SSystem::SObject)

Ref::InstanceRef(Item *item, int64_t pick) {
  // When nothing is found, both references stay empty, which is what IsEmpty reports.
  if (ResolveInstanceRef(item, pick, nullptr) == kindNone) return;
  target_.Attach(GetRefTarget());
  itemRef_.Attach(AsObject(item_));
}

Ref::InstanceRef(const InstanceRef &other) {
  // The copy refers to the same target object, so IsEqual holds between the two and both follow
  // the same anchor when its index moves.
  target_.Attach(other.target_.GetTarget());
  itemRef_.Attach(other.itemRef_.GetTarget());
  CopyFields(other);
}

Ref &Ref::operator=(const InstanceRef &other) {
  if (this == &other) return *this;
  target_.Attach(other.target_.GetTarget());
  // The item reference is taken over if its target still casts to an item; otherwise this handle
  // drops its own, so GetRefItem gives null instead of the previous item.
  if (AsItem(other.itemRef_.GetTarget()) != nullptr) {
    itemRef_.Attach(other.itemRef_.GetTarget());
  } else {
    itemRef_.Detach();
  }
  CopyFields(other);
  return *this;
}

Ref::~InstanceRef() {
  target_.Detach();
  itemRef_.Detach();
}

// Leaves companion_ alone: ResolveInstanceRef sets it straight after this call. The matrix and
// colour go back to neutral values, which remain when a controller hands out no arrays.
void Ref::ClearFields() {
  kind_ = kindNone;
  record_ = nullptr;
  item_ = nullptr;
  entry_ = nullptr;
  controllerIndex_ = instanceIndex_ = pickIndex_ = -1;
  matrix_ = S3DInstanceIdentity();
  colour_ = kInstanceDefaultColour;
}

void Ref::CopyFields(const InstanceRef &other) {
  kind_ = other.kind_;
  companion_ = other.companion_;
  record_ = other.record_;
  item_ = other.item_;
  entry_ = other.entry_;
  controllerIndex_ = other.controllerIndex_;
  instanceIndex_ = other.instanceIndex_;
  pickIndex_ = other.pickIndex_;
  matrix_ = other.matrix_;
  colour_ = other.colour_;
}

// Pick order is the statics followed by the collected instances. With staticsLeadCollected the
// collected list itself begins with the statics, so places index it directly: with 3 statics,
// place 4 is collected[4]. Without it the collected list starts after them, and place 4 is
// collected[1]. The caller holds the record's lock.
bool Ref::ReadPickOrder(Record &record, int64_t b, S3DInstanceMatrix &matrix, Color3D &colour) {
  if (b < 0) return false;
  const uint64_t statics = record.staticMatrices.count;
  const auto ub = static_cast<uint64_t>(b);
  if (ub < statics) {
    // The collected form of a static is preferred. The stored one serves when the collected list
    // is too short to hold it, for example while it is empty.
    if (record.staticsLeadCollected && ub < record.collectedMatrices.count) {
      matrix = record.collectedMatrices.items[ub];
      colour = record.collectedColours.items[ub];
    } else {
      matrix = record.staticMatrices.items[ub];
      // The colour list may be shorter than the matrix list; a static past its end has the default
      // colour.
      colour = ub < record.staticColours.count ? record.staticColours.items[ub] : kInstanceDefaultColour;
    }
    return true;
  }
  const uint64_t k = ub - (record.staticsLeadCollected ? 0 : statics);
  if (k >= record.collectedMatrices.count) return false;
  matrix = record.collectedMatrices.items[k];
  colour = record.collectedColours.items[k];
  return true;
}

// Follows a pick to the item the instance really comes from. A collected instance may have been
// pushed in by another item, and that one by a third, so each round either settles on a kind or
// moves to the owner with the owner's own pick index.
uint32_t Ref::ResolveInstanceRef(Item *item, int64_t pick, void *companion) {
  ClearFields();
  companion_ = companion;
  if (item == nullptr) return kindNone;
  std::vector<const Item *> visited;
  Record *record = RecordOf(item);
  while (record != nullptr) {
    // An owner chain that comes back to an item already asked names nothing.
    for (const Item *seen : visited)
      if (seen == item) return kindNone;
    visited.push_back(item);
    // Both locks last for one round. They are released on the way to the next one, before the
    // owner's locks are taken, so the walk never holds the locks of two items together.
    SSystem::SCriticalSection::ScopedLock owner(&item->GetSerializerLock());
    SSystem::SCriticalSection::ScopedLock hold(&record->lock);
    if (pick < 0 || static_cast<uint64_t>(pick) >= record->pickIndexMap.count) return kindNone;
    // The map turns a pick index into a place in pick order; -1 marks a pick that stands for no
    // instance.
    int64_t b = record->pickIndexMap.items[pick];
    if (b == -1) return kindNone;
    const uint64_t statics = record->staticMatrices.count;
    if (static_cast<uint64_t>(b) < statics) {
      kind_ = kindStatic;
      record_ = record;
      item_ = item;
      instanceIndex_ = b;
      pickIndex_ = pick;
      ReadPickOrder(*record, b, matrix_, colour_);
      return kind_;
    }
    // k is the index in the collected list, and the collected arrays run parallel: the owner and
    // the source index at k belong to the same instance.
    const int64_t k = b - static_cast<int64_t>(record->staticsLeadCollected ? 0 : statics);
    if (k >= 0 && static_cast<uint64_t>(k) < record->collectedMatrices.count &&
        record->collectedOwners.items[k] != nullptr && record->collectedOwners.items[k] != item) {
      Item *owner = record->collectedOwners.items[k];
      Record *ownerRecord = RecordOf(owner);
      item = owner;
      // The owner keeps no instancing record, so there is no list to look into. The loop ends with
      // item set to the owner, and the code after it names that item as a whole.
      if (ownerRecord == nullptr) {
        record = nullptr;
        break;
      }
      pick = static_cast<int64_t>(record->collectedSources.items[k]);
      record = ownerRecord;
      continue;
    }
    // From the item's own entry controllers.
    b -= static_cast<int64_t>(statics);
    // b now counts places past the statics, and each enabled entry controller uses up its share.
    // With 4 statics, place 9 and controllers of 3 and 4 entries, b starts at 5, becomes 2 after
    // the first and settles on entry 2 of the second. The order must match EntriesBefore, which
    // CorrectInstanceRef and DeleteInstance use to go the other way.
    for (uint64_t c = 0, n = item->GetControllerCount(); c < n; ++c) {
      auto *entry = BSLCast<S3DInstancingEntryInterface>(EnabledController(item, c));
      if (entry == nullptr) continue;
      const S3DInstanceMatrix *matrices = nullptr;
      const Color3D *colours = nullptr;
      const auto f = static_cast<int64_t>(entry->GetInstanceEntries(&matrices, &colours));
      if (b < f) {
        kind_ = kindEntry;
        record_ = record;
        item_ = item;
        entry_ = entry;
        controllerIndex_ = static_cast<int64_t>(c);
        instanceIndex_ = b;
        pickIndex_ = pick;
        if (matrices != nullptr) matrix_ = matrices[b];
        if (colours != nullptr) colour_ = colours[b];
        return kind_;
      }
      b -= f;
    }
    return kindNone;
  }
  // Reached when an owner without a record ended the walk, or when the item given had none itself.
  // An item outside a composition is not named.
  if (item->GetComposition() == nullptr) return kindNone;
  kind_ = kindItem;
  item_ = item;
  return kind_;
}

// Keeps one anchor per index, so two handles on the same instance share a target and IsEqual can
// compare pointers. GetRefTarget calls this with the record's lock already held, so the lock has
// to let the same thread enter again.
Record::RefIndex *Ref::FindOrAddRefIndex(Record &record, int64_t index) {
  SSystem::SCriticalSection::ScopedLock hold(&record.lock);
  for (uint32_t k = 0; k < record.referenceAnchors.count; ++k) {
    RefIndex *anchor = record.referenceAnchors.items[k];
    if (anchor != nullptr && anchor->GetIndex() == index) return anchor;
  }
  auto *anchor = new RefIndex(index);
  // The list owns its anchors. One that could not be added has no owner and is deleted here.
  if (record.referenceAnchors.Add(anchor) < 0) {
    delete anchor;
    return nullptr;
  }
  return anchor;
}

SSystem::SObject *Ref::GetRefTarget() {
  switch (kind_) {
    case kindItem: return AsObject(item_);
    case kindStatic: return record_ != nullptr ? FindOrAddRefIndex(*record_, instanceIndex_) : nullptr;
    case kindEntry: {
      BSLObject *controller = item_ != nullptr ? item_->GetControllerAt(controllerIndex_) : nullptr;
      // A single-entry controller is its own identity.
      if (controller != nullptr && BSLCast<S3DInstancingEntryEditInterface>(controller) == nullptr)
        return AsObject(controller);
      if (record_ == nullptr) return nullptr;
      SSystem::SCriticalSection::ScopedLock hold(&record_->lock);
      // The anchor takes the place in the item's whole pick order, not instanceIndex_, which
      // counts within one controller. CorrectInstanceRef converts it back.
      const int64_t mapped = pickIndex_ >= 0 && static_cast<uint64_t>(pickIndex_) < record_->pickIndexMap.count
                                 ? record_->pickIndexMap.items[pickIndex_]
                                 : -1;
      return FindOrAddRefIndex(*record_, mapped);
    }
    default: return nullptr;
  }
}

// True when the target is an anchor. A handle on a whole item or on a single-entry controller
// answers false although it is not empty.
bool Ref::IsInstance() const {
  SSystem::SObject *target = target_.GetTarget();
  return target != nullptr && target->IsKindOf(&RefIndex::kClassRecord);
}

// The index as the anchor has it now, which may differ from instanceIndex_ after insertions or
// removals; -1 when the target is not an anchor.
int64_t Ref::GetInstanceIndex() const {
  SSystem::SObject *target = target_.GetTarget();
  auto *anchor = target != nullptr ? BSLCast<RefIndex>(static_cast<BSLObject *>(target)) : nullptr;
  return anchor != nullptr ? anchor->GetIndex() : -1;
}

Item *Ref::GetRefItem() const { return AsItem(itemRef_.GetTarget()); }

// Drops the references but keeps the plain fields, which DeleteInstance goes on using after this
// call.
void Ref::ReleaseRef() {
  target_.Detach();
  itemRef_.Detach();
}

bool Ref::GetInstanceMatrix(S3DInstanceMatrix &matrix, Color3D &colour) {
  Item *item = GetRefItem();
  // item_ is a raw pointer, so it is compared with the item that the reference still yields before
  // anything is read through it or record_.
  if (item == nullptr || item != item_ || target_.GetTarget() == nullptr) return false;
  if (IsInstance()) {
    if (record_ == nullptr) return false;
    SSystem::SCriticalSection::ScopedLock hold(&record_->lock);
    // Anchored entries are read here too, since their anchor holds a pick-order place: they come
    // from the collected list, not from the controller.
    return ReadPickOrder(*record_, GetInstanceIndex(), matrix, colour);
  }
  if (kind_ == kindItem) {
    matrix = S3DInstanceIdentity();
    colour = kInstanceDefaultColour;
    return true;
  }
  if (kind_ == kindEntry && entry_ != nullptr) {
    const S3DInstanceMatrix *matrices = nullptr;
    const Color3D *colours = nullptr;
    // What remains is a single-entry controller used as its own target, so its entry 0 is the one
    // meant.
    if (entry_->GetInstanceEntries(&matrices, &colours) == 0 || matrices == nullptr) return false;
    matrix = matrices[0];
    colour = colours != nullptr ? colours[0] : kInstanceDefaultColour;
    return true;
  }
  return false;
}

// Brings the snapshot up to date with the item's present lists. False means that the handle no
// longer names anything placed; true may leave the previous matrix and colour when there was
// nothing new to read.
bool Ref::CorrectInstanceRef() {
  Item *item = GetRefItem();
  if (item == nullptr || item != item_ || !IsStillPlaced(item)) return false;
  if (kind_ == kindStatic) {
    if (instanceIndex_ == -1 || target_.GetTarget() == nullptr) return false;
    // The companion and the pick index belonged to the pick that made this handle. They are
    // dropped because the pick map may have been rebuilt since.
    companion_ = nullptr;
    pickIndex_ = -1;
    if (IsInstance() && record_ != nullptr) {
      instanceIndex_ = GetInstanceIndex();
      SSystem::SCriticalSection::ScopedLock hold(&record_->lock);
      ReadPickOrder(*record_, instanceIndex_, matrix_, colour_);
    }
    return true;
  }
  if (kind_ == kindEntry) {
    if (controllerIndex_ == -1 || instanceIndex_ == -1) return false;
    // The controller is looked for by its entry interface and not by its old index, which shifts
    // when a controller ahead of it is added or removed.
    int64_t found = -1;
    for (uint64_t c = 0, n = item->GetControllerCount(); c < n && found < 0; ++c) {
      BSLObject *controller = item->GetControllerAt(static_cast<int64_t>(c));
      if (controller != nullptr && BSLCast<S3DInstancingEntryInterface>(controller) == entry_)
        found = static_cast<int64_t>(c);
    }
    if (found < 0) return false;
    controllerIndex_ = found;
    companion_ = nullptr;
    pickIndex_ = -1;
    if (IsInstance() && record_ != nullptr) {
      // The anchor holds the instance's place among all of the item's (the statics, then the
      // entries of the enabled entry controllers in order): the entry's own index is what lies
      // past the places before its controller.
      SSystem::SCriticalSection::ScopedLock hold(&record_->lock);
      // An anchor at place 9, with 4 statics and 3 entries in earlier controllers, gives entry 2.
      instanceIndex_ = GetInstanceIndex() - static_cast<int64_t>(record_->staticMatrices.count) -
                       static_cast<int64_t>(EntriesBefore(item, found));
    }
    const S3DInstanceMatrix *matrices = nullptr;
    const Color3D *colours = nullptr;
    // An index outside the controller's present entries leaves matrix_ and colour_ as they were.
    const uint64_t count = entry_->GetInstanceEntries(&matrices, &colours);
    if (instanceIndex_ >= 0 && static_cast<uint64_t>(instanceIndex_) < count && matrices != nullptr) {
      matrix_ = matrices[instanceIndex_];
      if (colours != nullptr) colour_ = colours[instanceIndex_];
    }
    return true;
  }
  companion_ = nullptr;
  return true;
}

// Removes what the handle names, by a route that depends on its kind, and lets go of the
// references. Whole items are queued for removal; statics and entries go at once under the item's
// and the record's locks.
bool Ref::DeleteInstance() {
  if (target_.GetTarget() == nullptr || item_ == nullptr) return false;
  // A static item changes: the scene that owns its space builds its static collision again.
  auto *common = BSLCast<S3DSceneComposer::ItemCommonSerializer>(static_cast<BSLObject *>(item_));
  S3DScene::Item *described = common != nullptr ? common->GetDescribedItem() : nullptr;
  if (described != nullptr && described->GetRenderClass() <= kLastStaticRenderClass) {
    if (S3DScene::Space *space = described->GetOwnerSpace()) {
      if (S3DScene *scene = space->GetScene()) scene->MarkStaticCollisionDirty();
    }
  }
  if (kind_ == kindItem) {
    // Queued: the item may be in the middle of this frame's passes.
    S3DSceneComposer::Composition *composition = item_->GetComposition();
    if (S3DSubCompositionSerializer *holder = HolderOf(composition)) {
      // The references go before the removal is asked for, so this handle no longer refers to the
      // item when the holder releases it.
      ReleaseRef();
      holder->DelayReleaseInstance(composition);
      return true;
    }
    Item *parent = item_->GetParentSpaceItem();
    auto *space = parent != nullptr ? BSLCast<S3DSceneComposer::SpaceSerializer>(static_cast<BSLObject *>(parent))
                                    : nullptr;
    if (composition == nullptr || space == nullptr) return false;
    Item *item = item_;
    ReleaseRef();
    composition->QueueChildRemoval(space, item);
    return true;
  }
  if (kind_ == kindEntry) {
    if (record_ == nullptr) return false;
    SSystem::SCriticalSection::ScopedLock owner(&item_->GetSerializerLock());
    SSystem::SCriticalSection::ScopedLock hold(&record_->lock);
    BSLObject *controller = item_->GetControllerAt(controllerIndex_);
    if (controller == nullptr || BSLCast<S3DInstancingEntryInterface>(controller) != entry_) return false;
    if (instanceIndex_ < 0) return false;
    // Worked out before the removal, while the counts still include the entry: 4 statics, 3
    // earlier entries and index 2 give place 9. This is the reverse of the subtraction in
    // CorrectInstanceRef.
    const uint64_t global =
        record_->staticMatrices.count + EntriesBefore(item_, controllerIndex_) + static_cast<uint64_t>(instanceIndex_);
    ReleaseRef();
    // A controller with the edit interface loses one entry and stays. One without it stands for a
    // single instance and is removed as a whole.
    if (auto *edit = BSLCast<S3DInstancingEntryEditInterface>(controller)) {
      edit->RemoveEntryAt(static_cast<uint64_t>(instanceIndex_));
    } else {
      item_->RemoveControllerAt(controllerIndex_);
    }
    // Past the statics: only the pick map and anchors move, and the whole-list controllers hear.
    S3DInstancingItemInterface::RemoveStaticInstanceAt(*record_, global, item_);
    return true;
  }
  if (kind_ == kindStatic) {
    if (record_ == nullptr) return false;
    SSystem::SCriticalSection::ScopedLock owner(&item_->GetSerializerLock());
    SSystem::SCriticalSection::ScopedLock hold(&record_->lock);
    // Read before ReleaseRef, because the index comes from the anchor that target_ refers to. The
    // anchor is used instead of instanceIndex_ since it follows earlier insertions and removals.
    const int64_t index = GetInstanceIndex();
    ReleaseRef();
    if (index >= 0) S3DInstancingItemInterface::RemoveStaticInstanceAt(*record_, static_cast<uint64_t>(index), item_);
    return true;
  }
  return false;
}

}  // namespace MovenaGL
