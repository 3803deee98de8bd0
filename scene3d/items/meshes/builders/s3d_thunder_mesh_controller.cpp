/*
 * Keeps a list of living lightning bolts and turns them into vertices. PrepareFrame ages the list,
 * drops spent bolts and spawns new ones, whose control points come from MakeBoltPoints. BuildMesh
 * later walks the same list and has BuildBolt roughen each path and lay a band along it. Both
 * steps run under lock_ and draw from the one generator state, so the number of draws made in a
 * build changes what is spawned next. The parameter setters write plain fields or the band
 * settings, which the following spawn or build reads.
 */
#include "scene3d/items/meshes/builders/s3d_thunder_mesh_controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Thunder = S3DThunderMeshController;
constexpr double kThunderPi = 3.14159265358979323846;
constexpr uint32_t kSlider = C::attrUIScalarSlider;
constexpr uint32_t kKeep = C::attrConstant;

// Places a category number in the category bits of a descriptor's flags. The number is the
// position of the heading in kThunderGroups, so Group(2) files a row under the third heading and a
// row without Group falls under the first.
constexpr uint32_t Group(uint32_t g) { return g << C::attrCategoryShift; }

BSLObject *CreateThunderMeshController() { return new S3DThunderMeshController; }

// The rows stand in the order of the Index enum, because the getters and setters find a parameter
// by its position. A row added or moved here needs the same change in the enum, or values land in
// the wrong field.
const C::ParameterDescriptor kThunderEntries[] = {
    {L"gen_shape", C::typeSelector, C::attrConstant | C::attrStringEnumeration | C::attrUIOnlyEnumeration | C::attrDynamicValidation, L"生成形状", nullptr, 0, 1},
    {L"gen_count", C::typeScalar, kSlider, L"生成数", L"秒間の稲妻生成数", 0, 100},
    {L"gen_min_count", C::typeInteger, 0, L"表示最小数", nullptr, 0, 1},
    {L"gen_max_count", C::typeInteger, kKeep, L"表示最大数", nullptr, 0, 1},
    {L"gen_curve", C::typeBinary, kKeep, L"パス曲線", L"稲妻形状", 0, 1},
    {L"gen_radius", C::typeScalar, kSlider, L"生成半径", L"稲妻生成形状の半径", 0, 100},
    {L"gen_rotation", C::typeRotation, 0, L"生成回転", nullptr, 0, 1},
    {L"gen_tip_shrink", C::typeScalar, kSlider, L"生成先端収縮", L"生成形状に沿って生成する場合、稲妻先端・終端部の原点位置に対する比率", 0, 2},
    {L"thunder_life", C::typeScalar, kSlider | Group(1), L"稲妻寿命", L"生成された稲妻の寿命[秒]", 0.1, 2},
    {L"thunder_fadeout", C::typeScalar, kSlider | Group(1), L"稲妻フェードアウト時間", nullptr, 0, 1},
    {L"thunder_length", C::typeScalar, kSlider | Group(1), L"稲妻長", L"生成する稲妻の最大長に対する比率", 0, 1},
    {L"joint_amp", C::typeScalar, kSlider | Group(1), L"雷ブレ幅", L"稲妻の微小ジグザグ振幅を指定します", 0, 1},
    {L"joint_length", C::typeScalar, kSlider | Group(1), L"雷節長", L"ジグザグの節分割長を指定します", 0, 2},
    {L"wave_amp", C::typeScalar, kSlider | Group(1), L"雷振幅", L"稲妻の大きな振幅を指定します", 0, 2},
    {L"wave_length", C::typeScalar, kSlider | Group(1), L"雷波長", L"稲妻の大きな揺れの波長を指定します", 0, 10},
    {L"u_scale", C::typeScalar, kSlider | Group(2), L"Ｕスケール", L"テクスチャマップｘ座標スケール（幅全体を 1.0 とする）", 0, 1},
    {L"v_scale", C::typeScalar, kSlider | Group(2), L"Ｖスケール", L"テクスチャマップｙ座標スケール（空間距離比）", 0, 10},
    {L"z_bias", C::typeScalar, kSlider | Group(2), L"ｚバイアス", nullptr, 0, 1},
    {L"thunder_thickness", C::typeScalar, kSlider | Group(2), L"太さ", nullptr, 0, 3},
    {L"thickness_random", C::typeScalar, kSlider | Group(2), L"太さランダム比率", nullptr, 0, 1},
    {L"tip_length", C::typeScalar, kSlider | kKeep | Group(2), L"先端長さ", L"先端として扱う長さ", 0, 5},
    {L"tip_thickness", C::typeScalar, kSlider | kKeep | Group(2), L"先端太さ比率", nullptr, 0, 1},
    {L"tip_alpha", C::typeScalar, kSlider | kKeep | Group(2), L"先端α", nullptr, 0, 1},
    {L"alpha0", C::typeScalar, kSlider | kKeep | Group(3), L"中心部α", nullptr, 0, 1},
    {L"mul_color0", C::typeColor, kKeep | Group(3), L"中心部乗算色", nullptr, 0, 1},
    {L"add_color0", C::typeColor, kKeep | Group(3), L"中心部加算色", nullptr, 0, 1},
    {L"alpha1", C::typeScalar, kSlider | kKeep | Group(3), L"α[1]", nullptr, 0, 1},
    {L"mul_color1", C::typeColor, kKeep | Group(3), L"乗算色[1]", nullptr, 0, 1},
    {L"add_color1", C::typeColor, kKeep | Group(3), L"加算色[1]", nullptr, 0, 1},
    {L"color_div1", C::typeScalar, kSlider | kKeep | Group(3), L"色分割位置[1]", nullptr, 0, 1},
    {L"alpha2", C::typeScalar, kSlider | kKeep | Group(3), L"α[2]", nullptr, 0, 1},
    {L"mul_color2", C::typeColor, kKeep | Group(3), L"乗算色[2]", nullptr, 0, 1},
    {L"add_color2", C::typeColor, kKeep | Group(3), L"加算色[2]", nullptr, 0, 1},
    {L"color_div2", C::typeScalar, kSlider | kKeep | Group(3), L"色分割位置[2]", nullptr, 0, 1},
    {L"alpha3", C::typeScalar, kSlider | kKeep | Group(3), L"外延部α", nullptr, 0, 1},
    {L"mul_color3", C::typeColor, kKeep | Group(3), L"外延部乗算色", nullptr, 0, 1},
    {L"add_color3", C::typeColor, kKeep | Group(3), L"外延部加算色", nullptr, 0, 1},
};

