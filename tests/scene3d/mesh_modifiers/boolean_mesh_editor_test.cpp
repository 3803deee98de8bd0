#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "scene3d/mesh_modifiers/boolean/s3d_boolean_mesh_editor.h"
#include "tests/scene3d/mesh_modifiers/solid_mesh_support.h"

using MovenaGL::S3DBooleanMeshEditor;
using MovenaGL::S3DMeshEditor;
using solid_mesh_test::AddSolid;
using solid_mesh_test::Box;
using solid_mesh_test::Volume;
using solid_mesh_test::WatertightFault;

namespace {

using Patch = S3DMeshEditor::Patch;
using Set = S3DBooleanMeshEditor::OperandSet;

float Tolerance(const Set &set) {
  float low[3], high[3];
  set.GetBox(low, high);
  float d = 0;
  for (int i = 0; i < 3; ++i) d += (high[i] - low[i]) * (high[i] - low[i]);
  return 1e-4f * std::sqrt(d);
}

// One run of the engine in the order its controller drives it: `a` keeps side aSign (0: not
// output), `b` keeps bSign; the kept parts become patches of `out`.
struct BooleanRun {
  S3DBooleanMeshEditor engine;
  Set a, b;
  S3DMeshEditor out;

  bool Go(S3DMeshEditor &first, S3DMeshEditor &second, int aSign, int bSign, bool flipB = false) {
    S3DMaterial *const materials[4] = {nullptr, nullptr, nullptr, nullptr};
    const S3DMeshEditor::BuildOptions options;
    engine.BeginRun();
    if (!engine.BuildOperand(b, second, options, 0, materials)) return false;
    if (!engine.BuildOperand(a, first, options, S3DMeshEditor::kSelectNotLeftOut, materials)) return false;
    float low[3], high[3], low2[3], high2[3];
    a.GetBox(low, high);
    b.GetBox(low2, high2);
    for (int i = 0; i < 3; ++i) low[i] = std::fmin(low[i], low2[i]), high[i] = std::fmax(high[i], high2[i]);
    engine.IntersectEdges(a, b, low, high);
    engine.IntersectEdges(b, a, low, high);
    if (aSign != 0) {
      for (auto *buffer : a.buffers) engine.RebuildFaces(*buffer, aSign, false, Tolerance(a));
      S3DBooleanMeshEditor::EmitPatches(out, a, L"bool_dst", 0, -1);
    }
    if (bSign != 0) {
      for (auto *buffer : b.buffers) engine.RebuildFaces(*buffer, bSign, flipB, Tolerance(b));
      S3DBooleanMeshEditor::EmitPatches(out, b, L"bool_src", 0, -1);
    }
    return !engine.Failed();
  }
  using S3DMaterial = MovenaGL::S3DMaterial;
};

std::string Names(const S3DMeshEditor &editor) {
  std::string names;
  for (uint32_t i = 0; i < editor.GetPatchCount(); ++i) {
    SSystem::SString name = editor.GetPatch(i)->name;
    for (uint32_t k = 0; k < name.GetLength(); ++k) names += static_cast<char>(name.GetText()[k]);
    names += ' ';
  }
  return names;
}

TEST(BooleanMeshEditor, TheTestBoxIsAClosedOutwardSolid) {
  S3DMeshEditor editor;
  AddSolid(editor, Box({0, 0, 0}, {2, 2, 2}));
  EXPECT_NEAR(Volume(editor), 8.0, 1e-5);
  EXPECT_EQ(WatertightFault(editor), "");
}

// Overlapping boxes [0, 2]^3 and [1, 3]^3: the unit box they share is 1, each alone 8.
TEST(BooleanMeshEditor, OverlappingBoxesGiveTheClosedVolumesOfEachOperation) {
  struct Row {
    const char *name;
    int dstSign, srcSign;
    bool flip;
    double volume;
  } rows[] = {
      {"and: both inside each other", -1, -1, false, 1.0},
      {"or: both outside each other", 1, 1, false, 15.0},
      {"gouge: the first outside, the second inside and turned", 1, -1, true, 7.0},
  };
  for (const bool fan : {false, true})
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.name) + (fan ? ", faces as fans" : ", faces as two triangles"));
    S3DMeshEditor dst, src;
    AddSolid(dst, Box({0, 0, 0}, {2, 2, 2}, fan));
    AddSolid(src, Box({1, 1, 1}, {3, 3, 3}, fan));
    BooleanRun run;
    ASSERT_TRUE(run.Go(dst, src, row.dstSign, row.srcSign, row.flip));
    EXPECT_EQ(Names(run.out), "bool_dst0 bool_src0 ");
    EXPECT_NEAR(Volume(run.out), row.volume, 1e-3);
    EXPECT_EQ(WatertightFault(run.out), "");
  }
}

