/*
 * Keeps one process-wide PSB key and one fatal-error record behind a single mutex, and hands out
 * copies so that no caller reads the shared state unlocked.
 */
#include "bindings/lindrel/objects/motion/motion_psb_key.h"

#include <mutex>

namespace BVSMotionObjects {

namespace {
std::mutex g_key_lock;
std::shared_ptr<const MotionPsbKey> g_key;
bool g_fatal = false;
std::string g_fatal_text;
}  // namespace

void SetMotionPsbKey(std::shared_ptr<const MotionPsbKey> key) {
  std::lock_guard hold(g_key_lock);
  g_key = std::move(key);
  g_fatal = false;
  g_fatal_text.clear();
}

std::shared_ptr<const MotionPsbKey> CurrentMotionPsbKey() {
  std::lock_guard hold(g_key_lock);
  // The copied pointer keeps the key alive after SetMotionPsbKey replaces it.
  return g_key;
}

void ReportMotionFatal(const std::string &text) {
  std::lock_guard hold(g_key_lock);
  if (!g_fatal) g_fatal_text = text;
  g_fatal = true;
}

bool MotionFatal() {
  std::lock_guard hold(g_key_lock);
  return g_fatal;
}

std::string MotionFatalText() {
  std::lock_guard hold(g_key_lock);
  return g_fatal_text;
}

}  // namespace BVSMotionObjects