// In the order of the Shape enum: SetStringValue stores the position of the matching name as
// shape_, and GetStringValue indexes with it. The search loop there has its own bound of 6, which
// has to follow the length of this list.
const wchar_t *const kThunderShapes[] = {L"sphere", L"sphere_v", L"sphere_h", L"ring", L"radial", L"curve"};
const wchar_t *const kThunderGroups[] = {L"稲妻生成", L"稲妻形状", L"稲妻表示", L"稲妻色"};

// The level (0-3) of a colour or alpha index, or -1; which of the three it is through `kind`.
int32_t ThunderLevelOf(int64_t index, int32_t &kind) {
  // The first indices are listed because the levels are not evenly spaced: a colour division
  // follows level 1 and another follows level 2. The firsts are 23, 26, 30 and 34.
  static const int64_t firsts[Thunder::kLevels] = {Thunder::indexAlpha0, Thunder::indexAlpha1, Thunder::indexAlpha2,
                                                   Thunder::indexAlpha3};
  for (int32_t level = 0; level < static_cast<int32_t>(Thunder::kLevels); ++level) {
    // Relies on alpha, multiply and add standing next to each other in the enum. Index 31 is level
    // 2 with kind 1, while 29, the first colour division, fits no level and falls through to -1.
    if (index >= firsts[level] && index < firsts[level] + 3) {
      kind = static_cast<int32_t>(index - firsts[level]);  // 0 alpha, 1 multiply, 2 add
      return level;
    }
  }
  // The kind is left untouched here, so callers set it beforehand and look at the level first.
  return -1;
}

// Rounded first, then clamped: 0.5 already gives 1. Values out of range are settled before the
// conversion, which they would overflow.
uint32_t ThunderChannel(double v) {
  // Written as a negated comparison so that NaN, which fails every ordering test, leaves here as
  // well.
  if (!(v > 0)) return 0;  // NaN too
  if (v > 255) return 255;
  const long n = std::lroundf(static_cast<float>(v));
  return n < 1 ? 0 : n > 255 ? 255 : static_cast<uint32_t>(n);
}

// Rows of M, applied to column vectors.
struct ThunderMatrix {
  double m[3][3];
};

// With column vectors the product applies b first and a second, so in a chain of calls the last
// factor acts on the point first.
ThunderMatrix ThunderMultiply(const ThunderMatrix &a, const ThunderMatrix &b) {
  ThunderMatrix r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  }
  return r;
}

