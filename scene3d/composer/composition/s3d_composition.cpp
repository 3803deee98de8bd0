#include "scene3d/composer/composition/s3d_composition.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <unordered_set>

#include "common/movenagl/object/mgl_object_hold.h"
#include "scene3d/composer/composition/s3d_composition_holder.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "scene3d/composer/serializer/s3d_item_common_serializer.h"
#include "scene3d/scene/graph/s3d_owner_space_leave.h"
#include "scene3d/model/s3d_model_bone_space.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/items/s3d_model_item.h"
#include "scene3d/scene/s3d_scene.h"
#include "scene3d/scene/s3d_scene_scopes.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::Composition, "MovenaGL::S3DSceneComposer::Composition",
                            S3DSceneComposer::SpaceSerializer)

namespace {

using Composition = S3DSceneComposer::Composition;
using ItemSerializer = S3DSceneComposer::ItemSerializer;

// The index keeps its objects through their serializer part's object base.
BSLObject *AsIndexed(ItemSerializer *object) { return static_cast<BSLObject *>(object); }

ItemSerializer *AsSerializer(BSLObject *object) {
  return object != nullptr ? static_cast<ItemSerializer *>(object->DynamicCast(&ItemSerializer::kClassRecord))
                           : nullptr;
}

S3DScene::Space *AsSpace(BSLObject *object) {
  return object != nullptr ? static_cast<S3DScene::Space *>(object->DynamicCast(&S3DScene::Space::kClassRecord))
                           : nullptr;
}

S3DScene::Item *AsItem(BSLObject *object) {
  return object != nullptr ? static_cast<S3DScene::Item *>(object->DynamicCast(&S3DScene::Item::kClassRecord))
                           : nullptr;
}

Composition *AsComposition(BSLObject *object) {
  return object != nullptr ? static_cast<Composition *>(object->DynamicCast(&Composition::kClassRecord)) : nullptr;
}

// The composition an object of an index plays: itself, or the one its sub-composition item
// holds.
Composition *NestedComposition(BSLObject *object) {
  if (Composition *composition = AsComposition(object)) return composition;
  auto *holder = dynamic_cast<S3DSceneComposer::CompositionHolder *>(object);
  return holder != nullptr ? holder->GetHeldComposition() : nullptr;
}

// The text of a path between two positions, as an id.
SSystem::SString Segment(const wchar_t *begin, const wchar_t *end) {
  return SSystem::SString(std::wstring(begin, end).c_str());
}

}  // namespace

S3DSceneComposer::Composition::Composition(S3DSceneComposer *composer, Composition *parent,
                                           CompositionInfo *descriptor, int32_t skipReservedIDs)
    : composer_(composer), parent_(parent), skipReservedIDs_(skipReservedIDs) {
  descriptor_ = descriptor;
  nesting_ = parent != nullptr ? parent->nesting_ + 1 : 0;
  passive_ = parent != nullptr ? parent->passive_ : 0;
  clock_.SetFrameInterval(descriptor != nullptr ? descriptor->FrameInterval() : 16);
}

S3DSceneComposer::Composition::~Composition() {
  // Scripts on other threads look compositions up through references (to the space or to the
  // composer item): none may reach it once its tree starts to go.
  S3DScene::Space::ReleaseReferencesNow();
  CommonSerializer::ReleaseReferencesNow();
  {
    SSystem::SCriticalSection::ScopedLock hold(&removalLock_);
    pendingSpaces_.clear();
    pendingItems_.clear();
  }
  // Every space of the tree lets go of its children in one sweep before the index destroys
  // its objects: a destroyed child must not stay in a list, and detaching each on its own
  // would scan its parent's lists once per child. Nested compositions keep their own trees.
  const std::vector<S3DScene::Space *> spaces = HeldSpaces();
  for (size_t i = spaces.size(); i-- > 0;) {
    if (i != 0 && BSLCast<Composition>(static_cast<MGLObject *>(spaces[i])) != nullptr) continue;
    spaces[i]->UnlinkItems();
    spaces[i]->UnlinkChildSpaces();
  }
  // What removals took over goes with the space, as its deferred deletions do.
  for (MGLObject *taken : takenOver_) DeferDeletion(taken);
  takenOver_.clear();
  // The index goes with its objects before the references, the owned children with the space.
}

S3DSceneComposer::CompositionInfo *S3DSceneComposer::Composition::GetDescriptor() const { return descriptor_.Get(); }

// The tree.

