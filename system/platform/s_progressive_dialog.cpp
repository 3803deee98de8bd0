/*
 * Answers the progress calls with one warning each in SDL's log and drops their arguments; only
 * the message box passes its arguments on and returns a real answer. Asking for creation leaves a
 * flag that the destructor reads, so a dialog that was never created is destroyed silently.
 */
#include "system/platform/s_progressive_dialog.h"

#include <SDL3/SDL_log.h>

#include "system/platform/message_box.h"

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SProgressiveUserInterface,
                            "SSystem::SProgressiveUserInterface", BSLObject)
BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SProgressiveDialog, "SSystem::SProgressiveDialog",
                            SSystem::SProgressiveUserInterface)

namespace SSystem {

namespace {
void NotSupported(const char *operation) {
  SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "SProgressiveDialog::%s: not supported by the SDL backend yet",
              operation);
}
}  // namespace

SProgressiveDialog::~SProgressiveDialog() {
  if (createAsked_) NotSupported("Close");
}

void SProgressiveDialog::Create() {
  createAsked_ = true;
  NotSupported("Create");
}

void SProgressiveDialog::Close() { NotSupported("Close"); }

void SProgressiveDialog::SetCaption(const wchar_t *) { NotSupported("SetCaption"); }

void SProgressiveDialog::SetMessage(const wchar_t *) { NotSupported("SetMessage"); }

void SProgressiveDialog::SetStatus(int64_t, int64_t) { NotSupported("SetStatus"); }

int32_t SProgressiveDialog::MessageBox(const wchar_t *message, const wchar_t *caption,
                                       uint32_t type) {
  // The qualified name reaches the namespace's function; unqualified, the call would find this
  // member again and recurse.
  return SSystem::MessageBox(message, caption, type);
}

}  // namespace SSystem