// Right-handed turns about X for axis 0, Y for axis 1 and Z for anything else. A positive angle
// takes Y toward Z, Z toward X and X toward Y respectively.
ThunderMatrix ThunderRotation(int axis, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  switch (axis) {
    case 0: return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
    case 1: return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
    default: return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
  }
}

// The composer's nine values are taken row by row, so m[0] to m[2] form the first row.
ThunderMatrix ThunderFromComposer(const C::Matrix3 &g) {
  return {{{g.m[0], g.m[1], g.m[2]}, {g.m[3], g.m[4], g.m[5]}, {g.m[6], g.m[7], g.m[8]}}};
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DThunderMeshController, "MovenaGL::S3DThunderMeshController",
                              CreateThunderMeshController, S3DSceneComposer::Controller)

S3DThunderMeshController::S3DThunderMeshController() : MeshController(L"thunder_mesh") {
  flags_ = 0x20;
  for (const C::ParameterDescriptor &d : kThunderEntries) AppendParameter(d);
  // One pair a level from the centre outward: the multiplier with alpha in its top byte, then the
  // added colour. The multiplier of level 3 has alpha 0, so the band fades out toward its outer
  // edge.
  const uint32_t defaults[2 * kLevels] = {0xFFFFFFFF, 0x00FFFFFF, 0xFFFFFFFF, 0x00FFFF00,
                                          0xFFFFFFFF, 0x00FF0000, 0x00FFFFFF, 0x00000000};
  std::memcpy(levelColours_, defaults, sizeof defaults);
  band_.ribbonFlags = 0;
  band_.uScale = 1.0f;
  band_.vScale = 1.0f;
  band_.vStart = 0.0f;
  band_.zBias = 0.0f;
  // The band refers to this object's own arrays, here for the colours and below for the positions.
  // Setters therefore need not touch band_ for a change to reach the next build, but the pointers
  // are right only while they belong to the same object.
  band_.bandColors = levelColours_;
  band_.bandCount = kLevels;
  band_.bandLevels = levelPositions_;
}

S3DThunderMeshController::~S3DThunderMeshController() = default;

// Advances the generator and returns its upper 24 bits as a fraction, at least 0 and below 1. From
// state 1 the next state is 251 + 9685387 = 9685638, whose upper bits are 37834, giving about
// 0.00226. The unsigned arithmetic wraps at 32 bits by design of the language.
double S3DThunderMeshController::Uniform() {
  randomState_ = randomState_ * 251u + 9685387u;
  return static_cast<double>(randomState_ >> 8) * (1.0 / 16777216.0);
}

// Takes the same step as Uniform but reads all 32 bits as a signed number, giving at least -1 and
// below 1. Since both advance one state, swapping or adding a call changes all later draws.
double S3DThunderMeshController::Signed() {
  randomState_ = randomState_ * 251u + 9685387u;
  return static_cast<double>(static_cast<int32_t>(randomState_)) * (1.0 / 2147483648.0);
}

S3DSceneComposer::Matrix3 S3DThunderMeshController::GetMatrixValue(int64_t index) {
  return index == indexGenRotation ? genRotation_ : Matrix3{};
}

void S3DThunderMeshController::SetMatrixValue(int64_t index, const Matrix3 &value) {
  if (index == indexGenRotation) genRotation_ = value;
}

S3DSceneComposer::Vector3 S3DThunderMeshController::GetVectorValue(int64_t index) {
  int32_t kind = 0;
  const int32_t level = ThunderLevelOf(index, kind);
  Vector3 v;
  // A level's alpha is a real value, not a vector, so it is answered by GetRealValue, and this
  // returns the vector as constructed.
  if (level < 0 || kind == 0) return v;
  // Two words a level, multiplier first: index 31, level 2 and kind 1, reads element 4. Channels
  // come back on the scale 0 to 255.
  const uint32_t c = levelColours_[2 * level + (kind - 1)];
  v.v[0] = (c >> 16) & 0xFF;
  v.v[1] = (c >> 8) & 0xFF;
  v.v[2] = c & 0xFF;
  return v;
}

void S3DThunderMeshController::SetVectorValue(int64_t index, const Vector3 &value) {
  int32_t kind = 0;
  const int32_t level = ThunderLevelOf(index, kind);
  if (level < 0 || kind == 0) return;
  uint32_t &c = levelColours_[2 * level + (kind - 1)];
  const uint32_t rgb = ThunderChannel(value.v[0]) << 16 | ThunderChannel(value.v[1]) << 8 | ThunderChannel(value.v[2]);
  // The multiplier keeps its alpha; an added colour has none.
  c = kind == 1 ? (c & 0xFF000000u) | rgb : rgb;
}