// What is kept of the first alone: no vertex strictly inside the second, and the very
// triangles that close into 7 with the second's turned inside.
TEST(BooleanMeshEditor, CutKeepsOnlyThePartOutsideTheOtherOperand) {
  S3DMeshEditor dst, src;
  AddSolid(dst, Box({0, 0, 0}, {2, 2, 2}));
  AddSolid(src, Box({1, 1, 1}, {3, 3, 3}));
  BooleanRun cut;
  ASSERT_TRUE(cut.Go(dst, src, 1, 0));
  ASSERT_EQ(Names(cut.out), "bool_dst0 ");
  const Patch &kept = *cut.out.GetPatch(0);
  for (uint32_t t = 0; t < kept.triangles.count; ++t) {
    const auto p = solid_mesh_test::PositionOf(kept, kept.triangles[t]);
    EXPECT_FALSE(p[0] > 1.001f && p[1] > 1.001f && p[2] > 1.001f) << p[0] << " " << p[1] << " " << p[2];
  }
  BooleanRun gouge;
  ASSERT_TRUE(gouge.Go(dst, src, 1, -1, true));
  EXPECT_EQ(kept.triangles.count, gouge.out.GetPatch(0)->triangles.count);
}

// Operands that do not cross are judged by their probes alone.
// An edge's end is marked by its last crossing: leaving the other operand marks it outside
// even over an earlier inside mark; entering marks it inside only when it has no mark yet.
TEST(BooleanMeshEditor, CrossingsMarkAnEdgesEndsAndProbesMarkVerticesNoEdgeCrosses) {
  S3DMeshEditor dst, src;
  AddSolid(dst, Box({0, 0, 0}, {2, 2, 2}));
  AddSolid(src, Box({1, 1, 1}, {3, 3, 3}));
  MovenaGL::S3DMaterial *const materials[4] = {nullptr, nullptr, nullptr, nullptr};
  const S3DMeshEditor::BuildOptions options;
  S3DBooleanMeshEditor engine;
  Set a, b;
  engine.BeginRun();
  ASSERT_TRUE(engine.BuildOperand(b, src, options, 0, materials));
  ASSERT_TRUE(engine.BuildOperand(a, dst, options, S3DMeshEditor::kSelectNotLeftOut, materials));
  S3DBooleanMeshEditor::MeshWorkBuffer &buffer = *a.buffers[0];
  // The edge of the first box from (0, 2, 2), outside the second, to (2, 2, 2), inside it.
  auto at = [&](float x, float y, float z) {
    for (uint64_t v = 0; v < buffer.merged.vertexCount; ++v) {
      const auto &p = buffer.merged.positions[v];
      if (p.x == x && p.y == y && p.z == z) return static_cast<int64_t>(v);
    }
    return int64_t{-1};
  };
  const int64_t out = at(0, 2, 2), in = at(2, 2, 2);
  ASSERT_GE(out, 0);
  ASSERT_GE(in, 0);
  const S3DBooleanMeshEditor::EdgeRecord *edge = nullptr;
  for (const auto *e : buffer.edges)
    if (e->lower == static_cast<uint64_t>(std::min(out, in)) && e->higher == static_cast<uint64_t>(std::max(out, in)))
      edge = e;
  ASSERT_NE(edge, nullptr);
  const float low[3] = {0, 0, 0}, high[3] = {3, 3, 3};
  struct Row {
    const char *name;
    int64_t start, end;
    int8_t before, after;
  } rows[] = {{"leaving over inside", in, out, -1, 1}, {"entering over outside", out, in, 1, 1},
              {"entering unmarked", out, in, 0, -1}};
  for (const Row &row : rows) {
    buffer.sides.assign(buffer.sides.size(), 0);
    buffer.sides[static_cast<size_t>(row.end)] = row.before;
    engine.IntersectEdge(*b.collision, buffer, static_cast<uint64_t>(row.start), static_cast<uint64_t>(row.end),
                         edge->faces, Tolerance(a), low, high);
    EXPECT_EQ(buffer.sides[static_cast<size_t>(row.end)], row.after) << row.name;
    EXPECT_EQ(buffer.sides[static_cast<size_t>(row.start)], row.start == in ? -1 : 1) << row.name;
  }

  // A bar through the second box: its long edges enter and leave, both ends are outside.
  S3DMeshEditor bar;
  AddSolid(bar, Box({0, 1.5f, 1.5f}, {4, 2.5f, 2.5f}));
  Set through;
  ASSERT_TRUE(engine.BuildOperand(through, bar, options, S3DMeshEditor::kSelectNotLeftOut, materials));
  const float wide[3] = {4, 3, 3};
  engine.IntersectEdges(b, through, low, wide);
  S3DBooleanMeshEditor::MeshWorkBuffer &crossed = *through.buffers[0];
  for (uint64_t v = 0; v < crossed.merged.vertexCount; ++v) EXPECT_EQ(crossed.sides[v], 1) << v;

  // A box apart from the second: no edge crosses, so each vertex is marked by its probes, the
  // last one too, which starts none of the edges.
  S3DMeshEditor far;
  AddSolid(far, Box({5, 5, 5}, {6, 6, 6}));
  Set apart;
  ASSERT_TRUE(engine.BuildOperand(apart, far, options, S3DMeshEditor::kSelectNotLeftOut, materials));
  const float around[3] = {6, 6, 6};
  engine.IntersectEdges(b, apart, low, around);
  S3DBooleanMeshEditor::MeshWorkBuffer &alone = *apart.buffers[0];
  for (uint64_t v = 0; v < alone.merged.vertexCount; ++v) EXPECT_EQ(alone.sides[v], 1) << v;
}