void S3DSceneComposer::Composition::AddChildObject(SpaceSerializer *parent, ItemSerializer *object,
                                                   const wchar_t *id) {
  if (parent == nullptr || object == nullptr) {
    delete object;
    return;
  }
  if (id != nullptr && *id != 0) {
    SSystem::SString unique(id);
    index_.MakeUniqueID(unique);
    const wchar_t *wide = unique.GetWideCharArray();
    object->SetID(wide != nullptr ? wide : L"");
    index_.Register(unique, AsIndexed(object));
  } else {
    parent->AppendOwnedChild(object);
  }
  if (S3DScene::Space *space = AsSpace(AsIndexed(object))) {
    parent->AddChildSpace(space);
  } else if (S3DScene::Item *item = AsItem(AsIndexed(object))) {
    parent->AddItem(item);
  }
}

void S3DSceneComposer::Composition::Detach(SpaceSerializer *parent, ItemSerializer *object, bool held) {
  S3DScene::Space *space = AsSpace(AsIndexed(object));
  S3DScene::Item *item = space == nullptr ? AsItem(AsIndexed(object)) : nullptr;
  if (parent != nullptr) {
    if (space != nullptr) parent->DetachChildSpace(space);
    if (item != nullptr) parent->DetachItem(item);
  }
  if (!held) return;
  // A script may name the wrong parent: an object about to be destroyed leaves the space that
  // really holds it, or that space would keep a freed pointer.
  if (space != nullptr) {
    if (S3DScene::Space *owner = space->GetOwnerSpace()) owner->DetachChildSpace(space);
  } else if (item != nullptr) {
    if (S3DScene::Space *owner = item->GetOwnerSpace()) owner->DetachItem(item);
  }
}

bool S3DSceneComposer::Composition::HoldsChild(SpaceSerializer *parent, ItemSerializer *object) const {
  if (index_.Holds(AsIndexed(object))) return true;
  if (parent == nullptr) return false;
  for (uint64_t i = 0; i < parent->GetOwnedChildCount(); ++i) {
    if (parent->GetOwnedChildAt(i) == object) return true;
  }
  return false;
}

namespace {

// The children a space owns (destroyed with it), the space itself included, through owned
// spaces at any depth; walked without recursion.
std::vector<ItemSerializer *> DestroyedWith(ItemSerializer *object) {
  std::vector<ItemSerializer *> doomed{object};
  std::unordered_set<ItemSerializer *> seen{object};
  for (size_t i = 0; i < doomed.size(); ++i) {
    auto *space = dynamic_cast<S3DSceneComposer::SpaceSerializer *>(doomed[i]);
    if (space == nullptr) continue;
    for (uint64_t c = 0; c < space->GetOwnedChildCount(); ++c) {
      ItemSerializer *child = space->GetOwnedChildAt(c);
      if (child != nullptr && seen.insert(child).second) doomed.push_back(child);
    }
  }
  return doomed;
}

// Whether a controller of one of the objects is being called: removing it would free the item
// under its own controller pass.
bool InControllerPass(const std::vector<ItemSerializer *> &objects) {
  for (ItemSerializer *object : objects) {
    if (object->IsInControllerPass()) return true;
  }
  return false;
}

}  // namespace

std::vector<S3DScene::Space *> S3DSceneComposer::Composition::HeldSpaces() {
  std::vector<S3DScene::Space *> spaces{this};
  std::unordered_set<S3DScene::Space *> seen{this};
  auto visit = [&](S3DScene::Space *space) {
    if (space != nullptr && seen.insert(space).second) spaces.push_back(space);
  };
  index_.ForEach([&](const SSystem::SString &, BSLObject *object) { visit(AsSpace(object)); });
  for (size_t i = 0; i < spaces.size(); ++i) {
    // Nested compositions keep their own trees.
    if (i != 0 && BSLCast<Composition>(static_cast<MGLObject *>(spaces[i])) != nullptr) continue;
    const auto &children = spaces[i]->Children();
    for (uint32_t c = 0; c < children.count; ++c) visit(children.items[c]);
    // Removed at an update: detached, alive until the space goes, lists and all.
    const auto &deferred = spaces[i]->DeferredDeletions();
    for (uint32_t c = 0; c < deferred.count; ++c) visit(AsSpace(deferred.items[c]));
    if (auto *nested = BSLCast<Composition>(static_cast<MGLObject *>(spaces[i]))) {
      for (MGLObject *taken : nested->takenOver_) visit(AsSpace(taken));
    }
    if (auto *owner = dynamic_cast<SpaceSerializer *>(AsSerializer(static_cast<MGLObject *>(spaces[i])))) {
      for (uint64_t c = 0; c < owner->GetOwnedChildCount(); ++c) visit(AsSpace(AsIndexed(owner->GetOwnedChildAt(c))));
    }
  }
  return spaces;
}

