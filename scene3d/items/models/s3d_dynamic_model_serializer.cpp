/*
 * Turns the text and pose parameters of a model item into live references, and drives its bones,
 * collision and drawing from them. A model id is looked up in the composer's assets, the resource
 * is held, and model_ then shares its storage and is reported to the controllers. Ids are stored
 * even when nothing is found, and CollectSequenceFlags looks them up again later. While frames
 * run, ApplyAnimators lays the poses on the bones and ResetModelPose carries them over to the
 * collision. With a variant target id set, the item leaves normal rendering and passes model_ to
 * the target's model in render phase 2.
 */
#include "scene3d/items/models/s3d_dynamic_model_serializer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/sequencer/s3d_pose_sequencer.h"
#include "scene3d/items/models/s3d_multi_model_serializer.h"
#include "scene3d/model/pose/s3d_model_pose.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

// The casts go to BSLObject by way of S3DScene::Item. ResolveVariantTarget takes the same path
// when it compares an item with this one, so both sides give the same base address.
BSLObject *CreateDynamicModelSerializer() {
  return static_cast<MGLObject *>(static_cast<S3DScene::Item *>(new S3DDynamicModelSerializer));
}

// The order follows ModelIndex: "model" is 19, "pose" is 24 and "border_thickness_b" is 29. An
// entry put in the middle shifts those behind it, so the enum has to change with the table.
const C::ParameterDescriptor kDynamicModelEntries[] = {
    {L"model", C::typeSelector, 0x1005, L"モデル", nullptr, 0, 0},
    {L"collision", C::typeSelector, 0x1005, L"コリジョン", nullptr, 0, 0},
    {L"collider_flag", C::typeInteger, 0x1021, L"衝突フラグ",
     L"当たり判定の対象を判別するためのビット集合を指定する。\n"
     L"システム既定値として 0x01 が形状、0x02 が移動障壁として定義済み。\n"
     L"0x04 は当たり判定（敵）、0x08 は（敵）攻撃当たり判定、0x10 はイベント発生判定、0x20 "
     L"はボーン物理演算当たり判定、0x40 は物理演算障壁として推奨。\n"
     L"0x80 は未定義の予約領域で、0x0100 以上がユーザー領域である。",
     0, 0},
    {L"marker_collision", C::typeSelector, 0x1005, L"マーカー当たり判定", nullptr, 0, 0},
    {L"dynamic_collision", C::typeBoolean, 0x1001, L"動的なコリジョンモデル",
     L"true の場合、毎フレーム毎にボーン変型を当たり判定モデルに適用します。\n"
     L"false の場合にはボーン変型は無視し、一度だけ衝突判定バッファを作成し流用します。",
     0, 0},
    {L"pose", C::typePose, 0x1004, L"ポーズ", nullptr, 0, 0},
    {L"vdraw_target", C::typeSelector, 0x1004, L"バリアント描画", nullptr, 0, 0},
    {L"border_settings", C::typeBoolean, 0x2001, L"固有輪郭設定", nullptr, 0, 0},
    {L"border_color", C::typeColor, 0x2000, L"輪郭色", nullptr, 0, 0},
    {L"border_thickness_a", C::typeScalar, 0x2000, L"輪郭太さ（見かけ）", nullptr, 0, 0},
    {L"border_thickness_b", C::typeScalar, 0x2000, L"輪郭太さ（定数）", nullptr, 0, 0},
};

// Null counts as empty text, so setting null on an id that is already empty is no change.
bool SameModelText(const SSystem::SString &stored, const wchar_t *text) {
  return stored.Compare(text != nullptr ? text : L"") == 0;
}

// Needs a string that is not const, so callers holding a const one copy it first and keep the copy
// alive while the pointer is in use.
const wchar_t *StoredText(SSystem::SString &text) { return text.GetWideCharArray(); }

// Round half away from zero, then held to a byte; no number is 0.
uint32_t BorderColourByte(double value) {
  // Written as a negated comparison so that NaN, for which every comparison is false, ends here
  // together with zero and negatives.
  if (!(value > 0)) return 0;
  // Catches large values and infinity before lround, whose result is unspecified when it does not
  // fit a long.
  if (value >= 255) return 255;
  // 127.5 gives 128, and 254.6 gives 255.
  return static_cast<uint32_t>(std::min(255L, std::lround(value)));
}

}  // namespace

BSL_IMPLEMENT_RUNTIME_CLASS(S3DDynamicModelSerializer::PoseInterface, "MovenaGL::S3DDynamicModelSerializer::PoseInterface",
                            BSLObject)