TEST(BooleanMeshEditor, OperandsThatDoNotCrossAreKeptOrDroppedWhole) {
  struct Row {
    const char *name;
    std::array<float, 3> low, high;  // of the second; the first is [0, 2]^3
    int dstSign, srcSign;
    bool flip;
    double volume;
  } rows[] = {
      {"apart, or", {5, 5, 5}, {6, 6, 6}, 1, 1, false, 9.0},
      {"apart, and", {5, 5, 5}, {6, 6, 6}, -1, -1, false, 0.0},
      {"inside, and", {0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f}, -1, -1, false, 1.0},
      {"inside, or", {0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f}, 1, 1, false, 8.0},
      {"inside, gouged out", {0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f}, 1, -1, true, 7.0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    S3DMeshEditor dst, src;
    AddSolid(dst, Box({0, 0, 0}, {2, 2, 2}));
    AddSolid(src, Box(row.low, row.high));
    BooleanRun run;
    ASSERT_TRUE(run.Go(dst, src, row.dstSign, row.srcSign, row.flip));
    EXPECT_NEAR(Volume(run.out), row.volume, 1e-4);
    if (row.volume == 0) {
      EXPECT_EQ(Names(run.out), "");
    } else {
      EXPECT_EQ(WatertightFault(run.out), "");
    }
  }
}

// A turned operand has reversed triangles and normals that point into it.
TEST(BooleanMeshEditor, FlipTurnsTheKeptPartInsideOut) {
  S3DMeshEditor dst, src;
  AddSolid(dst, Box({0, 0, 0}, {2, 2, 2}));
  AddSolid(src, Box({1, 1, 1}, {3, 3, 3}));
  BooleanRun run;
  ASSERT_TRUE(run.Go(dst, src, 0, -1, true));
  ASSERT_EQ(Names(run.out), "bool_src0 ");
  BooleanRun plain;
  ASSERT_TRUE(plain.Go(dst, src, 0, -1, false));
  EXPECT_NEAR(Volume(run.out), -Volume(plain.out), 1e-5);
  EXPECT_GT(std::fabs(Volume(run.out)), 0.5);
  const Patch &turned = *run.out.GetPatch(0);
  EXPECT_NE(turned.flags & Patch::kFixedNormals, 0u);
  for (uint32_t t = 0; t < turned.triangles.count; ++t) {
    const uint32_t v = turned.triangles[t];
    const auto p = solid_mesh_test::PositionOf(turned, v);
    const Patch::Vector3 n = turned.normals[v];
    EXPECT_LT(n.x * (p[0] - 2) + n.y * (p[1] - 2) + n.z * (p[2] - 2), 0.0f) << "vertex " << v;
  }
}

// The vertices made along the cut take their face's texture coordinates by where they lie on it
// (a coordinate or weight linear in the position stays so) and a normal of unit length.
TEST(BooleanMeshEditor, CutVerticesTakeTheirFacesCoordinatesWeightsAndAUnitNormal) {
  S3DMeshEditor dst, src;
  Patch *box = AddSolid(dst, Box({0, 0, 0}, {2, 2, 2}));
  auto mapped = [](const Patch::Vector3 &p) { return Patch::TexCoord{p.x / 2 + p.z / 8, p.y / 2 - p.z / 4}; };
  auto weighed = [](const Patch::Vector3 &p) { return 0.1f + p.x / 4 + p.y / 8 - p.z / 16; };
  ASSERT_TRUE(dst.InsertWeightMap(0, U"sway"));
  ASSERT_EQ(box->weightMaps.count, box->positions.count);
  for (uint32_t v = 0; v < box->positions.count; ++v) {
    box->texCoords[v] = mapped(box->positions[v]);
    box->weightMaps[v] = weighed(box->positions[v]);
  }
  AddSolid(src, Box({1, 1, 1}, {3, 3, 3}));
  BooleanRun cut;
  ASSERT_TRUE(cut.out.InsertWeightMap(0, U"sway"));
  ASSERT_TRUE(cut.Go(dst, src, 1, 0));
  const Patch &kept = *cut.out.GetPatch(0);
  ASSERT_GT(kept.positions.count, box->positions.count);  // cut vertices were added
  ASSERT_EQ(kept.weightMapCount, 1u);
  for (uint32_t t = 0; t < kept.triangles.count; ++t) {
    const uint32_t v = kept.triangles[t];
    const Patch::TexCoord expected = mapped(kept.positions[v]);
    EXPECT_NEAR(kept.texCoords[v].u, expected.u, 1e-5f) << "vertex " << v;
    EXPECT_NEAR(kept.texCoords[v].v, expected.v, 1e-5f) << "vertex " << v;
    EXPECT_NEAR(kept.weightMaps[v], weighed(kept.positions[v]), 1e-5f) << "vertex " << v;
    const Patch::Vector3 n = kept.normals[v];
    EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-4f) << "vertex " << v;
  }
}

