// A canvas controller that draws 2D sprites at the screen points of 3D positions: sources give
// a position and sprite entries each frame, the position goes through the scene's view and
// projection, and each entry's image is drawn there, scaled by the perspective.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenagl/image/mgl_image_types.h"
#include "scene3d/items/canvas/s3d_canvas_basic_controller.h"
#include "system/object/s_reference.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class MGLImageObject;

class S3DCanvasBillboardController : public S3DCanvasBasicController {
  BSL_DECLARE_RUNTIME_CLASS(S3DCanvasBillboardController)

 public:
  struct SpriteEntry {
    int64_t image;        // index into the image table
    float dx, dy;         // offset in units of the sprite's scaled size
    float sx, sy;         // scale
    int32_t transparency;  // 0 opaque ... 256 invisible
  };
  struct Entries {
    float x, y, z;  // scene coordinates
    const SpriteEntry *entries;
    int64_t count;  // 0: nothing this frame
  };
  class Source {
   public:
    virtual ~Source() = default;
    // 1 when the source is finished and goes.
    virtual int32_t Advance(S3DCanvasBillboardController *controller, double elapsedMs, int64_t index) = 0;
    virtual void GetEntries(S3DCanvasBillboardController *controller, Entries &entries, int64_t index) = 0;
  };

  S3DCanvasBillboardController();
  ~S3DCanvasBillboardController() override;

  // Registration, under the lock. The table refers to an image without owning it (the
  // reference clears when the image goes); the list owns its sources.
  int64_t AppendImage(MGLImageObject *image, const MGLRect &source);
  void AddSource(Source *source);
  void SetScale(float x, float y);
  uint64_t GetSourceCount();

  void PrepareFrame(S3DScene *scene, S3DSceneComposer::ItemSerializer *item, double elapsedMs) override;

  // The near distance a view depth must pass: the projection's, within 0.0001..0.1.
  static double NearLimit(double nearClip);

 protected:
  void DrawContent(MGLDrawImageParamList *list) override;

 private:
  struct ImageEntry {
    SSystem::SSyncReference image;
    MGLRect rect{};
  };

  std::vector<std::unique_ptr<ImageEntry>> images_;
  float scale_[2] = {1, 1};
  SSystem::SCriticalSection lock_;
  std::vector<std::unique_ptr<Source>> sources_;  // null slots until the frame hook compacts
};

}  // namespace MovenaGL
