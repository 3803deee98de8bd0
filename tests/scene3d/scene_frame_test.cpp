// Frame preparation: exposure from the light at the camera, light entries in world terms,
// shadow layers within the context's capacity, the environment cube's faces, and a frame
// without any camera.
#include <gtest/gtest.h>

#include <SDL3/SDL_log.h>

#include <algorithm>
#include <string>

#include <memory>
#include <vector>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/opengl/shader/s3d_compute_shader_interface.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_light.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "system/thread/system_locks.h"
#include "scene_frame_support.h"
#include "scene_test_support.h"

namespace {

using MovenaGL::S3DScene;
using scene_test::FrameContext;
using scene_test::LookingItem;

// Gives each test a scene with a recording context and a camera at (0, 0, -10) looking along +z at
// the origin. Draw prepares the frame (lights, shadow maps, cube faces); the tests call
// DrawSecondaryViews when they also want the view's own drawing.
class SceneFrame : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    context = new FrameContext;
    scene.GetMainContext().AttachContext(context);
    const double eye[3] = {0, 0, -10}, target[3] = {0, 0, 0};
    camera.SetCameraPosition(eye);
    camera.SetCameraTarget(target);
  }
  void TearDown() override {
    // The root space holds plain pointers to lights and items that the fixture owns. Both vectors
    // are destroyed before the scene, so the space has to let go of them first.
    scene.GetRootSpace().UnlinkItems();
    SceneTest::TearDown();
  }
  // The light shines along +y with an 8 x 8 shadow map. The reference stays valid while more
  // lights are added, because the vector moves the unique_ptrs and not the lights; clearing the
  // vector ends it.
  S3DScene::Light &AddLight(uint32_t type, float brightness, uint32_t colour = 0) {
    lights.push_back(std::make_unique<S3DScene::Light>());
    S3DScene::Light &light = *lights.back();
    light.entry_.typeLight = type;
    light.entry_.fpBrightness = brightness;
    light.entry_.rgbColor = colour;
    light.entry_.vecDirection[1] = 1;
    light.shadowParameter_.width = light.shadowParameter_.height = 8;
    scene.GetRootSpace().AddItem(&light);
    return light;
  }

  // The same ownership holds as for lights: the fixture keeps the item and the root space merely
  // points at it.
  LookingItem &AddLooking(int32_t phase) {
    items.push_back(std::make_unique<LookingItem>(phase));
    scene.GetRootSpace().AddItem(items.back().get());
    return *items.back();
  }

  S3DScene scene;
  FrameContext *context = nullptr;
  S3DScene::Camera camera;
  std::vector<std::unique_ptr<S3DScene::Light>> lights;
  std::vector<std::unique_ptr<LookingItem>> items;
};

TEST_F(SceneFrame, ExposureFollowsTheLightThatReachesTheCamera) {
  struct Row {
    const char *name;
    float vector;
    float expectedVector;
    uint32_t expectedAmbient;
  };
  // A total of 4 puts a factor of 0.5 on the entries: the vector light falls from 4 to 2, and the
  // ambient bytes 0x80, 0x40, 0x21 become 0x40, 0x20, 0x11, where 33 / 2 = 16.5 is rounded up to
  // 17. The total equals the vector light's brightness, so the ambient light's 1 and the fog's 3
  // do not count towards it.
  const Row rows[] = {
      {"total 0.5 keeps everything", 0.5f, 0.5f, 0x00804021},
      {"total 4 halves intensities and ambient bytes", 4.0f, 2.0f, 0x00402011},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    S3DScene sceneOfRow;
    auto *recording = new FrameContext;
    sceneOfRow.GetMainContext().AttachContext(recording);
    S3DScene::Light ambient, vector, fog;
    ambient.entry_.typeLight = MovenaGL::lightTypeAmbient;
    ambient.entry_.fpBrightness = 1;
    ambient.entry_.rgbColor = 0x00804021;
    vector.entry_.typeLight = MovenaGL::lightTypeVector;
    vector.entry_.fpBrightness = row.vector;
    fog.entry_.typeLight = MovenaGL::lightTypeFog;
    fog.entry_.fpBrightness = 3;
    // The entries come out in the order in which the lights are added, which the indices 0 to 2
    // below rely on.
    for (S3DScene::Light *l : {&ambient, &vector, &fog}) sceneOfRow.GetRootSpace().AddItem(l);
    S3DScene::Camera own;
    EXPECT_EQ(sceneOfRow.Draw(&own, 0), 0);
    const auto &entries = sceneOfRow.GetLightEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].rgbColor, row.expectedAmbient);
    EXPECT_FLOAT_EQ(entries[1].fpBrightness, row.expectedVector);
    EXPECT_FLOAT_EQ(entries[2].fpBrightness, 3.0f) << "fog keeps its intensity";
    // The lights are declared after the scene and so are destroyed before it; unlinking keeps the
    // root space from pointing at dead lights.
    sceneOfRow.GetRootSpace().UnlinkItems();
  }
}

