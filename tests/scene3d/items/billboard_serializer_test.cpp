// The billboard item of a composition: its scene-file form, the image it binds through the
// composer, the mesh target it waits for, and the sprites other objects queue into it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/billboards/s3d_billboard_serializer.h"
#include "scene3d/items/cameras/s3d_dynamic_camera.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/scene/s3d_scene.h"
#include "scene_frame_support.h"
#include "scene_test_support.h"
#include "system/object/s_smart_object.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"
#include "tests/scene3d/meshes/mesh_controller_support.h"

namespace {

using composer_test::FirstElement;
using composer_test::XmlText;
using MovenaGL::S3DBillboardSerializer;
using MovenaGL::S3DCompositionManager;
using MovenaGL::S3DMeshBufferItemSerializer;
using MovenaGL::S3DScene;
using MovenaGL::S3DSceneComposer;
using Vector3 = S3DSceneComposer::Vector3;

// Fixture for the tests that follow. Build parses item markup into a composition whose composer
// holds an image under the id "pic", Billboard finds an item in it, and the test then drives that
// item by hand: setters first, then PrepareInScene to queue sprites, then Draw or OnRenderPhase to
// emit them into a recording context or a mesh buffer. Tests that need no image or mesh target use
// a bare S3DBillboardSerializer with no composition around it.
class BillboardItem : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    scene_test::SceneTest::SetUp();
    composer.reset(manager.CreateComposer());
  }

  // A composition holding the given children, with the image "pic" of w x h in its composer.
  std::unique_ptr<S3DSceneComposer::Composition> Build(const std::string &children, uint32_t w = 200,
                                                        uint32_t h = 100) {
    auto *image = new MovenaGL::MGLImage;
    // Without a buffer the image answers no size: 0 x 0.
    if (w != 0 && h != 0) scene_test::MakeImage(*image, w, h);
    // The image has to be in the composer under this id before a test sets indexImage to "pic",
    // because the item looks its image up by name. A further Build sets the same id again.
    composer->GetResourceAssets().SetResource(
        L"pic", new S3DSceneComposer::ResourceContainer(new SSystem::SSmartObject(static_cast<BSLObject *>(image)),
                                                        L"image", nullptr, nullptr, nullptr));
    info = std::make_unique<S3DSceneComposer::CompositionInfo>();
    SSystem::SXMLDocument document;
    // The parsed element is copied into the info while the local document is still alive. If the
    // markup yields no element, the info keeps an empty space and the tests notice when their
    // items are not found.
    const SSystem::SXMLDocument *space = FirstElement(document, "<space id=\"\"><children>" + children +
                                                                    "</children></space>");
    if (space != nullptr) info->space.CopyFrom(*space);
    // The info stays with the fixture while the caller owns the composition. Another Build
    // replaces the info, so a test that builds in a loop lets the earlier composition go first.
    return std::unique_ptr<S3DSceneComposer::Composition>(composer->CreateComposition(info.get(), nullptr, 0));
  }

  // Answers null both when no item has the id and when the item found is not a billboard, so one
  // null check in the test covers both cases.
  static S3DBillboardSerializer *Billboard(S3DSceneComposer::Composition &composition, const wchar_t *id) {
    BSLObject *found = composition.FindItemByPath(id);
    return found != nullptr ? BSLCast<S3DBillboardSerializer>(found) : nullptr;
  }

  // Members are destroyed in reverse order: the info goes first, then the composer, and last the
  // manager that created it. Keep the manager declared ahead of the composer.
  S3DCompositionManager manager;
  std::unique_ptr<S3DSceneComposer> composer;
  std::unique_ptr<S3DSceneComposer::CompositionInfo> info;
};

