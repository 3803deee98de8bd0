// Modal dialogs of the game answered by the host, and URLs the game asks the host to open.
#pragma once

#include <cstdint>
#include <string>

namespace PDRuxalTez {

class EngineSession;

struct HostDialogButton {
  std::uint8_t flags = 0;  // bit 0 default, bit 1 cancel
  std::int32_t id = 0;
  const char *label = nullptr;
};

// Posts a dialog and blocks until the host answers (the chosen button id) or the session is
// stopping (-1). Dialogs of several game threads are shown one after the other.
int RunHostDialog(EngineSession *session, const char *title, const char *message,
                  const HostDialogButton *buttons, int count);

// Lets the system library's dialogs reach the live session (process-wide, idempotent).
void InstallHostDialogHook();

// The request document of the posted dialog; the caller holds the session mutex.
std::string DialogRequestJson(const EngineSession &session);

// Open-URL hook of the file services: only http, https and mailto URLs are queued.
void QueueOpenUrl(void *session, const char *url);
bool IsOpenableUrl(const std::string &url);

}  // namespace PDRuxalTez