double S3DThunderMeshController::GetRealValue(int64_t index) {
  int32_t kind = 0;
  const int32_t level = ThunderLevelOf(index, kind);
  // A level's alpha has no field of its own; it is the top byte of the multiplier. A byte of 128
  // reads as about 0.502, and the colour indices read as 0 here.
  if (level >= 0) return kind == 0 ? (levelColours_[2 * level] >> 24) / 255.0 : 0.0;
  switch (index) {
    case indexGenCount: return genCount_;
    case indexGenRadius: return genRadius_;
    case indexGenTipShrink: return genTipShrink_;
    case indexThunderLife: return thunderLife_;
    case indexThunderFadeout: return thunderFadeout_;
    case indexThunderLength: return thunderLength_;
    case indexJointAmp: return jointAmp_;
    case indexJointLength: return jointLength_;
    case indexWaveAmp: return waveAmp_;
    case indexWaveLength: return waveLength_;
    case indexUScale: return band_.uScale;
    case indexVScale: return band_.vScale;
    case indexZBias: return band_.zBias;
    case indexThunderThickness: return thickness_;
    case indexThicknessRandom: return thicknessRandom_;
    case indexTipLength: return tipLength_;
    case indexTipThickness: return tipThickness_;
    case indexTipAlpha: return tipAlpha_;
    case indexColorDiv1: return levelPositions_[1];
    case indexColorDiv2: return levelPositions_[2];
    default: return 0.0;
  }
}

void S3DThunderMeshController::SetRealValue(int64_t index, double value) {
  int32_t kind = 0;
  const int32_t level = ThunderLevelOf(index, kind);
  if (level >= 0) {
    if (kind != 0) return;
    // Clamped before the conversion, so a huge value cannot overflow it and NaN becomes 0. A value
    // of 0.5 scales to 127.5 and rounds to 128, so it reads back as 128 / 255 rather than exactly
    // 0.5.
    const double scaled = value * 255;
    const uint32_t alpha = !(scaled >= 0) ? 0 : scaled > 255 ? 255 : static_cast<uint32_t>(std::llround(scaled));
    levelColours_[2 * level] = (levelColours_[2 * level] & 0x00FFFFFFu) | alpha << 24;
    return;
  }
  switch (index) {
    case indexGenCount: genCount_ = value; break;
    case indexGenRadius: genRadius_ = value; break;
    case indexGenTipShrink: genTipShrink_ = value; break;
    case indexThunderLife: thunderLife_ = value; break;
    case indexThunderFadeout: thunderFadeout_ = value; break;
    case indexThunderLength: thunderLength_ = value; break;
    case indexJointAmp: jointAmp_ = value; break;
    case indexJointLength: jointLength_ = value; break;
    case indexWaveAmp: waveAmp_ = value; break;
    case indexWaveLength: waveLength_ = value; break;
    // The band settings and the division positions are held as float, so reading them back returns
    // the value at float precision.
    case indexUScale: band_.uScale = static_cast<float>(value); break;
    case indexVScale: band_.vScale = static_cast<float>(value); break;
    case indexZBias: band_.zBias = static_cast<float>(value); break;
    case indexThunderThickness: thickness_ = value; break;
    case indexThicknessRandom: thicknessRandom_ = value; break;
    case indexTipLength: tipLength_ = value; break;
    case indexTipThickness: tipThickness_ = value; break;
    case indexTipAlpha: tipAlpha_ = value; break;
    // Just the two inner positions can be set. The centre stays at 0 and the outer edge at 1.
    case indexColorDiv1: levelPositions_[1] = static_cast<float>(value); break;
    case indexColorDiv2: levelPositions_[2] = static_cast<float>(value); break;
    default: break;
  }
}

int32_t S3DThunderMeshController::GetIntegerValue(int64_t index) {
  if (index == indexGenMinCount) return genMinCount_;
  if (index == indexGenMaxCount) return genMaxCount_;
  return 0;
}

void S3DThunderMeshController::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexGenMinCount) genMinCount_ = value;
  if (index == indexGenMaxCount) genMaxCount_ = value;
}

const wchar_t *S3DThunderMeshController::GetStringValue(int64_t index) {
  if (index == indexGenShape) return kThunderShapes[shape_];
  if (index == indexGenCurve) return curve_.GetText();
  return nullptr;
}

