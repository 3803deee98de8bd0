/*
 * Supplies one instance entry, a matrix plus a packed colour pair, that spins about an axis and
 * travels along a curve in a repeating cycle. Parameter setters store plain state; PrepareFrame
 * advances the spin phase and the travel time, wraps both and rebuilds the matrix from that state,
 * and GetInstanceEntries hands out pointers to the result. A matrix-related edit therefore shows
 * after the next PrepareFrame, whereas a colour edit lands directly in the entry. The initial
 * angle and initial position take effect only when ProgressFrame runs with mode 3.
 */
#include "scene3d/items/meshes/cyclic/s3d_cyclic_instance_controller.h"

#include <cmath>
#include <cstring>
#include <cwchar>

#include "common/movenagl/render/geometry/mgl_vertex_geometry.h"
#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Cyclic = S3DCyclicInstanceController;
constexpr double kCyclicInstancePi = 3.14159265358979323846;
constexpr uint32_t kCyclicInstanceFixed = C::attrConstant;
constexpr uint32_t kCyclicInstanceSlider = C::attrUIScalarSlider;

// Moves a group number into the category bits of the attribute word; entries that don't use it
// stay in group 0.
constexpr uint32_t CyclicInstanceGroup(uint32_t g) { return g << C::attrCategoryShift; }

// The class has two bases, so the cast names the Controller one as the way to BSLObject.
BSLObject *CreateCyclicInstanceController() {
  return static_cast<S3DSceneComposer::Controller *>(new S3DCyclicInstanceController);
}

// The constructor appends these in table order, while the accessors pick values by index constant,
// so the order here must agree with those constants. The last two numbers of a row are its range,
// such as -180 to 180 for the initial angle; the setters below don't clamp to it.
const C::ParameterDescriptor kCyclicInstanceEntries[] = {
    {L"position", C::typePosition, C::attrNoLocalTransform, L"位置", nullptr, 0, 1},
    {L"rotation", C::typeRotation, 0, L"回転", nullptr, 0, 1},
    {L"zoom", C::typeZoom, 0, L"拡大", nullptr, 0, 1},
    {L"transparency", C::typeScalar, kCyclicInstanceSlider, L"透明度", nullptr, 0, 1},
    {L"color_mul", C::typeColor, 0, L"乗算色", nullptr, 0, 1},
    {L"color_add", C::typeColor, 0, L"加算色", nullptr, 0, 1},
    {L"rot_axis_type", C::typeSelector,
     C::attrConstant | C::attrStringEnumeration | C::attrUIOnlyEnumeration | C::attrDynamicValidation |
         CyclicInstanceGroup(1),
     L"回転軸", nullptr, 0, 1},
    {L"rot_axis_vec", C::typeDirection, kCyclicInstanceFixed | CyclicInstanceGroup(1), L"回転ベクトル", nullptr, 0, 1},
    {L"rot_angle0", C::typeScalar, kCyclicInstanceFixed | kCyclicInstanceSlider | CyclicInstanceGroup(1),
     L"初期回転角", L"回転初期角 [deg]", -180, 180},
    {L"rot_speed", C::typeScalar, kCyclicInstanceFixed | kCyclicInstanceSlider | CyclicInstanceGroup(1), L"回転速度",
     L"回転速度 [deg/sec]", -360, 360},
    {L"move_loop_turn", C::typeBoolean, kCyclicInstanceFixed | CyclicInstanceGroup(2), L"移動反転ループ", nullptr, 0,
     1},
    {L"move_init", C::typeScalar, kCyclicInstanceFixed | kCyclicInstanceSlider | CyclicInstanceGroup(2), L"初期位置",
     nullptr, 0, 2},
    {L"move_duration", C::typeScalar, kCyclicInstanceFixed | kCyclicInstanceSlider | CyclicInstanceGroup(2),
     L"移動ループ時間", L"移動ループ時間 [sec]", 0, 60},
    {L"path_curve", C::typeBinary, kCyclicInstanceFixed | CyclicInstanceGroup(2), L"移動曲線", nullptr, 0, 1},
};

