// Handing a URL to the host application for opening.
#pragma once

#include <cstdint>

namespace SSystem {

// The session's hook: queues the UTF-8 URL for the host (an empty URL is ignored there).
using OpenURLHook = void (*)(void *session, const char *url);
// Installed when the session's SDL thread starts, removed (null, null) when it ends. The hook
// runs under the lock this takes, so removing it waits for a call in progress: do not call this
// while holding a lock that the hook takes.
void SetOpenURLHook(OpenURLHook hook, void *session);

struct OpenURLResult {
  uint32_t flags;     // 1 once the URL was handed on
  uint32_t exitCode;  // always 0 here
};
static_assert(sizeof(OpenURLResult) == 8);

// 0 handed to the host; 1 when it cannot be (no hook, a scheme other than http, https or
// mailto; the SDL error says which); 3 without a URL; -1 for an application, placement, flags
// or the reserved int: only plain URLs are supported.
int32_t OpenURL(const wchar_t *url, int32_t reserved, const wchar_t *application,
                const wchar_t *placement, uint32_t flags, OpenURLResult *result);

}  // namespace SSystem
