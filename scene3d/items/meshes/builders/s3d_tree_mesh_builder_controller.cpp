/*
 * Grows a tree from a seed by recursion and writes trunk and branch tubes into the first buffer
 * and leaves into the second. BuildMesh checks the parameters, prepares the shared leaf normals
 * and starts Grow at the root. Grow adds one tube, continues the stem, then sends out side
 * branches, until a stem is thin enough or a bound is met and AddLeafCluster closes it. A Growth
 * object passed through all of these holds the generator and the remaining budgets. The draws are
 * taken in the order of the recursion, so reordering steps changes the tree that a given seed
 * produces.
 */
#include "scene3d/items/meshes/builders/s3d_tree_mesh_builder_controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Self = S3DTreeMeshBuilderController;
constexpr double kPi = 3.14159265358979323846;
constexpr float kDegree = static_cast<float>(kPi / 180);

BSLObject *CreateTreeMeshBuilderController() { return new Self; }

constexpr uint32_t kSlider = C::attrConstant | C::attrUIScalarSlider;
constexpr uint32_t kChoice = C::attrConstant | C::attrStringEnumeration | C::attrUIOnlyEnumeration;
// A parameter's index is its row here, and IsReal and IsInteger repeat those positions as bare
// numbers. The assertion below checks the number of rows but not their order, so a moved row needs
// both functions and the Index enum changed with it.
const C::ParameterDescriptor kTreeEntries[] = {
    {L"random_seed", C::typeInteger, C::attrConstant, L"乱数種", nullptr, 0, 1},
    {L"no_branch_mesh", C::typeBoolean, C::attrConstant, L"幹・枝を生成しない", L"幹・枝メッシュを生成しない", 0, 1},
    {L"root_thickness", C::typeScalar, kSlider, L"幹の太さ", L"根元の幹の太さ", 0.01, 2},
    {L"leaf_thickness", C::typeScalar, kSlider, L"葉の茎太さ", L"分割した枝が葉になる枝の太さ", 0.001, 0.5},
    {L"seg_length", C::typeScalar, kSlider, L"枝の分割区間長", L"幹・枝が分割する区間の長さ", 0.1, 5},
    {L"leaf_width", C::typeScalar, kSlider, L"葉の幅", L"葉の板ポリゴンの幅", 0.01, 1},
    {L"leaf_height", C::typeScalar, kSlider, L"葉の長さ", L"葉の板ポリゴンの長さ（テクスチャのｙ方向に対応）", 0.01, 1},
    {L"leaf_size_random", C::typeScalar, kSlider, L"葉のサイズ揺らぎ比", L"葉のサイズの乗じる乱数比率（1.0±ｘ）", 0, 1},
    {L"leaf_base_color", C::typeColor, C::attrConstant, L"葉の付け根色", L"葉の付け根側の乗算色", 0, 1},
    {L"trunk_v_scale", C::typeScalar, kSlider, L"幹テクスチャＶスケール", L"幹テクスチャの高さに対応するモデル空間長", 0.1, 10},
    {L"trunk_shrink", C::typeScalar, kSlider, L"幹太さ減衰率", L"幹から枝が分割する場合の減衰率（拡大率）", 0.01, 1},
    {L"branch_shrink", C::typeScalar, kSlider, L"枝太さ減衰率", L"幹から枝が分割する場合の枝の太さ率", 0.001, 1},
    {L"root_trunk_length", C::typeInteger, C::attrConstant, L"根本幹の長さ", L"枝を分岐させない根元の幹の節の数", 0, 1},
    {L"trunk_div_count", C::typeInteger, C::attrConstant, L"幹周り分割", L"幹・枝周りの頂点分割数", 0, 1},
    {L"branch_count", C::typeInteger, C::attrConstant, L"枝分岐数", L"分岐する枝の数（最低数）", 0, 1},
    {L"branch_random", C::typeInteger, C::attrConstant, L"枝分岐乱数", L"分岐する枝の追加的な乱数", 0, 1},
    {L"trunk_angle", C::typeScalar, kSlider, L"幹の曲がり角", L"幹から枝が分岐する点での幹の曲がり角 [deg]", 0, 90},
    {L"branch_angle", C::typeScalar, kSlider, L"枝の曲がり角", L"幹から枝が分岐する点での枝の曲がり角 [deg]", 0, 90},
    {L"branch_angle_random", C::typeScalar, kSlider, L"枝の曲がり角乱数",
     L"幹から枝が分岐する点での枝の曲がり角の乱数幅 [deg]", 0, 90},
    {L"leaf_shape", C::typeSelector, kChoice, L"葉形状", nullptr, 0, 1},
    {L"top_leaf_shape", C::typeSelector, kChoice, L"天頂葉形状", nullptr, 0, 1},
    {L"leaf_swell", C::typeScalar, kSlider, L"葉の膨らみ率", nullptr, 0, 2},
    {L"top_leaf_angle", C::typeScalar, kSlider, L"天頂葉角", L"天頂方向に対してこの角度以内の葉は、天頂葉として処理する", 0,
     90},
    {L"tip_leaf_count", C::typeInteger, C::attrConstant, L"先端の葉枚数", L"枝の先端の葉の枚数", 0, 1},
    {L"top_leaf_count", C::typeInteger, C::attrConstant, L"天頂の葉枚数", L"天頂方向の先端の葉の枚数", 0, 1},
    {L"leaf_hang_angle", C::typeScalar, kSlider, L"葉の垂れ角", L"葉の垂れさがり角[deg]", 0, 90},
    {L"leaf_angle_random", C::typeScalar, kSlider, L"葉の曲がり角乱数", L"枝から葉が分岐する点での葉の曲がり角の乱数幅[deg]",
     0, 90},
    {L"leaf_face_angle", C::typeScalar, kSlider, L"葉の天頂方向遊び角", L"葉の表面の天頂方向からの乱数角 [deg]", 0, 90},
};
static_assert(sizeof(kTreeEntries) / sizeof(kTreeEntries[0]) == Self::indexCount);