BSL_IMPLEMENT_CREATABLE_CLASS(S3DDynamicModelSerializer, "MovenaGL::S3DDynamicModelSerializer",
                              CreateDynamicModelSerializer, S3DDynamicModelItem, S3DSceneComposer::ItemCommonSerializer)

const wchar_t *const S3DDynamicModelSerializer::kMarkerKindNames[kMarkerKindCount] = {
    L"position", L"bone_collider", L"collision", L"collider", L"effector"};

// Chained to the table common to all items; the count is taken from the array, so it follows when
// entries are added.
const C::ParameterDescriptorTable S3DDynamicModelSerializer::kDynamicModelTable{
    &ItemCommonSerializer::kItemTable, sizeof(kDynamicModelEntries) / sizeof(kDynamicModelEntries[0]),
    kDynamicModelEntries};

S3DDynamicModelSerializer::S3DDynamicModelSerializer()
    : ItemCommonSerializer(L"dynamic_model", &kDynamicModelTable, this) {
  Construct();
}

S3DDynamicModelSerializer::S3DDynamicModelSerializer(const wchar_t *tagName, const C::ParameterDescriptorTable *table)
    : ItemCommonSerializer(tagName, table, this) {
  Construct();
}

// Both constructors end here. The object becomes the listener of its own item events, which is why
// OnRenderPhase serves two roles at once; the destructor takes the link back first.
void S3DDynamicModelSerializer::Construct() {
  SetEventListener(this);
  itemFlags_ |= sceneItemRender | sceneItemUpdate;
  // Read back from the bit just set, so visible_ and the render flag start out in agreement.
  visible_ = (itemFlags_ & sceneItemRender) != 0;
}

S3DDynamicModelSerializer::~S3DDynamicModelSerializer() {
  SetEventListener(nullptr);
  ScenePointReference(variantTarget_, nullptr);
  // The item lets go of the embedded buffer and of the shared ones before they may go; the
  // animators go with the item, untold.
  ModelItem::SetModel(nullptr);
  ModelItem::SetCollisionModel(nullptr, 0);
  // model_ must drop the shared storage before modelHold_ lets go of the resource that owns it.
  model_.ClearBuffer();
  modelHold_.Detach();
  collisionHold_.Detach();
}

// Gives what ResolveVariantTarget last stored and looks nothing up itself, so the result can be
// null although an id is set.
BSLObject *S3DDynamicModelSerializer::GetVariantDrawTarget() const {
  SSystem::SObject *target = variantTarget_.GetTarget();
  return target != nullptr ? static_cast<BSLObject *>(target) : nullptr;
}

// Models.

void S3DDynamicModelSerializer::AttachModelRef(S3DModelBuffer *model, C::ResourceAssets *assets) {
  // The embedded buffer may come back in through GetModel or GetEmbeddedModel; it cannot be its
  // own source, so that call changes nothing.
  if (model == &model_) return;
  if (model != nullptr) {
    // The buffer is filled and linked to its owner before SetModel shows it to the item.
    model_.ShareFrom(model);
    ScenePointReference(model_.ownerLink, static_cast<MGLObject *>(static_cast<S3DScene::Item *>(this)));
    SetModel(&model_);
    if (assets != nullptr) model_.poseLibrary.AddReferenceLibrary(&assets->poseLibrary);
    // Marker colliders are in use, so the collision is built again for the new model.
    if (colliderGroups != 0) BuildCollision();
  } else {
    SetModel(nullptr);
    model_.ClearBuffer();
  }
  // Controllers are given the embedded buffer, whose bones belong to this item, and not the shared
  // resource.
  NotifyModelChanged(model != nullptr ? &model_ : nullptr);
}

void S3DDynamicModelSerializer::AttachHeldModel(S3DModelBuffer *model, const SSystem::SSyncReference &holder) {
  // The model held before lives until the item has let go of it.
  SSystem::SSyncReference previous(modelHold_);
  if (model != nullptr) {
    modelHold_ = holder;
  } else {
    modelHold_.Detach();
  }
  AttachModelRef(model, nullptr);
}

void S3DDynamicModelSerializer::AttachHeldCollisionModel(S3DVertexBufferInterface *model,
                                                         const SSystem::SSyncReference &holder) {
  // Keeps the outgoing collision model alive until SetCollisionModel below has replaced it.
  SSystem::SSyncReference previous(collisionHold_);
  if (model != nullptr) {
    collisionHold_ = holder;
  } else {
    collisionHold_.Detach();
  }
  SetCollisionModel(model, 1);
}

