// The two walks over a painted window sprite's tree: a cheap fingerprint of everything that could
// change the text on screen, and, when that changed, the collection of the text blocks (message
// sprites' characters, text sprites' and button captions' letters) mapped onto the canvas.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "host/text_layout_block.h"

namespace MovenaGL {
class MGLAbstractWindow;
}

namespace PDRuxalTez {

class EngineSession;

// Mixes the sprite and its visible subtree into fingerprint. parent is the parent's global
// affine, parent_transparency its combined transparency (0 opaque to 256 invisible), camera the
// parent's 3D view parameters (may be null). The caller holds the sprites' lock.
void FingerprintSpriteTree(MovenaGL::MGLSprite *sprite, const LayoutAffine &parent,
                           std::uint32_t parent_transparency, const MovenaGL::MGLSprite::Virtual3DParam *camera,
                           MovenaGL::MGLSprite::Stereo3DView view, std::uint64_t &fingerprint, std::int32_t depth);

// Appends the text blocks of the sprite and its visible subtree (at most 64 in all) in the order
// the letters are drawn. The caller holds the sprites' lock.
void CollectSpriteTreeBlocks(MovenaGL::MGLSprite *sprite, const LayoutAffine &parent,
                             std::uint32_t parent_transparency, const MovenaGL::MGLSprite::Virtual3DParam *camera,
                             MovenaGL::MGLSprite::Stereo3DView view, std::int32_t canvas_width,
                             std::int32_t canvas_height, const std::string &speaker_name,
                             std::vector<TextLayoutBlock> &blocks, std::int32_t depth);

// After a paint of root (a window sprite's tree) into painted: publishes the text layout when
// the fingerprint of the screen changed. Never throws.
void UpdateTextLayout(EngineSession &session, MovenaGL::MGLAbstractWindow *painted, MovenaGL::MGLSprite *root,
                      MovenaGL::MGLSprite::Stereo3DView view);

// The window paint's capture hook: UpdateTextLayout on the live session, if any, for view code
// -1 (single view) or 0 (the first view of a stereo frame).
void CaptureTextLayout(MovenaGL::MGLAbstractWindow *window, MovenaGL::MGLSprite *root, std::int32_t view);

}  // namespace PDRuxalTez