// The position of a name is the value kept in leafShape_ and topLeafShape_, so this order has to
// agree with the leaf shape constants that AddLeaf compares against.
const wchar_t *const kLeafShapes[] = {L"plane", L"pyramid", L"both_pyramid"};

// Lists the rows of type scalar. It also guards reals_: an index from outside the table gets
// false, and the accessors then never touch the array.
bool IsReal(int64_t i) {
  switch (i) {
    case 2: case 3: case 4: case 5: case 6: case 7: case 9: case 10: case 11: case 16: case 17: case 18: case 21:
    case 22: case 25: case 26: case 27:
      return true;
    default: return false;
  }
}

// The same guard for integers_. Row 1 is the boolean, row 8 the colour and rows 19 and 20 the leaf
// shapes, so neither function accepts them.
bool IsInteger(int64_t i) {
  switch (i) {
    case 0: case 12: case 13: case 14: case 15: case 23: case 24: return true;
    default: return false;
  }
}

// Rounds and then limits to a byte: 254.6 gives 255 and -3 gives 0. NaN is caught separately
// because clamp would pass it on to the conversion.
uint32_t ColourByte(double v) {
  const float r = std::round(static_cast<float>(v));
  return std::isnan(r) ? 0 : static_cast<uint32_t>(std::clamp(r, 0.0f, 255.0f));
}

// A leaf model: positions, texture coordinates and which colour each vertex takes
// (0 base, 1 white, 2 halfway).
constexpr float kLeafUV[10][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}, {0.5f, 0.5f},
                                  {0, 1}, {1, 1}, {0, 0}, {1, 0}, {0.5f, 0.5f}};
constexpr int kLeafColour[10] = {0, 0, 1, 1, 2, 0, 0, 1, 1, 2};
constexpr uint32_t kPlaneTriangles[2][3] = {{0, 1, 3}, {0, 3, 2}};
// The first four rows use vertices 0 to 4 and the last four use 5 to 9 with the opposite winding.
// A single pyramid can therefore take just the first half of the table. The base corners appear
// twice so that the two sides can have different normals.
constexpr uint32_t kPyramidTriangles[8][3] = {{0, 1, 4}, {1, 3, 4}, {3, 2, 4}, {2, 0, 4},
                                              {6, 5, 9}, {8, 6, 9}, {7, 8, 9}, {5, 7, 9}};

// A vector of length zero is left as it is, which avoids a division by zero for collapsed
// triangles.
void Normalise(float v[3]) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length > 0) {
    for (int k = 0; k < 3; ++k) v[k] /= length;
  }
}

}  // namespace

// Axes as columns: X = a[0], Y = a[1], Z = a[2] (Z the growth direction).
struct S3DTreeMeshBuilderController::Frame {
  float a[3][3];

  // Turned toward the direction given in the frame's own axes.
  void TurnToward(const float d[3]) {
    // The frame stores an axis in each row of a, while the matrix takes the axes as columns, so
    // the values are transposed on the way in and again on the way out.
    MGLMatrix3x4 m{};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) m.m[r][c] = a[c][r];
    }
    S3DMeshShaper::RotateToDirection(m, d);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) a[c][r] = m.m[r][c];
    }
  }
  // Axes p and q turned in their plane: p <- p cos + q sin... by the signs given.
  void Turn(int p, int q, float angle) {
    const float cs = std::cos(angle), sn = std::sin(angle);
    for (int k = 0; k < 3; ++k) {
      // Both old values are read before either is written, since each result needs both. A turn of
      // 90 degrees makes p the negative of the old q, and q the old p.
      const float u = a[p][k], w = a[q][k];
      a[p][k] = u * cs - w * sn;
      a[q][k] = w * cs + u * sn;
    }
  }
};