void S3DThunderMeshController::SetStringValue(int64_t index, const wchar_t *text) {
  if (index == indexGenShape) {
    for (int32_t s = 0; s < 6; ++s) {
      // A name that matches none of the shapes, or a null, leaves the current shape as it was.
      // That keeps shape_ within 0 to 5, which GetStringValue depends on when it indexes the
      // names.
      if (text != nullptr && SSystem::CompareWideText(kThunderShapes[s], text) == 0) shape_ = s;
    }
  } else if (index == indexGenCurve) {
    // MakeBoltPoints reads the point count and then evaluates segments while PrepareFrame holds
    // this lock. Replacing the curve between those steps would make the segment numbers stale, so
    // SetValue takes the lock too.
    SSystem::SCriticalSection::ScopedLock hold(&lock_);
    curve_.ReadText(text);
  }
}

uint32_t S3DThunderMeshController::GetValue(void *buffer, uint32_t size, int64_t index) {
  return index == indexGenCurve ? curve_.GetBinary(buffer, size) : 0;
}

uint32_t S3DThunderMeshController::SetValue(int64_t index, const void *buffer, uint32_t size) {
  if (index != indexGenCurve) return 0;
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  return curve_.SetBinary(buffer, size);
}

bool S3DThunderMeshController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexGenShape) return false;
  for (const wchar_t *name : kThunderShapes) choices.AddCopy(name);
  return true;
}

bool S3DThunderMeshController::IsParameterActive(int64_t index) {
  // The curve shape takes its size from the path itself and never reads the radius, and the other
  // shapes never read the curve.
  if (index == indexGenRadius) return shape_ != shapeCurve;
  if (index == indexGenCurve) return shape_ == shapeCurve;
  return true;
}

const wchar_t *S3DThunderMeshController::GetParameterCategoryName(uint32_t category) {
  // kLevels serves as the bound because there are four headings as well as four colour levels. If
  // either number changes, this test needs a bound of its own.
  return category < kLevels ? kThunderGroups[category] : nullptr;
}

uint64_t S3DThunderMeshController::GetBoltCount() {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  return bolts_.size();
}

// Takes over ownership of the bolt. PrepareFrame calls this while already holding lock_, so the
// lock has to admit the same thread a second time.
void S3DThunderMeshController::AddBolt(std::unique_ptr<Bolt> bolt) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  bolts_.push_back(std::move(bolt));
}

