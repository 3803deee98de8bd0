// The calls by which script objects reach the session that hosts them (the host installs them;
// the script objects never link the host). Each wrapper does nothing, or answers false, while
// no hook is installed.
#pragma once

#include <cstddef>
#include <cstdint>

struct SDL_Window;

namespace BVSScriptObjects {

struct SessionHooks {
  // The text a message sprite shows, as UTF-32 units.
  void (*message_text)(const void *messageSprite, const std::uint32_t *text, std::size_t count) =
      nullptr;
  // The text a sprite item shows, zero-terminated UTF-32.
  void (*item_text)(const std::uint32_t *text) = nullptr;
  // A small picture of the newest host frame, box-filtered to width x height RGBA.
  bool (*copy_latest_frame_scaled)(std::uint8_t *destination, std::int32_t width,
                                   std::int32_t height) = nullptr;
  // The same from a window's current GL picture; on its rendering thread, context current.
  bool (*copy_window_pixels_scaled)(SDL_Window *window, std::uint8_t *destination,
                                    std::int32_t width, std::int32_t height) = nullptr;
};

// Replaces every hook at once; a default-constructed record removes them.
void InstallSessionHooks(const SessionHooks &hooks);

void ReportMessageText(const void *messageSprite, const std::uint32_t *text, std::size_t count);
void ReportDisplayedText(const std::uint32_t *text);
bool CopyLatestFrameScaled(std::uint8_t *destination, std::int32_t width, std::int32_t height);
bool CopyWindowPixelsScaled(SDL_Window *window, std::uint8_t *destination, std::int32_t width,
                            std::int32_t height);

}  // namespace BVSScriptObjects
