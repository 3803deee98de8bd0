// The beam renderer read with a bullet item and a mesh buffer from scene-file text: its table,
// the profile along each beam, the bands and tubes it builds into the mesh buffer, and the
// lightning strands it keeps on the bullets.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "scene3d/items/bullets/s3d_bullet_item_serializer.h"
#include "scene3d/items/bullets/s3d_bullet_render_controller.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "sdl3/internal/sdl_clock.h"
#include "tests/scene3d/items/items_test_support.h"
#include "tests/scene3d/meshes/mesh_controller_support.h"

namespace {

using Beam = MovenaGL::S3DBulletRenderController;
using MovenaGL::S3DBulletItemInterface;
using MovenaGL::S3DBulletItemSerializer;
using MovenaGL::S3DMeshBufferItemSerializer;
using MovenaGL::S3DSceneComposer;
using Bullet = S3DBulletItemInterface::Bullet;

// Fires bullets along +x, steps them a second at a time to lay down a known track, and reads back
// the geometry that the beam renderers of the bullet item leave in a mesh buffer. Make builds both
// items from scene-file text, FireAndStep lays the track, and Drawn empties the buffer, draws and
// returns the meshes, in that order. As the bullet moves one unit a step, positions, widths and
// colours can be compared with numbers worked out by hand. Strands of lightning are also read
// straight from the bullet, where they are kept between steps.
constexpr double kBeamIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// With the identity matrix and no offset, track points stay at plain multiples of the velocity:
// after eleven steps the newest one is at x = 11.
constexpr double kBeamOrigin[3] = {0, 0, 0};

// The fixture holds one bullet item and one mesh buffer at a time. Further renderers, bullet
// settings and items come in as text, so a test can also name a target of the wrong kind.
class BeamRenderer : public items_test::ComposedItems {
 protected:
  void SetUp() override {
    // The base has to run first, as the manager it prepares takes the extra item class. The class
    // must be known before Make builds a text that contains a mesh_buffer.
    ComposedItems::SetUp();
    manager.RegisterItemClass({L"mesh_buffer", &S3DMeshBufferItemSerializer::kClassRecord});
  }

  // The bullet item "b" with the renderers given, and the mesh buffer "mb".
  void Make(const std::string &renderers, const std::string &settings = "<max_track_count value=\"12\"/><bullet_life value=\"1000\"/>",
            const std::string &others = "") {
    // The mesh buffer follows the bullet item in the text, so a renderer's target is named before
    // it has been read; the link still has to be found once the composition is built.
    composition = Build("<bullet id=\"b\">" + settings + "<controllers>" + renderers + "</controllers></bullet>" +
                        "<mesh_buffer id=\"mb\"/>" + others);
    ASSERT_NE(composition, nullptr);
    bullets = Find<S3DBulletItemSerializer>(*composition, L"b");
    mesh = Find<S3DMeshBufferItemSerializer>(*composition, L"mb");
    ASSERT_NE(bullets, nullptr);
    ASSERT_NE(mesh, nullptr);
  }
  // The index counts controllers of all kinds in the order of the text, so a bullet_drawer between
  // two beam renderers puts the second one at 2.
  Beam *Renderer(int64_t index = 0) {
    S3DSceneComposer::Controller *c = bullets->GetControllerAt(index);
    return c != nullptr ? BSLCast<Beam>(static_cast<BSLObject *>(c)) : nullptr;
  }
  // A bullet from the origin along +x, stepped a second at a time: track[i] = (steps - i, 0, 0).
  Bullet *FireAndStep(int steps, uint32_t alpha = 255) {
    // The track holds one point more than the steps taken, up to max_track_count: one step gives
    // two points, and eleven fill the fixture's default of twelve.
    const double at[3] = {0, 0, 0}, velocity[3] = {1, 0, 0};
    Bullet *bullet = bullets->FireBullet(at, velocity, nullptr, nullptr, 1);
    for (int i = 0; i < steps; ++i) bullets->ProgressBullets(nullptr, kBeamIdentity, kBeamOrigin, 1.0f);
    // Written straight to the bullet after the last step, so it affects the drawing and not how
    // the track came about.
    bullet->alpha = alpha;
    return bullet;
  }
  std::vector<mesh_controller_test::Mesh> Drawn() {
    // Cleared first, so that the result holds this draw alone and a test may call Drawn
    // repeatedly.
    mesh->GetSlotBuffer(0)->ClearBuffer();
    bullets->DrawBullets(nullptr);
    return mesh_controller_test::ReadMeshes(mesh->GetSlotBuffer(0));
  }

