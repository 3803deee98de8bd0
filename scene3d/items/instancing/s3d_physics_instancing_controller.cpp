/*
 * Runs an item's static instances as actors in the scene's physics world and gives their simulated
 * placement back as instance entries. A progress in mode 3 builds the actors from the matrices in
 * record_. The collision hook then enters actors, contact points and collision shapes into the
 * world, and PrepareFrame turns the actors' scene positions into matrices in the item's space for
 * GetInstanceEntries. Setters that affect geometry raise flags which the hook works off later.
 * Actors, matrices and colours are parallel lists, and dropped actors wait in deleting_ until the
 * hook has taken them out of the world.
 */
#include "scene3d/items/instancing/s3d_physics_instancing_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/composer/serializer/s3d_item_common_serializer.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/model/s3d_model_bone_space.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model/s3d_model_marker_info.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/graph/s3d_matrix_to_quaternion.h"
#include "scene3d/scene/physics/s3d_physics_scene.h"
#include "scene3d/scene/physics/s3d_physics_scene_item.h"
#include "scene3d/scene/items/s3d_model_item.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Self = S3DOPhysicsInstancingController;
using Actor = S3DPhysicsScene::Actor;

BSLObject *CreatePhysicsInstancing() { return static_cast<C::Controller *>(new Self); }

// The place in this array is the value kept in shape_, so the order has to agree with shapeMesh,
// shapeSphere and shapeCube.
const wchar_t *const kShapes[] = {L"mesh", L"sphere", L"cube"};
// The place in this array is markerKind_, which AddMarkerPoints compares with a marker's own kind
// number. A value of -1 stands for no kind and is shown as "nothing".
const wchar_t *const kMarkerKinds[] = {L"position", L"bone_collider", L"collision", L"collider", L"effector"};
const wchar_t *const kCategories[] = {L"インスタンス", L"物性", L"被当たり判定形状", L"当たり判定点", L"有効領域"};

constexpr uint32_t kChoice = C::attrConstant | C::attrStringEnumeration | C::attrUIOnlyEnumeration |
                             C::attrDynamicValidation;

const C::ParameterDescriptor kEntries[] = {
    {L"instancing", C::typeBinary, 0x81, L"インスタンス", nullptr, 0, 1},
    {L"rotation", C::typeRotation, C::attrConstant, L"回転", nullptr, 0, 1},
    {L"zoom", C::typeZoom, C::attrConstant, L"拡大", nullptr, 0, 1},
    {L"reflect_instance", C::typeBoolean, C::attrConstant, L"動的インスタンス通知",
     L"他の PotentialInstancing コントローラーに動的に生成したインスタンスを通知する。\n※その場合、他の Instancing "
     L"も動的通知に対応して整合性が取れる必要があるため、通常はインスタンスを生成するコントローラーはこのコントローラー単独でのみ使用する。",
     0, 1},
    {L"no_rotation", C::typeBoolean, C::attrConstant1, L"回転無効", L"物理演算で回転を禁止する", 0, 1},
    {L"no_move", C::typeBoolean, C::attrConstant1, L"移動無効", L"物理演算で移動を禁止する", 0, 1},
    {L"weight", C::typeScalar, C::attrConstant1, L"質量", L"物理演算でのオブジェクトの質量", 0, 1},
    {L"rot_weight", C::typeScalar, C::attrConstant1, L"回転質量比",
     L"物理演算でのトルクに影響する質量比率（大きい方が回転しづらい）", 0, 1},
    {L"volume", C::typeScalar, C::attrConstant1, L"空間比重", L"物理演算での空間媒質流の影響を与えるパラメータ", 0, 1},
    {L"stillFriction", C::typeScalar, C::attrConstant1, L"静止摩擦力",
     L"この力以上でスリップする。\n動摩擦係数は(係る力)／(静止摩擦力)×(摩擦抵抗係数)で決定する。", 0, 1},
    {L"resistance", C::typeScalar, C::attrConstant1, L"摩擦抵抗係数", L"動摩擦力を計算するための係数。", 0, 1},
    {L"elasticity", C::typeScalar, C::attrConstant1, L"弾性率", nullptr, 0, 1},
    {L"actor_collision", C::typeBoolean, C::attrConstant2, L"物理当たり判定",
     L"インスタンスに物理演算用当たり判定を設定する", 0, 1},
    {L"collision_shape", C::typeSelector, kChoice | C::attrCategory2, L"当たり判定形状", nullptr, 0, 1},
    {L"collision_center", C::typePosition, C::attrConstant2, L"当たり判定中心", nullptr, 0, 1},
    {L"collision_radius", C::typeScalar, C::attrConstant2, L"当たり判定半径", nullptr, 0, 1},
    {L"collision_size", C::typeZoom, C::attrConstant2, L"当たり判定サイズ", nullptr, 0, 1},
    {L"collider_marker_type", C::typeSelector, (kChoice & ~C::attrDynamicValidation) | C::attrCategory3,
     L"コライダ・マーカー", nullptr, 0, 1},
    {L"collider_foot_marker", C::typeSelector, C::attrConstant | C::attrStringEnumeration | C::attrCategory3,
     L"接地用マーカー", nullptr, 0, 1},
    {L"collider_class_mask", C::typeInteger, C::attrConstant | C::attrFlagSetInteger | C::attrCategory3,
     L"コライダ・クラスマスク", nullptr, 0, 1},
    {L"valid_box", C::typeBoolean, C::attrConstant4, L"有効領域外で削除", L"有効領域外に出た時に自動的に削除する", 0, 1},
    {L"valid_box_min", C::typePosition, C::attrConstant4, L"有効領域最小値", nullptr, 0, 1},
    {L"valid_box_max", C::typePosition, C::attrConstant4, L"有効領域最大値", nullptr, 0, 1},
};