void S3DSceneComposer::Composition::DetachEverywhere(const std::vector<ItemSerializer *> &objects) {
  std::unordered_set<const S3DScene::Space *> goneSpaces;
  std::unordered_set<const S3DScene::Item *> goneItems;
  for (ItemSerializer *object : objects) {
    if (S3DScene::Space *space = AsSpace(AsIndexed(object))) {
      goneSpaces.insert(space);
    } else if (S3DScene::Item *item = AsItem(AsIndexed(object))) {
      goneItems.insert(item);
    }
  }
  const std::vector<S3DScene::Space *> spaces = HeldSpaces();
  for (S3DScene::Space *space : spaces) {
    for (const S3DScene::Space *gone : goneSpaces) DetachEveryEntry(*space, const_cast<S3DScene::Space *>(gone));
    for (const S3DScene::Item *gone : goneItems) DetachEveryEntry(*space, const_cast<S3DScene::Item *>(gone));
  }
}

uint32_t S3DSceneComposer::Composition::RemoveChildObject(SpaceSerializer *parent, ItemSerializer *object) {
  // Only what this tree holds is touched: a pointer named again after its removal is freed.
  if (object == nullptr || !HoldsChild(parent, object)) return 1;
  if (IsDispatching() || InControllerPass(DestroyedWith(object))) {
    QueueChildRemoval(parent, object);
    return 0;
  }
  Detach(parent, object, true);
  DetachEverywhere(DestroyedWith(object));
  ForgetPendingRemovalsWithin(object);
  if (!index_.Remove(AsIndexed(object))) {
    parent->ReleaseOwnedChild(object);
    delete object;
  }
  return 0;
}

void S3DSceneComposer::Composition::ForgetPendingRemovalsWithin(ItemSerializer *object) {
  // What is destroyed with the object: itself, and every space and item below it. A queued
  // removal naming any of them as parent or object would reach freed memory at the next
  // update.
  std::vector<S3DScene::Space *> spaces;
  std::vector<BSLObject *> objects{AsIndexed(object)};
  // A scene object is its serializer, or is told about by it.
  auto add = [&objects](BSLObject *scene, S3DScene::ItemEventListener *listener) {
    if (ItemSerializer *child = AsSerializer(scene)) objects.push_back(AsIndexed(child));
    if (auto *told = dynamic_cast<ItemSerializer *>(listener)) objects.push_back(AsIndexed(told));
  };
  if (S3DScene::Space *space = AsSpace(AsIndexed(object))) spaces.push_back(space);
  for (size_t i = 0; i < spaces.size(); ++i) {
    const auto &children = spaces[i]->Children();
    for (uint32_t c = 0; c < children.count; ++c) {
      S3DScene::Space *child = children.items[c];
      if (child == nullptr) continue;
      spaces.push_back(child);
      add(static_cast<MGLObject *>(child), child->listener_);
    }
    const auto &items = spaces[i]->Items();
    for (uint32_t c = 0; c < items.count; ++c) {
      S3DScene::Item *item = items.items[c];
      if (item != nullptr) add(static_cast<MGLObject *>(item), item->GetEventListener());
    }
  }
  auto within = [&](const PendingRemoval &pending) {
    const S3DScene::Space *parent = pending.parent != nullptr ? static_cast<S3DScene::Space *>(pending.parent) : nullptr;
    return std::find(objects.begin(), objects.end(), AsIndexed(pending.object)) != objects.end() ||
           std::find(spaces.begin(), spaces.end(), parent) != spaces.end();
  };
  SSystem::SCriticalSection::ScopedLock hold(&removalLock_);
  for (std::vector<PendingRemoval> *list : {&pendingItems_, &pendingSpaces_}) {
    list->erase(std::remove_if(list->begin(), list->end(), within), list->end());
  }
}

