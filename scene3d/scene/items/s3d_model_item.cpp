/*
 * Draws one model and feeds another to collision, both through RenderBufferTo, whose target is a
 * render context in one case and a collision set in the other. The setters keep the item's render
 * and pre-render flags in step with the models present. Draw tests phase and visibility, prepares
 * the context with ApplyRenderState, sends the mesh range through RenderMeshRuns and pops the
 * transformation. Collision shapes go straight from the model into the scene's set, or by way of a
 * set the item built earlier. Models are stored as names from the current mapper, so saving and
 * loading both need one.
 */
#include "scene3d/scene/items/s3d_model_item.h"

#include <vector>

#include "common/movenagl/object/mgl_object.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/scene/graph/s3d_scene_stream.h"
#include "scene3d/scene/s3d_scene.h"

namespace MovenaGL {

namespace {

BSLObject *CreateModelItem() { return static_cast<MGLObject *>(new S3DScene::ModelItem); }

// The context bits a shading override controls, in the order of its low bits 0, 1, 2 and 4.
constexpr uint64_t kOverriddenShading = 0x8 | 0x80000 | 0x1000000000ull | 0x2000000000ull;

MGLObject *AsMGLObject(S3DVertexBufferInterface *model) {
  return model != nullptr ? BSLCast<MGLObject>(static_cast<S3DRenderBufferInterface *>(model)) : nullptr;
}

S3DVertexBufferInterface *AsModel(SSystem::SObject *object) {
  return object != nullptr ? BSLCast<S3DVertexBufferInterface>(static_cast<BSLObject *>(object)) : nullptr;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DScene::ModelItem, "MovenaGL::S3DScene::ModelItem", CreateModelItem, S3DScene::Item,
                              S3DScene::LocalShader)

S3DScene::ModelItem::ModelItem() {
  // Neither flag applies until SetModel or SetCollisionModel brings a model in.
  itemFlags_ &= ~(sceneItemRender | sceneItemPreRender);
}

void S3DScene::ModelItem::SetModel(S3DVertexBufferInterface *model) {
  model_ = model;
  if (model != nullptr)
    itemFlags_ |= sceneItemRender;
  else
    itemFlags_ &= ~sceneItemRender;
}

void S3DScene::ModelItem::SetCollisionModel(S3DVertexBufferInterface *model, uint32_t options) {
  collisionModel_ = model;
  if (model != nullptr)
    itemFlags_ |= sceneItemPreRender;
  else
    itemFlags_ &= ~sceneItemPreRender;
  if (model != nullptr && (options & 1) != 0) BuildCollision();
}

bool S3DScene::ModelItem::BuildCollision() {
  // Emptied and detached ahead of the null check, so a build without a model leaves no earlier
  // shapes behind, and the cleared ownCollisionBuilt_ keeps AddToCollision from adding the empty
  // set.
  ownCollision_.ClearBuffer();
  ownCollision_.ResetTransformation();
  ownCollision_.AttachMeshUserData(nullptr);
  if (collisionModel_ == nullptr) {
    ownCollisionBuilt_ = false;
    return false;
  }
  ownCollision_.AttachMeshUserData(this);
  // One bit for the render class, joined with extraPhaseMask_ and cut to bits 0 to 21. Render
  // class 3 with an extra mask of 0x10 gives 0x8 | 0x10 = 0x18; a class from 22 to 31 adds
  // nothing, because the final mask drops its bit.
  const uint64_t scene = (extraPhaseMask_ | (1u << (static_cast<uint32_t>(renderClass_) & 31))) & 0x3FFFFF;
  ownCollision_.SetSceneClassesMask(scene);
  ownCollision_.SetUserClassesMask(static_cast<uint32_t>(collisionClass_));
  collisionModel_->RenderBufferTo(&ownCollision_, 0, 0, -1, 0, nullptr, nullptr);
  ownCollisionBuilt_ = true;
  return true;
}

void S3DScene::ModelItem::AddToCollision(S3DScene *, S3DRenderBufferInterface *buffer) {
  auto *set = buffer != nullptr ? BSLCast<S3DCollision>(static_cast<BSLObject *>(buffer)) : nullptr;
  if (set == nullptr) return;
  if (ownCollisionBuilt_) {
    // The user class is a setting of the target set, not of the shape, so both branches write it
    // before they add anything.
    set->SetUserClassesMask(static_cast<uint32_t>(collisionClass_));
    set->AddColliderObject(&ownCollision_, nullptr, 0);
  } else if (collisionModel_ != nullptr) {
    set->SetUserClassesMask(static_cast<uint32_t>(collisionClass_));
    collisionModel_->RenderBufferTo(set, 0, 0, -1, 0, nullptr, nullptr);
  }
}

void S3DScene::ModelItem::CollectRenderResources(S3DRenderDevice *device, uint64_t) {
  if (model_ == nullptr || device == nullptr) return;
  // A model buffer has a texture library, so its textures are committed ahead of its inner render
  // buffer; another kind of vertex buffer is committed as it is.
  auto *buffer = BSLCast<S3DModelBuffer>(static_cast<S3DRenderBufferInterface *>(model_));
  if (buffer == nullptr) {
    device->CommitVertexBuffer(model_, 0);
    return;
  }
  for (int64_t i = 0; i < buffer->textureLibrary.GetTextureCount(); ++i)
    if (MGLImageObject *texture = buffer->textureLibrary.GetTextureAt(i)) device->CommitImage(texture, 10);
  device->CommitVertexBuffer(buffer->GetRenderBuffer(), 10);
}

void S3DScene::ModelItem::ApplyRenderState(S3DRenderContextInterface *context, RenderState *state) {
  context->PushTransformation();
  const uint64_t previous = context->GetShadingFlag();
  const uint32_t w = info_.shadingOverride;
  // The high half of the word cancels bits of the low half. With w = 0x00010003, w >> 16 is 0x1,
  // so o is 0x2 and just the second shading bit gets set below.
  const uint32_t o = w & ~(w >> 16) & 0xFFFF;
  // The four controlled bits go off first, override or not, and the remaining bits come through
  // from the context. A previous value of 0x9 with o = 0x2 becomes 0x1 | 0x80000 = 0x80001.
  uint64_t current = previous & ~kOverriddenShading;
  if ((o & 0x17) != 0) {
    if ((o & 0x1) != 0) current |= 0x8;
    if ((o & 0x2) != 0) current |= 0x80000;
    if ((o & 0x4) != 0) current |= 0x1000000000ull;
    if ((o & 0x10) != 0) current |= 0x2000000000ull;
  }
  if (customShader_ != nullptr) context->AttachCustomShader(customShader_);
  if (current != previous) context->SetShadingFlag(current);
  for (uint32_t i = 0; i < parameters_.GetCount(); ++i) {
    S3DShaderParameterTable::Entry *entry = parameters_.GetAt(i);
    if (entry == nullptr || entry->value == nullptr) continue;
    // The extra element stays zero and ends the name: three units make a vector of four.
    std::vector<wchar_t> name(entry->name.GetLength() + 1, 0);
    for (uint32_t c = 0; c < entry->name.GetLength(); ++c) name[c] = entry->name.GetText()[c];
    context->SetCustomShaderUniform(name.data(), entry->value->kind, entry->value->data, entry->value->count);
  }
  if (borderOverride_) {
    context->SetOffsetBorderColor(borderColor_);
    context->SetOffsetBorderCoefficient(borderCoefficients_[0], borderCoefficients_[1]);
  }
  if (state != nullptr) *state = {previous, current};
}

// s marks the start of the current run; a mesh that does not match closes the run and restarts it
// one past itself. For meshes 0 to 4 of which 0, 1 and 3 match, mesh 2 sends [0, 2), mesh 4 sends
// [3, 4), and s ends at 5, so the last call is skipped.
void S3DScene::ModelItem::RenderMeshRuns(S3DRenderContextInterface *context, S3DVertexBufferInterface *model,
                                         uint64_t mask, uint64_t drawFlags, int64_t first, int64_t end) {
  if (context == nullptr || model == nullptr) return;
  S3DRenderBufferInterface *target = context;
  if (mask == 0) {
    model->RenderBufferTo(target, drawFlags, first, end, 0, nullptr, nullptr);
    return;
  }
  const int64_t n = static_cast<int64_t>(model->GetMeshCount());
  if (first < 0) first = 0;
  if (first >= n) return;
  // An end below first, such as the default -1, means up to the last mesh, and so does one past
  // the count. An end equal to first draws nothing here.
  const int64_t e = end < first || end > n ? n : end;
  int64_t s = first;
  for (int64_t i = first; i < e; ++i) {
    MeshInfo info{};
    // A mesh whose info cannot be read, or that has no material, counts as not matching and breaks
    // the run.
    const bool matches = model->GetMeshInfoAt(&info, i, 0, 0, 0) == 0 && info.pMaterial != nullptr &&
                         (info.pMaterial->GetSurfaceAttribute().flagsShading & mask) != 0;
    if (matches) continue;
    if (s < i) model->RenderBufferTo(target, drawFlags, s, i, 0, nullptr, nullptr);
    s = i + 1;
  }
  if (s < e) model->RenderBufferTo(target, drawFlags, s, e, 0, nullptr, nullptr);
}

void S3DScene::ModelItem::Draw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) {
  // The view test comes before ApplyRenderState, so a model out of view leaves the context's state
  // and transformation stack untouched.
  if (model_ != nullptr && scene != nullptr && context != nullptr && TakesPartIn(scene->currentPhase_) &&
      model_->IsModelIntoView(context, 0.5, 1.0)) {
    ApplyRenderState(context, nullptr);
    RenderMeshRuns(context, model_, materialMask_, meshFlags_ | drawFlags, firstMesh_, endMesh_);
    context->PopTransformation();
  }
  // The listener is told even when nothing was drawn, so it can receive a null scene or context.
  if (listener_ != nullptr) listener_->OnDraw(scene, context, drawFlags);
}

int32_t S3DScene::ModelItem::SaveObject(SSystem::SFileInterface *stream) {
  if (Item::SaveObject(stream) != 0) return 1;
  MGLObjectSavingMapper *mapper = MGLObjectSavingMapper::GetCurrent();
  if (mapper == nullptr) return 1;
  MGLObject *display = AsMGLObject(model_), *collision = AsMGLObject(collisionModel_);
  // Display name first, collision name second, the order LoadObject reads. A missing model still
  // writes a null name, which keeps the second one in its place.
  if (!SceneWriteName(stream, display != nullptr ? mapper->GetObjectName(display) : nullptr)) return 1;
  return SceneWriteName(stream, collision != nullptr ? mapper->GetObjectName(collision) : nullptr) ? 0 : 1;
}

int32_t S3DScene::ModelItem::LoadObject(SSystem::SFileInterface *stream) {
  if (Item::LoadObject(stream) != 0) return 1;
  MGLObjectSavingMapper *mapper = MGLObjectSavingMapper::GetCurrent();
  if (mapper == nullptr) return 1;
  // A body that ends before an id's length holds a null id there (a save without a mapper stops
  // after the flags); an id whose units are cut short is refused.
  auto readId = [stream](std::vector<wchar_t> *name) {
    uint32_t n = 0;
    if (!SceneReadU32(stream, &n)) {
      name->assign(1, 0);
      return true;
    }
    return SceneReadNameUnits(stream, n, name);
  };
  std::vector<wchar_t> display, collision;
  // Both names are read before either pointer changes, so a refused body leaves the current models
  // in place.
  if (!readId(&display) || !readId(&collision)) return 1;
  // The pointers are set directly, without the changes to itemFlags_ that the setters make.
  model_ = display[0] != 0 ? AsModel(mapper->FindObjectByName(display.data())) : nullptr;
  collisionModel_ = collision[0] != 0 ? AsModel(mapper->FindObjectByName(collision.data())) : nullptr;
  return 0;
}

}  // namespace MovenaGL
