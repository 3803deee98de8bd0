// A canvas in a scene drawn by the software renderer with the software render device, and no
// render-context factory of the test's own: the canvas's frame buffer is made after the device
// was handed round, and must still draw with it. It stands where its settings put it: at its
// position in its 3D frame, shifted by its centre as a 2D layer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/movenagl/render/software/mgl_software_render_device.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/canvas/s3d_canvas_serializer.h"
#include "scene_pixels_scene.h"
#include "system/object/s_smart_object.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using MovenaGL::S3DSceneComposer;

MovenaGL::MGLImage *RedImage(uint32_t side) {
  auto *image = new MovenaGL::MGLImage;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = side;
  info.height = side;
  image->CreateBuffer(&info, 0, 1, 0);
  MovenaGL::MGLImageBufferInfo locked{};
  auto *bytes = static_cast<uint8_t *>(image->LockBuffer(&locked, MovenaGL::lockWrite, nullptr));
  const uint32_t red = 0xFFE02020u;
  for (uint32_t y = 0; bytes != nullptr && y < side; ++y)
    for (uint32_t x = 0; x < side; ++x) std::memcpy(bytes + static_cast<int64_t>(locked.pitchLine) * y + 4 * x, &red, 4);
  image->UnlockBuffer(MovenaGL::lockWrite);
  return image;
}

class CanvasOnSoftwareDevice : public scene_pixels::PixelScene {
 protected:
  void SetUp() override {
    PixelScene::SetUp();
    scene.GetRootSpace().UnlinkItems();
    const double eye[3] = {0, 0, -100}, at[3] = {0, 0, 0};
    camera.SetCameraPosition(eye);
    camera.SetCameraTarget(at);
    ASSERT_EQ(scene.AttachRenderDevice(&device), 0);
  }
  void TearDown() override {
    if (composition != nullptr) scene.GetRootSpace().DetachChildSpace(composition.get());
    composition.reset();
    composer.reset();
    scene.AttachRenderDevice(nullptr);
    PixelScene::TearDown();
  }

  // A 32 x 32 canvas wholly covered by a red image, with the settings given.
  bool AddCanvas(const std::string &settings) {
    composer.reset(manager.CreateComposer());
    composer->GetResourceAssets().SetResource(
        L"red", new S3DSceneComposer::ResourceContainer(new SSystem::SSmartObject(static_cast<BSLObject *>(RedImage(32))),
                                                        L"image", nullptr, nullptr, nullptr));
    info = std::make_unique<S3DSceneComposer::CompositionInfo>();
    SSystem::SXMLDocument document;
    const std::string text = "<space id=\"\"><children><canvas id=\"c\"><canvas_width value=\"32\"/>"
                             "<canvas_height value=\"32\"/>" +
                             settings +
                             "<controllers><canvas_image id=\"i\"><image value=\"red\"/></canvas_image></controllers>"
                             "</canvas></children></space>";
    const SSystem::SXMLDocument *space = composer_test::FirstElement(document, text.c_str());
    if (space == nullptr) return false;
    info->space.CopyFrom(*space);
    composition.reset(composer->CreateComposition(info.get(), nullptr, 0));
    if (composition == nullptr) return false;
    scene.GetRootSpace().AddChildSpace(composition.get());
    return composition->FindItemByPath(L"c") != nullptr;
  }

  MovenaGL::MGLSoftwareRenderDevice device;
  MovenaGL::S3DCompositionManager manager;
  std::unique_ptr<S3DSceneComposer> composer;
  std::unique_ptr<S3DSceneComposer::CompositionInfo> info;
  std::unique_ptr<S3DSceneComposer::Composition> composition;
};

struct Placement {
  const char *name;
  const char *settings;
  double centreX;  // where the red square's middle lands on the 128-pixel target
};

TEST_F(CanvasOnSoftwareDevice, TheCanvasIsDrawnWhereItsSettingsPlaceIt) {
  const Placement rows[] = {
      // 100 in front of the camera, whose focal length is 128: 1.28 pixels a unit.
      {"3D frame at x 30", "<coords_mode value=\"frame_3d\"/><view3d_scale value=\"1\"/><position value=\"30 0 0\"/>",
       64 + 1.28 * 30},
      // An angle whose tangent of a half is 32 / (2 x 128) draws the layer one pixel a pixel;
      // a centre 20 to the left of the middle moves the layer 20 to the right.
      {"2D layer off centre",
       "<coords_mode value=\"view_2d\"/><view2d_angle value=\"14.250033\"/><canvas_center value=\"-20 0\"/>"
       "<position value=\"-40 0 0\"/>",
       64 + 20},
  };
  for (const Placement &row : rows) {
    SCOPED_TRACE(row.name);
    if (composition != nullptr) scene.GetRootSpace().DetachChildSpace(composition.get());
    composition.reset();
    ASSERT_TRUE(AddCanvas(row.settings));
    // The buffer is made and filled in the first frame and shown from then on.
    ASSERT_EQ(scene.Render(&camera, nullptr), 0);
    ASSERT_EQ(scene.Render(&camera, nullptr), 0);
    EXPECT_NEAR(RedCentroid(target), row.centreX, 1.5);
  }
}

}  // namespace