void S3DSceneComposer::Composition::QueueChildRemoval(SpaceSerializer *parent, ItemSerializer *object) {
  if (object == nullptr) return;
  S3DScene::Space *space = AsSpace(AsIndexed(object));
  SSystem::SCriticalSection::ScopedLock hold(&removalLock_);
  std::vector<PendingRemoval> &list = space != nullptr ? pendingSpaces_ : pendingItems_;
  for (const PendingRemoval &pending : list) {
    if (pending.parent == parent && pending.object == object) return;
  }
  list.push_back(PendingRemoval{parent, object, space});
}

void S3DSceneComposer::Composition::ApplyChildRemoval(SpaceSerializer *parent, ItemSerializer *object) {
  if (object == nullptr || !HoldsChild(parent, object)) return;
  Detach(parent, object, true);
  DetachEverywhere({object});
  BSLObject *taken = index_.Release(AsIndexed(object));
  if (taken == nullptr && !parent->ReleaseOwnedChild(object)) return;
  // The composition keeps it, detached, until it goes: the object's script objects stay
  // usable, and a pass that may still reach it this frame finds it alive.
  if (S3DScene::Space *space = AsSpace(AsIndexed(object))) {
    takenOver_.push_back(space);
  } else if (S3DScene::Item *item = AsItem(AsIndexed(object))) {
    takenOver_.push_back(item);
  } else {
    delete object;
  }
}

uint64_t S3DSceneComposer::Composition::GetPendingRemovalCount() {
  SSystem::SCriticalSection::ScopedLock hold(&removalLock_);
  return pendingSpaces_.size() + pendingItems_.size();
}

void S3DSceneComposer::Composition::ApplyPendingRemovals() {
  SSystem::SCriticalSection::ScopedLock hold(&removalLock_);
  // Taken out first: a removal may queue further ones.
  std::vector<PendingRemoval> items;
  std::vector<PendingRemoval> spaces;
  items.swap(pendingItems_);
  spaces.swap(pendingSpaces_);
  for (const PendingRemoval &pending : items) ApplyChildRemoval(pending.parent, pending.object);
  for (const PendingRemoval &pending : spaces) ApplyChildRemoval(pending.parent, pending.object);
}

void S3DSceneComposer::Composition::SetScriptInstance(Sorvath::LValue *value) {
  ScriptInstanceRef previous;
  {
    SSystem::SCriticalSection::ScopedLock hold(&userObjectLock_);
    std::swap(previous.language, userObject_.language);
    std::swap(previous.sorvathValue, userObject_.sorvathValue);
    std::swap(previous.calmethObject, userObject_.calmethObject);
    std::swap(previous.calmethContext, userObject_.calmethContext);
    userObject_.sorvathValue = value;
    userObject_.language = value != nullptr ? 1 : -1;
  }
  // previous releases here, outside the lock.
}

// Paths.

BSLObject *S3DSceneComposer::Composition::FindItemByPath(const wchar_t *path) {
  uint32_t steps = 0;
  return FindPath(path != nullptr ? path : L"", steps);
}

BSLObject *S3DSceneComposer::Composition::FindPath(const wchar_t *p, uint32_t &steps) {
  // Sub-composition items may lead back up: every climb and descent counts, so a path of
  // many segments through such a loop ends.
  if (++steps > kMaxPathSteps) return nullptr;
  for (; *p == L'\\'; ++p) {
    if (parent_ != nullptr) {
      if (BSLObject *found = parent_->FindPath(p + 1, steps)) return found;
    }
  }
  if (*p == 0) return nullptr;
  const wchar_t *slash = std::wcschr(p, L'\\');
  if (slash == nullptr) {
    if (BSLObject *found = index_.Find(p)) return found;
    return parent_ != nullptr ? parent_->FindPath(p, steps) : nullptr;
  }
  BSLObject *first = index_.Find(Segment(p, slash));
  if (first == nullptr) return parent_ != nullptr ? parent_->FindPath(p, steps) : nullptr;
  Composition *next = NestedComposition(first);
  return next != nullptr ? next->FindPath(slash + 1, steps) : nullptr;
}