// Writes the row-major matrix of a quaternion stored w first. The quaternion must have unit
// length, otherwise the result is also scaled by its squared length. For a quarter turn about z, q
// = (0.707, 0, 0, 0.707), r[1] is -1 and r[3] is 1, so x turns into y.
void QuaternionMatrix(double r[9], const float q[4]) {
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  r[0] = w * w + x * x - y * y - z * z;
  r[1] = 2 * (x * y - w * z);
  r[2] = 2 * (x * z + w * y);
  r[3] = 2 * (x * y + w * z);
  r[4] = w * w - x * x + y * y - z * z;
  r[5] = 2 * (y * z - w * x);
  r[6] = 2 * (x * z - w * y);
  r[7] = 2 * (y * z + w * x);
  r[8] = w * w - x * x - y * y + z * z;
}

// The inverse by the adjugate; a singular matrix gives zero.
void Invert(double out[9], const double m[9]) {
  const double a[9] = {m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                       m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                       m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
  // The first row of m times the first column of the adjugate gives the determinant.
  const double det = m[0] * a[0] + m[1] * a[3] + m[2] * a[6];
  double k = 1.0 / det;
  // A zero determinant makes k infinite. Using 0 instead gives a zero matrix, so in PrepareFrame
  // the instances of an item scaled to nothing collapse onto its origin rather than filling with
  // NaN.
  if (!std::isfinite(k)) k = 0;
  for (int i = 0; i < 9; ++i) out[i] = a[i] * k;
}

// Catches NaN as well as infinity, which a plain range comparison would let through because
// comparisons with NaN are false.
bool Finite3(const double v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// The owner's model or vertex buffer: its model data, else what its scene item draws, else a
// mesh buffer's first mesh set.
S3DVertexBufferInterface *OwnerBuffer(C::ItemSerializer *item) {
  if (item == nullptr) return nullptr;
  if (S3DModelBuffer *model = item->GetModelData()) return model;
  auto *object = static_cast<BSLObject *>(item);
  if (auto *common = BSLCast<C::ItemCommonSerializer>(object)) {
    S3DScene::Item *described = common->GetDescribedItem();
    auto *drawn = described != nullptr ? BSLCast<S3DScene::ModelItem>(static_cast<BSLObject *>(described)) : nullptr;
    if (drawn != nullptr && drawn->GetModel() != nullptr) return drawn->GetModel();
  }
  if (auto *meshes = BSLCast<S3DMeshBufferItemSerializer>(object)) return meshes->GetItemVertexBuffer();
  return nullptr;
}

// Null in gives null out, so the result of OwnerBuffer can be passed on unchecked.
S3DModelBuffer *AsModelBuffer(S3DVertexBufferInterface *buffer) {
  return dynamic_cast<S3DModelBuffer *>(buffer);
}

// 0 for a buffer that is not a model: such a buffer is known by its address alone.
uint64_t BindingSerialOf(S3DVertexBufferInterface *buffer) {
  const S3DModelBuffer *model = AsModelBuffer(buffer);
  return model != nullptr ? model->GetBindingSerial() : 0;
}

// The model whose tables list the bones and markers (a shared copy names its source's).
const S3DModelBuffer &TablesOf(const S3DModelBuffer &model) {
  return model.sharedSource != nullptr ? *model.sharedSource : model;
}

// Where a marker (else a bone) of the name lies in the model; false when neither exists.
bool FindModelPoint(S3DModelBuffer &model, const wchar_t *name, double position[3], double &radius) {
  // Markers are searched first, so a marker hides a bone of the same name. When neither is found,
  // position and radius keep the caller's values.
  if (S3DModelData::MarkerInfo *marker = model.FindMarker(name)) {
    double frame[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
    model.CalcMarkerMatrix(position, radius, frame, origin, marker);
    return true;
  }
  if (S3DModelBoneSpace *bone = model.FindBone(name)) {
    double frame[9];
    bone->CalcBoneTransformation(frame, position);
    radius = bone->physics.collision_radius;
    return true;
  }
  return false;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DOPhysicsInstancingController, "MovenaGL::S3DOPhysicsInstancingController",
                              CreatePhysicsInstancing, S3DSceneComposer::Controller, S3DInstancingEntryEditInterface)

double *Self::ActorOwner::GetGlobalPosition(double position[3]) {
  position[0] = position[1] = position[2] = 0;
  return position;
}

float *Self::ActorOwner::GetGlobalRotation(float quaternion[4]) {
  quaternion[0] = 1;
  quaternion[1] = quaternion[2] = quaternion[3] = 0;
  return quaternion;
}

S3DOPhysicsInstancingController::S3DOPhysicsInstancingController()
    : Controller(L"physics_instance"), record_(std::make_unique<S3DItemInstancingSerializer>()) {
  for (const C::ParameterDescriptor &entry : kEntries) AppendParameter(entry);
  flags_ = 0x22;
}

// An actor is in actors_ or in deleting_, not in both, because it is moved from one to the other
// when dropped. Deleting both lists therefore frees it once.
S3DOPhysicsInstancingController::~S3DOPhysicsInstancingController() {
  for (Actor *actor : actors_) delete actor;
  for (Actor *actor : deleting_) delete actor;
}

C::Matrix3 Self::GetMatrixValue(int64_t index) {
  C::Matrix3 out;
  if (index == indexRotation)
    for (int k = 0; k < 9; ++k) out.m[k] = rotation_[k];
  return out;
}

C::Vector3 Self::GetVectorValue(int64_t index) {
  C::Vector3 out;
  for (int k = 0; k < 3; ++k) {
    switch (index) {
      case indexZoom: out.v[k] = zoom_[k]; break;
      case indexCollisionCenter: out.v[k] = centre_[k]; break;
      case indexCollisionSize: out.v[k] = size_[k]; break;
      case indexValidBoxMin: out.v[k] = validMin_[k]; break;
      case indexValidBoxMax: out.v[k] = validMax_[k]; break;
      default: out.v[k] = 0; break;
    }
  }
  return out;
}

double Self::GetRealValue(int64_t index) {
  switch (index) {
    case indexWeight: return properties_.mass;
    case indexRotWeight: return properties_.rotationWeight;
    case indexVolume: return properties_.volume;
    case indexStillFriction: return properties_.staticFriction;
    case indexResistance: return properties_.resistance;
    case indexElasticity: return properties_.elasticity;
    case indexCollisionRadius: return radius_;
    default: return 0.0;
  }
}

int32_t Self::GetIntegerValue(int64_t index) { return index == indexColliderClassMask ? classMask_ : 0; }

bool Self::GetBooleanValue(int64_t index) {
  switch (index) {
    case indexReflectInstance: return reflect_;
    // Bits 0 and 1 of the shared flags hold no_rotation and no_move. They sit in properties_
    // because the actors point to that structure.
    case indexNoRotation: return (properties_.flags & 1) != 0;
    case indexNoMove: return (properties_.flags & 2) != 0;
    case indexActorCollision: return actorCollision_;
    case indexValidBox: return validBox_;
    default: return false;
  }
}

const wchar_t *Self::GetStringValue(int64_t index) {
  switch (index) {
    case indexInstancing: return record_->instancesText.GetWideCharArray();
    case indexCollisionShape: return shape_ >= 0 && shape_ < 3 ? kShapes[shape_] : nullptr;
    // A kind out of range reads as "nothing", while a shape out of range reads as null.
    case indexColliderMarkerType: return markerKind_ >= 0 && markerKind_ < 5 ? kMarkerKinds[markerKind_] : L"nothing";
    case indexColliderFootMarker: return footMarker_.GetWideCharArray();
    default: return nullptr;
  }
}

uint32_t Self::GetValue(void *buffer, uint32_t size, int64_t index) {
  if (index != indexInstancing) return 0;
  return S3DInstancingItemInterface::GetInstancesBlock(*record_, buffer, size);
}

// Stores the block in record_ without touching the running actors; they change when RebuildActors
// next reads the record. The answer is the amount taken, or 0 when the block is refused or the
// index is another one.
uint32_t Self::SetValue(int64_t index, const void *buffer, uint32_t size) {
  if (index != indexInstancing) return 0;
  uint64_t taken = 0;
  if (!S3DInstancingItemInterface::SetInstancesBlock(*record_, static_cast<const uint8_t *>(buffer), size, &taken))
    return 0;
  return static_cast<uint32_t>(taken);
}

void Self::SetMatrixValue(int64_t index, const C::Matrix3 &value) {
  if (index != indexRotation) return;
  for (int k = 0; k < 9; ++k) rotation_[k] = value.m[k];
  // base_ is what the physics shapes and the drawn matrices use, so it has to follow a change of
  // rotation_ or zoom_ at once.
  RebuildBase();
}

// Centre and size only raise contactsChanged_, and the points are rebuilt in PreparePhysics, so
// several edits in a row cost one rebuild. The valid box needs no flag because its bounds are read
// afresh at the hook.
void Self::SetVectorValue(int64_t index, const C::Vector3 &value) {
  switch (index) {
    case indexZoom:
      for (int k = 0; k < 3; ++k) zoom_[k] = value.v[k];
      RebuildBase();
      break;
    case indexCollisionCenter:
      for (int k = 0; k < 3; ++k) centre_[k] = static_cast<float>(value.v[k]);
      contactsChanged_ = true;
      break;
    case indexCollisionSize:
      for (int k = 0; k < 3; ++k) size_[k] = static_cast<float>(value.v[k]);
      contactsChanged_ = true;
      break;
    case indexValidBoxMin:
      for (int k = 0; k < 3; ++k) validMin_[k] = value.v[k];
      break;
    case indexValidBoxMax:
      for (int k = 0; k < 3; ++k) validMax_[k] = value.v[k];
      break;
    default: break;
  }
}

// The physical properties need no rebuild: the actors hold a pointer to properties_, so a new mass
// or friction applies to those already running. The radius is part of the contact points and does
// need one.
void Self::SetRealValue(int64_t index, double value) {
  const auto f = static_cast<float>(value);
  switch (index) {
    case indexWeight: properties_.mass = f; break;
    case indexRotWeight: properties_.rotationWeight = f; break;
    case indexVolume: properties_.volume = f; break;
    case indexStillFriction: properties_.staticFriction = f; break;
    case indexResistance: properties_.resistance = f; break;
    case indexElasticity: properties_.elasticity = f; break;
    case indexCollisionRadius:
      radius_ = f;
      contactsChanged_ = true;
      break;
    default: break;
  }
}

void Self::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexColliderClassMask) classMask_ = value;
}

void Self::SetBooleanValue(int64_t index, bool value) {
  switch (index) {
    case indexReflectInstance: reflect_ = value; break;
    case indexNoRotation: properties_.flags = value ? (properties_.flags | 1) : (properties_.flags & ~1u); break;
    case indexNoMove: properties_.flags = value ? (properties_.flags | 2) : (properties_.flags & ~2u); break;
    case indexActorCollision: actorCollision_ = value; break;
    case indexValidBox: validBox_ = value; break;
    default: break;
  }
}

void Self::SetStringValue(int64_t index, const wchar_t *text) {
  switch (index) {
    case indexInstancing:
      // The actors follow at the next restart.
      S3DInstancingItemInterface::SetInstancesText(*record_, text);
      return;
    case indexCollisionShape:
      // Null leaves the shape as it is. An unknown name also keeps the old shape, though the flags
      // below are still raised.
      if (text == nullptr) return;
      for (int32_t i = 0; i < 3; ++i)
        if (std::wcscmp(text, kShapes[i]) == 0) shape_ = i;
      meshChanged_ = true;
      // With a marker kind chosen the contact points come from markers, so a new shape changes
      // them only when no kind is set.
      if (markerKind_ < 0) contactsChanged_ = true;
      return;
    case indexColliderMarkerType: {
      // Anything not found in kMarkerKinds, including null and "nothing", ends as -1. That is how
      // the extra choice offered by ListValueChoices is taken back in.
      int32_t kind = -1;
      for (int32_t i = 0; i < 5 && text != nullptr; ++i)
        if (std::wcscmp(text, kMarkerKinds[i]) == 0) kind = i;
      if (kind != markerKind_) contactsChanged_ = true;
      markerKind_ = kind;
      return;
    }
    case indexColliderFootMarker:
      // Null counts as the empty name, which means no foot marker. Setting the same name again
      // must not cause a rebuild.
      if (footMarker_.Compare(text != nullptr ? text : L"") == 0) return;
      footMarker_ = SSystem::SString(text != nullptr ? text : L"");
      contactsChanged_ = true;
      return;
    default: return;
  }
}

bool Self::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index == indexCollisionShape) {
    for (const wchar_t *name : kShapes) choices.AddCopy(SSystem::SString(name));
    return true;
  }
  if (index == indexColliderMarkerType) {
    for (const wchar_t *name : kMarkerKinds) choices.AddCopy(SSystem::SString(name));
    // Offered beside the real kinds; SetStringValue finds no match for it and so stores -1.
    choices.AddCopy(SSystem::SString(L"nothing"));
    return true;
  }
  if (index == indexColliderFootMarker) {
    // Names exist only in a model, so an owner that draws a plain vertex buffer has no list to
    // offer and the answer is false.
    const S3DModelBuffer *model = AsModelBuffer(OwnerBuffer(GetOwner()));
    if (model == nullptr) return false;
    // The bones, then the markers, which are the points that carry a radius of their own.
    const S3DModelBuffer &tables = TablesOf(*model);
    for (uint32_t i = 0; i < tables.boneIndex.GetCount(); ++i) choices.AddCopy(tables.boneIndex.GetAt(i)->name);
    for (uint32_t i = 0; i < tables.markerTable.GetCount(); ++i) choices.AddCopy(tables.markerTable.GetAt(i)->name);
    return true;
  }
  return false;
}