TEST_F(BillboardItem, ANewBillboardWritesItsOwnDefaultsWithoutTheCommonOnesItIgnores) {
  S3DBillboardSerializer billboard;
  SSystem::SXMLDocument element;
  ASSERT_EQ(billboard.WriteXML(nullptr, element, false), 0u);
  const std::string text = XmlText(element);
  EXPECT_NE(text.find("<billboard "), std::string::npos) << text;
  EXPECT_NE(text.find("no_z_write"), std::string::npos) << text;
  EXPECT_NE(text.find("billboard_normal"), std::string::npos) << text;
  // The quotes around zoom are part of the search text, so a longer attribute or element name that
  // merely contains the word does not count as a match.
  for (const char *absent : {"\"zoom\"", "color_mul", "color_add", "use_collision", "hide_near", "hide_far",
                             "force_toon", "free_border"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in " << text;
  }
  const Vector3 normal = billboard.GetVectorValue(S3DBillboardSerializer::indexNormal);
  EXPECT_EQ(normal.v[2], -1);
  EXPECT_STREQ(billboard.GetStringValue(17), L"static_item1");
  EXPECT_EQ(billboard.GetIntegerValue(18), 4);

  // Changed settings read back the same.
  billboard.SetRealValue(S3DBillboardSerializer::indexCenterX, 0.25);
  billboard.SetRealValue(S3DBillboardSerializer::indexAngle, 30);
  billboard.SetBooleanValue(S3DBillboardSerializer::indexAutoDirection, false);
  billboard.SetVectorValue(S3DBillboardSerializer::indexNormal, Vector3{{0, 1, 0}});
  billboard.SetStringValue(S3DBillboardSerializer::indexZOperation, L"no_z_operation");
  SSystem::SXMLDocument changed;
  ASSERT_EQ(billboard.WriteXML(nullptr, changed, false), 0u);
  S3DBillboardSerializer copy;
  SSystem::SXMLDocument document;
  // The copy is read from the text form, not from the element tree just written, so both the
  // writing and the parsing of each value are covered.
  const SSystem::SXMLDocument *read = FirstElement(document, XmlText(changed));
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(copy.ReadXML(nullptr, nullptr, nullptr, *read), 0u);
  // 0.25 is exact in binary and can be compared as such, while the angle below is allowed a small
  // error from its way through the text.
  EXPECT_DOUBLE_EQ(copy.GetRealValue(S3DBillboardSerializer::indexCenterX), 0.25);
  EXPECT_NEAR(copy.GetRealValue(S3DBillboardSerializer::indexAngle), 30, 1e-4);
  EXPECT_FALSE(copy.GetBooleanValue(S3DBillboardSerializer::indexAutoDirection));
  EXPECT_EQ(copy.GetVectorValue(S3DBillboardSerializer::indexNormal).v[1], 1);
  EXPECT_STREQ(copy.GetStringValue(S3DBillboardSerializer::indexZOperation), L"no_z_operation");
  // The whole flag word is compared, not one bit: choosing no_z_operation must also have cleared
  // the no_z_write state that a new billboard starts with.
  EXPECT_EQ(copy.renderFlags_, uint64_t{S3DBillboardSerializer::flagNoZOperation});
}

TEST_F(BillboardItem, ZOperationAndTransparencyReadBackAsStored) {
  S3DBillboardSerializer billboard;
  const struct {
    const wchar_t *set;
    const wchar_t *read;
    uint64_t flags;
  } zRows[] = {
      {L"no_z_write", L"no_z_write", 0x40000},
      {L"z_write", L"z_write", 0},
      {L"no_z_operation", L"no_z_operation", 0x20000},
      {L"NO_Z_WRITE", L"z_write", 0},
      {nullptr, L"z_write", 0},
  };
  // One billboard serves all rows, so a row also proves that the bit set by the row before is
  // gone: 0x40000 must vanish for z_write, and 0x20000 must vanish once NO_Z_WRITE is set. That
  // row also shows that names match by exact case, and an unknown or null name falls back to
  // z_write.
  for (const auto &row : zRows) {
    billboard.SetStringValue(S3DBillboardSerializer::indexZOperation, row.set);
    EXPECT_STREQ(billboard.GetStringValue(S3DBillboardSerializer::indexZOperation), row.read);
    // 0x60000 covers both depth bits, 0x40000 and 0x20000, and leaves the other render flags out
    // of the comparison.
    EXPECT_EQ(billboard.renderFlags_ & 0x60000, row.flags);
  }
  // The value is kept in steps of 1/256 and clamped to 0..1. 0.3 x 256 is 76.8, which rounds to 77
  // and reads back as 77/256, about 0.3008; 0.5 is exactly 128/256 and survives unchanged; -1 and
  // 2 end at the limits.
  const struct {
    double set, read;
  } alphaRows[] = {{0.5, 0.5}, {0.3, 77.0 / 256}, {-1, 0}, {2, 1}};
  for (const auto &row : alphaRows) {
    billboard.SetRealValue(3, row.set);
    EXPECT_DOUBLE_EQ(billboard.GetRealValue(3), row.read) << row.set;
  }
}

TEST_F(BillboardItem, TheImageBindsThroughTheComposerAndSetsAnchorAndPixelScale) {
  auto composition = Build("<billboard id=\"b\"/><billboard id=\"c\"/>");
  ASSERT_NE(composition, nullptr);
  S3DBillboardSerializer *b = Billboard(*composition, L"b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetImage(), nullptr);
  b->SetStringValue(S3DBillboardSerializer::indexImage, L"pic");
  ASSERT_NE(b->GetImage(), nullptr);
  ASSERT_TRUE(b->PrepareImageScale());
  // With a 200 x 100 image the anchor is the middle, 200 / 2 = 100 and 100 / 2 = 50. Both axes
  // share the factor 1/200, which keeps the proportions: the image comes out 1 wide and 0.5 high
  // before any other zoom.
  EXPECT_FLOAT_EQ(b->billboard_.centre[0], 100);
  EXPECT_FLOAT_EQ(b->billboard_.centre[1], 50);
  EXPECT_FLOAT_EQ(b->billboard_.zoom[0], 1.0f / 200);
  EXPECT_FLOAT_EQ(b->billboard_.zoom[1], 1.0f / 200);
  // Draw emits what PrepareInScene queued, so the order matters. A null scene is accepted here
  // because this step needs nothing from a camera to produce the sprite.
  b->PrepareInScene(nullptr);
  S3DScene scene;
  scene_test::FrameContext drawn;
  b->Draw(&scene, &drawn, 0);
  EXPECT_FALSE(drawn.calls.empty());

  // An id naming nothing leaves the item without an image, and nothing drawn.
  S3DBillboardSerializer *c = Billboard(*composition, L"c");
  c->SetStringValue(S3DBillboardSerializer::indexImage, L"missing");
  EXPECT_EQ(c->GetImage(), nullptr);
  EXPECT_FALSE(c->PrepareImageScale());
  c->PrepareInScene(nullptr);
  scene_test::FrameContext context;
  c->Draw(&scene, &context, 0);
  EXPECT_TRUE(context.calls.empty());
}

// Notes the corners of every quad it is given.
class QuadContext : public scene_test::FrameContext {
 public:
  std::vector<std::vector<float>> lists;  // x, y, z of each vertex
  // Stores the positions and answers 0 without passing the call on to the base class, so a test
  // using this context reads lists and not the base's record of calls.
  int32_t AddIndexedTriangleList(MovenaGL::S3DMaterial *, uint32_t, uint32_t, uint32_t vertexCount,
                                 const float *positions, const float *, const float *, const uint32_t *,
                                 const uint32_t *) override {
    std::vector<float> corners;
    // Positions come four floats to a vertex and the fourth is dropped: vertex 1 is read from
    // floats 4 to 6 and stored as entries 3 to 5.
    for (uint32_t v = 0; v < vertexCount; ++v) corners.insert(corners.end(), positions + 4 * v, positions + 4 * v + 3);
    lists.push_back(corners);
    return 0;
  }
};

TEST_F(BillboardItem, TheAngleTurnsTheQuadByThatManyDegrees) {
  // A square image: a quarter turn lays the quad's top edge where its left edge was, and a
  // half turn points the top edge the other way.
  auto composition = Build("<billboard id=\"b\"/>", 100, 100);
  ASSERT_NE(composition, nullptr);
  S3DBillboardSerializer *b = Billboard(*composition, L"b");
  ASSERT_NE(b, nullptr);
  b->SetStringValue(S3DBillboardSerializer::indexImage, L"pic");
  S3DScene scene;
  // Corner 1 minus corner 0, and corner 2 minus corner 0.
  auto edges = [&](double degrees) {
    b->SetRealValue(S3DBillboardSerializer::indexAngle, degrees);
    // Preparing again discards the sprite queued for the previous angle, so each Draw yields a
    // single quad at the new angle.
    b->PrepareInScene(nullptr);
    QuadContext context;
    b->Draw(&scene, &context, 0);
    std::vector<float> out;
    // Nine floats are the three corners read below. Any other outcome returns an empty list, which
    // the size assertions turn into a test failure instead of a read past the end.
    if (context.lists.size() != 1 || context.lists[0].size() < 9) return out;
    const std::vector<float> &c = context.lists[0];
    // Differences between corners cancel the quad's position, leaving just its directions and
    // lengths to compare.
    for (int k = 0; k < 3; ++k) out.push_back(c[3 + k] - c[k]);
    for (int k = 0; k < 3; ++k) out.push_back(c[6 + k] - c[k]);
    return out;
  };
  // The three calls run from left to right on the same item, so it is left at 180 degrees, which
  // the reading of the angle below relies on.
  const std::vector<float> upright = edges(0), quarter = edges(90), half = edges(180);
  ASSERT_EQ(upright.size(), 6u);
  ASSERT_EQ(quarter.size(), 6u);
  ASSERT_EQ(half.size(), 6u);
  EXPECT_NEAR(b->GetRealValue(S3DBillboardSerializer::indexAngle), 180, 1e-4);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(quarter[k], upright[3 + k], 1e-4) << k;
    EXPECT_NEAR(half[k], -upright[k], 1e-4) << k;
  }
}

TEST_F(BillboardItem, AnImageOfNoSizeDrawsNothing) {
  auto composition = Build("<billboard id=\"b\"/>", 0, 0);
  ASSERT_NE(composition, nullptr);
  S3DBillboardSerializer *b = Billboard(*composition, L"b");
  b->SetStringValue(S3DBillboardSerializer::indexImage, L"pic");
  // The image is bound here, unlike the case of an id naming nothing. It is its zero size that
  // makes PrepareImageScale refuse, before a division by that size could reach the zoom.
  ASSERT_NE(b->GetImage(), nullptr);
  EXPECT_FALSE(b->PrepareImageScale());
  b->PrepareInScene(nullptr);
  S3DScene scene;
  scene_test::FrameContext context;
  b->Draw(&scene, &context, 0);
  EXPECT_TRUE(context.calls.empty());
}

TEST_F(BillboardItem, AMeshTargetThatIsMissingHidesTheSpritesAndStaysUnresolved) {
  auto composition = Build("<billboard id=\"b\"/><billboard id=\"other\"/>");
  ASSERT_NE(composition, nullptr);
  S3DBillboardSerializer *b = Billboard(*composition, L"b");
  b->SetStringValue(S3DBillboardSerializer::indexImage, L"pic");
  b->SetStringValue(S3DBillboardSerializer::indexMeshTarget, L"nowhere");
  EXPECT_EQ(b->GetMeshTarget(), nullptr);
  // Bit 2 of the answer stays set while a target is named but not found, and clears once the link
  // is made.
  EXPECT_EQ(b->CollectSequenceFlags(0, 2) & 2, 2u);
  // The image is valid at this point, so the empty draw below can be put down to the unresolved
  // target alone.
  b->PrepareInScene(nullptr);
  S3DScene scene;
  scene_test::FrameContext context;
  b->Draw(&scene, &context, 0);
  EXPECT_TRUE(context.calls.empty());

  // A found target links and asks for the "prerender2" phase; emptied, both go.
  b->SetStringValue(S3DBillboardSerializer::indexMeshTarget, L"other");
  // The target found here is another billboard, not a mesh buffer: linking goes by id, and whether
  // the target can take sprites is settled later, in the render phase.
  EXPECT_NE(b->GetMeshTarget(), nullptr);
  EXPECT_EQ(b->CollectSequenceFlags(0, 2) & 2, 0u);
  EXPECT_EQ(b->GetExtraPhaseMask() & 0x8, 0x8u);
  b->SetStringValue(S3DBillboardSerializer::indexMeshTarget, L"");
  EXPECT_EQ(b->GetMeshTarget(), nullptr);
  EXPECT_EQ(b->GetExtraPhaseMask() & 0x8, 0u);

  // A target destroyed first leaves an empty link behind, never a stale one.
  b->SetStringValue(S3DBillboardSerializer::indexMeshTarget, L"other");
  ASSERT_NE(b->GetMeshTarget(), nullptr);
  // The billboard outlives its target here. Reading the link afterwards must give null, as a raw
  // pointer kept from before would now dangle.
  ASSERT_EQ(composition->RemoveChildObject(composition.get(), Billboard(*composition, L"other")), 0u);
  EXPECT_EQ(b->GetMeshTarget(), nullptr);
}

TEST_F(BillboardItem, InTheSecondPrerenderPhaseSpritesGoIntoADynamicMeshBufferOnly) {
  // The mesh_buffer element needs its class known to the manager before Build creates the items,
  // otherwise the lookup of "mb" below finds nothing.
  manager.RegisterItemClass({L"mesh_buffer", &S3DMeshBufferItemSerializer::kClassRecord});
  struct Row {
    const char *mode;
    int32_t phase;
    uint32_t vertices;
  } rows[] = {{"dynamic", 3, 8}, {"dynamic", 2, 0}, {"updatable", 3, 0}, {"static", 3, 0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.mode) + " phase " + std::to_string(row.phase));
    auto composition = Build(
        "<billboard id=\"b\"><image value=\"pic\"/><mesh_target value=\"mb\"/></billboard>"
        "<mesh_buffer id=\"mb\"><dynamic_mesh value=\"" +
        std::string(row.mode) + "\"/></mesh_buffer>");
    ASSERT_NE(composition, nullptr);
    S3DBillboardSerializer *b = Billboard(*composition, L"b");
    BSLObject *found = composition->FindItemByPath(L"mb");
    auto *mesh = found != nullptr ? BSLCast<S3DMeshBufferItemSerializer>(found) : nullptr;
    ASSERT_NE(b, nullptr);
    ASSERT_NE(mesh, nullptr);
    // The target comes after the billboard in the file: it links on the next collect.
    EXPECT_EQ(b->CollectSequenceFlags(0, 3) & 2, 0u);
    ASSERT_NE(b->GetMeshTarget(), nullptr);
    EXPECT_EQ(BSLCast<S3DMeshBufferItemSerializer>(static_cast<BSLObject *>(b->GetMeshTarget())), mesh);
    ASSERT_NE(mesh->GetSlotBuffer(0), nullptr);
    SSystem::SStringArray choices;
    EXPECT_TRUE(b->ListValueChoices(S3DBillboardSerializer::indexMeshTarget, choices));
    // The composition holds a billboard and a mesh buffer, yet one choice is offered, so the list
    // does not simply name each item present.
    EXPECT_EQ(choices.GetLength(), 1u);

    b->PrepareInScene(nullptr);
    const float second[4] = {1, 2, 3, 0};
    b->AddParticleSprites(1, second, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The item's own sprite comes first and the added one second. The count is 2 in all rows,
    // including those that write nothing, because queueing does not depend on the target's mode.
    ASSERT_EQ(b->GetCount(), 2u);
    // Emptied just before the phase runs, so the vertices counted below can come from nowhere
    // else.
    mesh->GetSlotBuffer(0)->ClearBuffer();
    S3DScene scene;
    b->OnRenderPhase(&scene, row.phase);
    const std::vector<mesh_controller_test::Mesh> meshes = mesh_controller_test::ReadMeshes(mesh->GetSlotBuffer(0));
    EXPECT_EQ(mesh_controller_test::TotalVertices(meshes), row.vertices);
    if (row.vertices == 0) continue;
    ASSERT_EQ(meshes.size(), 1u);
    // Two quads of two triangles each: 2 x 2 x 3 = 12 indices.
    EXPECT_EQ(meshes[0].indices.size(), 12u);
    // The second sprite's quad is placed around its own position.
    float sum[3] = {0, 0, 0};
    // Vertices 4 to 7 belong to the second sprite. The average of its four corners is its middle,
    // and since the image is anchored at its own centre that middle must fall on the position
    // given, (1, 2, 3).
    for (uint32_t v = 4; v < 8; ++v)
      for (int k = 0; k < 3; ++k) sum[k] += meshes[0].Position(v)[k] / 4;
    EXPECT_NEAR(sum[0], 1, 1e-3);
    EXPECT_NEAR(sum[1], 2, 1e-3);
    EXPECT_NEAR(sum[2], 3, 1e-3);
  }
}

TEST_F(BillboardItem, QueuedSpritesPadEveryListToTheSpritesBeforeThem) {
  S3DBillboardSerializer billboard;
  billboard.SetBooleanValue(S3DBillboardSerializer::indexAutoDirection, false);
  billboard.SetVectorValue(S3DBillboardSerializer::indexNormal, Vector3{{0, 0, -1}});
  // The item turned a quarter about y: the scene's -z is the item's +x.
  const double turn[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
  billboard.SetMatrix(turn);
  billboard.PrepareInScene(nullptr);
  ASSERT_EQ(billboard.GetCount(), 1u);

  const float positions[8] = {1, 2, 3, 0, 4, 5, 6, 0};
  const uint32_t colours[4] = {0x80FFFFFF, 0x10, 0xFF000000, 0x20};
  const int64_t frames[2] = {3, 4};
  // Colours are two words per sprite, while positions are four floats per sprite and frames one
  // number.
  billboard.AddParticleSprites(2, positions, frames, colours, nullptr, nullptr, nullptr);
  const float aspects[1] = {2.5f};
  const float turned[4] = {0, 1, 0, 0.5f};
  billboard.AddParticleSprites(1, positions, nullptr, nullptr, nullptr, turned, aspects);

  ASSERT_EQ(billboard.GetCount(), 4u);
  // Entry 0 is the item's own sprite, and the last sprite came without a frame; both get 0. The
  // padding keeps the lists in step, so one index means the same sprite in each.
  EXPECT_EQ(billboard.frames_, (std::vector<uint64_t>{0, 3, 4, 0}));
  // The first colour word of a sprite goes into the low 32 bits and the second into the high 32:
  // 0x80FFFFFF and 0x10 become 0x10 << 32 | 0x80FFFFFF. A sprite without colours gets all ones
  // below and zero above.
  EXPECT_EQ(billboard.colours_,
            (std::vector<uint64_t>{0xFFFFFFFFull, 0x10ull << 32 | 0x80FFFFFF, 0x20ull << 32 | 0xFF000000,
                                   0xFFFFFFFFull}));
  EXPECT_EQ(billboard.scales_, (std::vector<float>{1, 1, 1, 1}));
  // Stretches first arrive with the last call, when three sprites are already queued. Those three
  // are filled in with 1 so that 2.5 lands at index 3.
  EXPECT_EQ(billboard.stretches_, (std::vector<float>{1, 1, 1, 2.5f}));
  ASSERT_EQ(billboard.orientations_.size(), 16u);
  // These three sprites were given no direction and take the item's normal, carried into the
  // item's own space: the transposed turn takes (0, 0, -1) to (1, 0, 0).
  for (int sprite = 0; sprite < 3; ++sprite) {
    EXPECT_NEAR(billboard.orientations_[4 * sprite], 1, 1e-6) << sprite;
    EXPECT_NEAR(billboard.orientations_[4 * sprite + 2], 0, 1e-6) << sprite;
  }
  // Sprite 3 starts at entry 4 x 3 = 12, so 13 is its y and 15 its fourth number. A direction
  // passed in is stored together with that fourth number.
  EXPECT_EQ(billboard.orientations_[13], 1);
  EXPECT_EQ(billboard.orientations_[15], 0.5f);

  // Without stretches given, none are made.
  S3DBillboardSerializer plain;
  plain.PrepareInScene(nullptr);
  plain.AddParticleSprites(2, positions, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(plain.GetCount(), 3u);
  EXPECT_TRUE(plain.stretches_.empty());
  // A hidden billboard queues no sprite of its own.
  plain.SetBooleanValue(S3DBillboardSerializer::indexVisible, false);
  // Preparing drops the two added sprites as well as the item's own, taking the count from 3 to 0.
  // Feeders therefore have to add theirs after this call in each frame.
  plain.PrepareInScene(nullptr);
  EXPECT_EQ(plain.GetCount(), 0u);
}

// The offset turns the camera a quarter about its top: it looks along +x this frame while its
// base view, the one the scene file sets and reads, still looks along +z.
TEST_F(BillboardItem, SpritesGivenNoDirectionFaceTheCamerasLiveLineOfSight) {
  auto composition = Build(
      "<dynamic_camera id=\"eye\"><controllers><camera_offset id=\"turn\">"
      "<offset_rotation value=\"0 0 1 0 1 0 -1 0 0\"/><offset_position value=\"0 0 -5\"/></camera_offset>"
      "</controllers></dynamic_camera><billboard id=\"b\"/>");
  ASSERT_NE(composition, nullptr);
  auto *camera = BSLCast<MovenaGL::S3DDynamicCamera>(composition->FindItemByPath(L"eye"));
  S3DBillboardSerializer *billboard = Billboard(*composition, L"b");
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(billboard, nullptr);
  S3DScene scene;
  scene.GetRootSpace().AddChildSpace(composition.get());
  scene.SetMainCamera(camera);
  struct Row {
    bool offsetOn;
    float facing[3];
  } rows[] = {{true, {1, 0, 0}}, {false, {0, 0, 1}}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.offsetOn);
    S3DSceneComposer::Controller *offset = camera->GetControllerAt(0);
    ASSERT_NE(offset, nullptr);
    const uint64_t disabled = S3DSceneComposer::Controller::flagDisabled;
    // Changes the disabled bit and leaves the controller's other flags as they were.
    offset->SetFlags(row.offsetOn ? offset->GetFlags() & ~disabled : offset->GetFlags() | disabled);
    // The camera goes first: it works out this frame's view, which the billboard then reads. In
    // the other order the billboard would face where the camera looked before the offset was
    // switched.
    camera->PrepareInScene(&scene);
    billboard->PrepareInScene(&scene);
    ASSERT_EQ(billboard->orientations_.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(billboard->orientations_[i], row.facing[i], 1e-6) << i;
    EXPECT_EQ(billboard->orientations_[3], 0);
  }
  // The links are undone while scene, camera and composition all still exist. The scene, declared
  // last of them, is destroyed before the composition.
  scene.SetMainCamera(nullptr);
  scene.GetRootSpace().DetachChildSpace(composition.get());
}

TEST_F(BillboardItem, FeedersCannotGrowTheSpritesPastTheirBound) {
  S3DBillboardSerializer billboard;
  std::vector<float> positions(4 * 4096, 0);
  // 300 x 4096 asks for 1,228,800 sprites. The count must stop exactly at the bound, and the
  // colour list with it, so that the lists stay equally long even when a batch does not fit.
  for (int call = 0; call < 300; ++call) {
    billboard.AddParticleSprites(4096, positions.data(), nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  EXPECT_EQ(billboard.GetCount(), S3DBillboardSerializer::kMaxSprites);
  EXPECT_EQ(billboard.colours_.size(), S3DBillboardSerializer::kMaxSprites);
}

TEST_F(BillboardItem, TheTargetTransformationUndoesTheItemsPlacement) {
  S3DBillboardSerializer billboard;
  const double scaled[9] = {2, 0, 0, 0, 4, 0, 0, 0, 1};
  const double at[3] = {2, 8, 3};
  billboard.SetMatrix(scaled);
  billboard.SetPosition(at);
  double m[9], t[3];
  billboard.GetInverseTransformation(m, t);
  // The item's origin maps to zero and a point one unit along its x to x = 1.
  const double p[3] = {4, 8, 3};
  for (int i = 0; i < 3; ++i) {
    // The matrix is read row by row and the translation added afterwards. For x, the item scales
    // by 2 and sits at 2, so 4 maps to (4 - 2) / 2 = 1; y and z equal the item's own position and
    // map to 0.
    const double local = m[3 * i] * p[0] + m[3 * i + 1] * p[1] + m[3 * i + 2] * p[2] + t[i];
    EXPECT_NEAR(local, i == 0 ? 1 : 0, 1e-12) << i;
  }
  // The matrix is finished with by now and merely serves as somewhere to write. A billboard
  // without an image reports no duration and zero frames.
  EXPECT_FALSE(billboard.GetAnimationDuration(m));
  EXPECT_EQ(billboard.GetAnimationFrameCount(), 0);
}

}  // namespace
