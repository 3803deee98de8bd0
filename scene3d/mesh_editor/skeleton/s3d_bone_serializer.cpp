/*
 * Exposes a bone as numbered composer parameters and swings it as a simulated pendulum. The
 * descriptor tables chain onto the space's own table, and the Get and Set methods pick the value
 * by index, leaving the rest to the base class or answering a neutral value. Update runs the
 * physics step first, which stores a rotation; CommitTransformation then builds the space's matrix
 * from that rotation or the posed one, depending on the pose weight. The step works on the bone's
 * own physics record: a material item or preset fills it once, and later edits of the bone's
 * values are also written to the linked item.
 */
#include "scene3d/mesh_editor/skeleton/s3d_bone_serializer.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_edit_commands.h"

#include <cstring>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_phys_material_serializer.h"
#include "scene3d/mesh_editor/skeleton/s3d_phys_material_fields.h"
#include "scene3d/model/skeleton/s3d_phys_material_presets.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

BSLObject *CreateBone() { return static_cast<MGLObject *>(new S3DBoneSerializer); }

// 30-41: the bone and its inverse kinematics.
const C::ParameterDescriptor kBoneEntries[] = {
    {L"bone_handle", C::typePosition, 0x2001, L"ボーンハンドル", nullptr, 0, 0},
    {L"enable_bend_dir", C::typeBoolean, 0x2001, L"IK曲げ方向有効", nullptr, 0, 0},
    {L"use_parent_axis", C::typeBoolean, 0x2001, L"IK親ボーン回転軸", nullptr, 0, 0},
    {L"ik_terminate_flag", C::typeBoolean, 0x2001, L"IK終端フラグ",
     L"IKで曲げる際にこのボーンより親のボーンへは影響しない", 0, 0},
    {L"bend_dir", C::typeDirection, 0x2001, L"IK曲げ方向",
     L"IKで曲げる際にボーンハンドルとの内積がプラス方向になるように曲げる。\n"
     L"「IK親ボーン回転軸」が有効の場合、親ボーンの回転軸としても使用する。",
     0, 0},
    {L"bend_max_angle", C::typeScalar, 0x2040, L"IK曲げ最大角 [deg]", nullptr, 1, 180},
    {L"bend_weight", C::typeScalar, 0x2040, L"IK曲げ重み", L"IKで曲げる際の曲がりやすさ（0.0の時IKで曲げない）", 0,
     1},
    {L"org_matrix4", C::typeMatrix4, 0x2001, L"元ボーン行列", nullptr, 0, 0},
    {L"enable_physics", C::typeBoolean, 0x2011, L"物理演算有効", nullptr, 0, 0},
    {L"disable_bone_col", C::typeBoolean, 0x2001, L"当たり判定無効", nullptr, 0, 0},
    {L"pose_weight", C::typeScalar, 0x2040, L"ポーズ適用度",
     L"物理演算などの他処理よりタイムライン上のポーズを優先する適用度", 0, 1},
    {L"phys_material_ref", C::typeSelector, 0x2015, L"物理演算パラメータ", nullptr, 0, 0},
};

// 42-52: the bone's own physics values.
constexpr auto kPhysicsEntries = PhysMaterialFields::Descriptors(
    3, L"当たり判定の対象から除外するクラスのビットマスク\n０の時には全てに当たり判定有効");