// False means there was no composer to ask, and callers then leave their state as it is. True with
// a null found means the lookup ran, but the id names no resource or one that is not an
// S3DModelBuffer.
bool S3DDynamicModelSerializer::FindModelResource(const SSystem::SString &id, S3DModelBuffer *&found) {
  S3DSceneComposer *composer = GetComposer();
  if (composer == nullptr) return false;
  SSystem::SString key(id);
  C::ResourceContainer *container = composer->GetResourceAssets().FindResource(StoredText(key));
  found = container != nullptr ? BSLCast<S3DModelBuffer>(container->GetObject()) : nullptr;
  return true;
}

void S3DDynamicModelSerializer::ResolveModel() {
  if (modelID_.IsEmpty()) {
    if (GetModel() != nullptr) {
      SetModel(nullptr);
      NotifyModelChanged(nullptr);
    }
    // Comes after SetModel(nullptr), so the item no longer uses the resource when its hold ends.
    modelHold_.Detach();
    return;
  }
  S3DModelBuffer *found = nullptr;
  // Without a composer the model in use stays attached.
  if (!FindModelResource(modelID_, found)) return;
  if (found == GetModel()) return;
  // The resource stays alive while the embedded buffer lives on its storage.
  S3DSceneComposer *composer = GetComposer();
  SSystem::SString key(modelID_);
  C::ResourceContainer *container = composer->GetResourceAssets().FindResource(StoredText(key));
  // Holds the old resource until the function returns, by which time AttachModelRef has moved
  // model_ to the new storage or cleared it.
  SSystem::SSyncReference previous(modelHold_.GetTarget());
  // A null found covers the case of a null container, so the container is not dereferenced then.
  modelHold_.Attach(found != nullptr ? container->GetTarget() : nullptr);
  AttachModelRef(found, nullptr);
}

void S3DDynamicModelSerializer::SetModelID(const wchar_t *id) {
  // Setting the same id again does no lookup. A resource that turns up later under that id is
  // picked up by CollectSequenceFlags with mask bit 0.
  if (SameModelText(modelID_, id)) return;
  modelID_ = SSystem::SString(id != nullptr ? id : L"");
  ResolveModel();
}

// Unlike the drawn model, the collision gets no private buffer: the resource found is itself set
// as the collision model, and collisionHold_ keeps it alive.
void S3DDynamicModelSerializer::ResolveCollision() {
  if (collisionID_.IsEmpty()) {
    SetCollisionModel(nullptr, 1);
    collisionHold_.Detach();
    return;
  }
  S3DModelBuffer *found = nullptr;
  if (!FindModelResource(collisionID_, found)) return;
  SSystem::SString key(collisionID_);
  C::ResourceContainer *container = GetComposer()->GetResourceAssets().FindResource(StoredText(key));
  SSystem::SSyncReference previous(collisionHold_.GetTarget());
  // The new hold is in place before the model is set, and previous covers the old one until then.
  collisionHold_.Attach(found != nullptr ? container->GetTarget() : nullptr);
  SetCollisionModel(found, 1);
}

void S3DDynamicModelSerializer::SetCollisionID(const wchar_t *id) {
  if (SameModelText(collisionID_, id)) return;
  collisionID_ = SSystem::SString(id != nullptr ? id : L"");
  ResolveCollision();
}

bool S3DDynamicModelSerializer::ResolveVariantTarget() {
  if (variantTargetID_.IsEmpty()) {
    // Bit 2 of the mask (value 4) goes with render phase 2, in which OnRenderPhase draws the
    // variant. Without an id that phase has no use here, and ApplyRenderBit brings normal drawing
    // back.
    SetExtraPhaseMask(GetExtraPhaseMask() & ~(1u << 2));
    ScenePointReference(variantTarget_, nullptr);
    ApplyRenderBit();
    return true;
  }
  C::Composition *composition = GetComposition();
  BSLObject *found = composition != nullptr ? composition->FindItemByPath(StoredText(variantTargetID_)) : nullptr;
  // The item never draws itself as its own variant.
  if (found == static_cast<BSLObject *>(static_cast<MGLObject *>(static_cast<S3DScene::Item *>(this)))) found = nullptr;
  auto *target = found != nullptr ? BSLCast<SSystem::SObject>(found) : nullptr;
  ScenePointReference(variantTarget_, target);
  // Set even when no item was found: the stored id alone decides the mode, so an id that cannot be
  // resolved leaves the item undrawn until a later lookup succeeds.
  SetExtraPhaseMask(GetExtraPhaseMask() | (1u << 2));
  ApplyRenderBit();
  return target != nullptr;
}