  std::unique_ptr<S3DSceneComposer::Composition> composition;
  // Both pointers refer to items owned by the composition and are renewed by Make.
  S3DBulletItemSerializer *bullets = nullptr;
  S3DMeshBufferItemSerializer *mesh = nullptr;
};

TEST_F(BeamRenderer, ANewRendererHas44ParametersAndTheGradientFollowsTheDivision) {
  Make("<beam_renderer id=\"r\"><render_target value=\"mb\"/></beam_renderer>");
  Beam *beam = Renderer();
  ASSERT_NE(beam, nullptr);
  EXPECT_EQ(beam->GetRenderTarget(), mesh);
  // There are 28 fixed parameters and four for each colour level: 28 + 4 x 4 = 44. Level n starts
  // at 28 + 4n and holds its position, opacity, multiply colour and add colour in that order, so
  // color_level1 is 32 and color_add3 is 28 + 12 + 3 = 43.
  ASSERT_EQ(beam->GetParameterCount(), 44u);
  EXPECT_EQ(beam->FindParameter(L"color_add3"), 43);
  EXPECT_EQ(beam->FindParameter(L"color_level1"), 32);
  EXPECT_EQ(composer_test::Utf8(SSystem::SString(beam->GetParameterFriendlyName(41))), "不透明度[3]");
  EXPECT_EQ(composer_test::Utf8(SSystem::SString(beam->GetParameterCategoryName(2))), "ビーム色設定");
  EXPECT_EQ(beam->GetParameterFlags(29), 0x2041u);
  const S3DSceneComposer::Vector3 cyan = beam->GetVectorValue(35);
  EXPECT_EQ(std::vector<double>(cyan.v, cyan.v + 3), (std::vector<double>{0, 255, 255}));  // level 1's add
  EXPECT_NEAR(beam->GetRealValue(32), 0.25, 1e-7);

  // 4 -> 2 drops 36-43 with their sequencers and keeps levels 0 and 1.
  ASSERT_NE(beam->GetOrCreateParameterSequencer(40), nullptr);
  // One sequencer sits on a parameter of level 3, which the shrink removes, and one on level 1,
  // which it keeps. The first must not reappear when the division grows past its index again.
  ASSERT_NE(beam->GetOrCreateParameterSequencer(33), nullptr);
  beam->SetIntegerValue(Beam::indexColorDivision, 2);
  EXPECT_EQ(beam->GetParameterCount(), 36u);
  EXPECT_EQ(beam->FindParameter(L"color_level2"), -1);
  EXPECT_NE(beam->GetParameterSequencer(33), nullptr);
  EXPECT_NEAR(beam->GetRealValue(32), 0.25, 1e-7);
  // Up to 6: levels 4 and 5 are black, transparent, at 0; level 2 comes back zeroed too.
  beam->SetIntegerValue(Beam::indexColorDivision, 6);
  // Six levels make 28 + 4 x 6 = 52 parameters. Index 36 is the position of level 2, 44 and 48
  // those of levels 4 and 5, and 50 the multiply colour of level 5.
  EXPECT_EQ(beam->GetParameterCount(), 52u);
  EXPECT_EQ(beam->GetParameterSequencer(40), nullptr);
  for (int64_t index : {36, 37, 44, 48, 49}) EXPECT_EQ(beam->GetRealValue(index), 0) << index;
  const S3DSceneComposer::Vector3 black = beam->GetVectorValue(50);
  EXPECT_EQ(std::vector<double>(black.v, black.v + 3), (std::vector<double>{0, 0, 0}));

  // Colours round and clamp; a multiply colour keeps its alpha.
  beam->SetRealValue(Beam::indexBaseColorAlpha, 0.5);
  // 300 is cut to 255, -5 to 0, and 128.4 rounds to 128. The alpha is held as a byte too: 0.5 x
  // 255 = 127.5 becomes 128, which reads back as 128 / 255, about 0.502.
  beam->SetVectorValue(Beam::indexBaseColorMul, {{300, -5, 128.4}});
  const S3DSceneComposer::Vector3 mul = beam->GetVectorValue(Beam::indexBaseColorMul);
  EXPECT_EQ(std::vector<double>(mul.v, mul.v + 3), (std::vector<double>{255, 0, 128}));
  EXPECT_NEAR(beam->GetRealValue(Beam::indexBaseColorAlpha), 128 / 255.0, 1e-12);
}

TEST_F(BeamRenderer, TheShapeDecidesWhichParametersTheSceneFileKeeps) {
  // The second value differs only in its capital letter. Names are matched exactly, so it is
  // refused and the first one stays.
  Make("<beam_renderer id=\"r\"><shape_type value=\"tube\"/><shape_type value=\"Tube\"/></beam_renderer>");
  Beam *beam = Renderer();
  EXPECT_STREQ(beam->GetStringValue(Beam::indexShapeType), L"tube");
  // A tube takes the base colours and a division around its axis, while a band takes the colour
  // levels and the depth bias. Indices 40 and 43 belong to level 3, which exists at the default
  // division of four.
  struct Row {
    const wchar_t *shape;
    int64_t index;
    bool active;
  } rows[] = {{L"tube", Beam::indexZBias, false},       {L"tube", Beam::indexColorDivision, false},
              {L"tube", 40, false},                     {L"tube", Beam::indexBaseColorMul, true},
              {L"tube", Beam::indexHDivision, true},    {L"band", Beam::indexHDivision, false},
              {L"band", Beam::indexBaseColorAdd, false}, {L"band", 43, true},
              {L"band", Beam::indexZBias, true}};
  for (const Row &row : rows) {
    beam->SetStringValue(Beam::indexShapeType, row.shape);
    EXPECT_EQ(beam->IsParameterActive(row.index), row.active) << row.index;
  }
}

TEST_F(BeamRenderer, TheProfileThinsAndFadesTheBeamFromItsHead) {
  Make("<beam_renderer id=\"r\"/>");
  Beam *beam = Renderer();
  // From delta 0 to 1 the thickness grows from 0 to 1, by 4 it has shrunk to 0.8, and by 10 to 0.
  // The opacity is full up to 4 and then falls to 0 at 10: at 5, five sixths of 256 is 213.3, so
  // 213. Past the end the thickness is 0 but the opacity is back at its full scale.
  struct Row {
    double delta;
    uint32_t scale;
    float thickness;
    uint32_t opacity;
  } rows[] = {{0, 256, 0, 256},     {1, 256, 1, 256},   {2, 256, 0.93333f, 256}, {4, 256, 0.8f, 256},
              {5, 256, 0.66667f, 213}, {7, 256, 0.4f, 128}, {9, 256, 0.13333f, 43}, {10, 256, 0, 0},
              {11, 256, 0, 256},    {3, 1, 0.86667f, 1}, {7, 1, 0.4f, 1}};
  for (const Row &row : rows) {
    // Neither starting value is a possible result, so an output that was not written shows up.
    float thickness = -1;
    uint32_t opacity = 999;
    beam->EvaluateProfile(row.delta, 2.0f, row.scale, thickness, opacity);
    // The base thickness passed in is 2, so it doubles the shares in the table.
    EXPECT_NEAR(thickness, 2 * row.thickness, 1e-4) << row.delta;
    EXPECT_EQ(opacity, row.opacity) << row.delta << " of " << row.scale;
  }
  // Equal indices make an empty segment whose points take its start.
  beam->SetIntegerValue(Beam::indexHeadIndex, 0);
  // With a segment of no length there is nothing to interpolate over. The start values must come
  // through as they are: 0.3, and 0.5 x 256 = 128.
  beam->SetRealValue(Beam::indexTopThickness, 0.3);
  beam->SetRealValue(Beam::indexTopAlpha, 0.5);
  float thickness = 0;
  uint32_t opacity = 0;
  beam->EvaluateProfile(0, 1.0f, 256, thickness, opacity);
  EXPECT_FLOAT_EQ(thickness, 0.3f);
  EXPECT_EQ(opacity, 128u);
}

TEST_F(BeamRenderer, ALongTrackDrawsABandOverItsTenNewestPointsWithTheProfilesOpacity) {
  Make("<beam_renderer id=\"r\"><render_target value=\"mb\"/></beam_renderer>");
  // Eleven steps leave twelve points, two more than the band may use, so the two oldest are left
  // out.
  FireAndStep(11);
  const std::vector<mesh_controller_test::Mesh> meshes = Drawn();
  ASSERT_EQ(meshes.size(), 1u);
  const mesh_controller_test::Mesh &band = meshes[0];
  // Four colour levels are mirrored about the centre line, which they share: 2 x 4 - 1 = 7
  // vertices across. In a row, vertex 3 is the centre, and 0 and 6 are the edges.
  ASSERT_EQ(band.vertices, 70u);  // 10 points, 7 vertices across
  const uint32_t alphas[10] = {255, 255, 255, 255, 255, 213, 171, 128, 85, 43};
  // These are half widths, from the centre line to one edge, and follow the thickness of the
  // profile point by point.
  const float widths[10] = {0, 1, 0.93333f, 0.86667f, 0.8f, 0.66667f, 0.53333f, 0.4f, 0.26667f, 0.13333f};
  for (uint32_t i = 0; i < 10; ++i) {
    const uint32_t centre = 7 * i + 3;
    EXPECT_FLOAT_EQ(band.Position(centre)[0], 11.0f - static_cast<float>(i)) << i;
    EXPECT_NEAR(std::fabs(band.Position(centre + 3)[1]), widths[i], 1e-4) << i;
    // A vertex has two colour words, the multiply colour at 2v with the opacity in its top byte,
    // and the add colour at 2v + 1. A full opacity of 256 is stored as 255.
    for (uint32_t v = 7 * i; v < 7 * i + 7; ++v) EXPECT_EQ(band.colours[2 * v] >> 24, alphas[i]) << v;
  }
  // Across the width: white added at the centre, cyan, blue, nothing at the edges.
  const uint32_t adds[4] = {0xFFFFFF, 0x00FFFF, 0x0000FF, 0};
  for (uint32_t j = 0; j < 4; ++j) {
    EXPECT_EQ(band.colours[2 * (3 + j) + 1], adds[j]) << j;
    EXPECT_EQ(band.colours[2 * (3 - j) + 1], adds[j]) << j;
    EXPECT_EQ(band.colours[2 * (3 + j)] & 0xFFFFFFu, 0xFFFFFFu) << j;
  }
}

TEST_F(BeamRenderer, PointCountsOpacityScalesAndShapesOfWhatIsDrawn) {
  // A band has 7 vertices a point: 70 for ten points, 21 for three, 14 for the two of a single
  // step. One point or one colour level gives no surface, so nothing is drawn. The tube has 8 x
  // (10 + 2 x 4) = 144. A bullet with alpha 0 still draws, at an opacity of 1. A centreAlpha of 0
  // means that the colour is not looked at.
  struct Row {
    const char *settings;
    int steps;
    uint32_t alpha;
    uint32_t vertices;
    uint32_t centreAlpha;  // of the third point
  } rows[] = {
      {"", 11, 255, 70, 255},
      {"", 11, 0, 70, 1},
      {"<end_index value=\"3\"/>", 11, 255, 21, 255},
      {"<end_index value=\"1\"/>", 11, 255, 0, 0},
      {"", 1, 255, 14, 0},
      {"<color_division value=\"1\"/>", 11, 255, 0, 0},
      // Eight around, four rings a cap at both ends.
      {"<shape_type value=\"tube\"/><h_division value=\"8\"/>", 11, 255, 8 * (10 + 8), 0},
      {"<shape_type value=\"tube\"/><h_division value=\"1\"/>", 11, 255, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.settings);
    Make("<beam_renderer id=\"r\"><render_target value=\"mb\"/>" + std::string(row.settings) + "</beam_renderer>");
    FireAndStep(row.steps, row.alpha);
    const std::vector<mesh_controller_test::Mesh> meshes = Drawn();
    EXPECT_EQ(mesh_controller_test::TotalVertices(meshes), row.vertices);
    if (row.centreAlpha != 0 && !meshes.empty()) {
      // The third point starts at vertex 14, so its centre is vertex 17 and its multiply colour is
      // word 34.
      EXPECT_EQ(meshes[0].colours[2 * (7 * 2 + 3)] >> 24, row.centreAlpha);
    }
  }
}

TEST_F(BeamRenderer, ATubeTakesTheBaseColourAndOnlyAMeshBufferIsDrawnInto) {
  Make("<beam_renderer id=\"r\"><render_target value=\"mb\"/><shape_type value=\"tube\"/>"
       "<top_cap value=\"false\"/><tail_cap value=\"false\"/><h_division value=\"4\"/></beam_renderer>"
       "<beam_renderer id=\"q\"><render_target value=\"bb\"/></beam_renderer>",
       "<max_track_count value=\"12\"/><bullet_life value=\"1000\"/>", "<billboard id=\"bb\"/>");
  FireAndStep(11);
  const std::vector<mesh_controller_test::Mesh> meshes = Drawn();
  // Without caps there is one ring of four vertices for each of the ten points.
  ASSERT_EQ(mesh_controller_test::TotalVertices(meshes), 40u);
  // Vertex 8 opens the third ring, where the profile is still fully opaque.
  EXPECT_EQ(meshes[0].colours[2 * 8] >> 24, 255u);
  EXPECT_EQ(meshes[0].colours[2 * 8 + 1], 0x808080u);
  // The billboard is linked, never drawn into.
  EXPECT_NE(Renderer(1)->GetLinkedItem(), nullptr);
  EXPECT_EQ(Renderer(1)->GetRenderTarget(), nullptr);
  // The name did lead to an item, so the link does not count as unresolved, although the item
  // cannot be drawn into. Further down, a name that leads nowhere sets the bit.
  EXPECT_EQ(Renderer(1)->CollectSequenceFlags(0, nullptr, 2) & 2, 0u);
  // A mesh buffer that is not refilled every frame is left alone.
  mesh->SetStringValue(S3DMeshBufferItemSerializer::indexDynamicMesh, L"updatable");
  EXPECT_TRUE(Drawn().empty());
  Renderer()->SetStringValue(Beam::indexRenderTarget, L"nowhere");
  EXPECT_EQ(Renderer()->GetRenderTarget(), nullptr);
  EXPECT_EQ(Renderer()->CollectSequenceFlags(0, nullptr, 2) & 2, 2u);
}

TEST_F(BeamRenderer, TwoRenderersOfTwoStrandsTakeSlotsZeroToOneAndTwoToThree) {
  // The plain drawer in the middle takes no strands, so the second beam renderer starts at 2 and
  // not at its own place in the list.
  Make("<beam_renderer id=\"r\"><render_target value=\"mb\"/><thunder_count value=\"2\"/></beam_renderer>"
       "<bullet_drawer id=\"d\"/>"
       "<beam_renderer id=\"s\"><render_target value=\"mb\"/><thunder_count value=\"2\"/></beam_renderer>");
  Bullet *bullet = FireAndStep(3);
  EXPECT_EQ(Renderer(0)->GetThunderOffset(), 0u);
  EXPECT_EQ(Renderer(2)->GetThunderOffset(), 2u);
  Beam::ThunderInstance *instance = Beam::FindThunderInstance(bullet);
  ASSERT_NE(instance, nullptr);
  // Both renderers share one instance on the bullet, which is why their offsets must not overlap:
  // 2 + 2 strands in four places.
  ASSERT_EQ(instance->contexts.size(), 4u);
  uint64_t points = 0;
  for (const auto &strand : instance->contexts) {
    ASSERT_NE(strand, nullptr);
    EXPECT_GE(strand->points.count, 2u);
    points += strand->points.count;
  }
  // Four strands drawn, one band of 7 vertices across each.
  EXPECT_EQ(mesh_controller_test::TotalVertices(Drawn()), 7 * points);

  // A bullet with every attached slot taken gets no strands and is not drawn.
  bullets->RemoveAllBullets();
  // Fired but not stepped, so that the slots are taken before the first step looks for room to
  // attach the strands.
  Bullet *full = FireAndStep(0);
  for (uint64_t i = 0; i < S3DBulletItemInterface::kAttachedSlots; ++i) full->attached[i] = new BSLObject;
  // The count has to go along with the pointers, as the bullet would otherwise still appear to
  // have free slots.
  full->attachedCount = S3DBulletItemInterface::kAttachedSlots;
  bullets->ProgressBullets(nullptr, kBeamIdentity, kBeamOrigin, 1.0f);
  EXPECT_EQ(Beam::FindThunderInstance(full), nullptr);
  EXPECT_TRUE(Drawn().empty());
}

// A clock that moves only when told to. A delay adds its nanoseconds at once instead of waiting,
// so the tick count a renderer is seeded from is known.
uint64_t g_beamClockNs = 0;
Uint64 BeamClockNow() { return g_beamClockNs; }
void BeamClockDelay(Uint64 ns) { g_beamClockNs += ns; }
const sdl3::ClockSource kBeamClock = {BeamClockNow, BeamClockDelay};

TEST_F(BeamRenderer, TheTrailIsSeededFromTheTickClockAndJitteredByTheSceneGenerator) {
  g_beamClockNs = 1000000;  // 1 ms
  const sdl3::ClockSource *previous = sdl3::SetClockSourceForTesting(&kBeamClock);
  Make("<beam_renderer id=\"r\"><render_target value=\"mb\"/><thunder_count value=\"1\"/></beam_renderer>");
  // The real clock returns as soon as the renderer exists, because the seed is taken when it is
  // made; the state of 1 below comes from the 1 ms set above.
  sdl3::SetClockSourceForTesting(previous);
  Beam *beam = Renderer();
  ASSERT_EQ(beam->GetRandomState(), 1u);
  Bullet *bullet = FireAndStep(1);
  // The same strand made by hand from the same seed; its first draw is 9,685,638.
  int32_t seed = 1;
  // These have to match the renderer's default jitter settings, or the strand made by hand would
  // leave the same random sequence at different points.
  const MovenaGL::S3DMeshShaper::ThunderParams jitter{0.5, 0.5, 1.0, 5.0};
  MovenaGL::S3DMeshShaper::ThunderContext strand;
  const double start[3] = {0, 0, 0}, head[3] = {1, 0, 0};
  // Begin and AddPoint advance the state they are given, so they work on a copy and the seed is
  // still 1 for the check of the first draw: 1 x 251 + 9,685,387.
  int32_t first = seed;
  strand.Begin(first, start, jitter);
  EXPECT_EQ(static_cast<uint32_t>(seed) * 251u + 9685387u, 9685638u);
  strand.AddPoint(first, head, jitter);
  seed = first;
  const auto &made = Beam::FindThunderInstance(bullet)->contexts.at(0);
  ASSERT_EQ(made->points.count, strand.points.count);
  for (uint32_t k = 0; k < strand.points.count; ++k) {
    // The bullet flies along x, so the sideways jitter shows in y and z.
    EXPECT_FLOAT_EQ(made->points.items[k].y, strand.points.items[k].y) << k;
    EXPECT_FLOAT_EQ(made->points.items[k].z, strand.points.items[k].z) << k;
  }
  // Equal states at the end mean that the renderer drew as many numbers as the strand made by
  // hand, and not one more.
  EXPECT_EQ(beam->GetRandomState(), static_cast<uint32_t>(seed));
}

TEST_F(BeamRenderer, CountsFromTheSceneFileAreBounded) {
  struct Row {
    const char *settings;
  } rows[] = {{"<color_division value=\"-1\"/>"},       {"<color_division value=\"2147483648\"/>"},
              {"<color_division value=\"1000000000\"/>"}, {"<thunder_count value=\"1000000000\"/>"},
              {"<thunder_count value=\"-1\"/>"},          {"<end_index value=\"2147483647\"/>"},
              {"<end_index value=\"-2147483647\"/><head_index value=\"-5\"/>"},
              {"<shape_type value=\"tube\"/><h_division value=\"1000000000\"/>"},
              {"<shape_type value=\"tube\"/><h_division value=\"4096\"/><cap_division value=\"4096\"/>"},
              {"<shape_type value=\"tube\"/><cap_division value=\"-1\"/>"},
              // About 860,000 vertices a bullet: the second passes the draw's budget.
              {"<shape_type value=\"tube\"/><h_division value=\"4096\"/><cap_division value=\"100\"/>"}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.settings);
    // A track of up to 1024 points keeps the bullet item from hiding an end index that is not
    // bounded.
    Make("<beam_renderer id=\"r\"><render_target value=\"mb\"/>" + std::string(row.settings) + "</beam_renderer>",
         "<max_track_count value=\"1024\"/><bullet_life value=\"1000\"/>");
    Beam *beam = Renderer();
    EXPECT_LE(beam->GetColorDivision(), static_cast<uint64_t>(Beam::kMaxColorDivision));
    EXPECT_LE(beam->GetParameterCount(), static_cast<uint64_t>(Beam::kFixedParameters + 4 * Beam::kMaxColorDivision));
    EXPECT_GE(beam->GetIntegerValue(Beam::indexThunderCount), 0);
    EXPECT_LE(beam->GetIntegerValue(Beam::indexThunderCount), Beam::kMaxThunderCount);
    // A step moves all live bullets, so the first ends with 42 steps behind it. With 4096 vertices
    // around and 100 rings a cap, its ten points alone take 4096 x (10 + 2 x 100) = 860,160
    // vertices.
    for (int i = 0; i < 3; ++i) FireAndStep(i == 0 ? 40 : 1);
    // The budget covers the whole draw, all three bullets together, and not a single beam.
    EXPECT_LE(mesh_controller_test::TotalVertices(Drawn()), Beam::kMaxDrawVertices);
  }
}

}  // namespace