TEST_F(SceneFrame, LightEntriesAreTakenToWorldTermsWithTheOriginOffset) {
  S3DScene::Space moved;
  // Read by rows, this turns (1, 0, 0) into (0, 1, 0). A point at x = 1 in the moved space is
  // therefore (100, 1, 0) in the world, and (100, 1, 10) once the eye at (0, 0, -10) is
  // subtracted.
  const double turn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // x to y
  const double at[3] = {100, 0, 0};
  moved.SetMatrix(turn);
  moved.SetPosition(at);
  scene.GetRootSpace().AddChildSpace(&moved);
  S3DScene::Light point, spot, multiply;
  point.entry_.typeLight = MovenaGL::lightTypePoint;
  point.entry_.vecPosition[0] = 1;
  spot.entry_.typeLight = MovenaGL::lightTypeSpot;
  spot.entry_.vecPosition[0] = 1;
  spot.entry_.vecDirection[0] = 1;
  multiply.entry_.typeLight = MovenaGL::lightTypeAmbientMul;
  multiply.entry_.vecPosition[0] = 1;
  for (S3DScene::Light *l : {&point, &spot, &multiply}) moved.AddItem(l);
  scene.recentreOnCamera_ = true;  // the eye at (0, 0, -10) becomes the origin
  ASSERT_EQ(scene.Draw(&camera, 0), 0);
  const auto &e = scene.GetLightEntries();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_FLOAT_EQ(e[0].vecPosition[0], 100);
  EXPECT_FLOAT_EQ(e[0].vecPosition[1], 1);
  EXPECT_FLOAT_EQ(e[0].vecPosition[2], 10);
  // A direction is turned but takes neither the space's position nor the origin offset: (1, 0, 0)
  // becomes (0, 1, 0), not something near (100, 1, 10).
  EXPECT_FLOAT_EQ(e[1].vecDirection[1], 1);
  EXPECT_FLOAT_EQ(e[1].vecDirection[0], 0);
  EXPECT_FLOAT_EQ(e[2].vecPosition[0], 1) << "ambient multiply lights are not moved";
  // The three lights are destroyed before the space, and the space before the fixture's scene, so
  // the links are undone in that order.
  moved.UnlinkItems();
  scene.GetRootSpace().UnlinkChildSpaces();
}

