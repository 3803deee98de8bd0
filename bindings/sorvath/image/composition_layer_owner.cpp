#include "bindings/sorvath/image/composition_layer_owner.h"

#include <algorithm>
#include <utility>

#include "bindings/sorvath/frame/l_array_buf_alias.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/hosting/l_reference.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLImageComposition;

std::mutex layerMoves;

// True when layer lies below root in the tree; parent chains are walked at most steps far, so
// a damaged chain cannot loop.
bool IsBelow(const CompositionLayer *layer, const CompositionLayer *root, size_t steps) {
  for (const CompositionLayer *p = layer->parent; p != nullptr && steps-- != 0; p = p->parent)
    if (p == root) return true;
  return false;
}

}  // namespace

LLayerOwner::LLayerOwner(CompositionLayer *root, std::vector<CompositionLayer *> below)
    : SSmartObject(root), m_vecBelow(std::move(below)) {}

// The sub-tree goes first; the root, which the holder wraps, after it.
LLayerOwner::~LLayerOwner() {
  for (auto it = m_vecBelow.rbegin(); it != m_vecBelow.rend(); ++it) delete *it;
}

std::vector<CompositionLayer *> LLayerOwner::TakeBelow() { return std::exchange(m_vecBelow, {}); }

std::shared_ptr<LReference> MakeOwnedLayer(CompositionLayer *layer) {
  auto reference = std::make_shared<LOwningReference>();
  reference->Attach(new LLayerOwner(layer));  // the holder deletes itself with the last reference
  return reference;
}

namespace composition_detail {

std::unique_lock<std::mutex> HoldMoves() { return std::unique_lock<std::mutex>(layerMoves); }

SSystem::SSmartObject *OwnerOf(LReference &reference, CompositionLayer *layer) {
  // A pinned reference stays on its holder for good.
  if (reference.IsPinned()) return nullptr;
  auto *owner = dynamic_cast<SSystem::SSmartObject *>(reference.GetLockedTarget());
  if (owner == nullptr || owner->GetWrappedObject() != static_cast<BSLObject *>(layer)) return nullptr;
  return owner;
}

void FinishMoveIn(MGLImageComposition &composition, LReference &reference, CompositionLayer *layer,
                  SSystem::SSmartObject &owner) {
  if (auto *layerOwner = dynamic_cast<LLayerOwner *>(&owner)) {
    std::vector<CompositionLayer *> below = layerOwner->TakeBelow();
    const int64_t at = composition.IndexOfLayer(layer);
    composition.layers.insert(composition.layers.begin() + (at + 1), below.begin(), below.end());
  }
  // Pixels locked through the owned object belong to the composition from now on, which may
  // free them: the script's pointers over them end here.
  if (auto *owning = dynamic_cast<LOwningReference *>(&reference)) owning->Aliases().RevokeAll();
  owner.TakeWrappedObject();
  // The holder, now empty and unreferenced, deletes itself.
  reference.Attach(layer);
}

}  // namespace composition_detail

bool MoveLayerOut(MGLImageComposition &composition, LReference &reference, CompositionLayer *layer) {
  std::unique_lock<std::mutex> hold = composition_detail::HoldMoves();
  if (reference.IsPinned() || composition.IndexOfLayer(layer) < 0) return false;
  std::vector<CompositionLayer *> below;
  const size_t steps = composition.layers.size() + 1;
  for (CompositionLayer *other : composition.layers)
    if (other != layer && IsBelow(other, layer, steps)) below.push_back(other);
  // Out of the lists before the engine's removal, which would cut the sub-tree's links.
  auto taken = [&](CompositionLayer *other) { return std::find(below.begin(), below.end(), other) != below.end(); };
  std::erase_if(composition.layers, taken);
  std::erase_if(composition.topLevel, taken);
  composition.RemoveLayer(layer);  // held by the composition: cannot fail
  reference.Attach(new LLayerOwner(layer, std::move(below)));
  return true;
}

}  // namespace Sorvath