// One build's state: buffers, generator, counters and what may still be appended.
struct S3DTreeMeshBuilderController::Growth {
  S3DVertexBufferInterface *tubes;
  S3DVertexBufferInterface *leaves;
  Random random;
  uint64_t segments = 0;
  uint64_t vertexBudget = S3DMeshShaper::kMaxGridVertices;
  uint64_t triangleBudget = S3DMeshShaper::kMaxGridTriangles;
  // Stays set once a request has failed. Later requests are refused even if they would fit, and
  // Grow returns at once, so the recursion unwinds instead of scattering small pieces.
  bool exhausted = false;
  // Filled once by BuildMesh in the leaf's own axes. AddLeaf turns them into place for each leaf.
  float pyramidNormals[10][3] = {};

  // Takes both amounts or neither. It is called before storage is requested, so the bounds hold
  // for what the buffers are asked to provide.
  bool Reserve(uint64_t vertices, uint64_t triangles) {
    if (exhausted || vertices > vertexBudget || triangles > triangleBudget) {
      exhausted = true;
      return false;
    }
    vertexBudget -= vertices;
    triangleBudget -= triangles;
    return true;
  }
};

S3DTreeMeshBuilderController::Random S3DTreeMeshBuilderController::Random::Seeded(int32_t seed) {
  const uint32_t s = static_cast<uint32_t>(seed);
  // Spreads neighbouring seeds apart with wrapping unsigned arithmetic. Seed 0 starts from
  // 2744427879 rather than from 0.
  return Random{s ^ (s * 15813251u - 1550539417u)};
}

uint64_t S3DTreeMeshBuilderController::Random::Below(uint64_t m) {
  // The draw comes before the test for 0, so an empty range uses up one number as well and the
  // later draws stay in step.
  const uint32_t s = Next();
  if (m == 0) return 0;
  // Ranges under 2^24 use the upper 24 bits of the draw, larger ones need all 32. The result lies
  // between 0 and m - 1.
  return m < (uint64_t{1} << 24) ? (s >> 8) % m : s % m;
}

BSL_IMPLEMENT_CREATABLE_CLASS(S3DTreeMeshBuilderController, "MovenaGL::S3DTreeMeshBuilderController",
                              CreateTreeMeshBuilderController, S3DSceneComposer::Controller)

S3DTreeMeshBuilderController::S3DTreeMeshBuilderController() : MeshController(L"treee_mesh_builder") {
  const struct {
    Index index;
    double value;
  } reals[] = {{indexRootThickness, 0.2}, {indexLeafThickness, 0.02}, {indexSegLength, 1.5},
               {indexLeafWidth, 1.0},     {indexLeafHeight, 1.0},     {indexLeafSizeRandom, 0.2},
               {indexTrunkVScale, 3.0},   {indexTrunkShrink, 0.7},    {indexBranchShrink, 0.4},
               {indexTrunkAngle, 10},     {indexBranchAngle, 60},     {indexBranchAngleRandom, 20},
               {indexLeafSwell, 1.0},     {indexTopLeafAngle, 20},    {indexLeafHangAngle, 0},
               {indexLeafAngleRandom, 30}, {indexLeafFaceAngle, 30}};
  // Values sit at their parameter index, so this list need not follow the order of the table.
  for (const auto &r : reals) reals_[r.index] = r.value;
  const struct {
    Index index;
    int32_t value;
  } integers[] = {{indexRandomSeed, 1},  {indexRootTrunkLength, 2}, {indexTrunkDivCount, 12}, {indexBranchCount, 3},
                  {indexBranchRandom, 2}, {indexTipLeafCount, 4},   {indexTopLeafCount, 2}};
  for (const auto &i : integers) integers_[i.index] = i.value;
  for (const C::ParameterDescriptor &d : kTreeEntries) AppendParameter(d);
}

S3DSceneComposer::Vector3 S3DTreeMeshBuilderController::GetVectorValue(int64_t index) {
  Vector3 v;
  if (index == indexLeafBaseColor) {
    v.v[0] = (leafBaseColor_ >> 16) & 0xFF;
    v.v[1] = (leafBaseColor_ >> 8) & 0xFF;
    v.v[2] = leafBaseColor_ & 0xFF;
  }
  return v;
}

void S3DTreeMeshBuilderController::SetVectorValue(int64_t index, const Vector3 &value) {
  if (index == indexLeafBaseColor) {
    leafBaseColor_ = ColourByte(value.v[0]) << 16 | ColourByte(value.v[1]) << 8 | ColourByte(value.v[2]);
  }
}