TEST_F(SceneFrame, ShadowLayersStayWithinTheContextsCapacity) {
  struct Row {
    const char *name;
    uint32_t capacity;
    std::vector<int32_t> cascades;
    std::vector<uint64_t> layers;
  };
  // A light asks for its cascade count plus one layer, at least 1 and at most 8, and gets no more
  // than what earlier lights left over. With a capacity of 4, a count of 3 uses all four and the
  // second light gets 0; a count of 12 asks for 13 and gets 8 of the 16.
  const Row rows[] = {
      {"the first light takes all four", 4, {3, 3}, {4, 0}},
      {"twelve cascades give at most eight", 16, {12}, {8}},
      {"no cascade renders one layer", 4, {0}, {1}},
      {"a negative count renders one layer", 4, {-3}, {1}},
      {"no capacity, no layer", 0, {2}, {0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    S3DScene sceneOfRow;
    auto *recording = new FrameContext;
    recording->shadowCapacity = row.capacity;
    sceneOfRow.GetMainContext().AttachContext(recording);
    std::vector<std::unique_ptr<S3DScene::Light>> own;
    for (int32_t cascades : row.cascades) {
      own.push_back(std::make_unique<S3DScene::Light>());
      S3DScene::Light &light = *own.back();
      light.entry_.typeLight = MovenaGL::lightTypeVector | MovenaGL::lightShadowMapping;
      light.entry_.vecDirection[1] = 1;
      light.shadowParameter_.width = light.shadowParameter_.height = 8;
      light.shadowParameter_.cascadeCount = cascades;
      sceneOfRow.GetRootSpace().AddItem(&light);
    }
    S3DScene::Camera eye;
    const double target[3] = {0, 0, 10};
    eye.SetCameraTarget(target);
    ASSERT_EQ(sceneOfRow.Draw(&eye, 0), 0);
    std::vector<uint64_t> layers;
    std::vector<uint32_t> shadowed;
    for (size_t i = 0; i < own.size(); ++i) {
      layers.push_back(own[i]->renderedLayers_);
      if (own[i]->renderedLayers_ != 0) {
        shadowed.push_back(static_cast<uint32_t>(i));
        // The depth image must have exactly as many frames as layers were rendered. Lights without
        // layers are left out, as they need not have a buffer.
        EXPECT_EQ(own[i]->depthImage_.GetFrameCount(), own[i]->renderedLayers_);
      }
    }
    EXPECT_EQ(layers, row.layers);
    // Shadow lights are listed by their index among the scene's lights. All lights here cast
    // shadows, so that index is the same as the position in own.
    EXPECT_EQ(sceneOfRow.GetShadowLights(), shadowed);
    sceneOfRow.GetRootSpace().UnlinkItems();
  }
}

TEST_F(SceneFrame, ShadowSizesOutsideTheDevicesRangeMakeNoBuffer) {
  context->shadowCapacity = 8;
  for (int32_t size : {0, -5, 100000}) {
    SCOPED_TRACE(size);
    S3DScene::Light &light = AddLight(MovenaGL::lightTypeVector | MovenaGL::lightShadowMapping, 1);
    // Only the width is replaced and the height stays 8, so one bad dimension has to be enough to
    // refuse the buffer.
    light.shadowParameter_.width = size;
    LookingItem &field = AddLooking(8);
    EXPECT_EQ(scene.Draw(&camera, 0), 0);
    scene.DrawSecondaryViews(nullptr, -1);
    EXPECT_EQ(light.colorImage_.GetImageObject(), nullptr);
    EXPECT_EQ(light.renderedLayers_, 0u);
    // The single draw comes from the view; a shadow pass would have added another, since phase 8
    // is also drawn into shadow maps.
    EXPECT_EQ(field.draws, 1) << "the frame is still drawn";
    // Unlink before clearing: the root space must not keep pointers to the lights and items
    // deleted next.
    scene.GetRootSpace().UnlinkItems();
    lights.clear();
    items.clear();
  }
}

// A shadow filter that counts its runs, and a device that offers it through its shader table.
class CountingShadowFilter : public MovenaGL::S3DCustomShader, public MovenaGL::S3DShadowmapDepthFilter5x5Interface {
  BSL_DECLARE_RUNTIME_CLASS(CountingShadowFilter)

 public:
  // The counter lives in the device and not in the filter, so the runs of a deleted filter still
  // count.
  explicit CountingShadowFilter(int *runs) : runs_(runs) {}
  const SSystem::SString &GetInfoLog() const override { return empty_; }
  const SSystem::SString &GetFailedSource() const override { return empty_; }
  void DeclareUniform(const wchar_t *, uint32_t, uint64_t) override {}
  int64_t FindUniform(const wchar_t *) const override { return -1; }
  int32_t SetUniform(int64_t, uint32_t, const void *, uint64_t) override { return 1; }
  void GetDispatchSize(uint64_t groups[3]) override { groups[0] = groups[1] = groups[2] = 1; }
  void ApplyToRenderBuffer(MovenaGL::S3DRenderBufferInterface *) override {}
  void WriteParameters(MovenaGL::S3DShaderParameterTable *) override {}
  void SetInputImage(MovenaGL::MGLImageObject *) override {}
  void SetOutputImage(MovenaGL::MGLImageObject *) override {}
  void SetFilterKernel(const float *) override {}
  int32_t Execute(MovenaGL::S3DRenderDevice *, uint32_t) override {
    ++*runs_;
    return 0;
  }

 private:
  int *runs_;
  SSystem::SString empty_;
};

BSL_IMPLEMENT_RUNTIME_CLASS(CountingShadowFilter, "SceneTest::CountingShadowFilter", MovenaGL::S3DCustomShader,
                            MovenaGL::S3DShadowmapDepthFilter5x5Interface)

class ShadowFilterDevice : public test_support::StubRenderDevice {
 public:
  int32_t GetDeviceFeatures(MovenaGL::DeviceFeatures *record) override {
    *record = {};
    record->features = 0x21000;  // float textures and compute shaders
    return 0;
  }
  MovenaGL::S3DCustomShader *CreateEffectShader(const wchar_t *name) override {
    if (std::wstring(name) != L"SHADOWMAP_FILTER_5X5") return nullptr;
    // The device's table is asked first and a filter is made only when it has none under that
    // name, so makes counts the misses of the table, not the calls.
    if (MovenaGL::S3DCustomShader *found = GetCustomShaderAs(name)) return found;
    auto *made = new CountingShadowFilter(&runs);
    // The reference lock is taken after the filter is constructed and held until the function
    // returns, so it covers the registration.
    SSystem::SCriticalSection::ScopedLock scoped(SSystem::ReferenceLock);
    RegisterCustomShader(name, made);
    ++makes;
    return made;
  }
  int makes = 0;
  int runs = 0;
};

// The scene's filter is the device's: after the device let go of its shaders (as its release
// does) the next frame has the table make a new one instead of running the deleted one.
TEST_F(SceneFrame, TheShadowFilterIsMadeAnewAfterTheDeviceLetGoOfItsShaders) {
  ShadowFilterDevice device;
  context->device = &device;
  context->shadowCapacity = 8;
  AddLight(MovenaGL::lightTypeVector | MovenaGL::lightShadowMapping, 1);
  AddLooking(8);
  ASSERT_EQ(scene.Draw(&camera, 0), 0);
  // The second frame has to find the registered filter again: two runs, one for each frame's
  // single layer, but still one filter made.
  ASSERT_EQ(scene.Draw(&camera, 0), 0);
  EXPECT_EQ(device.makes, 1) << "the table's filter serves every frame";
  EXPECT_EQ(device.runs, 2);
  // Removing from index 0 over the whole count empties the table. A scene that had kept the
  // filter's pointer would now call into a deleted object, whereas asking the table again raises
  // makes to 2.
  device.RemoveCustomShader(0, device.GetCustomShaderCount());
  ASSERT_EQ(scene.Draw(&camera, 0), 0);
  EXPECT_EQ(device.makes, 2);
  EXPECT_EQ(device.runs, 3);
  // The device is a local of this test and is gone before TearDown runs, so the context must not
  // keep pointing at it.
  context->device = nullptr;
}

// The log lines written while it lives.
class TraceLines {
 public:
  // The current output function is saved before it is replaced, so the destructor can put it back.
  // The priority is lowered to trace because lines below the set priority would never reach Write.
  TraceLines() {
    SDL_GetLogOutputFunction(&previous_, &previousData_);
    SDL_SetLogOutputFunction(&TraceLines::Write, this);
    SDL_SetLogPriorities(SDL_LOG_PRIORITY_TRACE);
  }
  // The object has to be unregistered here, or SDL would go on calling Write with a pointer to a
  // destroyed object. The priorities go back to SDL's defaults, not to values set earlier by other
  // code.
  ~TraceLines() {
    SDL_ResetLogPriorities();
    SDL_SetLogOutputFunction(previous_, previousData_);
  }
  // It is static because SDL takes a plain function pointer; the object comes back through the
  // user data. Null text is noted as an empty line, since a std::string must not be built from
  // null.
  static void SDLCALL Write(void *self, int, SDL_LogPriority, const char *text) {
    static_cast<TraceLines *>(self)->lines.emplace_back(text != nullptr ? text : "");
  }
  // A line counts once, however often the part occurs in it, and the part may stand anywhere in
  // the line.
  size_t Count(const std::string &part) const {
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string &line) { return line.find(part) != std::string::npos; }));
  }
  std::vector<std::string> lines;

 private:
  SDL_LogOutputFunction previous_ = nullptr;
  void *previousData_ = nullptr;
};