void S3DDynamicModelSerializer::SetVariantDrawTarget(const wchar_t *id) {
  if (SameModelText(variantTargetID_, id)) return;
  variantTargetID_ = SSystem::SString(id != nullptr ? id : L"");
  ResolveVariantTarget();
}

void S3DDynamicModelSerializer::NotifyModelChanged(S3DModelBuffer *model) {
  // Covers the loop, because a controller's callback may add or remove controllers; the size is
  // read anew on each round for the same reason.
  ControllerPass pass(*this);
  C::Composition *composition = GetComposition();
  for (size_t i = 0; i < controllers_.size(); ++i) {
    C::Controller *controller = controllers_[i];
    auto *pose = BSLCast<PoseInterface>(static_cast<BSLObject *>(controller));
    // Pose controllers hear of the model directly. Others get CollectSequenceFlags with mask 1,
    // the bit on which this item resolves its own model, but only inside a composition.
    if (pose != nullptr)
      pose->OnModelAttached(this, model);
    else if (composition != nullptr)
      controller->CollectSequenceFlags(0, static_cast<MGLObject *>(static_cast<S3DScene::Item *>(this)), 1);
  }
}

void S3DDynamicModelSerializer::NotifyControllerAttached(C::Controller *controller, void *argument) {
  ItemCommonSerializer::NotifyControllerAttached(controller, argument);
  auto *pose = BSLCast<PoseInterface>(static_cast<BSLObject *>(controller));
  if (pose != nullptr && GetModel() != nullptr) pose->OnModelAttached(this, &model_);
}

// Null without a model; the pose lookups below then go on to the common item lookup.
S3DModelPoseLibrary *S3DDynamicModelSerializer::ModelPoseLibrary() {
  if (GetModel() == nullptr) return nullptr;
  return model_.sharedSource != nullptr ? &model_.sharedSource->poseLibrary : &model_.poseLibrary;
}

// The item part.

void S3DDynamicModelSerializer::UpdateInScene(S3DScene *scene, double elapsed) {
  S3DDynamicModelItem::UpdateInScene(scene, elapsed);
  PrepareFrameControllers(scene, elapsed);
}

void S3DDynamicModelSerializer::SetModel(S3DVertexBufferInterface *model) {
  ModelItem::SetModel(model);
  // Sets the render bit again from visible_ and the variant id, whatever the base call did with
  // it.
  ApplyRenderBit();
}

void S3DDynamicModelSerializer::SetCollisionModel(S3DVertexBufferInterface *model, uint32_t options) {
  // The base is passed 0 and the rebuild is decided here. With option 1, a null model and
  // colliderGroups 4 the collision is still built from the markers; with colliderGroups 0 nothing
  // is built.
  ModelItem::SetCollisionModel(model, 0);
  if ((options & 1) != 0 && (model != nullptr || colliderGroups != 0)) BuildCollision();
}

// The flag is derived, and visible_ keeps the setting. A visible item with a variant id has the
// bit off, and clearing the id turns it on again without anyone setting visibility.
void S3DDynamicModelSerializer::ApplyRenderBit() {
  const bool render = visible_ && variantTargetID_.IsEmpty();
  itemFlags_ = render ? itemFlags_ | sceneItemRender : itemFlags_ & ~sceneItemRender;
}

void S3DDynamicModelSerializer::SetVisible(bool visible) {
  visible_ = visible;
  ApplyRenderBit();
}

void S3DDynamicModelSerializer::ResetModelPose(S3DModelBuffer *model) {
  S3DDynamicModelItem::ResetModelPose(model);
  S3DVertexBufferInterface *collision = GetCollisionModel();
  // Null when the collision model is of another buffer class; such a model has no bones to follow
  // and is left as it is.
  auto *collisionBuffer =
      collision != nullptr ? BSLCast<S3DModelBuffer>(static_cast<S3DRenderBufferInterface *>(collision)) : nullptr;
  if (!dynamicCollision_ || collisionBuffer == nullptr || model == nullptr) return;
  {
    SSystem::SCriticalSection::ScopedLock hold(&model->modelLock);
    // Clean matrices mean the bones have not moved since the last update, so the cost of
    // rebuilding the collision is saved.
    if (model->boneMatricesDirty == 0) return;
    model->UpdateBoneMatrices();
  }
  // When the drawn buffer also serves as collision its matrices are already up to date. Otherwise
  // the poses are copied under the other buffer's lock, taken after the model's lock was released.
  if (collisionBuffer != model) {
    SSystem::SCriticalSection::ScopedLock hold(&collisionBuffer->modelLock);
    collisionBuffer->CopyBonePosesFrom(model);
    collisionBuffer->UpdateBoneMatrices();
  }
  // Runs with both locks released and the matrices updated, since it works from the bones as they
  // now stand.
  BuildCollision();
}