double S3DTreeMeshBuilderController::GetRealValue(int64_t index) { return IsReal(index) ? reals_[index] : 0.0; }

void S3DTreeMeshBuilderController::SetRealValue(int64_t index, double value) {
  if (IsReal(index)) reals_[index] = value;
}

int32_t S3DTreeMeshBuilderController::GetIntegerValue(int64_t index) {
  return IsInteger(index) ? integers_[index] : 0;
}

void S3DTreeMeshBuilderController::SetIntegerValue(int64_t index, int32_t value) {
  if (IsInteger(index)) integers_[index] = value;
}

bool S3DTreeMeshBuilderController::GetBooleanValue(int64_t index) { return index == indexNoBranchMesh && noBranchMesh_; }

void S3DTreeMeshBuilderController::SetBooleanValue(int64_t index, bool value) {
  if (index == indexNoBranchMesh) noBranchMesh_ = value;
}

const wchar_t *S3DTreeMeshBuilderController::GetStringValue(int64_t index) {
  if (index == indexLeafShape) return kLeafShapes[leafShape_];
  if (index == indexTopLeafShape) return kLeafShapes[topLeafShape_];
  return nullptr;
}

void S3DTreeMeshBuilderController::SetStringValue(int64_t index, const wchar_t *text) {
  if ((index != indexLeafShape && index != indexTopLeafShape) || text == nullptr) return;
  for (int32_t s = 0; s < 3; ++s) {
    // A name that matches nothing leaves the shape unchanged, so the stored value remains a valid
    // position in kLeafShapes.
    if (SSystem::CompareWideText(kLeafShapes[s], text) == 0) (index == indexLeafShape ? leafShape_ : topLeafShape_) = s;
  }
}

bool S3DTreeMeshBuilderController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexLeafShape && index != indexTopLeafShape) return false;
  for (const wchar_t *name : kLeafShapes) choices.AddCopy(name);
  return true;
}

const wchar_t *S3DTreeMeshBuilderController::GetParameterCategoryName(uint32_t) { return L"木生成"; }

void S3DTreeMeshBuilderController::BuildMesh(S3DScene *, S3DSceneComposer::ItemCommonSerializer *,
                                             S3DVertexBufferInterface *const *buffers, uint32_t count) {
  const double leaf = reals_[indexLeafThickness];
  // The comparisons with a negation also turn away NaN. A leaf thickness above 0 is what lets the
  // shrinking radius reach the end condition in Grow, and at least two divisions are needed around
  // a tube. When a check fails, nothing is added to either buffer.
  if (count < 2 || buffers == nullptr || buffers[0] == nullptr || buffers[1] == nullptr ||
      integers_[indexTrunkDivCount] < 2 || !(leaf > 0) || !(reals_[indexSegLength] > 0) ||
      !(std::fabs(reals_[indexTrunkShrink]) < 1) || !(std::fabs(reals_[indexBranchShrink]) < 1) ||
      integers_[indexBranchCount] < 0 || integers_[indexBranchRandom] < 0) {
    return;
  }
  // Built afresh for each call, so generator and budgets never carry over and the same parameters
  // repeat the same tree.
  Growth g{buffers[0], buffers[1], Random::Seeded(integers_[indexRandomSeed])};
  // The pyramid normals: the sum of the unit normals of the model triangles at each vertex.
  const float w = static_cast<float>(reals_[indexLeafWidth]), h = static_cast<float>(reals_[indexLeafHeight]);
  const float swell = static_cast<float>(reals_[indexLeafSwell]);
  // The same ten points as in AddLeaf; both tables have to change together or the normals no
  // longer fit the leaves. With width 1 and swell 1 the two tips stand 0.25 to either side, at
  // half the leaf's height. The random leaf size scales all directions alike, so it does not
  // affect the normals.
  const float model[10][3] = {{-w / 2, 0, 0},  {w / 2, 0, 0}, {-w / 2, 0, h}, {w / 2, 0, h}, {0, -w * swell / 4, h / 2},
                              {-w / 2, 0, 0},  {w / 2, 0, 0}, {-w / 2, 0, h}, {w / 2, 0, h}, {0, w * swell / 4, h / 2}};
  for (const auto &t : kPyramidTriangles) {
    const float *a = model[t[0]], *b = model[t[1]], *c = model[t[2]];
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    // Made unit length before summing, so a large triangle counts no more than a small one at a
    // shared corner.
    Normalise(n);
    for (uint32_t corner : t) {
      for (int k = 0; k < 3; ++k) g.pyramidNormals[corner][k] += n[k];
    }
  }
  for (auto &n : g.pyramidNormals) Normalise(n);

  // Growth runs along negative y, which is upward for this tree. The other two axes are chosen so
  // that X, Y and Z stay right-handed.
  const Frame root{{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}};
  const float origin[3] = {0, 0, 0};
  // The root is given as its own previous frame because no tube comes before it. Segment numbers
  // start at 1, levels and depth at 0.
  Grow(g, root, root, origin, 0, 0, static_cast<float>(reals_[indexRootThickness]),
       static_cast<float>(reals_[indexSegLength]), 1, 0);
}

