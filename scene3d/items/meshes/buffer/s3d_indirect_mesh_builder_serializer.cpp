/*
 * Lets an item without a mesh of its own feed geometry into the buffers of another item. The path
 * in meshTarget_ is turned into targetReference_ when it is set and again when
 * CollectSequenceFlags asks for it. In render phase 2 OnRenderPhase hands the target to
 * BuildIntoTarget, which runs this item's mesh controllers on the target's slots, at most once for
 * each refill. The target's buffer lock is held for the whole build, because the slots and the
 * refill count belong to the target.
 */
#include "scene3d/items/meshes/buffer/s3d_indirect_mesh_builder_serializer.h"

#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Self = S3DIndirectMeshBuilderSerializer;

BSLObject *CreateIndirectMeshBuilder() { return static_cast<MGLObject *>(new Self); }

// The shifted 1 puts the entry in category 1, the one GetParameterCategoryName names below. The
// entry follows those of the parent table, and indexMeshTarget has to agree with that place.
const C::ParameterDescriptor kIndirectEntries[] = {
    {L"mesh_target", C::typeSelector, (1u << C::attrCategoryShift) | 0x5, L"メッシュ出力先", nullptr, 0, 1},
};

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DIndirectMeshBuilderSerializer, "MovenaGL::S3DIndirectMeshBuilderSerializer",
                              CreateIndirectMeshBuilder, S3DSceneComposer::ItemBasicSerializer)

const S3DSceneComposer::ParameterDescriptorTable S3DIndirectMeshBuilderSerializer::kIndirectTable{
    &ItemCommonSerializer::kItemTable, sizeof(kIndirectEntries) / sizeof(kIndirectEntries[0]), kIndirectEntries};

S3DIndirectMeshBuilderSerializer::S3DIndirectMeshBuilderSerializer()
    : ItemBasicSerializer(L"mesh_indirect", &kIndirectTable) {
  // The "prerender" class: the scene calls render phase 2.
  SetRenderClass(2);
}

S3DIndirectMeshBuilderSerializer::~S3DIndirectMeshBuilderSerializer() { targetReference_.Detach(); }

// Of the inherited parameters just the listed ones apply to an item that draws nothing itself;
// those from indexMeshTarget on are its own.
bool S3DIndirectMeshBuilderSerializer::IsParameterActive(int64_t index) {
  switch (index) {
    case 0: case 1: case 2: case 6: case 12: case 13: case 14: case 18: return true;
    default: return index >= indexMeshTarget;
  }
}

const wchar_t *S3DIndirectMeshBuilderSerializer::GetParameterCategoryName(uint32_t category) {
  if (category == 1) return L"メッシュ出力";
  return ItemBasicSerializer::GetParameterCategoryName(category);
}

const wchar_t *S3DIndirectMeshBuilderSerializer::GetStringValue(int64_t index) {
  if (index == indexMeshTarget) return meshTarget_.GetLength() != 0 ? meshTarget_.GetWideCharArray() : L"";
  return ItemBasicSerializer::GetStringValue(index);
}

// ResolveTarget accepts any scene item, so the kind is checked here: a path to another sort of
// item gives null, as does an empty reference, and nothing is built.
S3DMeshBufferItemSerializer *S3DIndirectMeshBuilderSerializer::GetTarget() const {
  return dynamic_cast<S3DMeshBufferItemSerializer *>(targetReference_.GetTarget());
}

bool S3DIndirectMeshBuilderSerializer::ResolveTarget() {
  S3DSceneComposer::Composition *composition = GetComposition();
  BSLObject *found = composition != nullptr ? composition->FindItemByPath(meshTarget_.GetWideCharArray()) : nullptr;
  auto *item = found != nullptr ? BSLCast<S3DScene::Item>(found) : nullptr;
  if (item == nullptr) return false;
  // An item already referenced is left attached instead of being released and taken again.
  if (static_cast<SSystem::SObject *>(item) != targetReference_.GetTarget()) {
    targetReference_.Detach();
    targetReference_.Attach(item);
  }
  return true;
}

void S3DIndirectMeshBuilderSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  if (index != indexMeshTarget) {
    ItemBasicSerializer::SetStringValue(index, text);
    return;
  }
  const bool empty = text == nullptr || text[0] == 0;
  // Null and empty text mean the same, and text equal to the stored path does no new lookup.
  if (empty && meshTarget_.GetLength() == 0) return;
  if (!empty && meshTarget_.Compare(text) == 0) return;
  if (empty) {
    meshTarget_.SetNull();
    targetReference_.Detach();
    return;
  }
  meshTarget_.AssignWide(text);
  // The result is not needed here: the named item may not exist yet, and CollectSequenceFlags
  // looks again and reports a failure.
  ResolveTarget();
}

bool S3DIndirectMeshBuilderSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexMeshTarget) return ItemBasicSerializer::ListValueChoices(index, choices);
  if (S3DSceneComposer::Composition *composition = GetComposition()) {
    // The class record limits the list to mesh buffer items, the kind GetTarget lets through.
    composition->ListItemIDs(choices, &S3DMeshBufferItemSerializer::kClassRecord, nullptr);
  }
  return true;
}

uint32_t S3DIndirectMeshBuilderSerializer::CollectSequenceFlags(int32_t frame, uint32_t mask) {
  uint32_t flags = ItemBasicSerializer::CollectSequenceFlags(frame, mask);
  if ((mask & 2) != 0) {
    if (meshTarget_.GetLength() == 0) {
      targetReference_.Detach();
    } else if (!ResolveTarget()) {
      // Bit 2 in the answer tells the caller that a path is set but leads to no item yet. An empty
      // path is no failure and sets nothing.
      flags |= 2;
    }
  }
  return flags;
}

void S3DIndirectMeshBuilderSerializer::OnRenderPhase(S3DScene *scene, int32_t phase) {
  if (phase == 2 && (GetItemFlags() & sceneItemRender) != 0) {
    if (S3DMeshBufferItemSerializer *target = GetTarget()) BuildIntoTarget(scene, *target);
  }
  ItemBasicSerializer::ItemSerializer::OnRenderPhase(scene, phase);
}

void S3DIndirectMeshBuilderSerializer::BuildIntoTarget(S3DScene *scene, S3DMeshBufferItemSerializer &target) {
  SSystem::SCriticalSection::ScopedLock buffers(&target.GetBufferLock());
  // Controllers only append: into buffers the target has not refilled since the last build
  // they would append the same geometry again, frame after frame.
  if (builtTarget_ == &target && builtRefill_ == target.GetRefillCount()) return;
  // Refills take the same lock, so the count cannot move between the test above and the end of the
  // build.
  builtTarget_ = &target;
  builtRefill_ = target.GetRefillCount();

  // The array belongs to the target and is rewritten by the next call of PrepareControllerBuffers;
  // the lock held here keeps both it and the slot count valid.
  S3DVertexBufferInterface *const *slots = target.PrepareControllerBuffers();
  const uint32_t count = target.GetMaterialCount();
  S3DSceneComposer::Matrix3 m;
  S3DSceneComposer::Vector3 p;
  target.GetItemTransformation(m, p, this);
  S3DSceneColorPair colour{0x00FFFFFF, 0};
  GetGlobalColorEffect(colour);
  // The multiplier's top byte is the opacity; the buffers take a transparency in 256ths.
  const uint32_t t = 255 - (colour.multiplier >> 24);
  // Stretches 0 to 255 over 0 to 256 so that both ends are exact. A top byte of 255 gives t = 0,
  // opacity 256 and transparency 0; a top byte of 0 gives t = 255, opacity 256 - 255 - 1 = 0 and
  // transparency 256.
  const uint32_t opacity = 256 - t - (t >> 7);
  const Color3D effect{colour.multiplier, colour.offset};
  for (uint32_t i = 0; i < count; ++i) {
    if (slots[i] == nullptr) continue;
    // Each push is matched by the pop at the end, so whoever appends to the target next finds its
    // earlier transformation.
    slots[i]->PushTransformation();
    slots[i]->SetMatrixTransformation(m.m, p.v, &effect, 256 - opacity);
  }
  CommitControllerChanges();
  {
    // A script controller may remove or add controllers from its call.
    ControllerPass pass(*this);
    for (size_t i = 0; i < controllers_.size(); ++i) {
      S3DSceneComposer::Controller *controller = controllers_[i];
      auto *mesh = dynamic_cast<S3DMeshBufferItemSerializer::MeshInterface *>(controller);
      // The cast of a null entry is null too, so testing mesh first also protects the IsDisabled
      // call.
      if (mesh == nullptr || controller->IsDisabled()) continue;
      mesh->BuildMesh(scene, &target, slots, count);
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (slots[i] != nullptr) slots[i]->PopTransformation();
  }
}

}  // namespace MovenaGL
