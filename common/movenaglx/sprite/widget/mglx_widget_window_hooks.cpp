/*
 * Keeps one process-wide set of hooks behind a mutex; getting it returns a copy, so callers run
 * the hooks without holding the lock.
 */
#include "common/movenaglx/sprite/widget/mglx_widget_window_hooks.h"

#include <mutex>

namespace MovenaGL {

namespace {

std::mutex widgetHooksMutex;
MGLWidgetWindowHooks widgetHooks;

}  // namespace

void mglxSetWidgetWindowHooks(const MGLWidgetWindowHooks &hooks) {
  std::lock_guard<std::mutex> hold(widgetHooksMutex);
  widgetHooks = hooks;
}

MGLWidgetWindowHooks mglxGetWidgetWindowHooks() {
  std::lock_guard<std::mutex> hold(widgetHooksMutex);
  return widgetHooks;
}

}  // namespace MovenaGL