// The position in this array is the value held in rotAxisType_, so reordering the names changes
// which axis a text selects. Both string accessors also carry the length 4 as a literal.
const wchar_t *const kCyclicInstanceAxes[] = {L"axis_x", L"axis_y", L"axis_z", L"vector"};
// Indexed by the group number given to CyclicInstanceGroup; the first name serves the entries
// without one.
const wchar_t *const kCyclicInstanceGroups[] = {L"基本情報", L"回転", L"移動"};

// A colour channel given as 0-255, rounded and clamped; not a number gives 0.
uint32_t CyclicInstanceChannel(double v) {
  // Written as a negated test because a comparison with not-a-number is false. Both range tests
  // come before lround, so an infinite or huge value never reaches the conversion.
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint32_t>(std::lround(v));
}

// Puts the first component in the highest of the three bytes: (255, 128, 0) becomes 0xFF8000. The
// top byte stays zero.
uint32_t CyclicInstancePack(const C::Vector3 &v) {
  return (CyclicInstanceChannel(v.v[0]) << 16) | (CyclicInstanceChannel(v.v[1]) << 8) | CyclicInstanceChannel(v.v[2]);
}

C::Vector3 CyclicInstanceUnpack(uint32_t rgb) {
  return C::Vector3{{static_cast<double>((rgb >> 16) & 0xFF), static_cast<double>((rgb >> 8) & 0xFF),
                     static_cast<double>(rgb & 0xFF)}};
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DCyclicInstanceController, "MovenaGL::S3DCyclicInstanceController",
                              CreateCyclicInstanceController, S3DSceneComposer::Controller,
                              S3DInstancingEntryInterface)

S3DCyclicInstanceController::S3DCyclicInstanceController()
    : Controller(L"cyclic_instance"), entryMatrix_(S3DInstanceIdentity()) {
  flags_ = 0x20;
  for (const C::ParameterDescriptor &d : kCyclicInstanceEntries) AppendParameter(d);
}

S3DCyclicInstanceController::~S3DCyclicInstanceController() = default;

S3DSceneComposer::Matrix3 S3DCyclicInstanceController::GetMatrixValue(int64_t index) {
  Matrix3 m;
  if (index == indexRotation) {
    for (int i = 0; i < 9; ++i) m.m[i] = rotation_[i];
  }
  return m;
}

void S3DCyclicInstanceController::SetMatrixValue(int64_t index, const Matrix3 &value) {
  if (index != indexRotation) return;
  for (int i = 0; i < 9; ++i) rotation_[i] = static_cast<float>(value.m[i]);
}

S3DSceneComposer::Vector3 S3DCyclicInstanceController::GetVectorValue(int64_t index) {
  const float *v = nullptr;
  switch (index) {
    case indexPosition: v = position_; break;
    case indexZoom: v = zoom_; break;
    case indexRotAxisVec: v = rotAxisVec_; break;
    case indexColorMul: return CyclicInstanceUnpack(entryColour_.rgbMul);
    case indexColorAdd: return CyclicInstanceUnpack(entryColour_.rgbAdd);
    default: return Vector3{};
  }
  return Vector3{{v[0], v[1], v[2]}};
}

void S3DCyclicInstanceController::SetVectorValue(int64_t index, const Vector3 &value) {
  float *v = nullptr;
  switch (index) {
    case indexPosition: v = position_; break;
    case indexZoom: v = zoom_; break;
    case indexRotAxisVec: v = rotAxisVec_; break;
    case indexColorMul:
      // The top byte holds the opacity written through the transparency parameter, so it is kept
      // while the colour below it is replaced.
      entryColour_.rgbMul = (entryColour_.rgbMul & 0xFF000000u) | CyclicInstancePack(value);
      return;
    case indexColorAdd: entryColour_.rgbAdd = CyclicInstancePack(value); return;
    default: return;
  }
  // Components are narrowed to float, so a value such as 0.1 reads back slightly changed.
  for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(value.v[i]);
}

double S3DCyclicInstanceController::GetRealValue(int64_t index) {
  switch (index) {
    // Transparency is stored inverted as an 8-bit opacity, so it reads back in steps of 1/255.
    // Setting 0.25 gives 255 - 63.75 = 191.25, stored as 191, and returns about 0.251.
    case indexTransparency: return 1.0 - static_cast<double>(entryColour_.rgbMul >> 24) / 255.0;
    case indexRotAngle0: return rotAngle0_;
    case indexRotSpeed: return rotSpeed_;
    case indexMoveInit: return moveInit_;
    case indexMoveDuration: return moveDuration_;
    default: return 0.0;
  }
}