// Each shape takes its own number of draws: four for radial, three for sphere, two for the
// vertical and horizontal spheres, one for ring and curve. A false return leaves the list empty
// and happens just for a curve of fewer than two points.
bool S3DThunderMeshController::MakeBoltPoints(std::vector<double> &points) {
  points.clear();
  const double R = genRadius_, s = genTipShrink_, lambda = thunderLength_;
  if (shape_ == shapeRadial) {
    // Elements of a braced list are evaluated from left to right, so x, y and z take their draws
    // in a fixed order.
    double d[3] = {Signed(), Signed(), Signed()};
    const double q = Signed();
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Three zero draws have no direction. The division is skipped then and all three points fall
    // on the origin.
    if (length > 0) {
      for (double &c : d) c /= length;
    }
    // The length varies about the radius by the part the length ratio leaves free. With R = 2,
    // lambda = 0.5 and q = -0.5 it is 2 * (1 - 0.25) = 1.5; with lambda = 1 it is exactly R.
    const double L = R * (1 + (1 - lambda) * q);
    points = {0, 0, 0, L / 2 * d[0], L / 2 * d[1], L / 2 * d[2], L * d[0], L * d[1], L * d[2]};
    return true;
  }
  if (shape_ == shapeCurve) {
    const uint32_t P = curve_.GetPointCount();
    if (P < 2) return false;
    // Eight samples for each curve segment covered, plus eight more: three points and lambda = 0.5
    // give (2 * 0.5 + 1) * 8 = 16.
    const double wanted = std::round(((P - 1) * lambda + 1) * 8);
    // Lengths beyond a bolt's bound (or not numbers) take the bound.
    const uint64_t m = !(wanted <= static_cast<double>(kMaxBoltPoints)) ? kMaxBoltPoints
                                                                       : std::max<uint64_t>(8, static_cast<uint64_t>(std::max(wanted, 0.0)));
    // Slides the stretch along the curve without running off its end. With lambda = 0.5 and a draw
    // of 0.6 it starts at 0.3 and ends at 0.8.
    const double w = Uniform(), o = std::max(0.0, w * (1 - lambda));
    points.resize(3 * m);
    for (uint64_t k = 0; k < m; ++k) {
      // The divisor cannot be zero because m is at least 8.
      double f = std::max(0.0, static_cast<double>(k) * lambda / static_cast<double>(m - 1) + o);
      if (!(f < 1)) f = 1;
      const double x = f * (P - 1);
      uint32_t j = static_cast<uint32_t>(std::floor(x));
      double local = x - j;
      // The end of the curve would name a segment that does not exist. With three points f = 1
      // gives x = 2, which becomes segment 1 at local position 1.
      if (j >= P - 1) j = P - 2, local = 1;
      float p[3];
      curve_.EvaluateSegment(p, j, local);
      for (int c = 0; c < 3; ++c) points[3 * k + c] = p[c];
    }
    return true;
  }
  // Arcs of 16 points whose radius shrinks towards both tips.
  ThunderMatrix M = ThunderFromComposer(genRotation_);
  double h = 0, phi = 0;
  switch (shape_) {
    case shapeSphere: {
      const double a1 = Signed() * kThunderPi, a2 = Signed() * kThunderPi, a3 = Signed() * kThunderPi;
      // Read from the right: the arc is rolled about Z, tipped about X, turned about Y, and last
      // given the generation rotation. The rotation from the parameters stays outermost so that it
      // moves the whole shape.
      M = ThunderMultiply(ThunderMultiply(ThunderMultiply(M, ThunderRotation(1, a1)), ThunderRotation(0, -a2)),
                          ThunderRotation(2, a3));
      break;
    }
    case shapeSphereV: {
      const double a1 = Signed() * kThunderPi, u = Uniform();
      // The arc starts at the bottom of its circle. A partial arc is also turned back about Z by a
      // random part of what the length leaves over, up to 45 degrees for lambda = 0.75; a full
      // circle is not turned.
      M = ThunderMultiply(ThunderMultiply(M, ThunderRotation(1, a1)), ThunderRotation(2, -u * (1 - lambda) * kThunderPi));
      break;
    }
    case shapeSphereH: {
      const double u = Uniform();
      phi = Signed() * kThunderPi;
      // The tilt runs from 0.1 to just under 3.0416, where the sine stays positive. With a radius
      // and tip ratio that are not negative, the arc therefore never drops below the centre before
      // the generation rotation.
      h = 0.1 + static_cast<double>(2.9415927f) * u;
      break;
    }
    default:
      M = ThunderMultiply(M, ThunderRotation(1, Signed() * kThunderPi));
      break;
  }
  points.resize(3 * 16);
  for (int i = 0; i < 16; ++i) {
    const double t = i / 15.0, theta = 2 * kThunderPi * lambda * t;
    // A parabola over the arc: the full radius at t = 0.5 and R * s at both ends. With R = 2 and s
    // = 0.25 the ends lie 0.5 from the centre; s = 1 keeps the radius constant.
    const double r = R * (1 - (1 - s) * (2 * t - 1) * (2 * t - 1));
    double p[3];
    if (shape_ == shapeSphereH) {
      const double a = phi + theta;
      p[0] = r * std::cos(a) * std::cos(h), p[1] = r * std::sin(h), p[2] = r * std::sin(a) * std::cos(h);
    } else if (shape_ == shapeRing) {
      p[0] = r * std::sin(theta), p[1] = 0, p[2] = r * std::cos(theta);
    } else {
      p[0] = r * std::sin(theta), p[1] = -r * std::cos(theta), p[2] = 0;
    }
    for (int c = 0; c < 3; ++c) points[3 * i + c] = M.m[c][0] * p[0] + M.m[c][1] * p[1] + M.m[c][2] * p[2];
  }
  return true;
}

