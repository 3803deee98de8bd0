/*
 * Gathers instances from its own text and its controllers, then hands them to another item that
 * draws them. Updates refill the collected lists; in render phase 2 PushToTarget joins statics and
 * collected instances into a source list, applies the colour effect and the change of space, and
 * passes the result to an instancing item or a particle target. The item's lock is taken before
 * the instancing lock, and the latter is released before the target is called. Questions about
 * controllers, models and collision that this item cannot answer go on to the target.
 */
#include "scene3d/items/instancing/s3d_multi_instance_serializer.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "common/movenagl/render/context/s3d_quaternion.h"
#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/particles/s3d_particle_serializer.h"
#include "scene3d/model/s3d_matrix_decomposition.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Self = S3DMultiInstanceSerializer;
using Ops = S3DInstancingItemInterface;

// The cast through MGLObject fixes which base the BSLObject pointer is reached by, as the class
// also inherits the instancing interface.
BSLObject *CreateMultiInstance() { return static_cast<MGLObject *>(new Self); }

// Category 1 in the attribute bits; GetParameterCategoryName supplies the heading for that number.
constexpr uint32_t kInstances = 1u << C::attrCategoryShift;

// The accessors below reach these rows through the index constants, so the order of the rows and
// those constants have to agree.
const C::ParameterDescriptor kMultiInstanceEntries[] = {
    {L"instancing_target", C::typeSelector, kInstances | 0x5, L"描画ターゲット", nullptr, 0, 0},
    {L"instancing", C::typeBinary, kInstances | 0x1, L"インスタンス", nullptr, 0, 0},
    {L"instance_rotate", C::typeRotation, kInstances | 0x1, L"回転", nullptr, 0, 0},
    {L"instance_zoom", C::typeZoom, kInstances | 0x1, L"拡大", nullptr, 0, 0},
};

// The unit quaternion (w, x, y, z) of a rotation matrix given by rows; not a rotation gives
// the identity.
void RotationQuaternion(const double m[9], double q[4]) {
  S3DQuaternion r{};
  S3DQuaternion::FromMatrix(&r, m);
  q[0] = r.w, q[1] = r.x, q[2] = r.y, q[3] = r.z;
  // One test covers all four parts, since a NaN or an infinity in any of them makes the sum
  // non-finite.
  if (!std::isfinite(q[0] + q[1] + q[2] + q[3])) q[0] = 1, q[1] = q[2] = q[3] = 0;
}

C::ItemSerializer *AsItem(SSystem::SObject *object) {
  return object != nullptr ? BSLCast<C::ItemSerializer>(static_cast<BSLObject *>(object)) : nullptr;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DMultiInstanceSerializer, "MovenaGL::S3DMultiInstanceSerializer", CreateMultiInstance,
                              S3DSceneComposer::ItemBasicSerializer, S3DInstancingItemInterface)

const S3DSceneComposer::ParameterDescriptorTable S3DMultiInstanceSerializer::kMultiInstanceTable{
    &ItemCommonSerializer::kItemTable, sizeof(kMultiInstanceEntries) / sizeof(kMultiInstanceEntries[0]),
    kMultiInstanceEntries};

S3DMultiInstanceSerializer::S3DMultiInstanceSerializer() : ItemBasicSerializer(L"multi_instance", &kMultiInstanceTable) {
  // sceneItemRender is also the flag that OnRenderPhase tests, so clearing it stops the push to
  // the target.
  itemFlags_ |= sceneItemRender | sceneItemUpdate | sceneItemPrepare;
  // The "prerender" class: the push into the target happens in render phase 2.
  SetExtraPhaseMask(GetExtraPhaseMask() | 0x4);
}

S3DMultiInstanceSerializer::~S3DMultiInstanceSerializer() {
  // Comes first, so that a thread still inside the instancing lock can leave before the members it
  // uses are destroyed.
  WaitForLockHolders(&instancing_.lock);
  target_.Detach();
}

bool S3DMultiInstanceSerializer::IsParameterActive(int64_t index) {
  // The ranges are literal parameter indices. A row inserted ahead of them in a table would switch
  // off the wrong parameters.
  if ((index >= 7 && index <= 11) || (index >= 15 && index <= 17)) return false;
  return ItemBasicSerializer::IsParameterActive(index);
}