// Later steps work on what earlier ones left in the bones, so the order decides the result. The
// base call at the end adds the animators.
void S3DDynamicModelSerializer::ApplyAnimators(S3DModelBuffer *model) {
  const C::PoseValue own = pose_.Get();
  // Pose A goes on in full and pose B over it by weight: at weight 0.25, A is applied at 1.0 and
  // then B at 0.25. B is ignored without A, or when the weight is NaN or infinite.
  if (own.poseA != nullptr) {
    own.poseA->ApplyPoseTo(model, 1.0, own.timeA);
    if (own.poseB != nullptr && std::isfinite(own.weight)) own.poseB->ApplyPoseTo(model, own.weight, own.timeB);
  }
  {
    // A script pose controller may remove or add controllers from its call.
    ControllerPass pass(*this);
    for (size_t i = 0; i < controllers_.size(); ++i) {
      C::Controller *controller = controllers_[i];
      if (controller->IsDisabled()) continue;
      auto *pose = BSLCast<PoseInterface>(static_cast<BSLObject *>(controller));
      if (pose != nullptr) pose->ApplyPose(this, model);
    }
  }
  S3DDynamicModelItem::ApplyAnimators(model);
}

void S3DDynamicModelSerializer::OnRenderPhase(S3DScene *scene, int32_t phase) {
  // This one override takes both the item's slot and its listener's: the item's own would call
  // the listener, that is here again.
  ItemCommonSerializer::OnRenderPhase(scene, phase);
  // Tests visible_ and not the render flag, because ApplyRenderBit keeps that flag off as long as
  // a variant id is set.
  if (phase == 2 && !variantTargetID_.IsEmpty() && visible_) DrawAsVariant(scene);
}

// Needs an attached model, which DrawAsVariant has checked before the call.
bool S3DDynamicModelSerializer::IsCulledByTarget(S3DScene *scene, BSLObject *target, const double position[3]) {
  auto *multi = BSLCast<S3DMultiModelSerializer>(target);
  // A target that is no multi-model item, or one with culling mode 0, takes the variant wherever
  // it lies.
  if (multi == nullptr || multi->GetInstancingRecord()->cullingMode == 0) return false;
  S3DScene::ProjectionScreen screen{320, 240, 1000, 1, 1, 10, 10000};
  double v[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, t[3] = {0, 0, 0};
  // Without a scene the defaults above hold: an identity view matrix and no offset.
  if (scene != nullptr) {
    scene->GetCurrentProjectionScreen(&screen);
    std::memcpy(v, scene->viewMatrix_, sizeof v);
    std::memcpy(t, scene->viewEye_, sizeof t);
  }
  S3DInstancingItemInterface::Frustum frustum;
  frustum.halfWidth = screen.centerX;
  frustum.halfHeight = screen.centerY;
  frustum.distance = screen.focalDistance;
  frustum.k1 = screen.depthScale;
  frustum.k2 = screen.horizontalAspect;
  S3DItemInstancingSerializer &record = *multi->GetInstancingRecord();
  // Held to the end, as the planes are built into the record and then read back by the culling
  // test.
  SSystem::SCriticalSection::ScopedLock lock(&record.lock);
  // The gap is given in degrees: 30 becomes a margin of 0.5, used for both directions.
  const double margin = std::sin(multi->GetCullingAngleGap() * 3.14159265358979323846 / 180);
  S3DInstancingItemInterface::BuildFrustumPlanes(record, frustum, margin, margin);
  double view[3];
  // Rotates first and subtracts t afterwards, so t counts in view axes. With an identity matrix
  // and t = (0, 0, 10), position (1, 2, 3) becomes (1, 2, -7).
  for (int r = 0; r < 3; ++r)
    view[r] = v[r * 3] * position[0] + v[r * 3 + 1] * position[1] + v[r * 3 + 2] * position[2] - t[r];
  float centre[3] = {0, 0, 0};
  // The target's culling offset widens the model's sphere, so a larger offset keeps variants near
  // the edge for longer.
  const double radius = GetModel()->GetCircumscribedSphere(centre) + multi->GetCullingOffset();
  return S3DInstancingItemInterface::IsInstanceCulled(record, frustum, view, static_cast<float>(radius));
}

void S3DDynamicModelSerializer::DrawAsVariant(S3DScene *scene) {
  BSLObject *found = GetVariantDrawTarget();
  if (found == nullptr || GetModel() == nullptr) return;
  auto *serializer = BSLCast<C::ItemSerializer>(found);
  auto *item = BSLCast<S3DScene::ModelItem>(found);
  // The target has to be a composition item and a model item at once, with a model attached;
  // otherwise nothing is drawn this time.
  if (serializer == nullptr || item == nullptr || item->GetModel() == nullptr) return;
  C::Matrix3 global;
  C::Vector3 position;
  ItemCommonSerializer::GetGlobalTransformation(global, position);
  if (IsCulledByTarget(scene, found, position.v)) return;
  C::Matrix3 relative;
  C::Vector3 offset;
  // Expresses this item's global placement relative to the target, whose model receives the
  // instance.
  serializer->GetViewTransformation(relative, offset, global, position);
  {
    // The target gets model_ itself, so its bone matrices must be current before it is handed
    // over.
    SSystem::SCriticalSection::ScopedLock hold(&model_.modelLock);
    if (model_.boneMatricesDirty != 0) model_.UpdateBoneMatrices();
  }
  // Row-major 4x4: the rotation fills the first three columns and the offset the fourth, so
  // relative.m[5] lands in matrix[6] and offset.v[1] in matrix[7]. The last row is 0, 0, 0, 1.
  float matrix[16] = {0};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) matrix[r * 4 + c] = static_cast<float>(relative.m[r * 3 + c]);
    matrix[r * 4 + 3] = static_cast<float>(offset.v[r]);
  }
  matrix[15] = 1;
  // Transparency 0 gives alpha 255 and 55 gives 200; values outside 0 to 255 are clamped.
  const int32_t alpha = std::clamp(255 - info_.transparency, 0, 255);
  // Alpha replaces the top byte of the multiplier: 0xFF223344 with alpha 200 becomes 0xC8223344.
  const Color3D colour{(info_.colorMultiplier & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) << 24), 0};
  item->GetModel()->AddInstanceVariant(&model_, matrix, &colour);
}

