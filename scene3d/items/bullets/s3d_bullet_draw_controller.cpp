/*
 * Draws the bullets of a bullet item into a render target that is named by its path. Setting the
 * name looks the target up through the owner's composition, the sequence flag query looks it up
 * again, and drawing uses what was found last. OnDrawBullets walks the list it is handed, skips
 * stopped bullets and packs the rest into parallel arrays that go to the target in one call. An
 * instance target gets matrices and runs of trail points, another target gets sprites with a
 * scale. The arrays are members, so their storage is reused from one draw to the next.
 */
#include "scene3d/items/bullets/s3d_bullet_draw_controller.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "common/movenagl/render/geometry/mgl_vertex_geometry.h"
#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

// The class inherits both Controller and BulletListener; going through Controller fixes which of
// the two sides the returned BSLObject pointer belongs to.
BSLObject *CreateBulletDrawController() { return static_cast<C::Controller *>(new S3DBulletDrawController); }

// The place in this table is the value of rotAxis_. The default 3, "w", matches no case of the
// switch in OnDrawBullets, so it leaves the matrix unturned whatever the rotation speed.
const wchar_t *const kAxes[4] = {L"x", L"y", L"z", L"w"};

// Null counts as empty text, so setting null on an empty name is seen as no change.
bool SameText(const SSystem::SString &a, const wchar_t *b) { return a.Compare(b != nullptr ? b : L"") == 0; }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DBulletDrawController, "MovenaGL::S3DBulletDrawController",
                              CreateBulletDrawController, S3DBulletItemInterface::BulletController)

S3DBulletDrawController::S3DBulletDrawController() : BulletController(L"bullet_drawer") {
  // The calls follow the order of Index, whose values the accessors below switch on. A new
  // parameter needs the same place in both.
  AppendParameter({L"render_target", C::typeCommand, C::attrConstant | C::attrStringEnumeration, L"描画ターゲット",
                   L"描画ターゲットアイテムを指定します", 0, 1});
  AppendParameter({L"render_position", C::typeScalar, C::attrConstant, L"描画位置", L"軌道上の描画位置を指定します", 0, 1});
  AppendParameter({L"render_zoom", C::typeScalar, C::attrConstant, L"描画拡大率", L"拡大比率を指定します", 0, 1});
  AppendParameter({L"enable_rot", C::typeBoolean, C::attrConstant, L"回転有効", L"回転処理を有効にします", 0, 1});
  AppendParameter({L"rot_for_dir", C::typeBoolean, C::attrConstant, L"進行方向へ回転", nullptr, 0, 1});
  AppendParameter({L"rot_for_angle", C::typeDirection, C::attrConstant, L"回転基準方向", L"基準となる回転方向", 0, 1});
  AppendParameter({L"rot_axis", C::typeSelector, C::attrConstant | C::attrStringEnumeration | C::attrUIOnlyEnumeration,
                   L"回転軸", L"回転速度で動的に回転させる場合の回転軸", 0, 1});
  AppendParameter({L"rot_speed", C::typeScalar, C::attrConstant, L"回転速度", L"回転速度 [deg/sec]", 0, 1});
}

S3DBulletDrawController::~S3DBulletDrawController() { renderTarget_.Detach(); }

// target_ is a plain pointer that nothing resets when the item goes, so the reference is asked
// first and target_ is handed out only while it still holds.
S3DParticleSerializer::RenderTarget *S3DBulletDrawController::GetRenderTarget() const {
  return renderTarget_.GetTarget() != nullptr ? target_ : nullptr;
}