const wchar_t *S3DMultiInstanceSerializer::GetParameterCategoryName(uint32_t category) {
  if (category == 0) return L"基本設定";
  if (category == 1) return L"複数描画";
  return ItemBasicSerializer::GetParameterCategoryName(category);
}

C::Matrix3 S3DMultiInstanceSerializer::GetMatrixValue(int64_t index) {
  if (index != indexInstanceRotate) return ItemBasicSerializer::GetMatrixValue(index);
  // The stored quaternion, which rotation controllers turn too.
  C::Matrix3 m;
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  S3DQuaternionToMatrix(m.m, instancing_.baseRotation);
  return m;
}

void S3DMultiInstanceSerializer::SetMatrixValue(int64_t index, const C::Matrix3 &value) {
  if (index != indexInstanceRotate) {
    ItemBasicSerializer::SetMatrixValue(index, value);
    return;
  }
  double q[4];
  RotationQuaternion(value.m, q);
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  // Compared byte by byte, which is stricter than by value: 0.0 and -0.0 count as different, at
  // the cost of one extra rebuild.
  if (std::memcmp(q, instancing_.baseRotation, sizeof q) == 0) return;
  std::memcpy(instancing_.baseRotation, q, sizeof q);
  // The base matrix is derived from the rotation and the zoom, so it is rebuilt under the same
  // lock as the change; readers of the record never see one without the other.
  Ops::UpdateBaseMatrix(instancing_);
}

C::Vector3 S3DMultiInstanceSerializer::GetVectorValue(int64_t index) {
  if (index != indexInstanceZoom) return ItemBasicSerializer::GetVectorValue(index);
  C::Vector3 zoom;
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  for (int k = 0; k < 3; ++k) zoom.v[k] = instancing_.baseZoom[k];
  return zoom;
}

void S3DMultiInstanceSerializer::SetVectorValue(int64_t index, const C::Vector3 &value) {
  if (index != indexInstanceZoom) {
    ItemBasicSerializer::SetVectorValue(index, value);
    return;
  }
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  // The comparison takes its size from value.v, so the vector and baseZoom must have the same
  // element type and length.
  if (std::memcmp(value.v, instancing_.baseZoom, sizeof value.v) == 0) return;
  for (int k = 0; k < 3; ++k) instancing_.baseZoom[k] = value.v[k];
  Ops::UpdateBaseMatrix(instancing_);
}

const wchar_t *S3DMultiInstanceSerializer::GetStringValue(int64_t index) {
  if (index == indexInstancingTarget) return targetPath_.GetLength() != 0 ? targetPath_.GetWideCharArray() : L"";
  if (index == indexInstancing) {
    SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
    return instancing_.instancesText.GetLength() != 0 ? instancing_.instancesText.GetWideCharArray() : L"";
  }
  return ItemBasicSerializer::GetStringValue(index);
}

void S3DMultiInstanceSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  if (index == indexInstancing) {
    SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
    Ops::SetInstancesText(instancing_, text);
    return;
  }
  if (index != indexInstancingTarget) {
    ItemBasicSerializer::SetStringValue(index, text);
    return;
  }
  const wchar_t *old = targetPath_.GetWideCharArray();
  // Setting the same path again does not look the target up. A null on either side skips the
  // comparison and is dealt with below.
  if (text != nullptr && old != nullptr && std::wcscmp(text, old) == 0) return;
  if (text == nullptr || text[0] == 0) {
    // Nothing is stored and nothing is attached, so there is nothing to clear.
    if (targetPath_.GetLength() == 0 && target_.GetTarget() == nullptr) return;
    targetPath_.SetNull();
    target_.Detach();
    return;
  }
  targetPath_ = SSystem::SString(text);
  // Outside a composition the target stays as it was until the next re-link.
  if (GetComposition() != nullptr) ResolveTarget();
}

// An empty path counts as success, since there is nothing to find. Without a composition the
// result is false and the old target stays; a path that leads nowhere gives false and detaches it.
// CollectSequenceFlags turns false into a flag for its caller.
bool S3DMultiInstanceSerializer::ResolveTarget() {
  if (targetPath_.GetLength() == 0) {
    target_.Detach();
    return true;
  }
  C::Composition *composition = GetComposition();
  if (composition == nullptr) return false;
  BSLObject *found = composition->FindItemByPath(targetPath_.GetWideCharArray());
  // Whatever SObject the path finds is attached. Whether it is an item is asked later, by
  // GetTarget, and whether it can take instances, by PushToTarget.
  auto *object = found != nullptr ? BSLCast<SSystem::SObject>(found) : nullptr;
  if (object == nullptr) {
    target_.Detach();
    return false;
  }
  target_.Attach(object);
  return true;
}