// 53-60: the pose texts and the editing commands, which the scene file never stores.
const C::ParameterDescriptor kCommandEntries[] = {
    {L"param_ref_pose_lib", C::typeSelector, 0x4005, L"参照ポーズライブラリ", nullptr, 0, 0},
    {L"param_cmd_pose_id", C::typeSelector, 0x4005, L"ポーズ名", nullptr, 0, 0},
    {L"cmd_reset_matrix", C::typeBoolean, 0x4101, L"ボーン行列リセット", nullptr, 0, 0},
    {L"cmd_reverse_bone", C::typeBoolean, 0x4111, L"ボーン左右反転", nullptr, 0, 0},
    {L"cmd_apply_ref_phys_params", C::typeBoolean, 0x4111, L"参照物理演算マテリアルをボーンに反映", nullptr, 0, 0},
    {L"cmd_copy_phys_params", C::typeBoolean, 0x4111, L"子ボーンへ物理演算パラメータを複製", nullptr, 0, 0},
    {L"cmd_register_pose", C::typeBoolean, 0x4101, L"ポーズ登録", nullptr, 0, 0},
    {L"cmd_restore_pose", C::typeBoolean, 0x4101, L"ポーズ展開", nullptr, 0, 0},
};

// Entries take their index from their place in the chain, so the order here must match the Index
// enum: these twelve are 30 to 41, and inserting one shifts all that follow.
const C::ParameterDescriptorTable kBoneBaseTable{&C::SpaceSerializer::kSpaceTable,
                                                 sizeof(kBoneEntries) / sizeof(kBoneEntries[0]), kBoneEntries};
// The eleven physics entries continue at 42 and end with the mask at 52, which puts the first
// command table entry at 53.
const C::ParameterDescriptorTable kBonePhysicsTable{&kBoneBaseTable, kPhysicsEntries.size(), kPhysicsEntries.data()};

// The rotation matrix of a unit quaternion (w, x, y, z).
void MatrixOfQuaternion(const S3DQuaternion &q, double m[9]) {
  // Row-major, for column vectors. A quarter turn about z has w = z = 0.7071, which gives m[0] =
  // 0, m[1] = -1 and m[3] = 1, so x turns to y. The diagonal is not normalised: a quaternion that
  // is not of unit length would also scale the bone.
  const double w = q.w, x = q.x, y = q.y, z = q.z;
  m[0] = w * w + x * x - y * y - z * z;
  m[1] = 2 * (x * y - w * z);
  m[2] = 2 * (x * z + w * y);
  m[3] = 2 * (x * y + w * z);
  m[4] = w * w - x * x + y * y - z * z;
  m[5] = 2 * (y * z - w * x);
  m[6] = 2 * (x * z - w * y);
  m[7] = 2 * (y * z + w * x);
  m[8] = w * w - x * x - y * y + z * z;
}

// True for 42 to 51 only; the mask at 52 is an integer and has its own branches.
bool IsPhysicsReal(int64_t index) {
  return index >= S3DBoneSerializer::indexFirstPhysReal && index <= S3DBoneSerializer::indexLastPhysReal;
}

// Index 42 gives 0 and 51 gives 9, the ordinals PhysMaterialFields expects. Call it only after
// IsPhysicsReal, as an index below 42 would wrap to a huge unsigned number.
uint32_t PhysicsOrdinal(int64_t index) { return static_cast<uint32_t>(index - S3DBoneSerializer::indexFirstPhysReal); }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DBoneSerializer, "MovenaGL::S3DBoneSerializer", CreateBone,
                              S3DSceneComposer::SpaceSerializer)

const S3DSceneComposer::ParameterDescriptorTable S3DBoneSerializer::kBoneTable{
    &kBonePhysicsTable, sizeof(kCommandEntries) / sizeof(kCommandEntries[0]), kCommandEntries};

S3DBoneSerializer::S3DBoneSerializer() : SpaceSerializer(L"bone_space", &kBoneTable) {}

S3DBoneSerializer::~S3DBoneSerializer() = default;

S3DBonePhysMaterialSerializer *S3DBoneSerializer::GetMaterialItem() const {
  // The reference is asked before the pointer is handed out, because materialItem_ itself is not
  // reset when the item dies.
  return materialReference_.GetTarget() != nullptr ? materialItem_ : nullptr;
}