bool Self::IsParameterActive(int64_t index) {
  switch (index) {
    // The mesh shape takes its form from the owner's buffer and uses none of these three; a sphere
    // uses centre and radius, a cube uses centre and size.
    case indexCollisionCenter: return shape_ == shapeSphere || shape_ == shapeCube;
    case indexCollisionRadius: return shape_ == shapeSphere;
    case indexCollisionSize: return shape_ == shapeCube;
    default: return true;
  }
}

// Category 0 and numbers past the table both fall back to the first name.
const wchar_t *Self::GetParameterCategoryName(uint32_t category) {
  return category >= 1 && category <= 4 ? kCategories[category] : kCategories[0];
}

// Scales the columns of the rotation, so zoom acts along the instance's own axes before the turn.
// With zoom (2, 1, 1) and a quarter turn about z, the first column (0, 1, 0) becomes (0, 2, 0):
// the shape is stretched in x and then points along y.
void Self::RebuildBase() {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) base_[i * 3 + j] = static_cast<float>(rotation_[i * 3 + j] * zoom_[j]);
}

// The actor points into this controller for its properties and contact points instead of copying
// them. When contactPoints_ is refilled its storage can move, so RebuildContactPoints must renew
// these pointers. The cast also requires a ContactPoint to be exactly four packed floats: x, y, z
// and radius. The caller has to put the actor into actors_, which owns it.
Actor *Self::NewActor() {
  auto *actor = new Actor(&actorOwner_);
  actor->parameters = &properties_;
  actor->collisionPoints = reinterpret_cast<const float(*)[4]>(contactPoints_.data());
  actor->collisionPointCount = contactPoints_.size();
  return actor;
}