C::ItemSerializer *S3DMultiInstanceSerializer::GetTarget() const { return AsItem(target_.GetTarget()); }

uint32_t S3DMultiInstanceSerializer::CollectSequenceFlags(int32_t frame, uint32_t mask) {
  uint32_t flags = ItemBasicSerializer::CollectSequenceFlags(frame, mask);
  // With bit 0x2 in the mask the path is looked up again, which picks up a target that was not
  // there when the path was set. The same bit in the result reports that it is still not found.
  if ((mask & 0x2) != 0 && !ResolveTarget()) flags |= 0x2;
  return flags;
}

uint32_t S3DMultiInstanceSerializer::GetValue(void *buffer, uint32_t size, int64_t index) {
  if (index != indexInstancing) return ItemBasicSerializer::GetValue(buffer, size, index);
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  return Ops::GetInstancesBlock(instancing_, buffer, size);
}

uint32_t S3DMultiInstanceSerializer::SetValue(int64_t index, const void *buffer, uint32_t size) {
  if (index != indexInstancing) return ItemBasicSerializer::SetValue(index, buffer, size);
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  uint64_t taken = 0;
  // A refused block returns 0; otherwise the result is the number of bytes the block used, which
  // may be less than size.
  if (!Ops::SetInstancesBlock(instancing_, static_cast<const uint8_t *>(buffer), size, &taken)) return 0;
  return static_cast<uint32_t>(taken);
}

bool S3DMultiInstanceSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexInstancingTarget) return ItemBasicSerializer::ListValueChoices(index, choices);
  if (C::Composition *composition = GetComposition()) {
    // The two lists match the two kinds of target that PushToTarget can serve, so a further kind
    // has to be added in both places.
    composition->ListItemIDs(choices, &S3DInstancingItemInterface::kClassRecord, nullptr);
    composition->ListItemIDs(choices, &S3DParticleSerializer::RenderTarget::kClassRecord, nullptr);
  }
  return true;
}

void S3DMultiInstanceSerializer::CollectFrameInstances() {
  // Done before either lock is taken, so that the collection below works from the committed set of
  // controllers.
  CommitControllerChanges();
  SSystem::SCriticalSection::ScopedLock serializer(&GetSerializerLock());
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  // The four lists run parallel, index k describing one instance in each, so they are emptied
  // together before being filled again.
  instancing_.collectedMatrices.count = 0;
  instancing_.collectedColours.count = 0;
  instancing_.collectedOwners.count = 0;
  instancing_.collectedSources.count = 0;
  Ops::CollectInstances(instancing_, this);
}

void S3DMultiInstanceSerializer::UpdateInScene(S3DScene *scene, double elapsed) {
  ItemBasicSerializer::UpdateInScene(scene, elapsed);
  // Follows the base update, so the instances are collected after this item's own step for the
  // frame.
  CollectFrameInstances();
}

void S3DMultiInstanceSerializer::ProgressFrame(int32_t mode, double position) {
  // After the controllers' own step: a reset moves the entries they hand out.
  ItemBasicSerializer::ProgressFrame(mode, position);
  if (mode != 3) return;
  // Collected again here, because the lists from the last update were made before the controllers
  // took this step.
  CollectFrameInstances();
  SSystem::SCriticalSection::ScopedLock serializer(&GetSerializerLock());
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  Ops::ResetPickIndexMap(instancing_);
  BuildSourceList();
  // The observers are given the joined list with the item's lock and the instancing lock held. The
  // pointers lead into the source arrays, which the next BuildSourceList rewrites.
  for (C::Controller *controller : controllers_) {
    if (controller == nullptr || controller->IsDisabled()) continue;
    if (auto *potential = BSLCast<S3DPotentialInstancingInterface>(controller))
      potential->ObservePotentialInstances(sourceMatrices_.items, sourceColours_.items, sourceMatrices_.count);
  }
}

