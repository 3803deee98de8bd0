// What the runtime leaves to its host: turning a project file's bytes into the player
// resource, drawing a player's layers into a target, and checking a GL parent. Installed
// process-wide before a runtime uses them; none installed gives the runtime's own error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rxs2/core/rxs_variant.h"

namespace motion {

class PlayerEntry;

class ProjectDecoder {
 public:
  virtual ~ProjectDecoder() = default;
  // The resource (an object with "metadata") of the file's bytes; void with `error` set when
  // they do not decode.
  virtual RXS::tRXSVariant Decode(const std::vector<uint8_t> &bytes, const std::string &path,
                                  std::string &error) = 0;
};

// Where a player is drawn: RGBA rows packed top first, width x height x 4 bytes, already zeroed.
struct RenderTarget {
  uint32_t width = 0;
  uint32_t height = 0;
  double transform[6] = {1, 0, 0, 1, 0, 0};
  std::vector<uint8_t> *pixels = nullptr;
};

class LayerRenderer {
 public:
  virtual ~LayerRenderer() = default;
  virtual bool Render(PlayerEntry &player, const RenderTarget &target, std::string &error) = 0;
  // The player's bounding box in its own coordinates (left, top, right, bottom).
  virtual bool Bounds(PlayerEntry &player, double bounds[4], std::string &error) = 0;
};

// On SDL's main thread: a hold on the live pair when `context` is the registered context of
// `window` (the runtime keeps it until it ends), else null with the text to report. With none
// installed the handles are taken as they are.
using GlParentCheck = std::shared_ptr<void> (*)(void *window, void *context, std::string &error);

void InstallProjectDecoder(std::shared_ptr<ProjectDecoder> decoder);
void InstallLayerRenderer(std::shared_ptr<LayerRenderer> renderer);
void InstallGlParentCheck(GlParentCheck check);

std::shared_ptr<ProjectDecoder> InstalledProjectDecoder();
std::shared_ptr<LayerRenderer> InstalledLayerRenderer();
GlParentCheck InstalledGlParentCheck();

}  // namespace motion