S3DScene::Space *S3DSceneComposer::Composition::FindItemInIndex(const wchar_t *path) {
  Composition *in = this;
  const wchar_t *p = path != nullptr ? path : L"";
  for (const wchar_t *slash; (slash = std::wcschr(p, L'\\')) != nullptr; p = slash + 1) {
    in = AsComposition(in->index_.Find(Segment(p, slash)));
    if (in == nullptr) return nullptr;
  }
  const wchar_t *at = std::wcschr(p, L'@');
  if (at == nullptr) {
    BSLObject *object = in->index_.Find(p);
    auto *space = object != nullptr
                      ? static_cast<SpaceSerializer *>(object->DynamicCast(&SpaceSerializer::kClassRecord))
                      : nullptr;
    return space != nullptr ? static_cast<S3DScene::Space *>(space) : nullptr;
  }
  BSLObject *object = in->index_.Find(Segment(p, at));
  auto *common = object != nullptr ? static_cast<ItemCommonSerializer *>(
                                         object->DynamicCast(&ItemCommonSerializer::kClassRecord))
                                   : nullptr;
  if (common == nullptr) return nullptr;
  auto *model = BSLCast<S3DScene::ModelItem>(static_cast<BSLObject *>(common->GetDescribedItem()));
  if (model == nullptr) return nullptr;
  auto *buffer = dynamic_cast<S3DModelBuffer *>(model->GetModel());
  if (buffer == nullptr) return nullptr;
  return buffer->FindBone(at + 1);
}

// A walk into the compositions that items play: a composition already on the way down is not
// entered again (a holder may play the composition holding it), and the whole walk visits a
// bounded number of entries (several holders may play one composition).
struct S3DSceneComposer::Composition::NestedWalk {
  static constexpr uint64_t kMaxVisits = 1u << 20;
  uint64_t visits = 0;
  std::vector<const Composition *> path;

  bool Enter(const Composition *composition) {
    if (path.size() > kMaxNesting || std::find(path.begin(), path.end(), composition) != path.end()) return false;
    path.push_back(composition);
    return true;
  }
  void Leave() { path.pop_back(); }
  bool Visit() { return ++visits <= kMaxVisits; }
};

void S3DSceneComposer::Composition::ListItemIDs(SSystem::SStringArray &list, const BSLClassRecord *cls,
                                                const wchar_t *prefix) {
  NestedWalk walk;
  ListItemIDsIn(list, cls, prefix, walk);
}

void S3DSceneComposer::Composition::ListItemIDsIn(SSystem::SStringArray &list, const BSLClassRecord *cls,
                                                  const wchar_t *prefix, NestedWalk &walk) {
  if (!walk.Enter(this)) return;
  const SSystem::SString base(prefix != nullptr ? prefix : L"");
  index_.ForEach([&](const SSystem::SString &id, BSLObject *object) {
    if (!walk.Visit()) return;
    SSystem::SString copy(id);
    const wchar_t *text = copy.GetWideCharArray();
    SSystem::SString path = prefix != nullptr ? base.CombinePath(text != nullptr ? text : L"", L'\\') : id;
    if (object->IsKindOf(cls)) list.AddCopy(path);
    if (Composition *nested = NestedComposition(object)) nested->ListItemIDsIn(list, cls, path.GetWideCharArray(), walk);
  });
  walk.Leave();
}

void S3DSceneComposer::Composition::CollectObjectsOfClass(std::vector<BSLObject *> &objects,
                                                          const BSLClassRecord *cls) {
  NestedWalk walk;
  CollectObjectsIn(objects, cls, walk);
}

void S3DSceneComposer::Composition::CollectObjectsIn(std::vector<BSLObject *> &objects, const BSLClassRecord *cls,
                                                     NestedWalk &walk) {
  if (!walk.Enter(this)) return;
  index_.ForEach([&](const SSystem::SString &, BSLObject *object) {
    if (!walk.Visit()) return;
    if (object->IsKindOf(cls)) objects.push_back(object);
    if (Composition *nested = NestedComposition(object)) nested->CollectObjectsIn(objects, cls, walk);
  });
  walk.Leave();
}

// The scene and the frame.

S3DScene *S3DSceneComposer::Composition::GetScene() {
  if (scene_ != nullptr) return scene_;
  if (parent_ != nullptr) return parent_->GetScene();
  return S3DScene::Space::GetScene();
}

void S3DSceneComposer::Composition::SetLinkItem(S3DScene::Item *item) { linkItem_ = item; }

S3DScene::Item *S3DSceneComposer::Composition::HolderItem() const {
  S3DScene::Item *item = linkItem_.Get();
  return item != nullptr && dynamic_cast<CompositionHolder *>(static_cast<BSLObject *>(item)) != nullptr ? item
                                                                                                         : nullptr;
}