void S3DBoneSerializer::SetMaterialItem(S3DBonePhysMaterialSerializer *item) {
  // Pointer and reference must change together, since GetMaterialItem tests one and returns the
  // other. Other methods therefore link and unlink through here.
  materialItem_ = item;
  materialReference_.Attach(item != nullptr ? static_cast<SSystem::SObject *>(
                                                  static_cast<S3DSceneComposer::ItemSerializer *>(item))
                                            : nullptr);
}

S3DBonePhysMaterialSerializer *S3DBoneSerializer::FindMaterialItem(const SSystem::SString &path) {
  S3DSceneComposer::Composition *composition = GetComposition();
  // A bone outside a composition, or an empty path, simply finds nothing; callers treat null as
  // "no item linked".
  if (composition == nullptr || path.IsEmpty()) return nullptr;
  SSystem::SString copy(path);
  const wchar_t *text = copy.GetWideCharArray();
  return text != nullptr ? BSLCast<S3DBonePhysMaterialSerializer>(composition->FindItemByPath(text)) : nullptr;
}

void S3DBoneSerializer::SetMaterialReference(const wchar_t *text) {
  // Null or empty text drops the link but leaves material_ alone, so the bone goes on swinging
  // with the values it last had.
  if (text == nullptr) {
    if (materialRef_.IsEmpty()) return;
    materialRef_ = SSystem::SString();
    SetMaterialItem(nullptr);
    return;
  }
  // The same text again keeps the values, even edited ones.
  if (materialRef_.Compare(text) == 0) return;
  materialRef_.AssignWide(text);
  // The old link goes before the lookup. If the new text names a preset or nothing at all, later
  // edits of the bone's values must not reach the former item.
  SetMaterialItem(nullptr);
  if (materialRef_.IsEmpty()) return;
  if (S3DBonePhysMaterialSerializer *item = FindMaterialItem(materialRef_)) {
    SetMaterialItem(item);
    // A copy, not a shared record: later changes made to the item elsewhere do not reach this bone
    // until a different reference text is set and resolved.
    material_ = item->GetMaterial();
    return;
  }
  // Presets come second, so a material item hides a preset of the same name. If neither matches,
  // the text is kept and the values stay as they were.
  if (const S3DPhysMaterialParam *preset = FindPhysMaterialPreset(materialRef_.GetText())) material_ = *preset;
}

void S3DBoneSerializer::AdoptMaterialReference(const SSystem::SString &text) {
  materialRef_ = text;
  // Unlinking first covers the empty text, for which no lookup follows. Unlike
  // SetMaterialReference, this looks the item up again even when the text is unchanged.
  SetMaterialItem(nullptr);
  if (!materialRef_.IsEmpty()) SetMaterialItem(FindMaterialItem(materialRef_));
}

S3DBoneSerializer *S3DBoneSerializer::GetParentBone() {
  // Null both for a bone without a parent space and for one whose parent is another kind of space;
  // the chain of spring reactions ends there.
  S3DSceneComposer::ItemSerializer *parent = GetParentSpaceItem();
  return parent != nullptr ? BSLCast<S3DBoneSerializer>(static_cast<SSystem::SObject *>(parent)) : nullptr;
}

void S3DBoneSerializer::StepPhysics(double dt, S3DCollider *collider) {
  S3DBonePhysicsFrame frame;
  S3DScene::Space::GetLinkTransformation(frame.matrix, frame.position);
  std::memcpy(frame.ownPosition, S3DScene::SpaceInfo::position, sizeof frame.ownPosition);
  S3DBoneSerializer *parent = GetParentBone();
  // The step may write the parent's state as well as this one's, so parent and child must not be
  // stepped at the same time.
  physicsRotation_ = S3DStepBonePhysics(physics_, material_, boneHandle_, frame, dt, collider,
                                        parent != nullptr ? &parent->physics_ : nullptr);
  // The step only yields a rotation; without this call the space's matrix would still show the
  // previous one.
  CommitTransformation();
}