void S3DDynamicModelSerializer::Draw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) {
  // In variant mode the model is not drawn here, but the listener still gets its OnDraw call.
  if (!variantTargetID_.IsEmpty()) {
    if (listener_ != nullptr) listener_->OnDraw(scene, context, drawFlags);
    return;
  }
  S3DDynamicModelItem::Draw(scene, context, drawFlags);
}

// Parameters.

C::Vector3 S3DDynamicModelSerializer::GetVectorValue(int64_t index) {
  // Unpacks the colour into three byte values: 0x102030 reads as (16, 32, 48).
  if (index != indexBorderColor) return ItemCommonSerializer::GetVectorValue(index);
  C::Vector3 v;
  v.v[0] = (borderColor_ >> 16) & 0xFF;
  v.v[1] = (borderColor_ >> 8) & 0xFF;
  v.v[2] = borderColor_ & 0xFF;
  return v;
}

void S3DDynamicModelSerializer::SetVectorValue(int64_t index, const C::Vector3 &value) {
  if (index != indexBorderColor) return ItemCommonSerializer::SetVectorValue(index, value);
  // The reverse of GetVectorValue, with rounding and clamping: (16.4, 300, -5) is stored as
  // 0x10FF00. The top byte is always 0.
  borderColor_ = BorderColourByte(value.v[0]) << 16 | BorderColourByte(value.v[1]) << 8 | BorderColourByte(value.v[2]);
}

double S3DDynamicModelSerializer::GetRealValue(int64_t index) {
  if (index == indexBorderThicknessA) return borderCoefficients_[0];
  if (index == indexBorderThicknessB) return borderCoefficients_[1];
  return ItemCommonSerializer::GetRealValue(index);
}

void S3DDynamicModelSerializer::SetRealValue(int64_t index, double value) {
  // Stored as float, so a value such as 0.1 reads back slightly changed.
  if (index == indexBorderThicknessA)
    borderCoefficients_[0] = static_cast<float>(value);
  else if (index == indexBorderThicknessB)
    borderCoefficients_[1] = static_cast<float>(value);
  else
    ItemCommonSerializer::SetRealValue(index, value);
}

int32_t S3DDynamicModelSerializer::GetIntegerValue(int64_t index) {
  if (index == indexColliderFlag) return collisionClass_;
  return ItemCommonSerializer::GetIntegerValue(index);
}

// The collider flag is only stored; unlike a change of marker kind, it starts no rebuild.
void S3DDynamicModelSerializer::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexColliderFlag)
    collisionClass_ = value;
  else
    ItemCommonSerializer::SetIntegerValue(index, value);
}