// Shadow maps count against the image memory budget: a light whose maps do not fit draws
// unshadowed (the frame goes on) and the log says so once; with room the same light is shadowed.
TEST_F(SceneFrame, ALightWhoseMapsPassTheImageBudgetDrawsUnshadowedAndSaysSoOnce) {
  context->shadowCapacity = 8;
  S3DScene::Light &light = AddLight(MovenaGL::lightTypeVector | MovenaGL::lightShadowMapping, 1);
  // Seven cascades make eight layers, the number that both the byte count and the expected log
  // line use.
  light.shadowParameter_.cascadeCount = 7;
  LookingItem &field = AddLooking(8);
  const uint64_t maps = 8 * 8 * 8 * (4 + 4);  // eight 8 x 8 layers of colour and depth
  // What is already allocated is measured first, so the budget can be set relative to it and other
  // living images do not disturb the test.
  const int64_t live = MovenaGL::mglGetImageMemoryStatistics().bytes;
  TraceLines log;
  // The maps take 512 pixels * 8 bytes = 4096 bytes, and this budget leaves room for 4095. The
  // later one leaves exactly 4096 and must succeed, so a budget that is just reached still counts
  // as enough.
  MovenaGL::mglSetImageMemoryBudget(static_cast<uint64_t>(live) + maps - 1);
  // Two frames fail in the same way, so that the single log line expected below shows the message
  // is not repeated every frame.
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_EQ(scene.Draw(&camera, 0), 0);
    scene.DrawSecondaryViews(nullptr, -1);
    EXPECT_EQ(light.renderedLayers_, 0u);
    EXPECT_EQ(light.colorImage_.GetImageObject(), nullptr);
    EXPECT_TRUE(scene.GetShadowLights().empty());
  }
  EXPECT_EQ(field.draws, 2) << "the views are still drawn, with no shadow pass";
  EXPECT_EQ(log.Count("shadow maps of 8 layers pass the image memory budget"), 1u);
  MovenaGL::mglSetImageMemoryBudget(static_cast<uint64_t>(live) + maps);
  ASSERT_EQ(scene.Draw(&camera, 0), 0);
  EXPECT_EQ(light.renderedLayers_, 8u);
  // The budget is set by a free function and not on this scene, so it would stay in force for
  // later tests unless it is put back.
  MovenaGL::mglSetImageMemoryBudget(MovenaGL::kDefaultImageMemoryBudget);
}