// Joins statics and collected instances in the order that InstanceRef::ReadPickOrder uses, so a
// place in this list means the same instance there. With 3 statics and 5 collected, the list has 8
// rows and collected[0] lands at 3; if the statics already lead the collected list, it has just
// those 5. The caller holds the instancing lock.
void S3DMultiInstanceSerializer::BuildSourceList() {
  sourceMatrices_.count = 0;
  sourceColours_.count = 0;
  const uint64_t statics = instancing_.staticsLeadCollected ? 0 : instancing_.staticMatrices.count;
  const uint64_t total = statics + instancing_.collectedMatrices.count;
  // The array length is 32 bits wide. A total beyond that, or a failed allocation, leaves both
  // lists empty, and the push functions take a count of 0 as nothing to do.
  if (total > UINT32_MAX || !sourceMatrices_.SetLength(static_cast<uint32_t>(total)) ||
      !sourceColours_.SetLength(static_cast<uint32_t>(total))) {
    sourceMatrices_.count = sourceColours_.count = 0;
    return;
  }
  for (uint64_t i = 0; i < statics; ++i) {
    sourceMatrices_.items[i] = instancing_.staticMatrices.items[i];
    sourceColours_.items[i] =
        i < instancing_.staticColours.count ? instancing_.staticColours.items[i] : kInstanceDefaultColour;
  }
  for (uint32_t k = 0; k < instancing_.collectedMatrices.count; ++k) {
    sourceMatrices_.items[statics + k] = instancing_.collectedMatrices.items[k];
    sourceColours_.items[statics + k] = instancing_.collectedColours.items[k];
  }
}

// Works on each byte of the colour words. Using m + 1 with a shift by 8 makes 255 an exact
// identity: 256 * 200 >> 8 is 200, while m = 127 gives 128 * 200 >> 8 = 100. The product never
// exceeds 255, so it cannot spill into the next byte.
Color3D S3DMultiInstanceSerializer::CombineColour(const S3DSceneColorPair &effect, const Color3D &instance) {
  Color3D out{0, 0};
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t m = (effect.multiplier >> shift) & 0xFF;
    const uint32_t im = (instance.rgbMul >> shift) & 0xFF;
    const uint32_t ia = (instance.rgbAdd >> shift) & 0xFF;
    out.rgbMul |= (((m + 1) * im) >> 8) << shift;
    uint32_t add = ((m + 1) * ia) >> 8;
    // The lower three bytes also take the effect's offset, limited to 255: a scaled 50 plus an
    // offset of 220 is stored as 255. The top byte is scaled but gets no offset.
    if (shift < 24) {
      add += (effect.offset >> shift) & 0xFF;
      if (add > 255) add = 255;
    }
    out.rgbAdd |= add << shift;
  }
  return out;
}

// Relies on BuildSourceList having run under the same lock: the target colours get the length and
// order of the source colours.
bool S3DMultiInstanceSerializer::CombineTargetColours() {
  const uint32_t n = sourceColours_.count;
  targetColours_.count = 0;
  if (!targetColours_.SetLength(n)) return false;
  // Starts as the effect that changes nothing, full multiplier and zero offset, before
  // GetGlobalColorEffect is given it.
  S3DSceneColorPair effect{0xFFFFFFFF, 0};
  GetGlobalColorEffect(effect);
  for (uint32_t i = 0; i < n; ++i) targetColours_.items[i] = CombineColour(effect, sourceColours_.items[i]);
  return true;
}