// Needs an owner that sits in a composition. Without one, with an empty name or when the item
// found is of another class, the result is null and any earlier link is replaced by it.
bool S3DBulletDrawController::Resolve() {
  C::ItemSerializer *owner = GetOwner();
  C::Composition *composition = owner != nullptr ? owner->GetComposition() : nullptr;
  BSLObject *found = composition != nullptr && renderTargetId_.GetLength() != 0
                         ? composition->FindItemByPath(renderTargetId_.GetWideCharArray())
                         : nullptr;
  auto *target = found != nullptr ? BSLCast<S3DParticleSerializer::RenderTarget>(found) : nullptr;
  ScenePointReference(renderTarget_, target);
  target_ = target;
  return target != nullptr;
}

double S3DBulletDrawController::GetRealValue(int64_t index) {
  switch (index) {
    case indexRenderPosition: return renderPosition_;
    case indexRenderZoom: return renderZoom_;
    case indexRotSpeed: return rotSpeed_;
    default: return 0;
  }
}

void S3DBulletDrawController::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexRenderPosition: renderPosition_ = value; return;
    case indexRenderZoom: renderZoom_ = value; return;
    case indexRotSpeed: rotSpeed_ = value; return;
    default: return;
  }
}

bool S3DBulletDrawController::GetBooleanValue(int64_t index) {
  switch (index) {
    case indexEnableRot: return enableRot_;
    case indexRotForDir: return rotForDir_;
    default: return false;
  }
}

void S3DBulletDrawController::SetBooleanValue(int64_t index, bool value) {
  if (index == indexEnableRot) enableRot_ = value;
  if (index == indexRotForDir) rotForDir_ = value;
}

const wchar_t *S3DBulletDrawController::GetStringValue(int64_t index) {
  switch (index) {
    case indexRenderTarget: return renderTargetId_.GetLength() != 0 ? renderTargetId_.GetWideCharArray() : nullptr;
    // The range is checked before the table is read; an axis outside 0 to 3 reads as null.
    case indexRotAxis: return rotAxis_ >= 0 && rotAxis_ < 4 ? kAxes[rotAxis_] : nullptr;
    default: return nullptr;
  }
}

void S3DBulletDrawController::SetStringValue(int64_t index, const wchar_t *text) {
  if (index == indexRotAxis) {
    // Text that matches none of the four names, null included, leaves the axis as it was.
    for (int32_t i = 0; text != nullptr && i < 4; ++i)
      if (std::wcscmp(text, kAxes[i]) == 0) rotAxis_ = i;
    return;
  }
  // The same name again does not start a new lookup. An item that appears later under that name is
  // picked up by CollectSequenceFlags.
  if (index != indexRenderTarget || SameText(renderTargetId_, text)) return;
  renderTargetId_.AssignWide(text != nullptr ? text : L"");
  Resolve();
}

bool S3DBulletDrawController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index == indexRenderTarget) {
    C::ItemSerializer *owner = GetOwner();
    if (C::Composition *composition = owner != nullptr ? owner->GetComposition() : nullptr) {
      composition->ListItemIDs(choices, &S3DParticleSerializer::RenderTarget::kClassRecord, nullptr);
    }
    return true;
  }
  if (index == indexRotAxis) {
    for (const wchar_t *axis : kAxes) choices.AddCopy(SSystem::SString(axis));
    return true;
  }
  return false;
}

uint32_t S3DBulletDrawController::CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) {
  uint32_t flags = BulletController::CollectSequenceFlags(frame, item, request);
  // Bit 2 of the request asks for this check. The link is renewed on the way, and the bit is
  // raised only for a name that leads nowhere; an empty name is no error.
  if ((request & 2) != 0 && renderTargetId_.GetLength() != 0 && !Resolve()) flags |= 2;
  return flags;
}