void S3DTreeMeshBuilderController::Grow(Growth &g, const Frame &previous, const Frame &frame, const float base[3],
                                        uint32_t level, float v, float r, float length, uint64_t number,
                                        uint32_t depth) {
  // Checked on entry because the calls made for branches and continuations do not learn from a
  // return value that the budget ran out.
  if (g.exhausted) return;
  // One less than the wanted number, as AddLeafCluster adds count + 1 leaves. A setting of 4
  // passes 3, and anything below 1 still yields one leaf.
  const uint64_t tipLeaves = static_cast<uint64_t>(std::clamp(integers_[indexTipLeafCount], 1, kMaxClusterLeaves)) - 1;
  // The normal end of a stem. With a root of 0.2, a leaf thickness of 0.02 and a shrink of 0.7,
  // the seventh shrink gives about 0.0165, so the trunk consists of seven tubes.
  if (reals_[indexLeafThickness] >= r) {
    AddLeafCluster(g, frame, base, tipLeaves);
    return;
  }
  // Growth deeper than the nesting bound ends in leaves as growth past the segment bound does.
  if (++g.segments >= kMaxSegments || depth >= kMaxDepth) {
    AddLeafCluster(g, frame, base, tipLeaves);
    return;
  }
  const double trunkShrink = reals_[indexTrunkShrink];
  // The cap at 0.9 makes the radius fall by at least a tenth a segment. A shrink of zero or less
  // closes the tube to a point, and the continuation then ends in leaves at once.
  const float r2 = trunkShrink > 0 ? static_cast<float>(std::min(trunkShrink, 0.9)) * r : 0.0f;
  float end[3];
  for (int k = 0; k < 3; ++k) end[k] = base[k] + length * frame.a[2][k];
  // Handed on to the continuation and the branches, so the trunk texture runs on without a jump. A
  // segment of length 1.5 at scale 3 advances it by 4.5.
  const float v2 = static_cast<float>(v + reals_[indexTrunkVScale] * length);
  AddTube(g, previous, frame, base, end, v, v2, r, r2);
  if (g.exhausted) return;

  const float trunkAngle = static_cast<float>(reals_[indexTrunkAngle]);
  const float heading = static_cast<float>(g.random.Signed() * kPi);
  const float tilt = static_cast<float>(g.random.Unsigned()) * trunkAngle * kDegree;
  Frame next = frame;
  // A unit direction in the stem's own axes: heading says to which side it leans and tilt how far.
  // A tilt of 0 gives (0, 0, 1), straight on.
  const float toward[3] = {-std::sin(heading) * std::sin(tilt), std::cos(heading) * std::sin(tilt), std::cos(tilt)};
  next.TurnToward(toward);
  const float nextLength = static_cast<float>(trunkShrink * length);
  // The stem is finished to its tip before the first branch from this joint. It keeps its level,
  // and this segment's frame goes along as the previous one so that the next tube's lower ring
  // matches this tube's upper ring.
  Grow(g, frame, next, end, level, v2, r2, nextLength, number + 1, depth + 1);

  // Keeps the foot of the trunk bare. With a setting of 2, segment 1 gets no branches and segment
  // 2 does. Levels above 0 are exempt, so side branches may fork at their first joint.
  if (level == 0 && number < static_cast<uint64_t>(std::max<int64_t>(integers_[indexRootTrunkLength], 0))) return;
  const int64_t random = integers_[indexBranchRandom];
  // Below is called even without a random part, so this joint uses up a draw either way.
  const uint64_t drawn = g.random.Below(random > 0 ? static_cast<uint64_t>(random) : 0);
  // With 3 branches and a random part of 2 the draw is 0 or 1, giving 3 or 4 branches.
  int64_t c = integers_[indexBranchCount] + (random > 0 ? static_cast<int64_t>(drawn) : 0);
  if (c <= 0) return;
  c = std::min(c, kMaxBranches);
  // Divides the circle, less the trunk angle, into one part more than there are branches. With a
  // trunk angle of 10 degrees and 3 branches the step is 350 / 4 = 87.5 degrees, and the first
  // branch starts 5 degrees past the side to which the stem leans.
  const double step = (360 - trunkAngle) * kPi / (180 * (c + 1));
  const double start = heading + trunkAngle * kPi / 360;
  const double branchShrink = reals_[indexBranchShrink];
  for (int64_t k = 0; k < c && !g.exhausted; ++k) {
    // A draw of 1 would shift the branch by a quarter of a step, so neighbours keep their order
    // around the stem.
    const double jitter = g.random.Signed() * step / 4;
    const float beta = static_cast<float>((g.random.Unsigned() * reals_[indexBranchAngleRandom] + reals_[indexBranchAngle]) *
                                          kPi / 180);
    const float phi = static_cast<float>(start + k * step + jitter);
    float X1[3], Y1[3], Y2[3], Z2[3];
    for (int i = 0; i < 3; ++i) {
      const float x = frame.a[0][i], y = frame.a[1][i], z = frame.a[2][i];
      // The frame is first turned by phi about the growth axis, then tipped by beta about the new
      // X axis. Z2 is the direction of the branch; X1 is not moved by the second turn.
      X1[i] = x * std::cos(phi) + y * std::sin(phi);
      Y1[i] = y * std::cos(phi) - x * std::sin(phi);
      Y2[i] = Y1[i] * std::cos(beta) - z * std::sin(beta);
      Z2[i] = z * std::cos(beta) + Y1[i] * std::sin(beta);
    }
    // Branches bend halfway toward the zenith.
    const float lifted[3] = {Z2[0], 0.5f * Z2[1] - 0.5f, Z2[2]};
    MGLMatrix3x4 R{};
    // The lift changes just the y part of the direction, for example 0.2 to -0.4. All three axes
    // go through this one matrix, so the ring around the branch turns along with its direction.
    S3DMeshShaper::MakeRotationBetween(R, Z2, lifted);
    Frame branch{};
    const float *axes[3] = {X1, Y2, Z2};
    for (int c2 = 0; c2 < 3; ++c2) {
      for (int i = 0; i < 3; ++i) {
        branch.a[c2][i] = R.m[i][0] * axes[c2][0] + R.m[i][1] * axes[c2][1] + R.m[i][2] * axes[c2][2];
      }
    }
    const float shrink = branchShrink > 0 ? static_cast<float>(std::min(branchShrink, 0.9)) * r : 0.0f;
    // The branch starts from the radius at the foot of this segment, not from its narrower end.
    // With r = 0.2, a shrink of 0.4 and a draw of 0.5 the result is 0.08 * 0.75 = 0.06.
    const float rb = shrink * static_cast<float>(1 - 0.5 * g.random.Unsigned());
    if (reals_[indexLeafThickness] >= rb) {
      // A branch too thin for a tube becomes leaves directly at the joint: a single one, or the
      // top leaf count if it points steeply upward.
      AddLeafCluster(g, branch, end, 0);
    } else {
      // Passing the branch as its own previous frame sets its first ring square to the branch
      // instead of to the stem it leaves.
      Grow(g, branch, branch, end, level + 1, v2, rb, nextLength, number + 1, depth + 1);
    }
  }
}

