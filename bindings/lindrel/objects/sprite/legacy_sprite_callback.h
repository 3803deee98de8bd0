// The script callbacks a game sets on a sprite (hit test, timer, mouse interface, key
// interface) and the one entry through which a native sprite runs them. Callbacks of one
// execution image run in one dedicated execution context of that image, under the system
// lock; a second callback of the same image while one runs is refused and logged.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "lindrel/runtime/references/bvs_reference.h"

class BSLFileObject;
class BVSContext;
class BVSContextServices;
class BVSExecutionImage;
class BVSSprite;
struct ObjectList;

namespace MovenaGL {
class MGLSprite;
}

namespace BVSSpriteObjects {

enum LegacySpriteCallbackKind : int32_t { kCallbackHitTest = 0, kCallbackTimer = 1,
                                          kCallbackMouse = 2, kCallbackKey = 3 };

struct LegacySpriteCallbackState {
  LegacySpriteCallbackState();
  ~LegacySpriteCallbackState();
  LegacySpriteCallbackState(const LegacySpriteCallbackState &) = delete;
  LegacySpriteCallbackState &operator=(const LegacySpriteCallbackState &) = delete;

  BVSSprite *owner = nullptr;
  BVSExecutionImage *image = nullptr;
  std::array<BVSReference, 4> procedures;
  bool enabled = false;
};

namespace LegacySpriteCallback {

extern const char kNoImage[];        // "Sprite callback requires an initialized execution image"
extern const char kCrossImage[];     // "Sprite callback cannot cross execution images"
extern const char kTypeMismatch[];   // "Sprite callback interface type mismatch"
extern const char kNoBoolean[];      // "Sprite callback returned no Boolean value"

// The four Set... methods; handled is false (and nothing happens) for any other name.
const char *SetCallback(BVSContextServices *context, BVSSprite *sprite, const wchar_t *name,
                        ObjectList &arguments, bool *handled);
// Runs one callback: a0..a2 carry the point (sprite coordinates), wheel delta and point,
// timer milliseconds or key code. handled tells whether a callback of the kind was set.
bool Invoke(MovenaGL::MGLSprite *native, int32_t kind, int32_t ordinal, bool *handled, double a0,
            double a1, double a2);
// The sprite lets go of its callbacks (destruction, restore).
void ClearCallbacks(BVSSprite *sprite);
// The callback parts of a saved sprite: the procedures' owner links (-7 .. -10) before a
// save, the four references written and read in kind order (four empty ones without a
// state), let go before a load, and resolved when the restore is committed.
void LinkReferences(BVSSprite *sprite);
const char *SaveCallbacks(BVSSprite *sprite, BSLFileObject *file, BVSContextServices *context);
const char *LoadCallbacks(BVSSprite *sprite, BSLFileObject *file, BVSContextServices *context);
void DetachCallbacks(BVSSprite *sprite, BVSContextServices *context);
const char *CommitCallbacks(BVSSprite *sprite, BVSContextServices *context);
// A reference from the context's pool (or new), aimed at object when one is given.
BVSReference *NewReference(BVSContextServices *context, BVSObject *object);
// A saved context is being loaded into image: its callback context (unless it is current)
// goes away, at once when idle, after the running callback otherwise.
void DiscardExecution(BVSExecutionImage *image, BVSContext *current);
// The image goes away (installed as the image's release hook): its states fall silent and
// its callback context is released.
void ReleaseImage(BVSExecutionImage *image);
// Whether a callback context is kept for the image at this address (compared, never followed).
bool HoldsExecutionFor(const BVSExecutionImage *image);

}  // namespace LegacySpriteCallback

}  // namespace BVSSpriteObjects