void S3DMultiInstanceSerializer::PushToTarget() {
  C::ItemSerializer *target = GetTarget();
  // An item that targets itself would be feeding its own list, so it is treated like one without a
  // target.
  if (target == nullptr || target == static_cast<C::ItemSerializer *>(this)) return;
  // The instancing interface is tried first; a target that offers both kinds is served as an
  // instancing item.
  auto *instancing = BSLCast<S3DInstancingItemInterface>(static_cast<BSLObject *>(target));
  if (instancing == nullptr) {
    if (auto *particles = BSLCast<S3DParticleSerializer::RenderTarget>(static_cast<BSLObject *>(target)))
      PushParticles(*particles);
    return;
  }
  {
    SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
    Ops::ResetPickIndexMap(instancing_);
    BuildSourceList();
    const uint32_t n = sourceMatrices_.count;
    targetMatrices_.count = 0;
    // The two target arrays are passed on with a single count, so any failure empties both and
    // nothing is pushed.
    if (n == 0 || !targetMatrices_.SetLength(n) || !CombineTargetColours()) {
      targetMatrices_.count = targetColours_.count = 0;
      return;
    }
    C::Matrix3 t;
    C::Vector3 p;
    // As applied below, t and p carry this item's space into the target's.
    target->GetItemTransformation(t, p, this);
    for (uint32_t i = 0; i < n; ++i) {
      const S3DInstanceMatrix &s = sourceMatrices_.items[i];
      S3DInstanceMatrix &d = targetMatrices_.items[i];
      // The whole matrix is copied first because the loop writes the first three rows alone; the
      // fourth row comes from the source.
      d = s;
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
          double sum = t.m[r * 3] * s.m[c] + t.m[r * 3 + 1] * s.m[4 + c] + t.m[r * 3 + 2] * s.m[8 + c];
          // The offset is weighted by the fourth row, as in a full 4x4 product. With that row at
          // 0, 0, 0, 1 it reaches column 3 alone: a source x of 1 and an offset of 10 give 11.
          sum += p.v[r] * s.m[12 + c];
          d.m[r * 4 + c] = static_cast<float>(sum);
        }
      }
    }
  }
  // Outside this item's lock: the target takes its own.
  instancing->AddTemporaryInstances(targetMatrices_.items, targetColours_.items, targetMatrices_.count, this);
}

void S3DMultiInstanceSerializer::PushParticles(S3DParticleSerializer::RenderTarget &target) {
  static_assert(sizeof(Color3D) == 8, "colour pairs are read as two words");
  // n and asInstances live outside the locked block because the calls to the target, made after
  // the lock is released, still need them.
  uint32_t n = 0;
  bool asInstances = false;
  {
    SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
    Ops::ResetPickIndexMap(instancing_);
    BuildSourceList();
    n = sourceMatrices_.count;
    targetMatrices_.count = 0;
    if (n == 0 || !CombineTargetColours()) {
      targetColours_.count = 0;
      return;
    }
    // This item's space into the scene, then into the target's.
    C::Matrix3 global;
    C::Vector3 origin;
    GetGlobalTransformation(global, origin);
    const double *G = global.m, *g = origin.v;
    double Q[9], q[3], M[9], c[3];
    target.GetInverseTransformation(Q, q);
    for (int r = 0; r < 3; ++r) {
      // Both steps are folded into one matrix M and one offset c, so each instance is transformed
      // once. The order matters: G acts on the instance first and Q on the result.
      for (int k = 0; k < 3; ++k) M[r * 3 + k] = Q[r * 3] * G[k] + Q[r * 3 + 1] * G[3 + k] + Q[r * 3 + 2] * G[6 + k];
      c[r] = Q[r * 3] * g[0] + Q[r * 3 + 1] * g[1] + Q[r * 3 + 2] * g[2] + q[r];
    }
    asInstances = target.IsInstanceTarget();
    // Filled with zeros and not merely resized, because the loop leaves the fourth value of each
    // position and of each matrix row unwritten, and the instance case leaves directions and sizes
    // partly so.
    particleParts_.assign(size_t{n} * 12, 0.0f);
    particlePositions_.assign(size_t{n} * 4, 0.0f);
    particleDirections_.assign(size_t{n} * 4, 0.0f);
    particleSizes_.assign(n, 0.0f);
    particleIndex_.resize(asInstances ? n : 0);
    for (uint32_t i = 0; i < n; ++i) {
      const float *s = sourceMatrices_.items[i].m;
      float *part = &particleParts_[size_t{i} * 12];
      float *at = &particlePositions_[size_t{i} * 4];
      for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k)
          part[r * 4 + k] = static_cast<float>(M[r * 3] * s[k] + M[r * 3 + 1] * s[4 + k] + M[r * 3 + 2] * s[8 + k]);
        // The position is column 3 of the source rows, s[3], s[7] and s[11]; unlike the 3x3 part
        // it also takes the offset c.
        at[r] = static_cast<float>(M[r * 3] * s[3] + M[r * 3 + 1] * s[7] + M[r * 3 + 2] * s[11] + c[r]);
      }
      float *direction = &particleDirections_[size_t{i} * 4];
      // The direction is column 2 of the transformed part, where the instance's +z axis ends up.
      // It keeps its length and is not normalised here.
      for (int r = 0; r < 3; ++r) direction[r] = part[r * 4 + 2];
      // An instance target receives the full 3x3 part, so the roll and size that sprites need are
      // not worked out.
      if (asInstances) {
        particleIndex_[i] = {static_cast<int64_t>(i), 1, static_cast<int64_t>(i)};
        continue;
      }
      // Column 0 seen from the frame that carries +z onto the direction: its turn about the
      // direction is the roll, its length the size.
      MGLMatrix3x4 back{};
      for (int k = 0; k < 3; ++k) back.m[k][k] = 1;
      S3DMeshShaper::RotateFromDirection(back, direction);
      // x and y are the first two components of column 0 after the turn; the third, along the
      // direction, is left out. If back stays the identity and column 0 is (0, 2, 0), then x = 0
      // and y = 2, so the roll is a quarter turn, about 1.571, and the size is 2. Column 1 plays
      // no part, so unequal zoom in y does not show in a sprite.
      const float x = back.m[0][0] * part[0] + back.m[0][1] * part[4] + back.m[0][2] * part[8];
      const float y = back.m[1][0] * part[0] + back.m[1][1] * part[4] + back.m[1][2] * part[8];
      direction[3] = std::atan2(y, x);
      particleSizes_[i] = std::sqrt(x * x + y * y);
    }
  }
  const auto *colours = reinterpret_cast<const uint32_t *>(targetColours_.items);
  if (asInstances) {
    target.AddParticleInstances(n, particlePositions_.data(), particleIndex_.data(), nullptr, colours,
                                particleParts_.data());
  } else {
    target.AddParticleSprites(n, particlePositions_.data(), nullptr, colours, particleSizes_.data(),
                              particleDirections_.data(), nullptr);
  }
}