void S3DTreeMeshBuilderController::AddTube(Growth &g, const Frame &previous, const Frame &frame, const float base[3],
                                           const float end[3], float v, float v2, float r, float r2) {
  const uint64_t N = static_cast<uint64_t>(integers_[indexTrunkDivCount]);
  // Two rings of N + 1 vertices, since the seam needs texture coordinate 0 on one side and 1 on
  // the other. Twelve divisions give 26 vertices and 72 indices.
  const uint64_t vertices = 2 * (N + 1), indices = 6 * N;
  if (!g.Reserve(vertices, 2 * N)) return;
  PrimitiveBuffer p{};
  if (g.tubes->AllocatePrimitiveBuffer(&p, primitiveTriangle, indices, vertices) != 0) return;
  // The switch for branch meshes is looked at after Reserve, so the budget shrinks the same way
  // and the leaves come out alike with or without tubes.
  if (p.pvVertex == nullptr || p.pvNormal == nullptr || p.pvUVMap == nullptr || p.pColor == nullptr ||
      p.pIndexedList == nullptr || noBranchMesh_) {
    // Without branch meshes growth goes on as usual; the storage goes back unused.
    g.tubes->FreePrimitiveBuffer(&p);
    return;
  }
  for (uint64_t j = 0; j <= N; ++j) {
    const float a = static_cast<float>(j) / static_cast<float>(N);
    // The last column uses angle 0 itself instead of 2 pi, so that rounding cannot open a gap
    // along the seam.
    const double theta = j == N ? 0.0 : 2 * kPi * a;
    const float cs = static_cast<float>(std::cos(theta)), sn = static_cast<float>(std::sin(theta));
    for (int e = 0; e < 2; ++e) {
      // The lower ring lies in the previous segment's frame and the upper one in this segment's,
      // so consecutive tubes share their ring where the stem bends.
      const Frame &f = e == 0 ? previous : frame;
      const float *at = e == 0 ? base : end;
      const float radius = e == 0 ? r : r2;
      // The rings alternate: even numbers belong to the lower ring and odd ones to the upper. The
      // index list below counts on this.
      const uint64_t k = 2 * j + e;
      for (int i = 0; i < 3; ++i) {
        // The direction straight out from the axis serves for position and normal alike, so the
        // normal does not take the taper of the tube into account.
        const float d = f.a[0][i] * cs + f.a[1][i] * sn;
        p.pvVertex[4 * k + i] = at[i] + radius * d;
        p.pvNormal[4 * k + i] = d;
      }
      p.pvVertex[4 * k + 3] = p.pvNormal[4 * k + 3] = 0;
      p.pvUVMap[2 * k] = a;
      p.pvUVMap[2 * k + 1] = e == 0 ? v : v2;
      p.pColor[2 * k] = 0xFFFFFFFF;
      p.pColor[2 * k + 1] = 0;
    }
  }
  uint32_t *out = p.pIndexedList;
  for (uint32_t k = 0; k < N; ++k) {
    // Two triangles between neighbouring columns. For k = 0 they are 0, 3, 1 and 0, 2, 3, where 0
    // and 2 are below and 1 and 3 above.
    const uint32_t quad[6] = {2 * k, 2 * k + 3, 2 * k + 1, 2 * k, 2 * k + 2, 2 * k + 3};
    std::memcpy(out, quad, sizeof quad);
    out += 6;
  }
  g.tubes->AddPrimitiveBuffer(nullptr, 0, primitiveTriangle, &p, indices, vertices);
}

