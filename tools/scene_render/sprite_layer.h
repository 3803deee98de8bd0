// The 2D layer of a run: a sprite tree drawn over the 3D frame, into the same target and by a
// renderer of the same kind as the scene's (the software renderer, or OpenGL on the scene's
// device), as a game's window draws its sprites over a scene sprite.
#pragma once

#include <functional>

#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace MovenaGL {
class MGLImage;
class S3DRenderContextInterface;
}  // namespace MovenaGL

namespace scene_render {

class SpriteLayer {
 public:
  // Makes a new render context of the scene's kind, owned by the caller.
  using RendererMaker = std::function<MovenaGL::S3DRenderContextInterface *()>;

  explicit SpriteLayer(RendererMaker maker) : maker_(std::move(maker)) {}

  // What the screens attach below; the run ticks it through whoever owns the screens.
  MovenaGL::MGLSprite &GetRoot() { return root_; }

  // Draws the tree over what the target holds; an empty tree draws nothing. False when the
  // renderer could not be made or attached.
  bool DrawOver(MovenaGL::MGLImage &target);

 private:
  RendererMaker maker_;
  MovenaGL::MGLSprite root_;
};

}  // namespace scene_render