void S3DBoneSerializer::Update(S3DScene *scene, uint32_t elapsed) {
  // Elapsed time is in milliseconds: 16 becomes a step of 0.016 seconds. A zero step is skipped.
  // The scene itself serves as the collider, and stepping before the base update lets that update
  // work with the new matrix.
  if (elapsed != 0 && enablePhysics_ && poseWeight_ < kPhysicsPoseWeight) StepPhysics(elapsed * 0.001, scene);
  SpaceSerializer::Update(scene, elapsed);
}

void S3DBoneSerializer::CommitTransformation() {
  double r[9];
  // A choice, not a blend: a weight of 0.5 shows the simulated rotation in full. At 0.99995,
  // between the two limits, Update takes no step but the last simulated rotation still shows.
  if (poseWeight_ >= kPosedPoseWeight) {
    std::memcpy(r, rotation_.m, sizeof r);
  } else {
    MatrixOfQuaternion(physicsRotation_, r);
  }
  double m[9];
  for (int i = 0; i < 3; ++i) {
    // Zoom j scales column j, so the bone is stretched along its own axes and then rotated. A zoom
    // of (2, 1, 1) doubles m[0], m[3] and m[6].
    for (int j = 0; j < 3; ++j) m[i * 3 + j] = r[i * 3 + j] * zoom_.v[j];
  }
  SetMatrix(m);
}

void S3DBoneSerializer::ProgressFrame(int32_t mode, double position) {
  // Only the ready flag is dropped here; physicsRotation_ holds its last value until the next step
  // replaces it.
  if (mode == 3) physics_.physicsReady = false;
  SpaceSerializer::ProgressFrame(mode, position);
}

uint32_t S3DBoneSerializer::CollectSequenceFlags(int32_t frame, uint32_t mask) {
  const uint32_t flags = SpaceSerializer::CollectSequenceFlags(frame, mask);
  if ((mask & 2) != 0) {
    // Items read after the bone are found now; their values are not copied again.
    SetMaterialItem(nullptr);
    if (!materialRef_.IsEmpty()) SetMaterialItem(FindMaterialItem(materialRef_));
  }
  // Relinking does not alter the answer, which is the base class's flags as they came.
  return flags;
}

S3DSceneComposer::Vector3 S3DBoneSerializer::GetVectorValue(int64_t index) {
  // The four inherited vectors are read through the base; any index not listed answers a zero
  // vector, whereas the setter passes unknown indices on.
  switch (index) {
    case indexPosition:
    case indexZoom:
    case indexColorMul:
    case indexColorAdd: return CommonSerializer::GetVectorValue(index);
    case indexBoneHandle: return Vector3{{boneHandle_[0], boneHandle_[1], boneHandle_[2]}};
    case indexBendDir: return Vector3{{bendDir_[0], bendDir_[1], bendDir_[2]}};
    default: return Vector3{};
  }
}

void S3DBoneSerializer::SetVectorValue(int64_t index, const Vector3 &value) {
  if (index == indexBoneHandle) {
    std::memcpy(boneHandle_, value.v, sizeof boneHandle_);
  } else if (index == indexBendDir) {
    std::memcpy(bendDir_, value.v, sizeof bendDir_);
  } else {
    SpaceSerializer::SetVectorValue(index, value);
  }
}

double S3DBoneSerializer::GetRealValue(int64_t index) {
  if (index == indexTransparency || index == indexLayeredParam) return SpaceSerializer::GetRealValue(index);
  if (index == indexBendMaxAngle) return bendMaxAngle_;
  if (index == indexBendWeight) return bendWeight_;
  if (index == indexPoseWeight) return poseWeight_;
  // Reads the bone's own copy, even while a material item is linked.
  if (IsPhysicsReal(index)) return PhysMaterialFields::GetReal(material_, PhysicsOrdinal(index));
  return 0;
}

