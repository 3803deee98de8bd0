#include "common/movenaglx/sprite/widget/mglx_sprite_scroll_listener.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLSpriteScrollListener, "MovenaGL::MGLSpriteScrollListener",
                            SSystem::SObject)

}  // namespace MovenaGL
