#include "system/platform/open_url.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_log.h>

#include <mutex>
#include <string>

#include "system/platform/utf8_text.h"

namespace SSystem {

namespace {

std::mutex g_hook_lock;
OpenURLHook g_hook = nullptr;
void *g_session = nullptr;

bool StartsWithNoCase(const char *text, const char *prefix) {
  for (; *prefix; ++text, ++prefix) {
    char c = *text;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != *prefix) return false;
  }
  return true;
}

// Only web and mail links leave the engine; an empty URL goes on to the host, which drops it.
bool IsAllowedURL(const char *url) {
  return url[0] == 0 || StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://") ||
         StartsWithNoCase(url, "mailto:");
}

}  // namespace

void SetOpenURLHook(OpenURLHook hook, void *session) {
  std::lock_guard<std::mutex> guard(g_hook_lock);
  g_hook = hook;
  g_session = session;
}

int32_t OpenURL(const wchar_t *url, int32_t reserved, const wchar_t *application,
                const wchar_t *placement, uint32_t flags, OpenURLResult *result) {
  if (result) {
    *result = {0, 0};
  }
  if (!url) {
    return 3;
  }
  if (reserved != 0 || application || placement || flags != 0) {
    return -1;
  }
  // Straight from UTF-32, so that characters above U+FFFF reach the host as valid UTF-8.
  const std::string text = WideToUTF8Text(url);
  const char *utf8 = text.c_str();
  if (!IsAllowedURL(utf8)) {
    SDL_SetError("That operation is not supported");
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                "SSystem::OpenURL: only http, https and mailto URLs are handed to the host");
    return 1;
  }
  {
    std::lock_guard<std::mutex> guard(g_hook_lock);
    if (!g_hook) {
      SDL_SetError("That operation is not supported");
      return 1;
    }
    g_hook(g_session, utf8);
  }
  if (result) {
    result->flags = 1;
  }
  return 0;
}

}  // namespace SSystem