void S3DBoneSerializer::SetRealValue(int64_t index, double value) {
  if (index == indexTransparency || index == indexLayeredParam) {
    SpaceSerializer::SetRealValue(index, value);
  } else if (index == indexBendMaxAngle) {
    bendMaxAngle_ = value;
  } else if (index == indexBendWeight) {
    bendWeight_ = value;
  } else if (index == indexPoseWeight) {
    poseWeight_ = value;
    // Which rotation shows depends on the weight.
    CommitTransformation();
  } else if (IsPhysicsReal(index)) {
    PhysMaterialFields::SetReal(material_, PhysicsOrdinal(index), value);
    // The linked item gets the same value, so a bone that resolves its reference to it later
    // copies the edit. With a preset there is no item, and only this bone changes.
    if (S3DBonePhysMaterialSerializer *item = GetMaterialItem())
      PhysMaterialFields::SetReal(item->GetMaterial(), PhysicsOrdinal(index), value);
  }
}

int32_t S3DBoneSerializer::GetIntegerValue(int64_t index) {
  if (index == indexLayeredPriority) return SpaceSerializer::GetIntegerValue(index);
  if (index == indexPhysMask) return PhysMaterialFields::GetMask(material_);
  return 0;
}

void S3DBoneSerializer::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexLayeredPriority) {
    SpaceSerializer::SetIntegerValue(index, value);
  } else if (index == indexPhysMask) {
    // The word carries a marker bit besides the mask: 5 is stored as 0x10005 and reads back as 5,
    // while 0 is stored as plain 0.
    material_.ex_flags1 = PhysMaterialFields::MaskWord(value);
    if (S3DBonePhysMaterialSerializer *item = GetMaterialItem()) item->GetMaterial().ex_flags1 = material_.ex_flags1;
  }
}

bool S3DBoneSerializer::GetBooleanValue(int64_t index) {
  switch (index) {
    case indexEnableBendDir: return enableBendDir_;
    case indexUseParentAxis: return useParentAxis_;
    case indexIkTerminateFlag: return ikTerminate_;
    case indexEnablePhysics: return enablePhysics_;
    case indexDisableBoneCol: return disableBoneCol_;
    default: return SpaceSerializer::GetBooleanValue(index);
  }
}

void S3DBoneSerializer::SetBooleanValue(int64_t index, bool value) {
  switch (index) {
    case indexEnableBendDir: enableBendDir_ = value; break;
    case indexUseParentAxis: useParentAxis_ = value; break;
    case indexIkTerminateFlag: ikTerminate_ = value; break;
    case indexEnablePhysics:
      // Turned on (or written while off): the next step starts from rest.
      if (!enablePhysics_) physics_.physicsReady = false;
      // Assigned after the test above, which needs the old flag: writing true to a bone already on
      // leaves its swing undisturbed.
      enablePhysics_ = value;
      break;
    case indexDisableBoneCol: disableBoneCol_ = value; break;
    default:
      // Relies on the six commands being contiguous in the enum, 55 to 60. They hold no state;
      // writing one is what runs it.
      if (index >= indexCmdResetMatrix && index <= indexCmdRestorePose) {
        S3DRunBoneEditCommand(*this, index);  // whatever the value
        break;
      }
      SpaceSerializer::SetBooleanValue(index, value);
      break;
  }
}

const wchar_t *S3DBoneSerializer::GetStringValue(int64_t index) {
  if (index == indexLayeredReflMap || index == indexLayeredRefrMap) return SpaceSerializer::GetStringValue(index);
  if (index == indexPhysMaterialRef) return materialRef_.GetWideCharArray();
  if (index == indexRefPoseLib) return poseLibrary_.GetWideCharArray();
  if (index == indexCmdPoseId) return poseId_.GetWideCharArray();
  return nullptr;
}

void S3DBoneSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  if (index == indexPhysMaterialRef) {
    SetMaterialReference(text);
  } else if (index == indexRefPoseLib || index == indexCmdPoseId) {
    // Both texts are merely stored, with null clearing them; unlike the material reference,
    // nothing is looked up.
    SSystem::SString &target = index == indexRefPoseLib ? poseLibrary_ : poseId_;
    if (text == nullptr) {
      target = SSystem::SString();
    } else {
      target.AssignWide(text);
    }
  } else {
    SpaceSerializer::SetStringValue(index, text);
  }
}