void S3DCyclicInstanceController::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexTransparency:
      // Not a number leaves the instance opaque.
      entryColour_.rgbMul = (entryColour_.rgbMul & 0x00FFFFFFu) |
                            ((value == value ? CyclicInstanceChannel(255.0 - 255.0 * value) : 255u) << 24);
      break;
    case indexRotAngle0: rotAngle0_ = value; break;
    case indexRotSpeed: rotSpeed_ = value; break;
    case indexMoveInit: moveInit_ = value; break;
    case indexMoveDuration: moveDuration_ = value; break;
    default: break;
  }
}

int32_t S3DCyclicInstanceController::GetIntegerValue(int64_t) { return 0; }

void S3DCyclicInstanceController::SetIntegerValue(int64_t, int32_t) {}

bool S3DCyclicInstanceController::GetBooleanValue(int64_t index) {
  return index == indexMoveLoopTurn && moveLoopTurn_;
}

void S3DCyclicInstanceController::SetBooleanValue(int64_t index, bool value) {
  if (index == indexMoveLoopTurn) moveLoopTurn_ = value;
}

const wchar_t *S3DCyclicInstanceController::GetStringValue(int64_t index) {
  if (index == indexRotAxisType) {
    return rotAxisType_ >= 0 && rotAxisType_ < 4 ? kCyclicInstanceAxes[rotAxisType_] : nullptr;
  }
  if (index == indexPathCurve) return pathCurve_.GetText();
  return nullptr;
}

void S3DCyclicInstanceController::SetStringValue(int64_t index, const wchar_t *text) {
  if (index == indexRotAxisType) {
    if (text == nullptr) return;
    for (int32_t i = 0; i < 4; ++i) {
      // Text that matches no name leaves the current axis as it was.
      if (std::wcscmp(text, kCyclicInstanceAxes[i]) == 0) rotAxisType_ = i;
    }
  } else if (index == indexPathCurve) {
    pathCurve_.ReadText(text);
  }
}

uint32_t S3DCyclicInstanceController::GetValue(void *buffer, uint32_t size, int64_t index) {
  return index == indexPathCurve ? pathCurve_.GetBinary(buffer, size) : 0;
}

uint32_t S3DCyclicInstanceController::SetValue(int64_t index, const void *buffer, uint32_t size) {
  return index == indexPathCurve ? pathCurve_.SetBinary(buffer, size) : 0;
}

bool S3DCyclicInstanceController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexRotAxisType) return false;
  for (const wchar_t *name : kCyclicInstanceAxes) choices.AddCopy(name);
  return true;
}

bool S3DCyclicInstanceController::IsParameterActive(int64_t index) {
  // The axis vector matters only while the axis type selects it; the other parameters stay active
  // throughout.
  return index != indexRotAxisVec || rotAxisType_ == axisVector;
}

const wchar_t *S3DCyclicInstanceController::GetParameterCategoryName(uint32_t category) {
  return category < 3 ? kCyclicInstanceGroups[category] : nullptr;
}

// Advances by the elapsed milliseconds, then rebuilds the matrix last so that it uses the wrapped
// values.
void S3DCyclicInstanceController::PrepareFrame(S3DScene *, ItemSerializer *, double elapsedMs) {
  const double dt = elapsedMs / 1000.0;
  // Works in whole turns so that floor can drop the complete ones, also for negative speeds. At
  // 180 degrees per second, one second adds 0.5 turn; from a phase of 0.75 turn that makes 1.25,
  // kept as 0.25, or a quarter circle.
  const double turns = rotSpeed_ * dt / 360.0 + rotPhase_ / (2 * kCyclicInstancePi);
  rotPhase_ = 2 * kCyclicInstancePi * (turns - std::floor(turns));
  // An endless speed or time would stay not-a-number until the next rewind.
  if (!std::isfinite(rotPhase_)) rotPhase_ = 0;

  // With the turning loop a cycle is the way out plus the way back, hence twice the duration.
  const double loop = moveLoopTurn_ ? 2 * moveDuration_ : moveDuration_;
  moveTime_ += dt;
  // Removes all complete cycles at once, so a long frame or a shortened duration needs no repeated
  // subtraction. With a loop of 8 s, 9.5 s becomes 1.5 s. A loop of almost zero length resets the
  // time instead of dividing by it.
  if (moveTime_ > loop) moveTime_ = loop > 1e-5 ? moveTime_ - std::floor(moveTime_ / loop) * loop : 0.0;
  if (!std::isfinite(moveTime_)) moveTime_ = 0;
  RebuildEntryMatrix();
}