void Self::ProgressFrame(ItemSerializer *item, int32_t mode, double /*position*/) {
  // Other modes leave the simulation as it stands; this one throws away the simulated positions
  // and starts again from the record.
  if (mode == 3) RebuildActors(item);
}

// The record whose listeners are to be told of changes, or null when nobody is to be told:
// reflection is off, there is no item, or the item holds no instances. A non-null answer therefore
// also means that item is not null.
S3DItemInstancingSerializer *Self::ReflectedRecord(ItemSerializer *item) {
  if (!reflect_ || item == nullptr) return nullptr;
  auto *owner = BSLCast<S3DInstancingItemInterface>(static_cast<BSLObject *>(item));
  return owner != nullptr ? owner->GetInstancingRecord() : nullptr;
}

// Entries are numbered across the item: the static instances first, then those of its entry
// controllers in order. With 10 statics and an earlier controller holding 4 entries, this one
// starts at 14 and its entry 2 is instance 16. Its own entries are not counted, so the answer is
// the same before and after they are added or removed.
uint64_t Self::FirstGlobalIndex(ItemSerializer *item, const S3DItemInstancingSerializer &record) {
  uint64_t first = record.staticMatrices.count;
  for (uint64_t i = 0; i < item->GetControllerCount(); ++i) {
    C::Controller *controller = item->GetControllerAt(static_cast<int64_t>(i));
    if (controller == static_cast<C::Controller *>(this)) break;
    if (auto *entries = BSLCast<S3DInstancingEntryInterface>(static_cast<BSLObject *>(controller)))
      first += entries->GetInstanceEntries(nullptr, nullptr);
  }
  return first;
}