void S3DBulletDrawController::OnDrawBullets(S3DScene *scene, S3DBulletItemInterface *bullets, Bullet **list,
                                            uint32_t count) {
  S3DParticleSerializer::RenderTarget *target = GetRenderTarget();
  if (target == nullptr || bullets == nullptr || list == nullptr || count == 0) return;
  const bool matrixMode = target->IsInstanceTarget();
  // Sized for the whole list, though null and stopped bullets are skipped: j counts the entries
  // really filled, and the target is told j, not count.
  frames_.assign(count, 0);
  colours_.assign(uint64_t{count} * 2, 0);
  positions_.clear();
  if (matrixMode) {
    matrices_.assign(uint64_t{count} * 12, 0);
    runs_.assign(count, {});
  } else {
    scales_.assign(count, 0);
  }

  double M[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, T[3] = {0, 0, 0};
  target->GetInverseTransformation(M, T);
  if ((bullets->settingFlags & S3DBulletItemInterface::settingTransform) != 0) {
    double M2[9], T2[3], MT2[3];
    bullets->GetGlobalTransformation(M2, T2);
    // Joins two steps, bullet space to world and world to target space. The translation must be
    // done first, because it needs M as it is before the product on the next lines overwrites it.
    SceneApply(MT2, M, T2);
    for (int i = 0; i < 3; ++i) T[i] += MT2[i];
    SceneMultiply(M, M, M2);
  }
  double duration = 0;
  int64_t frameCount = 1;
  if (target->GetAnimationDuration(&duration)) {
    frameCount = target->GetAnimationFrameCount();
    if (frameCount == 0) frameCount = 1;
  }

  MGLMatrix3x4 base{};
  const float zoom = static_cast<float>(renderZoom_);
  for (int i = 0; i < 3; ++i) base.m[i][i] = zoom;
  MGLMatrix3x4 facing = base;
  // Without rotation, instances face along the view. The direction is worked out once and shared
  // by the whole list, not taken from each bullet's own place.
  if (matrixMode && !enableRot_) {
    S3DScene::Camera *camera = scene != nullptr ? scene->GetCurrentCamera() : nullptr;
    if (camera == nullptr && scene != nullptr) camera = scene->GetMainCamera();
    double v[3] = {0, 0, -1};
    if (camera != nullptr) {
      double L[9], t[3], e[3], lt[3], le[3];
      // The translation put in t is not used: it would cancel in the difference of the two points
      // below, so t is free to take the camera's target.
      camera->GetLinkTransformation(L, t);
      // The live view, not a dynamic camera's base one its accessors answer.
      std::copy(camera->Info().position, camera->Info().position + 3, e);
      std::copy(camera->target_, camera->target_ + 3, t);
      SceneApply(lt, L, t);
      SceneApply(le, L, e);
      for (int i = 0; i < 3; ++i) v[i] = lt[i] - le[i];
      const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      if (length > 0)
        for (double &x : v) x /= length;
    }
    double turned[3];
    SceneApply(turned, M, v);
    const float d[3] = {static_cast<float>(turned[0]), static_cast<float>(turned[1]), static_cast<float>(turned[2])};
    S3DMeshShaper::RotateToDirection(facing, d);
  }

  auto push = [&](const double p[3], bool placed) {
    double q[3] = {p[0], p[1], p[2]};
    if (placed) {
      SceneApply(q, M, p);
      for (int i = 0; i < 3; ++i) q[i] += T[i];
    }
    positions_.insert(positions_.end(), {static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]), 0.0f});
  };

  uint64_t j = 0;
  for (uint32_t i = 0; i < count; ++i) {
    Bullet *bullet = list[i];
    if (bullet == nullptr || (bullet->flags & S3DBulletItemInterface::BulletStopped) != 0) continue;
    // Compared as a real first: NaN and huge values never reach the truncation.
    const uint32_t segments = std::min(bullet->trackCount, bullet->trackCapacity);
    uint64_t k = 0;
    double p[3] = {0, 0, 0};
    // The whole part picks a trail segment and the rest blends along it: 2.25 gives 0.75 of
    // track[2] plus 0.25 of track[3]. Values near 0, negative or NaN use the bullet's position,
    // and values past the end use the last point.
    if (!(renderPosition_ >= 1e-5)) {
      std::copy(bullet->position, bullet->position + 3, p);
    } else if (renderPosition_ >= segments) {
      k = segments;
      std::copy(bullet->track[segments], bullet->track[segments] + 3, p);
    } else {
      k = static_cast<uint64_t>(renderPosition_);
      const double f = renderPosition_ - static_cast<double>(k);
      for (int c = 0; c < 3; ++c) p[c] = (1 - f) * bullet->track[k][c] + f * bullet->track[k + 1][c];
    }
    // Taken before the push, so it is the index of this bullet's first point; the array holds four
    // floats a point.
    const uint64_t first = positions_.size() / 4;
    push(p, true);
    if (!(duration > 0) || frameCount < 2) {
      frames_[j] = 0;
    } else {
      // Rounded, not cut, and then wrapped. With a duration of 2 and 4 frames, age 0.3 gives 0.6
      // and so frame 1, while age 1.8 gives 3.6, rounds to 4 and wraps to frame 0.
      const double frame = std::round(bullet->age / duration * static_cast<double>(frameCount));
      frames_[j] = std::isfinite(frame) ? static_cast<int64_t>(std::fmod(frame, static_cast<double>(frameCount))) : 0;
    }
    // Alpha may be above 255 here, and without the limit the shift would drop its high bits.
    colours_[2 * j] = (std::min<uint32_t>(bullet->alpha, 255) << 24) | 0xFFFFFFu;
    colours_[2 * j + 1] = 0;
    if (!matrixMode) {
      scales_[j] = zoom * bullet->thickness;
    } else {
      MGLMatrix3x4 m = facing;
      if (enableRot_) {
        m = base;
        if (rotForDir_) {
          const float d[3] = {static_cast<float>(bullet->velocity[0]), static_cast<float>(bullet->velocity[1]),
                              static_cast<float>(bullet->velocity[2])};
          S3DMeshShaper::RotateToDirection(m, d);
        }
        // The speed is in degrees a second and the factor turns it to radians: age 0.5 at speed
        // 180 is a quarter turn.
        const double a = static_cast<double>(bullet->age) * rotSpeed_ * 0.017453292519943295;
        const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
        for (auto &row : m.m) {
          // The old values are copied first because each new column mixes two of them.
          const float m0 = row[0], m1 = row[1], m2 = row[2];
          switch (rotAxis_) {
            case 0: row[1] = m1 * c - m2 * s, row[2] = m2 * c + m1 * s; break;
            case 1: row[0] = m0 * c - m2 * s, row[2] = m2 * c + m0 * s; break;
            case 2: row[0] = m0 * c + m1 * s, row[1] = m1 * c - m0 * s; break;
            default: break;
          }
        }
        S3DMeshShaper::RotateToDirection(m, rotForAngle_);
      }
      // Only the first three columns are scaled; the zoom is already in them from base.
      for (auto &row : m.m)
        for (int c = 0; c < 3; ++c) row[c] *= bullet->thickness;
      std::copy(&m.m[0][0], &m.m[0][0] + 12, matrices_.begin() + static_cast<ptrdiff_t>(12 * j));
      // The drawn point followed by the trail points after k: with 5 segments and k at 2 that is 4
      // points, the last three being track[3] to track[5].
      const uint64_t runCount = segments > k ? 1 + (segments - k) : 1;
      for (uint64_t t = k + 1; t <= segments && runCount > 1; ++t) push(bullet->track[t], false);
      runs_[j] = {static_cast<int64_t>(first), static_cast<int64_t>(runCount), 0};
    }
    ++j;
  }
  if (j == 0) return;
  if (matrixMode) {
    target->AddParticleInstances(j, positions_.data(), runs_.data(), frames_.data(), colours_.data(), matrices_.data());
  } else {
    target->AddParticleSprites(j, positions_.data(), frames_.data(), colours_.data(), scales_.data(), nullptr, nullptr);
  }
}

}  // namespace MovenaGL
