/*
 * Opens Oniguruma at run time and hands out a table of its functions. The first call of
 * Oniguruma() runs Open under call_once, which publishes the table only when each name was found;
 * otherwise callers get nullptr and g_error holds the reason. OnigurumaIfOpened only reads the
 * pointer and does not start the loading.
 */
#include "rxs2/classes/rxs_oniguruma.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>

namespace RXS {

namespace {

std::once_flag g_openOnce;
std::atomic<const tOnigurumaLibrary *> g_library{nullptr};
std::string g_error;

template <typename T>
bool Find(void *handle, const char *name, T &into) {
  into = reinterpret_cast<T>(dlsym(handle, name));
  if (into == nullptr) g_error = std::string("Oniguruma lacks ") + name;
  return into != nullptr;
}

void Open() {
  void *handle = nullptr;
  for (const char *name : {"libonig.so.5", "libonig.so"}) {
    handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) break;
  }
  if (handle == nullptr) {
    const char *why = dlerror();
    g_error = std::string("cannot open Oniguruma: ") + (why != nullptr ? why : "libonig.so");
    return;
  }
  static tOnigurumaLibrary library;
  // The chain stops at the first missing name, so that is the one g_error reports.
  const bool complete = Find(handle, "onig_initialize", library.initialize) && Find(handle, "onig_new", library.compile) &&
                        Find(handle, "onig_free", library.free) && Find(handle, "onig_search", library.search) &&
                        Find(handle, "onig_region_new", library.regionNew) &&
                        Find(handle, "onig_region_free", library.regionFree) &&
                        Find(handle, "onig_error_code_to_str", library.errorText) &&
                        Find(handle, "onig_end", library.end) &&
                        Find(handle, "OnigEncodingUTF16_LE", library.utf16le) &&
                        Find(handle, "OnigSyntaxPerl", library.perl);
  // Kept open for the process: compiled patterns live in its memory until their objects go.
  if (complete) g_library.store(&library, std::memory_order_release);
}

}  // namespace

const tOnigurumaLibrary *Oniguruma() {
  // A failure is final too: call_once does not run Open again, so later calls also return nullptr.
  std::call_once(g_openOnce, Open);
  return g_library.load(std::memory_order_acquire);
}

const char *OnigurumaError() {
  // Makes sure Open has finished, so g_error is no longer being written when it is read. The text
  // is empty when the library opened.
  Oniguruma();
  return g_error.c_str();
}

const tOnigurumaLibrary *OnigurumaIfOpened() { return g_library.load(std::memory_order_acquire); }

}  // namespace RXS
