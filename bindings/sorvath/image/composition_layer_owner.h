// Who owns a composition layer that no composition holds: the script object it was made by or
// handed back to. The layer leaves a composition with its whole sub-tree (sub-layers, their
// own, and a group's end-of-group marker), so the owner holds that too, and gives it back in
// flat order when the layer goes into a composition again.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "common/movenagl/psd/mgl_image_composition.h"
#include "system/object/s_smart_object.h"

namespace Sorvath {

class LReference;

using CompositionLayer = MovenaGL::MGLImageComposition::Layer;

class LLayerOwner : public SSystem::SSmartObject {
 public:
  // Takes root and below (the layers under root, in flat order).
  explicit LLayerOwner(CompositionLayer *root, std::vector<CompositionLayer *> below = {});
  ~LLayerOwner() override;

  std::vector<CompositionLayer *> TakeBelow();

 private:
  std::vector<CompositionLayer *> m_vecBelow;
};

// A new owning reference to a layer nobody holds yet.
std::shared_ptr<LReference> MakeOwnedLayer(CompositionLayer *layer);

// Moves the layer behind reference into the composition by insert (the engine's insertion,
// giving 0 when it took the layer). Only an owned layer moves; the owner lets it go and the
// reference then refers to the layer. A layer a composition already holds is left alone.
template <class Insert>
void MoveLayerIn(MovenaGL::MGLImageComposition &composition, LReference &reference, CompositionLayer *layer,
                 Insert insert);

// Takes the layer (with its sub-tree) out of the composition and hands it to reference as its
// owner. False when the composition does not hold the layer.
bool MoveLayerOut(MovenaGL::MGLImageComposition &composition, LReference &reference, CompositionLayer *layer);

namespace composition_detail {
// The holder that owns layer when reference is attached to one, else null.
SSystem::SSmartObject *OwnerOf(LReference &reference, CompositionLayer *layer);
// After the engine took layer: its sub-tree follows it in the flat list, and reference refers.
void FinishMoveIn(MovenaGL::MGLImageComposition &composition, LReference &reference, CompositionLayer *layer,
                  SSystem::SSmartObject &owner);
std::unique_lock<std::mutex> HoldMoves();
}  // namespace composition_detail

template <class Insert>
void MoveLayerIn(MovenaGL::MGLImageComposition &composition, LReference &reference, CompositionLayer *layer,
                 Insert insert) {
  // One mover at a time: two threads must not both hand one owned layer to a composition.
  std::unique_lock<std::mutex> hold = composition_detail::HoldMoves();
  SSystem::SSmartObject *owner = composition_detail::OwnerOf(reference, layer);
  if (owner == nullptr) return;
  // The engine refuses a parent inside the layer's own sub-tree: then the layer stays owned.
  if (insert() != 0) return;
  composition_detail::FinishMoveIn(composition, reference, layer, *owner);
}

}  // namespace Sorvath