// A post through the bottom of a wide slab crosses none of the slab's edges: the slab's face
// gets a closed loop of cut points, which is cut out through a bridge.
TEST(BooleanMeshEditor, AClosedLoopInsideAKeptFaceIsCutOut) {
  struct Row {
    const char *name;
    int dstSign, srcSign;
    bool flip;
    double volume;
  } rows[] = {
      {"the post gouged out of the slab", 1, -1, true, 100.0 - 0.5},
      {"the slab and the post joined", 1, 1, false, 100.0 + 1.0},
      {"what they share: the loop is all the slab keeps of its face", -1, -1, false, 0.5},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    S3DMeshEditor slab, post;
    AddSolid(slab, Box({0, 0, 0}, {10, 10, 1}));
    AddSolid(post, Box({2, 6, -1}, {3, 7, 0.5f}));
    BooleanRun run;
    ASSERT_TRUE(run.Go(slab, post, row.dstSign, row.srcSign, row.flip));
    EXPECT_NEAR(Volume(run.out), row.volume, 1e-3);
    EXPECT_EQ(WatertightFault(run.out), "");
  }
}

// Whether a triangle of the patch covers (x, y) at height z.
bool Covers(const Patch &patch, float x, float y, float z) {
  for (uint32_t t = 0; t + 2 < patch.triangles.count; t += 3) {
    const auto a = solid_mesh_test::PositionOf(patch, patch.triangles[t]);
    const auto b = solid_mesh_test::PositionOf(patch, patch.triangles[t + 1]);
    const auto c = solid_mesh_test::PositionOf(patch, patch.triangles[t + 2]);
    if (std::fabs(a[2] - z) > 1e-4f || std::fabs(b[2] - z) > 1e-4f || std::fabs(c[2] - z) > 1e-4f) continue;
    auto side = [&](const std::array<float, 3> &p, const std::array<float, 3> &q) {
      return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0]);
    };
    const float s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
    if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) return true;
  }
  return false;
}