bool S3DBoneSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  S3DSceneComposer *composer = GetComposer();
  if (index == indexCmdPoseId) {
    // Without a composer the list stays empty, but the answer is still true because the index is
    // one handled here.
    if (composer != nullptr) S3DSceneComposer::ListPoseIDs(choices, composer->GetResourceAssets().poseLibrary);
  } else if (index == indexRefPoseLib) {
    if (composer != nullptr) {
      uint32_t kind = 0;
      // The bound is tested before the name is read, so the search never indexes past the last
      // kind.
      while (kind < S3DSceneComposer::ResourceAssets::kKindCount &&
             std::wcscmp(S3DSceneComposer::ResourceAssets::kKindNames[kind], L"pose_lib") != 0)
        ++kind;
      S3DSceneComposer::ListResourceIDsOfKind(composer->GetResourceAssets(), choices, kind, false);
    }
  } else if (index == indexPhysMaterialRef) {
    // The empty choice lets the user clear the reference. Presets follow, then the composition's
    // material items.
    choices.AddCopy(SSystem::SString(L""));
    for (uint32_t i = 0; i < kPhysMaterialPresetCount; ++i) {
      SSystem::SString name;
      name.AssignUTF16(GetPhysMaterialPresetName(i));
      choices.AddCopy(name);
    }
    if (S3DSceneComposer::Composition *composition = GetComposition())
      composition->ListItemIDs(choices, &S3DBonePhysMaterialSerializer::kClassRecord, nullptr);
  } else {
    return SpaceSerializer::ListValueChoices(index, choices);
  }
  return true;
}

uint32_t S3DBoneSerializer::GetValue(void *buffer, uint32_t size, int64_t index) {
  if (index != indexOrgMatrix4) return SpaceSerializer::GetValue(buffer, size, index);
  // A null buffer asks for the size: 16 doubles, 128 bytes. Any other size than that copies
  // nothing and answers 0.
  if (buffer == nullptr) return kOrgMatrixBytes;
  if (size != kOrgMatrixBytes) return 0;
  std::memcpy(buffer, orgMatrix_, kOrgMatrixBytes);
  return kOrgMatrixBytes;
}

uint32_t S3DBoneSerializer::SetValue(int64_t index, const void *buffer, uint32_t size) {
  if (index != indexOrgMatrix4) return SpaceSerializer::SetValue(index, buffer, size);
  // Same protocol as GetValue: null only reports the size and leaves the matrix untouched, and a
  // wrong size is refused whole rather than copied in part.
  if (buffer == nullptr) return kOrgMatrixBytes;
  if (size != kOrgMatrixBytes) return 0;
  std::memcpy(orgMatrix_, buffer, kOrgMatrixBytes);
  return kOrgMatrixBytes;
}

bool S3DBoneSerializer::IsParameterActive(int64_t index) {
  if (index == indexPosition || index == indexRotation) return true;
  // Of the inherited parameters only position and rotation, let through above, are active; the
  // others below 30 are not.
  if (index < indexBoneHandle) return false;
  // The bone's own physics values are stored only while physics is on.
  if (index >= indexFirstPhysReal && index <= indexPhysMask) return enablePhysics_;
  return true;
}

const wchar_t *S3DBoneSerializer::GetParameterCategoryName(uint32_t category) {
  // The position in this array is the category number: the physics values are declared in group 3
  // and so appear under the fourth name. Reordering the names would mislabel the groups.
  static const wchar_t *const kNames[5] = {L"基本設定", L"レイヤード描画", L"ボーン", L"物理演算",
                                           L"編集コマンドパラメータ"};
  return category < 5 ? kNames[category] : nullptr;
}

}  // namespace MovenaGL