TEST_F(SceneFrame, AShadowLayerDrawsTheFieldPhasesFromTheLight) {
  context->shadowCapacity = 8;
  S3DScene::Light &light = AddLight(MovenaGL::lightTypeVector | MovenaGL::lightShadowMapping, 1);
  LookingItem &field = AddLooking(8);
  LookingItem &backscape = AddLooking(6);
  ASSERT_EQ(scene.Draw(&camera, 0), 0);
  EXPECT_EQ(light.renderedLayers_, 1u);
  // DrawSecondaryViews has not been called yet, so this one draw can come only from the shadow
  // layer.
  EXPECT_EQ(field.draws, 1);
  EXPECT_EQ(backscape.draws, 0) << "backscape is not a shadow phase";
  // The map is cleared as depth only and drawn with the light's camera looking down its rays.
  EXPECT_NE(std::find(context->calls.begin(), context->calls.end(), "clear 0 view -1"), context->calls.end())
      << testing::PrintToString(context->calls);
  EXPECT_FLOAT_EQ(light.shadowLayers_[0].vRay[1], 1);
  // The view binds the map; skipping shadows renders none.
  scene.DrawSecondaryViews(nullptr, -1);
  // The index is the light's place among the scene's lights. The list holds it once because the
  // map is bound for the view and not while it is itself being rendered.
  EXPECT_EQ(context->shadowMaps, std::vector<int32_t>{0});
  // The value 1 asks Draw to leave out the shadows. The layer count has to fall back to 0, or a
  // later view could take the previous frame's map for a current one.
  ASSERT_EQ(scene.Draw(&camera, 1), 0);
  EXPECT_EQ(light.renderedLayers_, 0u);
  EXPECT_TRUE(scene.GetShadowLights().empty());
}