void S3DThunderMeshController::PrepareFrame(S3DScene *, S3DSceneComposer::ItemSerializer *, double elapsedMs) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  // Negative times and NaN count as no time. The cap keeps the conversion to whole milliseconds
  // below within range.
  const double e = !(elapsedMs > 0) ? 0 : std::min(elapsedMs, 1e15);
  // Bolts age in whole milliseconds, so 16.7 counts as 16 here, while the spawn count further down
  // uses the unrounded time.
  const uint64_t step = static_cast<uint64_t>(e);
  uint64_t points = 0;
  std::vector<std::unique_ptr<Bolt>> living;
  living.reserve(bolts_.size());
  for (auto &bolt : bolts_) {
    if (step < bolt->remaining) {
      bolt->remaining -= step;
    } else {
      bolt->remaining = 0;
      // A new bolt outlives its first pass even if the step is longer than its life, so a slow
      // frame or a life of 0 does not remove it before it could be drawn. The next pass that finds
      // its life used up drops it.
      if (!bolt->isNew) continue;
    }
    bolt->isNew = false;
    bolt->age += step;
    // Survivors are counted first, because new bolts may use just what is left of kMaxTotalPoints.
    points += bolt->GetPointCount();
    living.push_back(std::move(bolt));
  }
  bolts_ = std::move(living);

  // Drawn before any test, so a call uses up this draw even when nothing is spawned.
  const double r = Uniform();
  double x = e * genCount_ / 1000;
  // A rate beyond the bolt bound spawns as many as the bound allows.
  if (!(x >= 0)) x = 0;
  if (x > static_cast<double>(kMaxBolts)) x = static_cast<double>(kMaxBolts);
  const double whole = std::floor(x);
  // The fraction left over is the chance of one bolt more, which keeps the average rate right for
  // short frames. At 100 a second, 16 ms gives 1.6: one bolt, and a second when the draw is below
  // 0.6.
  const int64_t n = static_cast<int64_t>(whole) + (x - whole > r ? 1 : 0);
  const int64_t c = static_cast<int64_t>(bolts_.size());
  // Tops the list up when the rate alone would leave it under the minimum. With 2 living, 1 due
  // and a minimum of 5, Z becomes 3.
  int64_t Z = c + n < genMinCount_ ? genMinCount_ - c : n;
  // A negative maximum means no limit. The comparison uses the bolts living before this spawn.
  if (!(genMaxCount_ < 0 || c <= genMaxCount_) || Z <= 0) return;
  // Can come out as zero or less when the list is already full, and the loop then does not run.
  Z = std::min<int64_t>(Z, static_cast<int64_t>(kMaxBolts) - c);
  const double lifeMs = thunderLife_ * 1000;
  const uint64_t life = !(lifeMs > 0) ? 0 : lifeMs > 1e15 ? uint64_t{1000000000000000} : static_cast<uint64_t>(std::llround(lifeMs));
  for (int64_t i = 0; i < Z; ++i) {
    auto bolt = std::make_unique<Bolt>();
    // Failure depends on the curve and not on the draws, so trying the remaining bolts would fail
    // the same way.
    if (!MakeBoltPoints(bolt->points)) return;
    // The control points of all bolts together stay within their budget.
    if (points + bolt->GetPointCount() > kMaxTotalPoints) return;
    points += bolt->GetPointCount();
    bolt->remaining = life;
    AddBolt(std::move(bolt));
  }
}

void S3DThunderMeshController::ProgressFrame(S3DSceneComposer::ItemSerializer *, int32_t mode, double) {
  if (mode != 3) return;
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  bolts_.clear();
}

