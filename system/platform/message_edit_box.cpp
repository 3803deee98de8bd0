/*
 * Has no dialog to show: it logs a warning and returns the cancelled answer.
 */
#include "system/platform/message_edit_box.h"

#include <SDL3/SDL_log.h>

namespace SSystem {

int32_t MessageEditBox() {
  SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "%s", "SSystem::MessageEditBox: not supported by the SDL backend yet");
  return -1;
}

}  // namespace SSystem