TEST_F(SceneFrame, ADirectionalMapWithoutPixelDensityIsSkipped) {
  context->shadowCapacity = 8;
  // NaN is among the values because it is neither above nor below 0: a test for density <= 0 would
  // let it through, while one that asks for density > 0 refuses all three.
  for (float density : {0.0f, -1.0f, std::nanf("")}) {
    SCOPED_TRACE(density);
    S3DScene::Light &light = AddLight(MovenaGL::lightTypeVector | MovenaGL::lightShadowMapping, 1);
    light.shadowParameter_.pixelDensity = density;
    ASSERT_EQ(scene.Draw(&camera, 0), 0);
    EXPECT_EQ(light.renderedLayers_, 0u) << "an infinite projection scale draws no map";
    scene.GetRootSpace().UnlinkItems();
    lights.clear();
  }
}

TEST_F(SceneFrame, ALightScaledByItsDistanceStillCastsItsShadow) {
  context->shadowCapacity = 8;
  S3DScene::Light &light = AddLight(MovenaGL::lightTypeVector | MovenaGL::lightShadowMapping, 1);
  light.shadowParameter_.flags = 1;  // the map sits its distance back from the target
  light.shadowParameter_.distance = 50;
  // The fixture's camera targets the origin, so the map's position is (0, 0, 0) - 50 * (0, 1, 0) =
  // (0, -50, 0).
  ASSERT_EQ(scene.Draw(&camera, 0), 0);
  EXPECT_EQ(light.renderedLayers_, 1u);
  // The light looks down (+y) at the target (the origin) from 50 back along its rays.
  EXPECT_FLOAT_EQ(light.shadowLayers_[0].vLight[1], -50);
}

TEST_F(SceneFrame, TheCubeFacesAreDrawnInTheirOrderWithTheirTops) {
  MovenaGL::MGLImage cube;
  scene_test::MakeImage(cube, 8, 8, 6);
  scene.cubeImage_ = &cube;
  scene.cubeEnabled_ = true;
  LookingItem &backscape = AddLooking(6);
  ASSERT_EQ(scene.Draw(&camera, 0), 0);
  // Each face has its viewing direction first and its top second. The recorded directions are
  // normalised, so they compare directly with unit vectors.
  const double expected[6][2][3] = {
      {{-1, 0, 0}, {0, -1, 0}}, {{0, 1, 0}, {0, 0, 1}},   {{0, 0, -1}, {0, -1, 0}},
      {{1, 0, 0}, {0, -1, 0}},  {{0, -1, 0}, {0, 0, -1}}, {{0, 0, 1}, {0, -1, 0}},
  };
  // Six looks, one for each face: Draw renders the cube during preparation, and the view itself,
  // which would add a seventh, is not drawn here.
  ASSERT_EQ(backscape.looks.size(), 6u);
  for (int f = 0; f < 6; ++f) {
    SCOPED_TRACE(f);
    scene_test::ExpectNear3(backscape.looks[f].forward, {expected[f][0][0], expected[f][0][1], expected[f][0][2]});
    scene_test::ExpectNear3(backscape.looks[f].top, {expected[f][1][0], expected[f][1][1], expected[f][1][2]});
  }
  // The temporary camera is gone again and the view camera is the frame's.
  EXPECT_EQ(scene.GetRootSpace().Items().count, 1u);
  EXPECT_EQ(scene.GetViewCamera(), &camera);
}