void S3DCyclicInstanceController::ProgressFrame(ItemSerializer *, int32_t mode, double) {
  if (mode != 3) return;
  // The start angle is in degrees, the phase in radians.
  rotPhase_ = rotAngle0_ * kCyclicInstancePi / 180.0;
  // The start position counts in durations, not seconds. With a 4 s duration and the turning loop
  // on, 1.5 gives 6 s, which is halfway along the curve on the way back.
  moveTime_ = moveInit_ * moveDuration_;
}

void S3DCyclicInstanceController::RebuildEntryMatrix() {
  float base[9];
  for (int i = 0; i < 3; ++i) {
    // Scales column j by zoom component j, so the zoom acts along the instance's own axes before
    // the rotation turns them.
    for (int j = 0; j < 3; ++j) base[i * 3 + j] = rotation_[i * 3 + j] * zoom_[j];
  }
  const float c = static_cast<float>(std::cos(rotPhase_)), s = static_cast<float>(std::sin(rotPhase_));
  float spin[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  switch (rotAxisType_) {
    case axisX: {
      const float m[9] = {1, 0, 0, 0, c, s, 0, -s, c};
      std::memcpy(spin, m, sizeof m);
      break;
    }
    case axisY: {
      const float m[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
      std::memcpy(spin, m, sizeof m);
      break;
    }
    case axisZ: {
      const float m[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
      std::memcpy(spin, m, sizeof m);
      break;
    }
    case axisVector: {
      MGLMatrix3x4 turn{};
      // Takes the sine before the cosine. Only the 3x3 part of the result is copied, since the
      // translation is filled in separately below.
      S3DMeshShaper::MakeAxisRotation(std::sin(rotPhase_), std::cos(rotPhase_), turn, rotAxisVec_);
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) spin[i * 3 + j] = turn.m[i][j];
      }
      break;
    }
    default: break;
  }
  float *out = entryMatrix_.m;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // Spin times base: the spin is applied after zoom and rotation, so its axis is not tilted by
      // the rotation parameter. The stride of 4 in the output leaves room for the translation in
      // each row's last element.
      out[i * 4 + j] = spin[i * 3] * base[j] + spin[i * 3 + 1] * base[3 + j] + spin[i * 3 + 2] * base[6 + j];
    }
  }
  float at[3] = {position_[0], position_[1], position_[2]};
  // With fewer than two points there is no path to follow, and the instance stays at its position
  // parameter.
  if (pathCurve_.GetPointCount() >= 2) {
    double t = moveDuration_ > 1e-5 ? moveTime_ / moveDuration_ : 0.0;
    // Mirrors the second half of the cycle: 6 s of a 4 s duration gives t = 1.5, which becomes
    // 0.5. At exactly 1 both forms agree, so the turn has no jump.
    if (moveLoopTurn_ && moveDuration_ > 1e-5 && t >= 1) t = 2 - t;
    pathCurve_.Evaluate(at, t);
  }
  // Position is written after the product, so the spin turns the instance in place rather than
  // swinging it around the origin.
  out[3] = at[0];
  out[7] = at[1];
  out[11] = at[2];
  out[12] = out[13] = out[14] = 0;
  out[15] = 1;
}

uint64_t S3DCyclicInstanceController::GetInstanceEntries(const S3DInstanceMatrix **matrices,
                                                         const Color3D **colours) {
  *matrices = &entryMatrix_;
  *colours = &entryColour_;
  // Always a single entry. Both pointers refer to members of this controller, so they must not
  // outlive it, and the next PrepareFrame overwrites the matrix behind them.
  return 1;
}

}  // namespace MovenaGL
