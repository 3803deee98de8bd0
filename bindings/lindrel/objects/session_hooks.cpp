/*
 * Keeps the host's callbacks in atomics and forwards the script objects' calls to them. Each
 * wrapper loads its hook once and then tests and calls that copy, so a removal in between cannot
 * lead to a null call. A hook loaded just before it was replaced can still run afterwards, so the
 * host must keep what it uses alive that long.
 */
#include "bindings/lindrel/objects/session_hooks.h"

#include <atomic>

namespace BVSScriptObjects {

namespace {

// Each hook is its own atomic: a report racing an install sees the old hook or the new one.
std::atomic<decltype(SessionHooks::message_text)> gMessageTextHook{nullptr};
std::atomic<decltype(SessionHooks::item_text)> gItemTextHook{nullptr};
std::atomic<decltype(SessionHooks::copy_latest_frame_scaled)> gLatestFrameHook{nullptr};
std::atomic<decltype(SessionHooks::copy_window_pixels_scaled)> gWindowPixelsHook{nullptr};

}  // namespace

// Copies the pointers, so the caller's record need not outlive the call.
void InstallSessionHooks(const SessionHooks &hooks) {
  gMessageTextHook.store(hooks.message_text);
  gItemTextHook.store(hooks.item_text);
  gLatestFrameHook.store(hooks.copy_latest_frame_scaled);
  gWindowPixelsHook.store(hooks.copy_window_pixels_scaled);
}

void ReportMessageText(const void *messageSprite, const std::uint32_t *text, std::size_t count) {
  if (auto hook = gMessageTextHook.load()) hook(messageSprite, text, count);
}

void ReportDisplayedText(const std::uint32_t *text) {
  if (auto hook = gItemTextHook.load()) hook(text);
}

bool CopyLatestFrameScaled(std::uint8_t *destination, std::int32_t width, std::int32_t height) {
  auto hook = gLatestFrameHook.load();
  // Without a hook the destination is not written.
  return hook != nullptr && hook(destination, width, height);
}

bool CopyWindowPixelsScaled(SDL_Window *window, std::uint8_t *destination, std::int32_t width,
                            std::int32_t height) {
  auto hook = gWindowPixelsHook.load();
  return hook != nullptr && hook(window, destination, width, height);
}

}  // namespace BVSScriptObjects
