#include "host/engine_session.h"

namespace PDRuxalTez {

void EngineSession::Run() {
  std::lock_guard<std::mutex> lock(mutex);
  last_error = "The SDL layer is not built yet";
  if (start_state == 0) start_state = -1;
  sdl_thread_finished = true;
  lifecycle_cv.notify_all();
}

}  // namespace PDRuxalTez