// Expects at least two control points, which BuildMesh checks, as the last interval is t - 2. The
// strand and the length, width and opacity arrays are members reused from bolt to bolt, so the
// caller must hold lock_.
uint64_t S3DThunderMeshController::BuildBolt(const Bolt &bolt, S3DVertexBufferInterface *buffer, const float normal[3],
                                             uint64_t budget) {
  const uint64_t t = bolt.GetPointCount();
  const double *p = bolt.points.data();
  const S3DMeshShaper::ThunderParams jitter{jointAmp_, jointLength_, waveAmp_, waveLength_};
  // The strand draws from a signed copy of the generator state. It is written back before the
  // failure test, so the sequence goes on from there either way.
  int32_t seed = static_cast<int32_t>(randomState_);
  bool made = strand_.Begin(seed, p, jitter);
  for (uint64_t j = 1; made && j < t; ++j) made = strand_.AddPoint(seed, p + 3 * j, jitter);
  randomState_ = static_cast<uint32_t>(seed);
  if (!made) return 0;

  segmentLengths_.resize(t - 1);
  fromStart_.resize(t);
  toEnd_.resize(t);
  pointThickness_.resize(t);
  for (uint64_t j = 0; j + 1 < t; ++j) {
    const double d[3] = {p[3 * j + 3] - p[3 * j], p[3 * j + 4] - p[3 * j + 1], p[3 * j + 5] - p[3 * j + 2]};
    segmentLengths_[j] = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  }
  fromStart_[0] = 0;
  // Running distances from both ends, used to tell how near a strand point is to a tip. Segments
  // of 2 and 3 give 0, 2, 5 from the start and 5, 3, 0 to the end.
  for (uint64_t j = 1; j < t; ++j) fromStart_[j] = fromStart_[j - 1] + segmentLengths_[j - 1];
  toEnd_[t - 1] = 0;
  for (uint64_t j = t - 1; j-- > 0;) toEnd_[j] = toEnd_[j + 1] + segmentLengths_[j];
  // Drawn anew at each build, so a living bolt changes thickness from one build to the next. With
  // thickness 0.2 and ratio 0.3 the values lie between 0.14 and 0.26.
  for (uint64_t j = 0; j < t; ++j) pointThickness_[j] = static_cast<float>(thickness_ * (1 + thicknessRandom_ * Signed()));

  const double life = thunderLife_ * 1000, fade = thunderFadeout_ * 1000, age = static_cast<double>(bolt.age);
  double fading = 1;
  // Full strength until the fade begins, then a straight fall to 0 at the end of life. With a life
  // of 500 ms and a fade of 200 ms, age 400 gives 0.5. Without a fade time the strength drops to 0
  // at once after the life is over.
  if (!(age <= life - fade)) fading = fade > 0 ? std::max(0.0, 1 - (age - (life - fade)) / fade) : 0.0;

  const uint64_t n = strand_.points.count;
  // Four levels make seven vertices across, since the centre is shared by both sides. A bolt that
  // does not fit is left out whole, and BuildMesh still tries the shorter ones after it.
  if (n < 2 || n * (2 * kLevels - 1) > budget) return 0;
  widths_.resize(n);
  opacities_.resize(n);
  for (uint64_t i = 0; i < n; ++i) {
    // The strand's parameter is a position among the control points: 2.25 lies a quarter of the
    // way from point 2 to point 3.
    double q = strand_.params.items[i];
    if (!(q >= 0)) q = 0;
    if (q > static_cast<double>(t - 1)) q = static_cast<double>(t - 1);
    uint64_t k = static_cast<uint64_t>(std::floor(q));
    double g = q - static_cast<double>(k);
    // The last control point has no interval after it, so it is read as the end of the one before,
    // which keeps k + 1 within the arrays.
    if (k >= t - 1) k = t - 2, g = 1;
    double w = 0;
    if (tipLength_ > 1e-5) {
      const double S = fromStart_[k] * (1 - g) + fromStart_[k + 1] * g, E = toEnd_[k] * (1 - g) + toEnd_[k + 1] * g;
      // The weight grows from 0 at a tip to 1 one tip length away, measured to the nearer end.
      // With a tip length of 0.5 and distances of 0.2 and 3 it is 0.4.
      w = std::min(1.0, std::min(S, E) / tipLength_);
    }
    widths_[i] = static_cast<float>((tipThickness_ * (1 - w) + w) * (pointThickness_[k] * (1 - g) + pointThickness_[k + 1] * g));
    const float o = static_cast<float>((tipAlpha_ * w + (1 - w)) * fading * 256);
    // Opacity counts from 0 to 256, not 255. The range is settled before rounding, and NaN ends as
    // 0.
    opacities_[i] = !(o > 0) ? 0u : o > 256 ? 256u : static_cast<uint32_t>(std::lround(o));
  }
  if (S3DMeshShaper::AddBeamRibbon(buffer, normal, band_, n, &strand_.points.items[0].x, widths_.data(), opacities_.data()) != 0) {
    return 0;
  }
  return n * (2 * kLevels - 1);
}

void S3DThunderMeshController::BuildMesh(S3DScene *scene, S3DSceneComposer::ItemCommonSerializer *,
                                         S3DVertexBufferInterface *const *buffers, uint32_t count) {
  if (count == 0 || buffers == nullptr || buffers[0] == nullptr) return;
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  // The camera of the view being drawn; the band faces along its view axis.
  if (scene != nullptr) {
    // Kept in a member, so a build without a scene reuses the last camera, or the identity if
    // there has been none.
    for (int i = 0; i < 9; ++i) camera_[i] = static_cast<float>(scene->inverseViewMatrix_[i]);
  }
  // The third column of the matrix, which is the view's Z axis in world space.
  const float normal[3] = {camera_[2], camera_[5], camera_[8]};
  uint64_t budget = S3DMeshShaper::kMaxGridVertices;
  for (const auto &bolt : bolts_) {
    if (bolt->GetPointCount() < 2) continue;
    // BuildBolt returns no more than the budget it was given, so this unsigned subtraction cannot
    // wrap.
    budget -= BuildBolt(*bolt, buffers[0], normal, budget);
  }
}

}  // namespace MovenaGL