void S3DMultiInstanceSerializer::OnRenderPhase(S3DScene *scene, int32_t phase) {
  // The qualified name calls ItemSerializer's handler directly, without virtual dispatch.
  ItemBasicSerializer::ItemSerializer::OnRenderPhase(scene, phase);
  if (phase == 2 && (GetItemFlags() & sceneItemRender) != 0) PushToTarget();
}

// Passes a question to the target and gives an empty answer, null for the pointer types used
// below, when there is no target, when it is this item or when the chain has come round. The list
// of askers belongs to one instantiation, so each kind of question keeps its own; a chain repeats
// the same question, so it meets the same list again.
template <class Answer, class Ask>
Answer S3DMultiInstanceSerializer::AskTarget(Ask ask) {
  // Targets may point back along a chain (a -> b -> a): each thread keeps the items it is asking.
  thread_local std::vector<const S3DMultiInstanceSerializer *> asking;
  for (const S3DMultiInstanceSerializer *item : asking)
    if (item == this) return Answer{};
  C::ItemSerializer *target = GetTarget();
  if (target == nullptr || target == static_cast<C::ItemSerializer *>(this)) return Answer{};
  // Listed just for the length of the call. With a -> b -> a, a asks b, b asks a, and the second
  // call on a finds itself in the list and answers empty.
  asking.push_back(this);
  Answer answer = ask(*target);
  asking.pop_back();
  return answer;
}

C::Controller *S3DMultiInstanceSerializer::FindControllerByID(const wchar_t *className) {
  // This item's own controllers take precedence; the target is asked when none of them matches.
  if (C::Controller *own = ItemBasicSerializer::FindControllerByID(className)) return own;
  return AskTarget<C::Controller *>([className](C::ItemSerializer &t) { return t.FindControllerByID(className); });
}

Calmeth::CMObject *S3DMultiInstanceSerializer::FindControllerObjectByID(const wchar_t *className) {
  if (Calmeth::CMObject *own = ItemBasicSerializer::FindControllerObjectByID(className)) return own;
  return AskTarget<Calmeth::CMObject *>(
      [className](C::ItemSerializer &t) { return t.FindControllerObjectByID(className); });
}

S3DModelBuffer *S3DMultiInstanceSerializer::GetModelData() {
  // No model of its own is looked for: the answer is the target's or null, and GetItemCollision
  // does the same.
  return AskTarget<S3DModelBuffer *>([](C::ItemSerializer &t) { return t.GetModelData(); });
}

S3DCollision *S3DMultiInstanceSerializer::GetItemCollision() {
  return AskTarget<S3DCollision *>([](C::ItemSerializer &t) { return t.GetItemCollision(); });
}

}  // namespace MovenaGL
