// The canvas and its controllers: creatable by class name, and by their scene-file tags in every
// composition manager made afterwards.
#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/canvas/s3d_canvas_audio_track_controller.h"
#include "scene3d/items/canvas/s3d_canvas_billboard_controller.h"
#include "scene3d/items/canvas/s3d_canvas_blur_effect_controller.h"
#include "scene3d/items/canvas/s3d_canvas_composition_track_controller.h"
#include "scene3d/items/canvas/s3d_canvas_form_controller.h"
#include "scene3d/items/canvas/s3d_canvas_image_controller.h"
#include "scene3d/items/canvas/s3d_canvas_movie_track_controller.h"
#include "scene3d/items/canvas/s3d_canvas_serializer.h"
#include "scene3d/items/canvas/s3d_canvas_text_controller.h"

namespace MovenaGL {

namespace {

// These objects exist for the effect of their constructors, which run during static initialization
// and take one class record each; nothing below reads them again. A new controller class needs a
// line here to be creatable by name and a separate row in kCanvasControllerTags to be found by its
// tag.
const MGLClassRegistration kCanvasRegistration(S3DCanvasSerializer::kClassRecord);
const MGLClassRegistration kCanvasImageRegistration(S3DCanvasImageController::kClassRecord);
const MGLClassRegistration kCanvasFormRegistration(S3DCanvasBasicFormController::kClassRecord);
const MGLClassRegistration kCanvasTextRegistration(S3DCanvasTextController::kClassRecord);
const MGLClassRegistration kCanvasBlurRegistration(S3DCanvasBlurEffectController::kClassRecord);
const MGLClassRegistration kCanvasAudioRegistration(S3DCanvasAudioTrackController::kClassRecord);
const MGLClassRegistration kCanvasMovieRegistration(S3DCanvasMovieTrackController::kClassRecord);
const MGLClassRegistration kCanvasCompositionRegistration(S3DCanvasCompositionTrackController::kClassRecord);
const MGLClassRegistration kCanvasBillboardRegistration(S3DCanvasBillboardController::kClassRecord);

// Rows hold the address of a class record rather than a copy, so a row is valid even if the
// record, defined in another source file, has not been initialized yet.
const S3DCompositionManager::ClassRegistration kCanvasItemTags[] = {
    {L"canvas", &S3DCanvasSerializer::kClassRecord},
};
// The tag is the text a scene file carries, so changing one here stops existing files from finding
// their controller. Tag and class name are independent: "comp_track" leads to
// S3DCanvasCompositionTrackController.
const S3DCompositionManager::ClassRegistration kCanvasControllerTags[] = {
    {L"canvas_image", &S3DCanvasImageController::kClassRecord},
    {L"canvas_form", &S3DCanvasBasicFormController::kClassRecord},
    {L"canvas_text", &S3DCanvasTextController::kClassRecord},
    {L"canvas_blur_effector", &S3DCanvasBlurEffectController::kClassRecord},
    {L"audio_track", &S3DCanvasAudioTrackController::kClassRecord},
    {L"movie_track", &S3DCanvasMovieTrackController::kClassRecord},
    {L"comp_track", &S3DCanvasCompositionTrackController::kClassRecord},
    {L"canvas_billboard", &S3DCanvasBillboardController::kClassRecord},
};

struct CanvasTagTables {
  CanvasTagTables() {
    // The row count comes from the array itself, so an added row is passed on without touching
    // this call.
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kItemRegistry, kCanvasItemTags,
                                             sizeof(kCanvasItemTags) / sizeof(kCanvasItemTags[0]));
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kControllerRegistry, kCanvasControllerTags,
                                             sizeof(kCanvasControllerTags) / sizeof(kCanvasControllerTags[0]));
  }
};
// Must stay below both tables: objects of one source file are initialized from top to bottom, and
// this constructor reads them.
const CanvasTagTables kCanvasTagTables;

}  // namespace

}  // namespace MovenaGL