bool S3DDynamicModelSerializer::GetBooleanValue(int64_t index) {
  if (index == indexDynamicCollision) return dynamicCollision_;
  if (index == indexBorderSettings) return borderOverride_;
  // Reports the setting and not the render flag, which is off in variant mode even for a visible
  // item.
  if (index == indexVisible) return visible_;
  return ItemCommonSerializer::GetBooleanValue(index);
}

void S3DDynamicModelSerializer::SetBooleanValue(int64_t index, bool value) {
  if (index == indexDynamicCollision)
    dynamicCollision_ = value;
  else if (index == indexBorderSettings)
    borderOverride_ = value;
  else if (index == indexVisible)
    SetVisible(value);
  else
    ItemCommonSerializer::SetBooleanValue(index, value);
}

// Apart from the marker names, the pointers returned here belong to member strings and must not be
// kept beyond the next change of that parameter.
const wchar_t *S3DDynamicModelSerializer::GetStringValue(int64_t index) {
  switch (index) {
    case indexModel: return StoredText(modelID_);
    case indexCollision: return StoredText(collisionID_);
    case indexVariantTarget: return StoredText(variantTargetID_);
    case indexMarkerCollision:
      return markerKind_ >= 0 && markerKind_ < kMarkerKindCount ? kMarkerKindNames[markerKind_] : L"nothing";
    case indexPose:
      // The text is made on first request and kept; SetPoseValue empties it when the pose changes.
      if (poseText_.IsEmpty()) FormatPoseText(poseText_, pose_.Get());
      return StoredText(poseText_);
    default: return ItemCommonSerializer::GetStringValue(index);
  }
}

void S3DDynamicModelSerializer::SetMarkerCollision(const wchar_t *text) {
  // Starts from no markers, so null, "nothing" and unknown names all end with kind -1 and no
  // collider groups. The rebuild below removes colliders of the former kind.
  markerKind_ = -1;
  if (colliderGroups != 0) {
    colliderGroups = 0;
    BuildCollision();
  }
  if (text == nullptr) return;
  for (int32_t i = 0; i < kMarkerKindCount; ++i) {
    if (std::wcscmp(text, kMarkerKindNames[i]) != 0) continue;
    markerKind_ = i;
    if (colliderGroups != (1u << i)) {
      // One bit per kind, by its place in kMarkerKindNames: "position" gives 1 and "collider", at
      // index 3, gives 8.
      colliderGroups = 1u << i;
      BuildCollision();
    }
    return;
  }
}

void S3DDynamicModelSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  switch (index) {
    case indexModel: SetModelID(text); break;
    case indexCollision: SetCollisionID(text); break;
    case indexVariantTarget: SetVariantDrawTarget(text); break;
    case indexMarkerCollision: SetMarkerCollision(text); break;
    case indexPose: {
      C::PoseValue parsed;
      ParsePoseText(parsed, text);
      pose_ = parsed;
      // The text is kept as given, even if its poses cannot be found yet, so that
      // CollectSequenceFlags can parse it again later.
      poseText_ = SSystem::SString(text != nullptr ? text : L"");
      break;
    }
    default: ItemCommonSerializer::SetStringValue(index, text);
  }
}

C::PoseValue S3DDynamicModelSerializer::GetPoseValue(int64_t index) {
  return index == indexPose ? pose_.Get() : C::PoseValue{};
}

void S3DDynamicModelSerializer::SetPoseValue(int64_t index, const C::PoseValue &value) {
  if (index != indexPose) return;
  pose_ = value;
  // Drops the old text, which would otherwise be returned for the new pose and parsed back over
  // it.
  poseText_ = SSystem::SString();
}

bool S3DDynamicModelSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  switch (index) {
    case indexModel:
    case indexCollision: {
      S3DSceneComposer *composer = GetComposer();
      // True says the parameter is handled here; without a composer the list just gains no
      // entries.
      if (composer == nullptr) return true;
      C::ListResourceIDsOfClass(composer->GetResourceAssets(), choices, &S3DModelBuffer::kClassRecord, false);
      C::SortStringList(choices);
      return true;
    }
    case indexMarkerCollision:
      choices.AddCopy(SSystem::SString(L"nothing"));
      for (const wchar_t *name : kMarkerKindNames) choices.AddCopy(SSystem::SString(name));
      return true;
    case indexPose: {
      // The model's own poses are listed first, then those of the composer's assets.
      if (S3DModelPoseLibrary *library = ModelPoseLibrary()) C::ListPoseIDs(choices, *library);
      if (S3DSceneComposer *composer = GetComposer())
        C::ListPoseIDs(choices, composer->GetResourceAssets().poseLibrary);
      return true;
    }
    case indexVariantTarget: {
      C::Composition *composition = GetComposition();
      if (composition != nullptr && variantTargetClass != nullptr)
        composition->ListItemIDs(choices, variantTargetClass, nullptr);
      return true;
    }
    default: return ItemCommonSerializer::ListValueChoices(index, choices);
  }
}

