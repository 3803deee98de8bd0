// Hooks through which the engine's message sprites, sprite items and window snapshots reach the
// session. Each finds the live session itself and does nothing without one; none throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SDL_Window;

namespace PDRuxalTez {

void OnMessageSpriteText(const void *message_sprite, const std::uint32_t *text, std::size_t count);
void OnSpriteItemText(const std::uint32_t *text);

// A small picture of the newest host frame, box-filtered to width x height RGBA.
bool CopyLatestFrameScaled(std::uint8_t *destination, std::int32_t width, std::int32_t height);
// The same from the window's current GL picture; SDL thread, context current.
bool CopyWindowPixelsScaled(SDL_Window *window, std::uint8_t *destination, std::int32_t width,
                            std::int32_t height);

// Helpers of the hooks.
std::string MessagePlainText(const std::uint32_t *text, std::size_t count);
bool IsShortSingleLine(const std::string &utf8);
void BoxFilter(const std::uint8_t *source, std::uint32_t source_width, std::uint32_t source_height,
               std::uint8_t *destination, std::uint32_t width, std::uint32_t height);

}  // namespace PDRuxalTez