// Calls visit for the item's controllers that implement S3DPotentialInstancingInterface, in
// controller order. The callers here hold both the item's serializer lock and the record's lock
// around it.
template <class Visit>
static void ForEachWholeList(C::ItemSerializer *item, Visit visit) {
  for (uint64_t i = 0; i < item->GetControllerCount(); ++i)
    if (auto *whole = BSLCast<S3DPotentialInstancingInterface>(
            static_cast<BSLObject *>(item->GetControllerAt(static_cast<int64_t>(i)))))
      visit(*whole);
}

// Replaces the actors by new ones made from the record, telling the listeners first of the
// removals and later of the insertions. The old actors are only queued, because the physics world
// may still list them and its lock is not held here.
void Self::RebuildActors(ItemSerializer *item) {
  const uint64_t dropped = actors_.size();
  for (auto it = actors_.rbegin(); it != actors_.rend(); ++it) deleting_.push_back(*it);
  actors_.clear();
  matrices_.clear();
  colours_.clear();
  S3DItemInstancingSerializer *reflected = ReflectedRecord(item);
  if (reflected != nullptr && dropped > 0) {
    // The item's lock is taken before the record's, here and in RemoveInstanceAt. Taking them the
    // other way round elsewhere could deadlock.
    SSystem::SCriticalSection::ScopedLock owner(&item->GetSerializerLock());
    SSystem::SCriticalSection::ScopedLock hold(&reflected->lock);
    const uint64_t first = FirstGlobalIndex(item, *reflected);
    ForEachWholeList(item, [&](S3DPotentialInstancingInterface &whole) {
      // Counts down so that a removal does not shift the numbers still to be reported. With first
      // 10 and 3 dropped, g runs 12, 11, 10.
      for (uint64_t g = first + dropped; g-- > first;) whole.OnStaticInstanceRemoved(*reflected, g);
    });
  }
  const S3DItemInstancingSerializer &record = *record_;
  // With staticsLeadCollected set no actors are made and the three lists stay empty.
  const uint32_t count = record.staticsLeadCollected ? 0 : record.staticMatrices.count;
  for (uint32_t i = 0; i < count; ++i) {
    const S3DInstanceMatrix &m = record.staticMatrices.items[i];
    matrices_.push_back(m);
    // The record may hold fewer colours than matrices; the rest take the default, which keeps
    // colours_ as long as matrices_.
    colours_.push_back(i < record.staticColours.count ? record.staticColours.items[i] : kInstanceDefaultColour);
    Actor *actor = NewActor();
    float unit[12] = {0};
    // Splits the 3x3 part into scale and rotation: a column's length is the scale, the column
    // divided by it an axis. A column (0, 2, 0) gives scale 2 and axis (0, 1, 0). One of length
    // 1e-8 or less cannot be normalised, so the matching identity axis stands in and the
    // quaternion stays finite.
    for (int c = 0; c < 3; ++c) {
      const double length = std::sqrt(double{m.m[c]} * m.m[c] + double{m.m[4 + c]} * m.m[4 + c] +
                                       double{m.m[8 + c]} * m.m[8 + c]);
      actor->scale[c] = static_cast<float>(length);
      for (int r = 0; r < 3; ++r)
        unit[r * 4 + c] = length > 1e-8 ? static_cast<float>(m.m[r * 4 + c] / length) : (r == c ? 1.0f : 0.0f);
    }
    S3DMatrixToQuaternion(actor->rotation, unit);
    // The previous rotation, and below it the previous position, start equal to the current ones,
    // so a new actor begins with no movement between the two.
    for (int k = 0; k < 4; ++k) actor->previousRotation[k] = actor->rotation[k];
    for (int r = 0; r < 3; ++r) actor->position[r] = actor->previousPosition[r] = m.m[r * 4 + 3];
    actors_.push_back(actor);
  }
  if (reflected != nullptr && !matrices_.empty()) {
    SSystem::SCriticalSection::ScopedLock owner(&item->GetSerializerLock());
    SSystem::SCriticalSection::ScopedLock hold(&reflected->lock);
    const uint64_t first = FirstGlobalIndex(item, *reflected);
    // Reported upwards, so that when instance first + k is announced those before it are already
    // known.
    ForEachWholeList(item, [&](S3DPotentialInstancingInterface &whole) {
      for (uint64_t k = 0; k < matrices_.size(); ++k)
        whole.OnStaticInstanceInserted(*reflected, first + k, matrices_[k], colours_[k]);
    });
  }
}

// Picks up to 24 vertices that stick out from the origin in different directions, to stand for a
// mesh in contact tests. The first is the farthest one; after that a vertex counts for less the
// closer its direction is to one already chosen. Positions hold four floats a vertex, of which the
// fourth is ignored.
std::vector<Self::ContactPoint> Self::SelectContactPoints(const float *positions, uint64_t count) {
  std::vector<ContactPoint> chosen;
  if (positions == nullptr || count == 0) return chosen;
  struct Candidate {
    float x, y, z;
    double length, inverse, similarity, priority;
  };
  std::vector<Candidate> v(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    const float *p = positions + i * 4;
    const double length = std::sqrt(double{p[0]} * p[0] + double{p[1]} * p[1] + double{p[2]} * p[2]);
    // A vertex at the origin has no direction. Its inverse of 0 makes its cosines 0 and avoids a
    // division by zero, and its tiny length keeps it at the end of the choice.
    v[i] = {p[0], p[1], p[2], length, length < 1e-8 ? 0.0 : 1.0 / length, 0.0, length};
  }
  const size_t n = v.size(), limit = std::min<size_t>(n, 24);
  size_t j = 0;
  for (; j < limit; ++j) {
    size_t best = j;
    for (size_t k = j + 1; k < n; ++k)
      if (v[k].priority > v[best].priority) best = k;
    // A point already along a chosen direction ends the choice.
    if (v[j].similarity > 0.99999) break;
    std::swap(v[j], v[best]);
    const Candidate &c = v[j];
    for (size_t k = j + 1; k < n; ++k) {
      // The cosine of the angle between the chosen point and the candidate, both seen from the
      // origin.
      const double cosine = (c.x * double{v[k].x} + c.y * double{v[k].y} + c.z * double{v[k].z}) * c.inverse * v[k].inverse;
      // Keeps the closest match over the points chosen so far. After choosing (0, 0, 2), a vertex
      // (0, 1, 1) drops from 1.41 to about 0.29 * 1.41 = 0.41, while (1, 0, 0) at a right angle
      // keeps its 1 and is preferred although it is nearer. Directions facing away have a negative
      // cosine and also keep their full length.
      if (cosine > v[k].similarity) {
        v[k].similarity = cosine;
        v[k].priority = std::min(1.0 - cosine, 1.0) * v[k].length;
      }
    }
  }
  // v[0] is the farthest vertex, so the points get a thousandth of the mesh's reach as radius:
  // 0.05 for a reach of 50.
  const auto radius = static_cast<float>(0.001 * v[0].length);
  for (size_t k = 0; k < j; ++k) chosen.push_back({v[k].x, v[k].y, v[k].z, radius});
  return chosen;
}

