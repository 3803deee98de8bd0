// A scaled copy of a window's current GL picture (the game's window snapshots).
#include <SDL3/SDL_video.h>

#include <exception>
#include <vector>

#include "host/engine_text_hooks.h"
#include "sdl3/drivers/pdsdl.h"

namespace PDRuxalTez {

// Reads the whole window at its pixel size into a temporary buffer, then has BoxFilter scale it
// into destination, which stays unwritten when the read fails.
bool CopyWindowPixelsScaled(SDL_Window *window, std::uint8_t *destination, std::int32_t width,
                            std::int32_t height) {
  if (window == nullptr || destination == nullptr || width <= 0 || height <= 0) return false;
  try {
    int w = 0, h = 0;
    if (!SDL_GetWindowSizeInPixels(window, &w, &h) || w <= 0 || h <= 0) return false;
    // Widening each factor first keeps the byte count from overflowing int.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    if (!PDSDL_ReadPixels(window, w, h, pixels.data())) return false;
    BoxFilter(pixels.data(), w, h, destination, width, height);
    return true;
  } catch (...) {
    // A failed buffer allocation ends here as false.
    return false;
  }
}

}  // namespace PDRuxalTez