const wchar_t *S3DDynamicModelSerializer::GetParameterCategoryName(uint32_t category) {
  switch (category) {
    case 0: return L"基本設定";
    case 1: return L"モデル設定";
    case 2: return L"輪郭描画設定";
    default: return nullptr;
  }
}

bool S3DDynamicModelSerializer::IsParameterActive(int64_t index) {
  // Two parameters of the common item table are switched off for this item; the rest count as
  // active.
  return index != indexFreeToon && index != indexFreeBorder;
}

S3DModelPose *S3DDynamicModelSerializer::GetPoseAs(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  if (S3DModelPoseLibrary *library = ModelPoseLibrary()) {
    if (S3DModelPose *pose = library->GetPoseAs(name)) return pose;
  }
  // The own pose tracks' libraries, then the assets'.
  return ItemCommonSerializer::GetPoseAs(name);
}

bool S3DDynamicModelSerializer::GetPoseIdentityOf(SSystem::SString &text, const S3DModelPose *pose) {
  if (pose == nullptr) return false;
  if (S3DModelPoseLibrary *library = ModelPoseLibrary()) {
    if (const wchar_t *name = library->GetPoseIdentityOf(pose)) {
      text.AssignWide(name);
      return true;
    }
  }
  return ItemCommonSerializer::GetPoseIdentityOf(text, pose);
}

S3DModelPose *S3DDynamicModelSerializer::GetOwnerPoseAs(const wchar_t *name) {
  S3DSceneComposer *composer = GetComposer();
  return composer != nullptr ? composer->GetResourceAssets().poseLibrary.GetPoseAs(name) : nullptr;
}

const wchar_t *S3DDynamicModelSerializer::GetOwnerPoseIdentityOf(const S3DModelPose *pose) {
  S3DSceneComposer *composer = GetComposer();
  return composer != nullptr ? composer->GetResourceAssets().poseLibrary.GetPoseIdentityOf(pose) : nullptr;
}

S3DCollision *S3DDynamicModelSerializer::GetItemCollision() {
  return HasOwnCollision() ? &GetOwnCollision() : nullptr;
}

// Without a model the item looks poses up where every other item does.
S3DModelPoseLibrary *S3DDynamicModelSerializer::GetPoseLibrary() {
  if (S3DModelPoseLibrary *library = ModelPoseLibrary()) return library;
  return ItemCommonSerializer::GetPoseLibrary();
}

void S3DDynamicModelSerializer::ProgressFrame(int32_t mode, double position) {
  ItemCommonSerializer::ProgressFrame(mode, position);
  if (mode != 3) return;
  // Mode 3 restarts the time keeping and asks for a new warm-up, with the scene locked so that the
  // values change together.
  LockScene(-1);
  accumulatedTime = 0;
  warmUpPending = 1;
  warmUpSteps = 0;
  warmUpStepLength = 0.016667;
  UnlockScene();
}

// Bit 0 of the mask resolves model, collision and pose; bit 1 resolves the variant target and is
// returned set if that fails. With mask 3 and a target id that names no item, the result holds 2
// plus whatever the base adds.
uint32_t S3DDynamicModelSerializer::CollectSequenceFlags(int32_t frame, uint32_t mask) {
  uint32_t result = 0;
  if ((mask & 1) != 0) {
    // The model comes before the pose, because pose names are looked up in the library of the
    // attached model first.
    ResolveModel();
    ResolveCollision();
    // A pose set by value has no text yet, so it is written out first. Parsing the text then finds
    // the poses by name again, in the libraries as they are now.
    if (pose_.PoseA() != nullptr || !poseText_.IsEmpty()) {
      if (poseText_.IsEmpty()) FormatPoseText(poseText_, pose_.Get());
      SSystem::SString text(poseText_);
      C::PoseValue parsed;
      ParsePoseText(parsed, StoredText(text));
      pose_ = parsed;
    }
  }
  if ((mask & 2) != 0 && !ResolveVariantTarget()) result |= 2;
  return result | ItemCommonSerializer::CollectSequenceFlags(frame, mask);
}

}  // namespace MovenaGL