void Self::AddMarkerPoints(S3DModelBuffer &model) {
  // The list of markers comes from the source's tables, but their places are calculated on the
  // model passed in.
  const auto &markers = TablesOf(model).markerTable;
  for (uint32_t i = 0; i < markers.GetCount(); ++i) {
    const auto *entry = markers.GetAt(i);
    const S3DModelData::MarkerInfo *marker = entry->object.get();
    if (marker == nullptr || static_cast<int32_t>(marker->kind) != markerKind_) continue;
    // RebuildContactPoints has already added the foot marker, and a second copy would count the
    // same contact twice.
    if (!footMarker_.IsEmpty() && entry->name.Compare(footMarker_.GetWideCharArray()) == 0) continue;
    double frame[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0}, at[3], radius = 0;
    model.CalcMarkerMatrix(at, radius, frame, origin, marker);
    contactPoints_.push_back({static_cast<float>(at[0]), static_cast<float>(at[1]), static_cast<float>(at[2]),
                              static_cast<float>(radius)});
  }
}

// Fills contactPoints_ again and answers whether the result can stand. On false PreparePhysics
// keeps contactsChanged_ raised and calls again at the next hook. The foot marker comes first when
// found; after it come either the markers of the chosen kind or points taken from the shape.
bool Self::RebuildContactPoints(ItemSerializer *item) {
  contactPoints_.clear();
  S3DVertexBufferInterface *buffer = OwnerBuffer(item);
  S3DModelBuffer *model = AsModelBuffer(buffer);
  // Points that need a model the owner does not have yet are asked again at the next hook.
  bool settled = model != nullptr || (footMarker_.IsEmpty() && markerKind_ < 0);
  if (model != nullptr && !footMarker_.IsEmpty()) {
    double at[3], radius = 0;
    if (FindModelPoint(*model, footMarker_.GetWideCharArray(), at, radius))
      contactPoints_.push_back({static_cast<float>(at[0]), static_cast<float>(at[1]), static_cast<float>(at[2]),
                                static_cast<float>(radius)});
  }
  // A marker kind takes precedence over the shape, even when the model has no marker of that kind.
  if (markerKind_ >= 0) {
    if (model != nullptr) AddMarkerPoints(*model);
  } else if (shape_ == shapeSphere) {
    contactPoints_.push_back({centre_[0], centre_[1], centre_[2], radius_});
  } else if (shape_ == shapeCube) {
    const float sx = size_[0], sy = size_[1], sz = size_[2];
    // A cube gets one large sphere at its centre, as big as its smallest size allows, and eight
    // small ones at the corners. Sizes count from the centre to a face. For (3, 4, 12) the centre
    // radius is 3 and r is 0.001 * 13 = 0.013.
    contactPoints_.push_back({centre_[0], centre_[1], centre_[2], std::min({sx, sy, sz})});
    const float r = 0.001f * std::sqrt(sx * sx + sy * sy + sz * sz);
    const int signs[8][3] = {{1, 1, 1},  {1, 1, -1},  {-1, 1, 1},  {-1, 1, -1},
                             {1, -1, 1}, {1, -1, -1}, {-1, -1, 1}, {-1, -1, -1}};
    // Corner points are drawn in by their radius so that the small spheres touch the faces from
    // inside: with size 3 and r 0.013 they lie 2.987 from the centre.
    for (const auto &t : signs)
      contactPoints_.push_back(
          {centre_[0] + (sx - r) * t[0], centre_[1] + (sy - r) * t[1], centre_[2] + (sz - r) * t[2], r});
  } else if (shape_ == shapeMesh) {
    std::vector<float> positions;
    if (model != nullptr) {
      // A shared copy may have no positions of its own; then those of its source are used.
      const S3DModelBuffer &tables = model->positionPool.empty() ? TablesOf(*model) : *model;
      positions = tables.positionPool;
    } else if (buffer != nullptr) {
      for (uint64_t mesh = 0, meshes = buffer->GetMeshCount(); mesh < meshes; ++mesh) {
        MeshInfo info{};
        // The first call, with no room offered, just asks for the vertex count. Meshes that fail
        // or have no vertices are passed over.
        if (buffer->GetMeshInfoAt(&info, static_cast<int64_t>(mesh), 0, 0, 0) != 0 || info.countVertex == 0) continue;
        const size_t at = positions.size();
        positions.resize(at + size_t{info.countVertex} * 4);
        MeshInfo copy{};
        // The address is taken after the resize, which may have moved the storage. If the copy
        // fails, the space reserved for this mesh is cut off again so that no zero vertices enter
        // the choice.
        copy.pvVertex = positions.data() + at;
        if (buffer->GetMeshInfoAt(&copy, static_cast<int64_t>(mesh), info.countVertex, 0, 0) != 0)
          positions.resize(at);
      }
    }
    // An owner whose vertices are not there yet gives an empty list, which must not be taken as
    // the final answer.
    settled = settled && !positions.empty();
    const std::vector<ContactPoint> chosen = SelectContactPoints(positions.data(), positions.size() / 4);
    contactPoints_.insert(contactPoints_.end(), chosen.begin(), chosen.end());
  }
  // Has to come after the last insertion: the vector may have reallocated, and the actors would
  // otherwise point at freed memory.
  for (Actor *actor : actors_) {
    if (actor == nullptr) continue;
    actor->collisionPoints = reinterpret_cast<const float(*)[4]>(contactPoints_.data());
    actor->collisionPointCount = contactPoints_.size();
  }
  return settled;
}