// Closes a stem with leaves at one point. A direction close to the zenith uses the top leaf count
// and shape and ignores the count passed in; otherwise count + 1 ordinary leaves are added.
void S3DTreeMeshBuilderController::AddLeafCluster(Growth &g, const Frame &frame, const float point[3], uint64_t count) {
  float d[3] = {frame.a[2][0], frame.a[2][1], frame.a[2][2]};
  Normalise(d);
  const float cT = std::cos(static_cast<float>(reals_[indexTopLeafAngle]) * kDegree);
  const float randomAngle = static_cast<float>(reals_[indexLeafAngleRandom]) * kDegree;
  // Upward is negative y, so this asks whether the stem lies within the top leaf angle of the
  // zenith. At 20 degrees the limit is about 0.94, which a vertical stem with its 1 passes.
  if (-d[1] > cT) {
    const uint64_t leaves = static_cast<uint64_t>(std::clamp(integers_[indexTopLeafCount], 1, kMaxClusterLeaves));
    // Turned about the item's y axis.
    const float turn = static_cast<float>(g.random.Signed() * kPi);
    const float cs = std::cos(turn), sn = std::sin(turn);
    Frame top = frame;
    // All three axes turn together, so the cluster keeps its slope and changes just the side it
    // faces.
    for (auto &axis : top.a) {
      const float x = axis[0], z = axis[2];
      axis[0] = x * cs + z * sn;
      axis[2] = z * cs - x * sn;
    }
    for (uint64_t k = 0; k < leaves && !g.exhausted; ++k) {
      Frame leaf = top;
      // Leaves are spread evenly around the growth axis before the random part is added: two
      // leaves start at 0 and 180 degrees.
      const float angle = static_cast<float>(2 * kPi * static_cast<double>(k) / static_cast<double>(leaves)) +
                          static_cast<float>(g.random.Signed()) * randomAngle;
      leaf.Turn(0, 1, -angle);  // X <- X cos + Y sin, Y <- Y cos - X sin
      AddLeaf(g, leaf, point, topLeafShape_);
    }
    return;
  }
  // Starts from the item's axes instead of the stem's frame, so the twist the stem has gathered on
  // its way does not carry over to the leaves.
  Frame base{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  base.TurnToward(d);
  // Full hang for level or downward stems, falling off as they rise and reaching 0 where the top
  // leaf case takes over. With cT = 0.94 a y of -0.47 gives 0.5.
  const float weight = d[1] >= 0 ? 1.0f : d[1] / cT + 1;
  base.Turn(1, 2, static_cast<float>(reals_[indexLeafHangAngle]) * weight * kDegree);
  const float faceAngle = static_cast<float>(reals_[indexLeafFaceAngle]) * kDegree;
  // The upper bound is included, so a count of 0 still adds one leaf.
  for (uint64_t k = 0; k <= count && !g.exhausted; ++k) {
    // Separate statements fix the order of the three draws, which the language would leave open
    // within one expression.
    const float j1 = static_cast<float>(g.random.Signed()) * randomAngle;
    const float j2 = static_cast<float>(g.random.Signed()) * randomAngle;
    const float j3 = static_cast<float>(g.random.Signed()) * faceAngle;
    Frame leaf = base;
    leaf.Turn(1, 2, j1);   // about X: Y <- Y cos - Z sin, Z <- Z cos + Y sin
    leaf.Turn(0, 2, j2);   // about Y: X <- X cos - Z sin, Z <- Z cos + X sin
    // Done last and about the leaf's own long axis, so it rolls the blade without changing where
    // the leaf points.
    leaf.Turn(0, 1, -j3);  // about Z: X <- X cos + Y sin, Y <- Y cos - X sin
    AddLeaf(g, leaf, point, leafShape_);
  }
}

void S3DTreeMeshBuilderController::AddLeaf(Growth &g, const Frame &frame, const float point[3], int32_t shape) {
  // Any value other than the two pyramid shapes is treated as a flat leaf. The choices of normal
  // and index list below follow the same rule, so the vertex count fits them.
  const uint32_t vertices = shape == leafPyramid ? 5 : shape == leafBothPyramid ? 10 : 4;
  const uint32_t triangles = shape == leafPyramid ? 4 : shape == leafBothPyramid ? 8 : 2;
  if (!g.Reserve(vertices, triangles)) return;
  PrimitiveBuffer p{};
  if (g.leaves->AllocatePrimitiveBuffer(&p, primitiveTriangle, 3 * triangles, vertices) != 0) return;
  if (p.pvVertex == nullptr || p.pvNormal == nullptr || p.pvUVMap == nullptr || p.pColor == nullptr ||
      p.pIndexedList == nullptr) {
    g.leaves->FreePrimitiveBuffer(&p);
    return;
  }
  // A size ratio of 0.2 and a draw of 0.5 give 1.1. The limit at 0 keeps a ratio above 1 from
  // turning the leaf inside out. The draw is taken after the storage was obtained, so a leaf that
  // was not added does not use it up.
  const float f = std::max(0.0f, static_cast<float>(1 + g.random.Signed() * reals_[indexLeafSizeRandom]));
  const float w = static_cast<float>(reals_[indexLeafWidth]), h = static_cast<float>(reals_[indexLeafHeight]);
  const float swell = static_cast<float>(reals_[indexLeafSwell]);
  const float model[10][3] = {{-w / 2, 0, 0},  {w / 2, 0, 0}, {-w / 2, 0, h}, {w / 2, 0, h}, {0, -w * swell / 4, h / 2},
                              {-w / 2, 0, 0},  {w / 2, 0, 0}, {-w / 2, 0, h}, {w / 2, 0, h}, {0, w * swell / 4, h / 2}};
  // The third colour is the average of the base colour and white: halving and setting the top bit
  // of each channel turns 0x204060 into 0x90A0B0. Bits that the shift carries into the next
  // channel land on that top bit, which is set anyway.
  const uint32_t colours[3] = {leafBaseColor_ | 0xFF000000u, 0xFFFFFFFFu, (leafBaseColor_ >> 1) | 0xFF808080u};
  for (uint32_t k = 0; k < vertices; ++k) {
    const float plane[3] = {0, -1, 0};
    // A flat leaf faces along its own negative Y axis, while pyramids take the normals prepared in
    // BuildMesh.
    const float *n = shape == leafPlane || shape > leafBothPyramid || shape < 0 ? plane : g.pyramidNormals[k];
    for (int i = 0; i < 3; ++i) {
      // The model's z runs along the leaf from 0 at the base, so whatever the scale f, the base
      // edge stays centred on the attachment point.
      p.pvVertex[4 * k + i] =
          point[i] + f * (model[k][0] * frame.a[0][i] + model[k][1] * frame.a[1][i] + model[k][2] * frame.a[2][i]);
      p.pvNormal[4 * k + i] = n[0] * frame.a[0][i] + n[1] * frame.a[1][i] + n[2] * frame.a[2][i];
    }
    p.pvVertex[4 * k + 3] = p.pvNormal[4 * k + 3] = 0;
    p.pvUVMap[2 * k] = kLeafUV[k][0];
    p.pvUVMap[2 * k + 1] = kLeafUV[k][1];
    p.pColor[2 * k] = colours[kLeafColour[k]];
    p.pColor[2 * k + 1] = 0;
  }
  const uint32_t(*list)[3] = shape == leafPyramid || shape == leafBothPyramid ? kPyramidTriangles : kPlaneTriangles;
  // Copies as many rows as the shape has triangles; a single pyramid takes the first four of the
  // eight.
  std::memcpy(p.pIndexedList, list, sizeof(uint32_t) * 3 * triangles);
  g.leaves->AddPrimitiveBuffer(nullptr, 0, primitiveTriangle, &p, 3 * triangles, vertices);
}

}  // namespace MovenaGL