bool S3DSceneComposer::Composition::LinkFrameFromItem(double matrix[9], double position[3]) {
  S3DScene::Item *item = linkItem_.Get();
  if (item == nullptr) return false;
  double s[9], o[3], lm[9], lo[3], l[9], v[3];
  item->GetGlobalTransformation(s, o);
  GetLinkFrame(lm, lo);
  // The link offset and matrix onto the item's frame, then the space's own.
  SceneApply(v, s, lo);
  double origin[3];
  for (int i = 0; i < 3; ++i) origin[i] = o[i] + v[i];
  SceneMultiply(l, s, lm);
  SceneApply(v, l, SpaceInfo::position);
  for (int i = 0; i < 3; ++i) position[i] = origin[i] + v[i];
  SceneMultiply(matrix, l, SpaceInfo::matrix);
  return true;
}

void S3DSceneComposer::Composition::ApplyLinkTransformation(double matrix[9], double position[3]) {
  if (!LinkFrameFromItem(matrix, position)) S3DScene::Space::ApplyLinkTransformation(matrix, position);
}

double *S3DSceneComposer::Composition::GetGlobalPosition(double position[3]) {
  double m[9];
  if (!LinkFrameFromItem(m, position)) return S3DScene::Space::GetGlobalPosition(position);
  return position;
}

void S3DSceneComposer::Composition::GetViewTransformation(double matrix[9], double position[3],
                                                          S3DScene::Space *target) {
  if (!LinkFrameFromItem(matrix, position)) {
    S3DScene::Space::GetViewTransformation(matrix, position, target);
    return;
  }
  if (target == nullptr) return;
  double s[9], o[3];
  target->ApplyLinkTransformation(s, o);
  SceneReexpress(matrix, position, s, o);
}

void S3DSceneComposer::Composition::GetItemLinkTransformation(Matrix3 &m, Vector3 &v) {
  if (S3DScene::Item *item = HolderItem()) {
    item->GetGlobalTransformation(m.m, v.v);
    return;
  }
  SpaceSerializer::GetItemLinkTransformation(m, v);
}

void S3DSceneComposer::Composition::GetGlobalTransformation(Matrix3 &m, Vector3 &v) {
  S3DScene::Item *item = HolderItem();
  if (item == nullptr) {
    SpaceSerializer::GetGlobalTransformation(m, v);
    return;
  }
  double s[9], p[3], q[3];
  item->GetGlobalTransformation(s, p);
  SceneMultiply(m.m, s, SpaceInfo::matrix);
  SceneApply(q, s, SpaceInfo::position);
  for (int i = 0; i < 3; ++i) v.v[i] = p[i] + q[i];
}

uint32_t S3DSceneComposer::Composition::GetGlobalColorEffect(S3DSceneColorPair &pair) {
  S3DScene::Item *item = HolderItem();
  if (item == nullptr) return SpaceSerializer::GetGlobalColorEffect(pair);
  S3DSceneColorPair lent{0xFFFFFFFF, 0};
  item->GetGlobalColorEffect(&lent);
  // Per channel: the item's multiplier scales the space's effect, its addition adds to the
  // colour channels (clamped), not to the top one.
  pair = SceneComposeColor(static_cast<const S3DScene::SpaceInfo &>(*this), &lent);
  return 0;
}

// One pass of the composition over its items: its update, a seek of its sequencers (whoever
// drives it: the scene tool, a canvas track, a sub-composition item), a notification of its
// controllers, the preparation of render resources. Every handler the pass reaches may let go
// of the composition or remove what the pass walks. The composition stays until the pass ends;
// removals asked meanwhile are queued, and the outermost pass carries out the ones that waited
// before it walks anything (the objects they take out are deleted after the frame, since a
// render pass may still reach them).
class S3DSceneComposer::Composition::PassScope {
 public:
  explicit PassScope(Composition &composition) : hold_(&composition), count_(composition.dispatching_) {
    if (count_.load(std::memory_order_acquire) == 0) composition.ApplyPendingRemovals();
    count_.fetch_add(1, std::memory_order_acq_rel);
  }
  ~PassScope() { count_.fetch_sub(1, std::memory_order_acq_rel); }
  PassScope(const PassScope &) = delete;
  PassScope &operator=(const PassScope &) = delete;

 private:
  // Declared first: the composition may end with it, once the count is down.
  MGLObjectHold hold_;
  std::atomic<uint32_t> &count_;
};

void S3DSceneComposer::Composition::Update(S3DScene *scene, uint32_t elapsed) {
  PassScope pass(*this);
  S3DScene *saved = updateScene_;
  updateScene_ = scene;
  clock_.Update(elapsed, Timing(), *this);
  updateScene_ = saved;
}