// Brings the mesh collider in line with the owner's buffer. Building it is costly, so it is kept
// until the buffer's address or its binding serial changes. Other shapes merely lower the flag and
// leave the cached collider for a return to the mesh shape.
void Self::RefreshMeshCollider(ItemSerializer *item) {
  if (shape_ != shapeMesh) {
    meshChanged_ = false;
    return;
  }
  S3DVertexBufferInterface *buffer = OwnerBuffer(item);
  // A model without meshes yet (its item reads it later) is asked again at the next hook.
  if (buffer != nullptr && buffer->GetMeshCount() == 0) buffer = nullptr;
  const uint64_t serial = BindingSerialOf(buffer);
  if (buffer != cachedModel_ || serial != cachedSerial_) {
    if (buffer != nullptr) {
      if (!meshCollision_) meshCollision_ = std::make_unique<S3DCollision>();
      // The collision object is reused, so the old triangles and transformation have to go before
      // the buffer is rendered into it as a new batch.
      meshCollision_->ClearBuffer();
      meshCollision_->ResetTransformation();
      meshCollision_->BeginBatchBuild();
      buffer->RenderBufferTo(meshCollision_.get(), 0, 0, -1, 0, nullptr, nullptr);
      meshCollision_->EndBatchBuild();
      meshCollider_ = meshCollision_.get();
    } else {
      // Without a buffer the collider is withdrawn, and PreparePhysics then adds no mesh shapes.
      meshCollider_ = nullptr;
    }
    cachedModel_ = buffer;
    cachedSerial_ = serial;
  }
  // Stays raised while there is nothing to build from, which is what brings the next hook back
  // here.
  meshChanged_ = buffer == nullptr;
}

// Brings this controller's part of the physics world up to date. Collider and contact points come
// first because the actors and shapes entered below refer to them. Instances outside the valid box
// are dropped next, so that they are already in deleting_ when that list is worked off.
void Self::PreparePhysics(S3DPhysicsScene &world) {
  ItemSerializer *item = GetOwner();
  // The owner's model read again in place keeps its address but not its serial.
  if (meshChanged_ || (shape_ == shapeMesh && cachedModel_ != nullptr &&
                       BindingSerialOf(OwnerBuffer(item)) != cachedSerial_)) {
    RefreshMeshCollider(item);
  }
  if (contactsChanged_) contactsChanged_ = !RebuildContactPoints(item);
  if (validBox_) {
    // Walks backwards because RemoveInstanceAt closes the gap and moves the later actors down.
    for (size_t i = actors_.size(); i-- > 0;) {
      const Actor *actor = actors_[i];
      // A null actor or a position that has become NaN or infinite counts as outside. A position
      // exactly on a bound stays.
      bool outside = actor == nullptr || !Finite3(actor->position);
      for (int k = 0; k < 3 && !outside; ++k)
        outside = actor->position[k] < validMin_[k] || actor->position[k] > validMax_[k];
      if (outside) RemoveInstanceAt(i);
    }
  }
  std::vector<Actor *> &list = world.Actors();
  // Held to the end of the function, since the actor list and the shared collision set are both
  // changed below.
  SSystem::SCriticalSection::ScopedLock hold(&world.GetLock());
  // The pointer leaves the world's list before the actor is deleted, so the simulation does not
  // meet freed memory.
  for (Actor *actor : deleting_) {
    list.erase(std::remove(list.begin(), list.end(), actor), list.end());
    delete actor;
  }
  deleting_.clear();
  // The hook runs for each collision set the scene rebuilds; the actors go in once.
  if (actors_.empty() || std::find(list.begin(), list.end(), actors_.front()) != list.end()) return;
  // The actors enter as one block, which is why finding the first of them in the list is enough to
  // know that the rest are there. The early return above skips the shapes as well.
  list.insert(list.end(), actors_.begin(), actors_.end());
  // Without shapes the actors still take part in the simulation with their contact points.
  if (!actorCollision_ || (shape_ == shapeMesh && meshCollider_ == nullptr)) return;

  // One shape per actor, placed as the actor stands, tagged with its index.
  S3DCollision &shapes = world.GetCollision();
  shapes.PushTransformation();
  // The collision set is shared with others, so the class mask is saved here and put back after
  // the batch, just as the pushed transformation is popped.
  const uint32_t classes = shapes.GetUserClassesMask();
  shapes.SetUserClassesMask(static_cast<uint32_t>(classMask_));
  shapes.BeginBatchBuild();
  for (size_t j = 0; j < actors_.size(); ++j) {
    const Actor *actor = actors_[j];
    if (actor == nullptr) continue;
    double r[9], t[9];
    QuaternionMatrix(r, actor->rotation);
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        double sum = 0;
        // Applies base_ first, then the actor's scale, then its rotation. PrepareFrame forms the
        // same product, so the shape lies where the instance is drawn.
        for (int k = 0; k < 3; ++k) sum += r[a * 3 + k] * actor->scale[k] * base_[k * 3 + b];
        t[a * 3 + b] = sum;
      }
    shapes.SetMatrixTransformation(t, actor->position, nullptr, 0);
    if (shape_ == shapeMesh) {
      // The tag j is the index in actors_. Null actors are skipped without renumbering those after
      // them.
      shapes.AddColliderObject(meshCollider_, nullptr, j);
    } else if (shape_ == shapeCube) {
      shapes.AddSolidCube(centre_, size_, j);
    } else {
      shapes.AddSolidSphere(centre_, j, radius_);
    }
  }
  shapes.EndBatchBuild();
  shapes.SetUserClassesMask(classes);
  shapes.PopTransformation();
}

