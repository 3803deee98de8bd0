// The effect-item tests' pieces: a composition built from item elements given as text, hung in
// a scene with a camera, and the scene-file text an item writes.
#pragma once

#include <memory>
#include <string>

#include "common/movenagl/render/context/s3d_render_context.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene_frame_support.h"
#include "scene_test_support.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace effects_test {

using MovenaGL::S3DScene;
using MovenaGL::S3DSceneComposer;

class ComposedEffects : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    scene_test::SceneTest::SetUp();
    composer.reset(manager.CreateComposer());
    context = new scene_test::FrameContext;
    // The context is handed over here; the fixture's pointer only serves to look at it and must
    // not be deleted.
    scene.GetMainContext().AttachContext(context);
    const double eye[3] = {0, 0, -10}, target[3] = {0, 0, 0};
    camera.SetCameraPosition(eye);
    camera.SetCameraTarget(target);
  }
  void TearDown() override {
    // The root space refers to the composition, so it is detached before it is freed. A test that
    // built none has nothing to detach.
    if (composition != nullptr) scene.GetRootSpace().DetachChildSpace(composition.get());
    composition.reset();
    // Items a test put straight under the root are let go before the base fixture takes the rest
    // down.
    scene.GetRootSpace().UnlinkItems();
    scene_test::SceneTest::TearDown();
  }

  // The children, read through the composer into a composition hung under the scene's root.
  S3DSceneComposer::Composition &Build(const std::string &children) {
    info = std::make_unique<S3DSceneComposer::CompositionInfo>();
    SSystem::SXMLDocument document;
    const SSystem::SXMLDocument *space =
        composer_test::FirstElement(document, "<space id=\"\"><children>" + children + "</children></space>");
    // A copy, because the parsed document is local and ends with this call. When the text yields
    // no element, the info keeps its empty space.
    if (space != nullptr) info->space.CopyFrom(*space);
    composition.reset(composer->CreateComposition(info.get(), nullptr, 0));
    if (composition != nullptr) scene.GetRootSpace().AddChildSpace(composition.get());
    return *composition;
  }

  template <class T>
  T *Find(const wchar_t *id) {
    // Null covers three cases alike: nothing built yet, no item at that path, or an item of
    // another class.
    BSLObject *found = composition != nullptr ? composition->FindItemByPath(id) : nullptr;
    return found != nullptr ? BSLCast<T>(found) : nullptr;
  }

  static std::string Written(S3DSceneComposer::ItemSerializer &item) {
    // Each call writes into a fresh element; being static, this serves items outside any
    // composition too.
    SSystem::SXMLDocument element;
    item.WriteXML(nullptr, element, false);
    return composer_test::XmlText(element);
  }

  // Declared before the composer it creates, so it is destroyed after it; in the same way the info
  // outlives the composition made from it.
  MovenaGL::S3DCompositionManager manager;
  std::unique_ptr<S3DSceneComposer> composer;
  std::unique_ptr<S3DSceneComposer::CompositionInfo> info;
  std::unique_ptr<S3DSceneComposer::Composition> composition;
  S3DScene scene;
  scene_test::FrameContext *context = nullptr;  // owned by the scene's main context
  S3DScene::Camera camera;
};

}  // namespace effects_test