TEST(BooleanMeshEditor, OnlyTheFirstOfTwoLoopsInOneFaceIsCutOut) {
  S3DMeshEditor slab, posts;
  AddSolid(slab, Box({0, 0, 0}, {10, 10, 1}));
  AddSolid(posts, Box({2, 6, -1}, {3, 7, 0.5f}));
  AddSolid(posts, Box({1, 8, -1}, {1.5f, 8.5f, 0.5f}));
  BooleanRun run;
  ASSERT_TRUE(run.Go(slab, posts, 1, 0));
  ASSERT_EQ(run.out.GetPatchCount(), 1u);
  const Patch &kept = *run.out.GetPatch(0);
  const bool first = Covers(kept, 2.5f, 6.5f, 0), second = Covers(kept, 1.25f, 8.25f, 0);
  EXPECT_NE(first, second) << "one loop is cut out, the other stays covered";
  EXPECT_TRUE(Covers(kept, 5, 2, 0));
}

TEST(BooleanMeshEditor, APositionThatIsNotFiniteRefusesTheRun) {
  S3DMeshEditor dst, src;
  AddSolid(dst, Box({0, 0, 0}, {2, 2, 2}));
  Patch *patch = AddSolid(src, Box({1, 1, 1}, {3, 3, 3}));
  patch->positions[3].y = NAN;
  patch->geometryChanged = 1;
  BooleanRun run;
  EXPECT_FALSE(run.Go(dst, src, 1, 1));
  EXPECT_TRUE(run.engine.Failed());
}

TEST(BooleanMeshEditor, CutVertexColoursBlendTheCornersIn256ths) {
  struct Row {
    const char *name;
    float u, v;
    uint32_t expected;
  } rows[] = {
      {"at the first corner", 0, 0, 0x80402010u},
      {"at the second corner", 1, 0, 0x11223344u},
      {"at the third corner", 0, 1, 0xFFFFFFFFu},
      {"half way along the first edge", 0.5f, 0, 0x4831292Au},
      // Weights round to 256 each beyond the face: the channels stop at 255.
      {"beyond the face", 1, 1, 0xFFFFFFFFu},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(S3DBooleanMeshEditor::BlendCutColour(0x80402010u, 0x11223344u, 0xFFFFFFFFu, row.u, row.v), row.expected)
        << row.name;
  }
}

