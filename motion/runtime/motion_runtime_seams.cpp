/*
 * Keeps the host's installed hooks in process-wide slots behind one mutex. Each getter returns a
 * copy, so a decoder or renderer replaced during use lives until its last holder lets go.
 */
#include "motion/runtime/motion_runtime_seams.h"

#include <mutex>

namespace motion {

namespace {
std::mutex g_seam_lock;
std::shared_ptr<ProjectDecoder> g_decoder;
std::shared_ptr<LayerRenderer> g_renderer;
GlParentCheck g_parent_check = nullptr;
}  // namespace

void InstallProjectDecoder(std::shared_ptr<ProjectDecoder> decoder) {
  std::lock_guard lock(g_seam_lock);
  // The previous decoder may be destroyed here with the lock held, so its destructor must not call
  // these functions.
  g_decoder = std::move(decoder);
}

void InstallLayerRenderer(std::shared_ptr<LayerRenderer> renderer) {
  std::lock_guard lock(g_seam_lock);
  g_renderer = std::move(renderer);
}

void InstallGlParentCheck(GlParentCheck check) {
  std::lock_guard lock(g_seam_lock);
  g_parent_check = check;
}

std::shared_ptr<ProjectDecoder> InstalledProjectDecoder() {
  std::lock_guard lock(g_seam_lock);
  return g_decoder;
}

std::shared_ptr<LayerRenderer> InstalledLayerRenderer() {
  std::lock_guard lock(g_seam_lock);
  return g_renderer;
}

GlParentCheck InstalledGlParentCheck() {
  std::lock_guard lock(g_seam_lock);
  return g_parent_check;
}

}  // namespace motion
