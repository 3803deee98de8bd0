/*
 * Implements two bridge doubles, an item and a controller, that stand in for real links between
 * mesh editors. The item can answer a cast with another bridge, and the controller stores the
 * latest vertex notice for a test to read.
 */
#include "tests/scene3d/mesh_editor/linked_bridges.h"

namespace mesh_editor_test {

using MovenaGL::S3DMeshEditorBridge;
using MovenaGL::S3DSceneComposer;

// By hand: the answer to the bridge's record may be another bridge.
const BSLClassRecord BridgeItem::kClassRecord{"BridgeItem", &S3DSceneComposer::ItemSerializer::kClassRecord, nullptr};
const BSLClassRecord *BridgeItem::GetRuntimeClass() const { return &kClassRecord; }
const char *BridgeItem::GetClassName() const { return kClassRecord.name; }
bool BridgeItem::IsKindOf(const BSLClassRecord *cls) const {
  return BSLRuntimeClassDetail::KindOf<BridgeItem, S3DSceneComposer::ItemSerializer, S3DMeshEditorBridge>(this, cls);
}
// The substitute has to be tried first, since the general cast below would find the item itself.
// IsKindOf ignores it.
void *BridgeItem::DynamicCast(const BSLClassRecord *cls) {
  if (cls == &S3DMeshEditorBridge::kClassRecord && bridgeAnswer != nullptr) return bridgeAnswer;
  return BSLRuntimeClassDetail::Cast<BridgeItem, S3DSceneComposer::ItemSerializer, S3DMeshEditorBridge>(this, cls);
}

BridgeItem::BridgeItem() : ItemSerializer(L"mesh_editor", nullptr) {}
BridgeItem::~BridgeItem() = default;

BSL_IMPLEMENT_RUNTIME_CLASS(BridgeController, "BridgeController", MovenaGL::S3DMeshController, S3DMeshEditorBridge)

BridgeController::BridgeController() : S3DMeshController(L"morph_mesh") {}

void BridgeController::OnNotifyUpdateVertex(const SSystem::SArraySet<IndexedPoint> &points,
                                            const MovenaGL::S3DMeshEditor *sender) {
  // The points are copied because the set belongs to the sender, and each notice replaces the one
  // before.
  noticedPoints.assign(points.GetData(), points.GetData() + points.GetLength());
  noticeSender = sender;
}

}  // namespace mesh_editor_test