// The scene pointer arrives untyped and must be an S3DScene; null is ignored.
void Self::OnRenderCollision(void *scene, ItemSerializer * /*item*/, S3DRenderBufferInterface * /*collision*/) {
  if (scene != nullptr) PreparePhysics(static_cast<S3DScene *>(scene)->GetPhysicsWorld());
}

// Writes the actors' current placement into matrices_. The simulation works in scene space while
// instance matrices are relative to the item, so the item's global transformation is taken back
// out. Without an item the two spaces are the same.
void Self::PrepareFrame(S3DScene * /*scene*/, ItemSerializer *item, double /*elapsedMs*/) {
  double g[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, p[3] = {0, 0, 0};
  if (item != nullptr) {
    C::Matrix3 m;
    C::Vector3 v;
    item->GetGlobalTransformation(m, v);
    for (int k = 0; k < 9; ++k) g[k] = m.m[k];
    for (int k = 0; k < 3; ++k) p[k] = v.v[k];
  }
  double inverse[9];
  Invert(inverse, g);
  // The lists are only lengthened here, so that each actor has a matrix and a colour to write to
  // or be read with.
  if (matrices_.size() < actors_.size()) matrices_.resize(actors_.size(), S3DInstanceMatrix{});
  if (colours_.size() < actors_.size()) colours_.resize(actors_.size(), kInstanceDefaultColour);
  for (size_t i = 0; i < actors_.size(); ++i) {
    const Actor *actor = actors_[i];
    // Keeps its slot and its old matrix, so that the indices of the three lists still agree.
    if (actor == nullptr) continue;
    double r[9], rs[9], world[9], local[9];
    QuaternionMatrix(r, actor->rotation);
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) rs[a * 3 + b] = r[a * 3 + b] * actor->scale[b];
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        double sum = 0;
        for (int k = 0; k < 3; ++k) sum += rs[a * 3 + k] * base_[k * 3 + b];
        world[a * 3 + b] = sum;
      }
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        // Multiplying by the item's inverse from the left cancels the transformation the item
        // applies when it is drawn.
        double sum = 0;
        for (int k = 0; k < 3; ++k) sum += inverse[a * 3 + k] * world[k * 3 + b];
        local[a * 3 + b] = sum;
      }
    // The offset from the item's origin goes through the inverse as well. For an item at x = 10
    // with scale 2, an actor at x = 14 has d = 4 and lands at local x = 2.
    const double d[3] = {actor->position[0] - p[0], actor->position[1] - p[1], actor->position[2] - p[2]};
    S3DInstanceMatrix &out = matrices_[i];
    for (int a = 0; a < 3; ++a) {
      for (int b = 0; b < 3; ++b) out.m[a * 4 + b] = static_cast<float>(local[a * 3 + b]);
      out.m[a * 4 + 3] = static_cast<float>(inverse[a * 3] * d[0] + inverse[a * 3 + 1] * d[1] + inverse[a * 3 + 2] * d[2]);
    }
    out.m[12] = out.m[13] = out.m[14] = 0;
    out.m[15] = 1;
  }
}

// Either pointer may be null, as when FirstGlobalIndex asks just for the count. The arrays belong
// to the controller and stay valid until its lists next change. The shorter length is answered, so
// a caller can read both arrays to that count.
uint64_t Self::GetInstanceEntries(const S3DInstanceMatrix **matrices, const Color3D **colours) {
  if (matrices != nullptr) *matrices = matrices_.data();
  if (colours != nullptr) *colours = colours_.data();
  return std::min(matrices_.size(), colours_.size());
}

// Drops one instance and, when reflection is on, tells the item's record and listeners about it.
// The later instances move down by one, so callers removing several should go from the last to the
// first.
void Self::RemoveInstanceAt(uint64_t index) {
  RemoveEntryAt(index);
  ItemSerializer *item = GetOwner();
  if (S3DItemInstancingSerializer *reflected = ReflectedRecord(item)) {
    SSystem::SCriticalSection::ScopedLock owner(&item->GetSerializerLock());
    SSystem::SCriticalSection::ScopedLock hold(&reflected->lock);
    const uint64_t g = FirstGlobalIndex(item, *reflected) + index;
    // Picks and references to the instance go with it; later ones move down.
    S3DInstancingItemInterface::ForgetPickedInstance(*reflected, g);
    ForEachWholeList(item, [&](S3DPotentialInstancingInterface &whole) { whole.OnStaticInstanceRemoved(*reflected, g); });
  }
}

// Keeps the three lists parallel, with a check for each because their lengths can differ for a
// while. The actor is handed to deleting_ rather than deleted, as the world may still list it
// until the next PreparePhysics.
void Self::RemoveEntryAt(uint64_t index) {
  if (index < actors_.size()) {
    Actor *actor = actors_[index];
    actors_.erase(actors_.begin() + static_cast<std::ptrdiff_t>(index));
    if (actor != nullptr) deleting_.push_back(actor);
  }
  if (index < matrices_.size()) matrices_.erase(matrices_.begin() + static_cast<std::ptrdiff_t>(index));
  if (index < colours_.size()) colours_.erase(colours_.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace MovenaGL
