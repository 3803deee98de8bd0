// Canvases built from scene-file text, and controller doubles that log what the canvas asks of
// them, for the canvas tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "scene3d/items/canvas/s3d_canvas_basic_controller.h"
#include "scene3d/items/canvas/s3d_canvas_interfaces.h"
#include "scene3d/items/canvas/s3d_canvas_serializer.h"
#include "tests/scene3d/items/items_test_support.h"

namespace canvas_test {

using MovenaGL::S3DCanvasSerializer;
using MovenaGL::S3DSceneComposer;

// One line per call, in call order, across every double of a test.
using CallLog = std::vector<std::string>;

// A drawer that logs its calls under its name and answers events as told.
class LoggingDrawer : public MovenaGL::S3DCanvasBasicController {
 public:
  LoggingDrawer(std::string name, CallLog &log) : S3DCanvasBasicController(L"logging_drawer"), name_(std::move(name)), log_(log) {}

  bool answer = false;  // what every event answers
  MovenaGL::MGLDrawImageParamList *lastList = nullptr;
  MovenaGL::MGLAffine drawnAffine{};
  int32_t drawnTransparency = -1;
  float lastDelta = 0;
  int32_t lastButton = -1;

  bool HitTest(double, double) override { return Log("hit"); }
  bool OnMouseMove(float, float) override { return Log("move"); }
  void OnMouseLeave() override { Log("leave"); }
  bool OnMouseWheel(float, float, float delta) override {
    lastDelta = delta;
    return Log("wheel");
  }
  bool OnButtonDown(float, float, int32_t button) override {
    lastButton = button;
    return Log("down");
  }
  bool OnButtonUp(float, float, int32_t button) override {
    lastButton = button;
    return Log("up");
  }

 protected:
  void DrawContent(MovenaGL::MGLDrawImageParamList *list) override {
    lastList = list;
    drawnAffine = list->baseAffine;
    drawnTransparency = list->baseTransparency;
    Log("draw");
  }

 private:
  bool Log(const char *what) {
    log_.push_back(name_ + " " + what);
    return answer;
  }
  std::string name_;
  CallLog &log_;
};

// An effector that logs its calls and answers with the destination when effective.
class LoggingEffector : public S3DSceneComposer::Controller, public S3DCanvasSerializer::ImageEffector {
 public:
  LoggingEffector(std::string name, CallLog &log) : Controller(L"logging_effector"), name_(std::move(name)), log_(log) {}
  static const BSLClassRecord kClassRecord;
  const BSLClassRecord *GetRuntimeClass() const override { return &kClassRecord; }
  const char *GetClassName() const override { return kClassRecord.name; }
  bool IsKindOf(const BSLClassRecord *cls) const override {
    return cls == &kClassRecord || Controller::IsKindOf(cls) || ImageEffector::IsKindOf(cls);
  }
  void *DynamicCast(const BSLClassRecord *cls) override {
    if (cls == &kClassRecord) return this;
    if (void *found = Controller::DynamicCast(cls)) return found;
    return ImageEffector::DynamicCast(cls);
  }

  bool effective = true;
  MovenaGL::MGLImageObject *lastDestination = nullptr;
  MovenaGL::MGLImageObject *lastSource = nullptr;

  bool IsEffective() override { return effective; }
  MovenaGL::MGLImageObject *ApplyEffect(MovenaGL::S3DRenderContextInterface *, MovenaGL::MGLImageObject *destination,
                                        MovenaGL::MGLImageObject *source) override {
    log_.push_back(name_ + " effect");
    lastDestination = destination;
    lastSource = source;
    return destination;
  }

 private:
  std::string name_;
  CallLog &log_;
};
inline const BSLClassRecord LoggingEffector::kClassRecord{"canvas_test::LoggingEffector",
                                                          &S3DSceneComposer::Controller::kClassRecord, nullptr};

class CanvasTest : public items_test::ComposedItems {
 protected:
  // The canvas "c" of a composition holding the given canvas element.
  S3DCanvasSerializer *BuildCanvas(const std::string &canvas) {
    composition = Build(canvas);
    if (composition == nullptr) return nullptr;
    return Find<S3DCanvasSerializer>(*composition, L"c");
  }

  std::unique_ptr<S3DSceneComposer::Composition> composition;
};

}  // namespace canvas_test
