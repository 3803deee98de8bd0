// A composer with image resources and a composition built from children given as text, for
// the item tests.
#pragma once

#include <memory>
#include <string>

#include "common/movenagl/image/mgl_image.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene_frame_support.h"
#include "scene_test_support.h"
#include "system/object/s_smart_object.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace items_test {

using MovenaGL::S3DSceneComposer;

// A test adds its images first and then calls Build, so that items can find them by id.
class ComposedItems : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    scene_test::SceneTest::SetUp();
    composer.reset(manager.CreateComposer());
  }

  // An image of w x h under the id; 0 x 0 leaves it without a buffer, so it has no size.
  void AddImage(const wchar_t *id, uint32_t w, uint32_t h) {
    auto *image = new MovenaGL::MGLImage;
    if (w != 0 && h != 0) scene_test::MakeImage(*image, w, h);
    composer->GetResourceAssets().SetResource(
        id, new S3DSceneComposer::ResourceContainer(new SSystem::SSmartObject(static_cast<BSLObject *>(image)),
                                                    L"image", nullptr, nullptr, nullptr));
  }

  // Wraps the children in a space element and returns a composition the caller owns. Text that
  // yields no element leaves the space empty, and creation is still tried.
  std::unique_ptr<S3DSceneComposer::Composition> Build(const std::string &children) {
    // Kept in the fixture because CreateComposition gets its address; it so outlives a composition
    // held in a test's local. A second call destroys the info of the first.
    info = std::make_unique<S3DSceneComposer::CompositionInfo>();
    SSystem::SXMLDocument document;
    const SSystem::SXMLDocument *space =
        composer_test::FirstElement(document, "<space id=\"\"><children>" + children + "</children></space>");
    // Copied because the parsed document ends with this function.
    if (space != nullptr) info->space.CopyFrom(*space);
    return std::unique_ptr<S3DSceneComposer::Composition>(composer->CreateComposition(info.get(), nullptr, 0));
  }

  // Null means either that no item has this path or that the item found is not a T.
  template <class T>
  static T *Find(S3DSceneComposer::Composition &composition, const wchar_t *id) {
    BSLObject *found = composition.FindItemByPath(id);
    return found != nullptr ? BSLCast<T>(found) : nullptr;
  }

  // Declared before the composer so that it is destroyed after it.
  MovenaGL::S3DCompositionManager manager;
  std::unique_ptr<S3DSceneComposer> composer;
  std::unique_ptr<S3DSceneComposer::CompositionInfo> info;
};

}  // namespace items_test