TEST_F(SceneFrame, ACubeUpdatedOnRequestIsDrawnOncePerRequest) {
  MovenaGL::MGLImage cube;
  scene_test::MakeImage(cube, 8, 8, 6);
  scene.cubeImage_ = &cube;
  scene.cubeEnabled_ = true;
  scene.cubeOnRequestOnly_ = true;
  // With drawing on request only, Draw has to clear this flag once the cube is drawn. The first
  // frame draws the six faces, the second none, and a new request brings the count to 12.
  scene.cubeUpdateRequested_ = true;
  LookingItem &backscape = AddLooking(6);
  scene.Draw(&camera, 0);
  scene.Draw(&camera, 0);
  EXPECT_EQ(backscape.draws, 6);
  scene.cubeUpdateRequested_ = true;
  scene.Draw(&camera, 0);
  EXPECT_EQ(backscape.draws, 12);
}

// The lack of a camera is answered with 1 after the lights are collected but before anything else:
// no context call, no phase notice, no physics step. The shadow light and the capacity of 4 are
// there so that a shadow pass would be noticed if one were run.
TEST_F(SceneFrame, WithoutAnyCameraNothingIsDrawn) {
  AddLight(MovenaGL::lightTypeVector | MovenaGL::lightShadowMapping, 2);
  context->shadowCapacity = 4;
  LookingItem &prerender = AddLooking(2);
  LookingItem &field = AddLooking(8);
  EXPECT_EQ(scene.Draw(nullptr, 0), 1);
  EXPECT_EQ(scene.GetCollectedLights().size(), 1u) << "lights are still collected";
  EXPECT_TRUE(context->calls.empty());
  EXPECT_TRUE(prerender.notified.empty());
  EXPECT_EQ(field.draws, 0);
  EXPECT_EQ(scene.GetPhysicsStepCount(), 0u);
}

TEST_F(SceneFrame, TheCameraOfTheTreeIsUsedWhenNoneIsGiven) {
  // The walk measures light from the origin: a point light of power 2 at distance 1 gives 1.
  S3DScene::Light &point = AddLight(MovenaGL::lightTypePoint, 1);
  point.entry_.vecPosition[0] = 1;
  point.entry_.fpAttenuationPower = 2;
  // The camera sits 10 away from the origin, so had the light been measured from it, the distance
  // would be the root of 101 and the total would not be 1.
  scene.GetRootSpace().AddItem(&camera);
  LookingItem &prerender = AddLooking(2);
  EXPECT_EQ(scene.Draw(nullptr, 0), 0);
  EXPECT_DOUBLE_EQ(scene.GetLightTotal(), 1.0);
  EXPECT_EQ(scene.GetViewCamera(), &camera);
  EXPECT_EQ(prerender.notified, std::vector<int32_t>{2});
  // EndDraw lets go of the view camera, so the scene keeps no pointer to a camera between frames.
  scene.EndDraw();
  EXPECT_EQ(scene.GetViewCamera(), nullptr);
}

// Draw builds the sorted lists. Orders 22, 20, 22 give b, a, c: b moves to the front, while a
// stays before c because it was added earlier, which takes a stable sort. The two effector groups
// are sorted apart, so d with order 5 does not come before b.
TEST_F(SceneFrame, EffectorsAreSortedByLayerOrderKeepingEqualOnesInPlace) {
  std::vector<int32_t> log;
  scene_test::NotingEffector a(22, 0, &log), b(20, 0, &log), c(22, 0, &log), d(5, 0, &log);
  for (auto *e : {&a, &b, &c}) scene.AddEffector(0, e);
  scene.AddEffector(1, &d);
  scene.Draw(&camera, 0);
  const std::vector<S3DScene::DrawLayerEffector *> first = {&b, &a, &c};
  EXPECT_EQ(scene.GetSortedEffectors(0), first);
  EXPECT_EQ(scene.GetSortedEffectors(1), std::vector<S3DScene::DrawLayerEffector *>{&d});
  // The effectors are locals of the test and the scene outlives them, so each is taken out of the
  // group it was added to before it is destroyed.
  scene.RemoveEffector(0, &a);
  scene.RemoveEffector(0, &b);
  scene.RemoveEffector(0, &c);
  scene.RemoveEffector(1, &d);
}

}  // namespace