// Inside a pass the removals wait for its end.
void S3DSceneComposer::Composition::CommitChanges() {
  if (!IsDispatching()) ApplyPendingRemovals();
}

S3DSceneComposer::CompositionClock::Timing S3DSceneComposer::Composition::Timing() const {
  CompositionClock::Timing timing;
  if (const CompositionInfo *info = descriptor_.Get()) {
    timing.present = true;
    timing.totalFrames = info->totalFrames;
    timing.framesPerSecond = info->framesPerSecond;
    timing.frameScale = info->frameScale;
  }
  return timing;
}

void S3DSceneComposer::Composition::FrameChanged() {
  if (S3DScene *scene = GetScene()) scene->OnFrameChanged();
}

void S3DSceneComposer::Composition::UpdateSpace(uint32_t elapsedMs) {
  S3DScene *scene = updateScene_;
  // Parallel procedures of the update end with the batch. Inside the scene's own pass (its
  // update, perhaps on a worker) that pass's end waits for them: a nested end run by a worker
  // would wait for itself.
  const bool batch = scene != nullptr && scene->GetPassDepth() == 0;
  std::optional<S3DScenePassScope> pass;
  if (batch) pass.emplace(*scene);
  SpaceSerializer::Update(scene, elapsedMs);
}

void S3DSceneComposer::Composition::ApplySpaceSequencers(int32_t mode, double position) {
  PassScope pass(*this);
  bool applyOwn = true;
  if ((mode == 0 || mode == 1) && IsIgnored()) {
    Sequencer *ignore = GetParameterSequencer(indexSpaceIgnore);
    if (ignore == nullptr || ignore->GetFrameBoolean(position)) {
      applyOwn = false;
    } else {
      SetIgnored(false);
    }
  }
  if (applyOwn) {
    for (uint64_t i = 0; i < GetOwnedChildCount(); ++i) GetOwnedChildAt(i)->ApplySequencers(mode, position);
    CommonSerializer::ApplySequencers(mode, position);
  }
  index_.ForEach([&](const SSystem::SString &, BSLObject *object) {
    if (ItemSerializer *item = AsSerializer(object)) item->ApplySequencers(mode, position);
  });
  ProgressFrame(mode, position);
  const CompositionInfo *info = descriptor_.Get();
  if (clock_.IsExternallyDriven() && (mode == 0 || mode == 1) && clock_.IsUpdateOnFrameChange() &&
      info != nullptr && info->framesPerSecond != 0) {
    const double seconds = (position - clock_.GetCurrentFrame()) * info->frameScale / info->framesPerSecond;
    if (seconds > 0.001) UpdateOnScene(static_cast<uint32_t>(std::lround(seconds * 1000)));
  }
  clock_.SetCurrentFrame(position);
}

void S3DSceneComposer::Composition::UpdateHeldFrame(uint32_t elapsedMs) {
  PassScope pass(*this);
  if (elapsedMs != 0) UpdateOnScene(elapsedMs);
}

void S3DSceneComposer::Composition::UpdateOnScene(uint32_t elapsedMs) {
  S3DScene *scene = GetScene();
  if (scene == nullptr) return;
  S3DScene *saved = updateScene_;
  updateScene_ = scene;
  UpdateSpace(elapsedMs);
  updateScene_ = saved;
}

void S3DSceneComposer::Composition::ProgressFrame(int32_t mode, double position) {
  index_.ForEach([&](const SSystem::SString &, BSLObject *object) {
    if (ItemSerializer *item = AsSerializer(object)) item->ProgressFrame(mode, position);
  });
  SpaceSerializer::ProgressFrame(mode, position);
}

void S3DSceneComposer::Composition::ApplyInitialState() {
  CommonSerializer::ApplySequencers(3, 0.0);
  index_.ForEach([](const SSystem::SString &, BSLObject *object) {
    if (ItemSerializer *item = AsSerializer(object)) item->ApplyInitialState();
  });
  clock_.SetCurrentFrame(0);
  ProgressFrame(3, 0.0);
}