// Curved operands cross in general position all over: whatever their shapes, the union and
// the intersection together hold both volumes, and the difference is the first less what
// they share.
TEST(BooleanMeshEditor, OverlappingSpheresKeepTheVolumeIdentities) {
  struct Row {
    std::array<float, 3> centre;
    float radius;
    int rings, segments;
  } rows[] = {
      {{0.7f, 0.3f, 0.2f}, 0.8f, 12, 20},
      {{-0.4f, 0.5f, -0.3f}, 1.1f, 20, 31},
      {{0.05f, 0.6f, 0.55f}, 0.7f, 10, 15},
      {{-0.52f, -0.11f, 0.37f}, 0.83f, 11, 17},
  };
  const auto first = solid_mesh_test::Sphere({0, 0, 0}, 1.0f, 16, 24);
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "second sphere at " << row.centre[0] << " " << row.centre[1] << " "
                                    << row.centre[2] << ", radius " << row.radius);
    const auto second = solid_mesh_test::Sphere(row.centre, row.radius, row.rings, row.segments);
    double volumes[3];
    const int signs[3][2] = {{1, 1}, {-1, -1}, {1, -1}};
    for (int i = 0; i < 3; ++i) {
      S3DMeshEditor a, b;
      AddSolid(a, first);
      AddSolid(b, second);
      BooleanRun run;
      ASSERT_TRUE(run.Go(a, b, signs[i][0], signs[i][1], i == 2));
      volumes[i] = Volume(run.out);
      EXPECT_EQ(WatertightFault(run.out), "") << "operation " << i;
    }
    S3DMeshEditor a, b;
    AddSolid(a, first);
    AddSolid(b, second);
    const double va = Volume(a), vb = Volume(b);
    EXPECT_GT(volumes[1], 0.05);
    EXPECT_NEAR(volumes[0] + volumes[1], va + vb, 1e-3);
    EXPECT_NEAR(volumes[2], va - volumes[1], 1e-3);
  }
}

// Chain building on one face of a buffer: the piercing points' edge faces decide which chain a
// point continues, a point that continues two chains joins them, and chains whose interior ends
// meet within the tolerance are joined before the face is split.
struct OneFace {
  OneFace() {
    engine.BeginRun();
    buffer.merged.indexCount = 3;
    buffer.chains.assign(1, S3DBooleanMeshEditor::CutChain{nullptr, nullptr, nullptr});
  }
  void Pierce(float x, const int64_t *faces) {
    const float point[3] = {x, 0.0f, 0.0f};
    engine.AddPiercingCutPoint(buffer, 0, point, 0.25f, 0.25f, &other, 0, 1, faces);
  }
  // Each chain's points by their x, chains separated by "|".
  std::string Chains() const {
    std::string out;
    for (const S3DBooleanMeshEditor::CutChain *c = &buffer.chains[0]; c != nullptr; c = c->next) {
      if (!out.empty()) out += "|";
      for (const S3DBooleanMeshEditor::CutPoint *p = c->head; p != nullptr; p = p->next) {
        out += std::to_string(static_cast<int>(p->position[0] * 1000.0f)) + " ";
        if (p == c->tail) break;
      }
    }
    return out;
  }
  S3DBooleanMeshEditor engine;
  S3DBooleanMeshEditor::MeshWorkBuffer buffer, other;
};

TEST(BooleanMeshEditor, PiercingPointsContinueAndJoinTheChainsTheirEdgesShareAFaceWith) {
  static const int64_t a[2] = {0, 1}, b[2] = {5, 6}, bridge[2] = {1, 5}, far[2] = {8, -1};
  OneFace face;
  face.Pierce(0.001f, a);
  face.Pierce(0.002f, b);
  face.Pierce(0.009f, far);
  EXPECT_EQ(face.Chains(), "1 |2 |9 ");
  // Shares face 1 with the first chain's tail and face 5 with the second's: one chain.
  face.Pierce(0.003f, bridge);
  EXPECT_EQ(face.Chains(), "1 3 2 |9 ");
}

TEST(BooleanMeshEditor, ChainsWhoseInteriorEndsMeetWithinTheToleranceAreJoined) {
  static const int64_t a[2] = {0, 1}, b[2] = {5, 6}, c[2] = {8, 9};
  const struct {
    float tolerance;
    const char *chains;
  } rows[] = {{0.0015f, "1 2 |5 "}, {0.0005f, "1 |2 |5 "}};
  for (const auto &row : rows) {
    OneFace face;
    face.Pierce(0.001f, a);
    face.Pierce(0.002f, b);
    face.Pierce(0.005f, c);
    face.engine.JoinCutChains(face.buffer.chains[0], row.tolerance);
    EXPECT_EQ(face.Chains(), row.chains) << row.tolerance;
  }
}

}  // namespace