void S3DSceneComposer::Composition::ApplyToScene(S3DScene *scene, uint32_t width, uint32_t height) {
  if (scene == nullptr) return;
  if (const CompositionInfo *info = descriptor_.Get()) {
    const float rx = info->screenWidth != 0 ? static_cast<float>(width) / static_cast<float>(info->screenWidth) : 0.0f;
    const float ry =
        info->screenHeight != 0 ? static_cast<float>(height) / static_cast<float>(info->screenHeight) : 0.0f;
    const S3DScene::ProjectionScreen screen = {info->parallaxCenterX * rx,
                                               info->parallaxCenterY * ry,
                                               info->screenZ,
                                               info->projectionZoom * std::min(rx, ry),
                                               info->projectionPixelAspect,
                                               info->perspectiveNear,
                                               info->perspectiveFar};
    scene->SetProjectionScreen(screen);
    scene->clearWithBackground_ = info->fillBackColor;
    scene->backgroundColor_ = info->backColor;
    scene->visibleNear_ = info->visibleNear;
    scene->visibleFar_ = info->visibleFar;
    scene->fogEnabled_ = info->fogEnabled;
    scene->fogColor_ = info->fogColor;
    scene->fogNear_ = info->fogNear;
    scene->fogFar_ = info->fogFar;
    scene->offsetBorderColor_ = info->borderColor;
    scene->offsetBorderCoefficients_[0] = info->borderThicknessA;
    scene->offsetBorderCoefficients_[1] = info->borderThicknessB;
    SSystem::SString camera(info->defaultCamera);
    const wchar_t *id = camera.GetWideCharArray();
    BSLObject *found = FindItemByPath(id != nullptr ? id : L"");
    scene->SetMainCamera(found != nullptr ? BSLCast<S3DScene::Camera>(found) : nullptr);
  }
  const int32_t refl = GetStringValue(indexLayeredReflMap) != nullptr &&
                               std::wcscmp(GetStringValue(indexLayeredReflMap), L"viewport") == 0
                           ? 1
                           : 0;
  const int32_t refr = GetStringValue(indexLayeredRefrMap) != nullptr &&
                               std::wcscmp(GetStringValue(indexLayeredRefrMap), L"viewport") == 0
                           ? 1
                           : 0;
  for (auto &pair : scene->mapSources_) {
    pair[0] = refl;
    pair[1] = refr;
  }
}

void S3DSceneComposer::Composition::PrepareToRender(S3DRenderDevice *device, S3DScene *scene, uint64_t flags) {
  PassScope pass(*this);
  scene_ = scene;
  for (uint32_t i = 0; i < Children().count; ++i) {
    if (S3DScene::Space *child = Children().items[i]) child->CollectRenderResources(device, flags);
  }
  for (uint32_t i = 0; i < Items().count; ++i) {
    if (S3DScene::Item *item = Items().items[i]) item->CollectRenderResources(device, flags);
  }
  OnCollectRenderResources(device, flags);
}

// Playback.

void S3DSceneComposer::Composition::NotifyControllers(const wchar_t *text) {
  ExtendNotifyControllers(text, GetScene(), this, nullptr);
}

// A notification is a pass like the update, whoever sends it (the composition's playback, a
// canvas track, a sub-composition item): what its handlers remove waits for it.
void S3DSceneComposer::Composition::ExtendNotifyControllers(const wchar_t *text, void *x, void *y, void *z) {
  PassScope pass(*this);
  SpaceSerializer::ExtendNotifyControllers(text, x, y, z);
}

// The same holds for a secondary view: a controller that hears it may remove what the walk reaches.
void S3DSceneComposer::Composition::AttachSecondaryView(S3DScene *scene, uint64_t key,
                                                       MGLSecondaryViewProducer *producer) {
  PassScope pass(*this);
  SpaceSerializer::AttachSecondaryView(scene, key, producer);
}

void S3DSceneComposer::Composition::DetachSecondaryView(S3DScene *scene, MGLSecondaryViewProducer *producer) {
  PassScope pass(*this);
  SpaceSerializer::DetachSecondaryView(scene, producer);
}

void S3DSceneComposer::Composition::InitializeItems(S3DScene *scene) {
  PassScope pass(*this);
  S3DScene *saved = scene_;
  if (scene != nullptr) scene_ = scene;
  NotifyControllers(L"InitializeItem");
  scene_ = saved;
}

void S3DSceneComposer::Composition::Play() {
  clock_.Play();
  NotifyControllers(L"StartItem");
}

void S3DSceneComposer::Composition::Stop() {
  clock_.Stop();
  NotifyControllers(L"StopItem");
}

void S3DSceneComposer::Composition::Finish() {
  clock_.Finish();
  NotifyControllers(L"FinishItem");
}

}  // namespace MovenaGL
