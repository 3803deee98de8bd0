/*
 * Keeps groups of named, typed values behind integer ids. A call looks up its group under the
 * global mutex, keeps it alive through a shared pointer, and then works on the values under the
 * group's own mutex. Setters build a Property and pass it to Store, while typed getters go through
 * Read with a lambda that converts the stored type to the requested one. A pointer may carry a
 * cleanup callback, which is collected under the group lock and run after that lock is released.
 */
#include <SDL3/SDL_properties.h>

#include <SDL3/SDL_error.h>

#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sdl3/internal/sdl_string_boolean.h"

namespace {

// Only the field that matches `type` is meaningful; the others keep their defaults. Each setter
// builds a fresh Property, so nothing from the previous value of a name survives a replacement.
struct Property {
  SDL_PropertyType type = SDL_PROPERTY_TYPE_INVALID;
  void *pointer = nullptr;
  Sint64 number = 0;
  float real = 0.0f;
  bool boolean = false;
  std::string text;       // the value of a string property
  // Lives in the property so that SDL_GetStringProperty can return a pointer that outlasts the
  // call.
  std::string converted;  // a number, float or boolean read back as a string
  SDL_CleanupPropertyCallback cleanup = nullptr;
  void *cleanup_userdata = nullptr;
};

// A pending cleanup call copied out of its property, so it can run after the property has been
// erased or overwritten.
struct Cleanup {
  SDL_CleanupPropertyCallback callback;
  void *userdata;
  void *value;
};

struct Group {
  // Recursive because a thread that holds the group through SDL_LockProperties still calls getters
  // and setters, which lock it again.
  std::recursive_mutex mutex;
  std::map<std::string, Property> values;
};

// Guards the id map and g_next_id. Where both mutexes are held, in SDL_DestroyProperties, the
// group's is taken first; taking them in the opposite order elsewhere could deadlock.
std::mutex g_groups_mutex;
// Allocated once and never destroyed, so groups stay usable while static destructors run.
std::map<SDL_PropertiesID, std::shared_ptr<Group>> &Groups() {
  static auto *groups = new std::map<SDL_PropertiesID, std::shared_ptr<Group>>();
  return *groups;
}
SDL_PropertiesID g_next_id = 1;
std::atomic<SDL_PropertiesID> g_global_id{0};

// Sets no error for an unknown id. The returned shared pointer keeps the group and its mutex valid
// even if another thread removes the id meanwhile.
std::shared_ptr<Group> Find(SDL_PropertiesID id) {
  std::lock_guard lock(g_groups_mutex);
  auto it = Groups().find(id);
  return it == Groups().end() ? nullptr : it->second;
}

std::shared_ptr<Group> FindOrFail(SDL_PropertiesID id) {
  if (id == 0) {
    SDL_InvalidParamError("props");
    return nullptr;
  }
  std::shared_ptr<Group> group = Find(id);
  if (!group) SDL_InvalidParamError("props");
  return group;
}

// Call this without holding a lock taken here, since a callback may itself use the property
// functions.
void RunCleanups(const std::vector<Cleanup> &cleanups) {
  for (const Cleanup &c : cleanups) c.callback(c.userdata, c.value);
}

// Must run before the property is erased or overwritten, because it reads the old pointer and
// callback from it.
void TakeCleanup(Property &p, std::vector<Cleanup> &out) {
  if (p.type == SDL_PROPERTY_TYPE_POINTER && p.cleanup) out.push_back({p.cleanup, p.cleanup_userdata, p.pointer});
}

// Stores or replaces one property; the replaced value's cleanup runs after the lock is gone.
bool Store(SDL_PropertiesID id, const char *name, Property &&property) {
  std::shared_ptr<Group> group = FindOrFail(id);
  if (!group || !name || !*name) {
    if (group) SDL_InvalidParamError("name");
    // The cleanup runs on failure too, so a caller hands over the value whether or not it gets
    // stored and must not free it afterwards.
    if (property.cleanup) property.cleanup(property.cleanup_userdata, property.pointer);
    return false;
  }
  std::vector<Cleanup> cleanups;
  {
    std::lock_guard lock(group->mutex);
    auto it = group->values.find(name);
    if (it != group->values.end()) {
      TakeCleanup(it->second, cleanups);
      it->second = std::move(property);
    } else {
      group->values.emplace(name, std::move(property));
    }
  }
  RunCleanups(cleanups);
  return true;
}

// Runs `read` on the named property under the group lock; false when absent.
template <typename F>
bool Read(SDL_PropertiesID id, const char *name, F &&read) {
  // A failed read reports no error, unlike Store; getters simply keep the default their caller
  // supplied.
  if (!name || !*name) return false;
  std::shared_ptr<Group> group = Find(id);
  if (!group) return false;
  std::lock_guard lock(group->mutex);
  auto it = group->values.find(name);
  if (it == group->values.end()) return false;
  // `read` runs with the group locked, so it should stay short. It may modify the property, which
  // the string getter relies on.
  read(it->second);
  return true;
}

}  // namespace

namespace sdl3 {

// Null or empty text gives the default; "0" and "false" in any letter case give false. Everything
// else is true, including "no" and "00".
bool GetStringBoolean(const char *value, bool default_value) {
  if (!value || !*value) return default_value;
  if (std::strcmp(value, "0") == 0 || strcasecmp(value, "false") == 0) return false;
  return true;
}

}  // namespace sdl3

extern "C" {

SDL_PropertiesID SDL_CreateProperties(void) {
  std::lock_guard lock(g_groups_mutex);
  auto &groups = Groups();
  while (g_next_id == 0 || groups.count(g_next_id)) ++g_next_id;
  // The loop above steps over 0, which means "no group", and over ids still in use once the
  // counter has wrapped around.
  SDL_PropertiesID id = g_next_id++;
  groups.emplace(id, std::make_shared<Group>());
  return id;
}

SDL_PropertiesID SDL_GetGlobalProperties(void) {
  SDL_PropertiesID id = g_global_id.load(std::memory_order_acquire);
  if (id) return id;
  SDL_PropertiesID made = SDL_CreateProperties();
  // Two threads may both create a group here. The loser's exchange fails and loads the winner's id
  // into `id`, so it destroys its own group and returns the shared one.
  if (!g_global_id.compare_exchange_strong(id, made)) {
    SDL_DestroyProperties(made);
    return id;
  }
  return made;
}

bool SDL_CopyProperties(SDL_PropertiesID src, SDL_PropertiesID dst) {
  std::shared_ptr<Group> from = FindOrFail(src);
  if (!from) return false;
  std::shared_ptr<Group> to = FindOrFail(dst);
  if (!to) return false;
  // Copying a group onto itself is a successful no-op.
  if (from == to) return true;
  // The source is copied out first and stored after its lock is released, so this function never
  // holds both group locks and opposite copies on two threads cannot deadlock on them. Names
  // already in the destination are replaced, and others there are kept.
  std::vector<std::pair<std::string, Property>> copies;
  {
    std::lock_guard lock(from->mutex);
    for (const auto &[name, p] : from->values) {
      if (p.type == SDL_PROPERTY_TYPE_POINTER && p.cleanup) continue;  // ownership cannot be shared
      Property copy = p;
      copy.converted.clear();
      copies.emplace_back(name, std::move(copy));
    }
  }
  for (auto &[name, p] : copies) Store(dst, name.c_str(), std::move(p));
  return true;
}

// Each successful lock needs one SDL_UnlockProperties on the same thread, as the mutex is
// recursive and owned by its thread.
bool SDL_LockProperties(SDL_PropertiesID props) {
  std::shared_ptr<Group> group = FindOrFail(props);
  if (!group) return false;
  group->mutex.lock();
  return true;
}

void SDL_UnlockProperties(SDL_PropertiesID props) {
  if (std::shared_ptr<Group> group = Find(props)) group->mutex.unlock();
}

bool SDL_SetPointerPropertyWithCleanup(SDL_PropertiesID props, const char *name, void *value,
                                       SDL_CleanupPropertyCallback cleanup, void *userdata) {
  // A null value clears the name instead of storing it, and the cleanup passed along with it is
  // not called.
  if (!value) {
    if (!props || !Find(props)) return SDL_InvalidParamError("props");
    if (!name || !*name) return SDL_InvalidParamError("name");
    return SDL_ClearProperty(props, name);
  }
  Property p;
  p.type = SDL_PROPERTY_TYPE_POINTER;
  p.pointer = value;
  p.cleanup = cleanup;
  p.cleanup_userdata = userdata;
  return Store(props, name, std::move(p));
}

bool SDL_SetPointerProperty(SDL_PropertiesID props, const char *name, void *value) {
  return SDL_SetPointerPropertyWithCleanup(props, name, value, nullptr, nullptr);
}

bool SDL_SetStringProperty(SDL_PropertiesID props, const char *name, const char *value) {
  if (!value) {
    if (!props || !Find(props)) return SDL_InvalidParamError("props");
    if (!name || !*name) return SDL_InvalidParamError("name");
    return SDL_ClearProperty(props, name);
  }
  Property p;
  p.type = SDL_PROPERTY_TYPE_STRING;
  p.text = value;
  return Store(props, name, std::move(p));
}

bool SDL_SetNumberProperty(SDL_PropertiesID props, const char *name, Sint64 value) {
  Property p;
  p.type = SDL_PROPERTY_TYPE_NUMBER;
  p.number = value;
  return Store(props, name, std::move(p));
}

bool SDL_SetFloatProperty(SDL_PropertiesID props, const char *name, float value) {
  Property p;
  p.type = SDL_PROPERTY_TYPE_FLOAT;
  p.real = value;
  return Store(props, name, std::move(p));
}

bool SDL_SetBooleanProperty(SDL_PropertiesID props, const char *name, bool value) {
  Property p;
  p.type = SDL_PROPERTY_TYPE_BOOLEAN;
  p.boolean = value;
  return Store(props, name, std::move(p));
}

bool SDL_HasProperty(SDL_PropertiesID props, const char *name) {
  return SDL_GetPropertyType(props, name) != SDL_PROPERTY_TYPE_INVALID;
}

SDL_PropertyType SDL_GetPropertyType(SDL_PropertiesID props, const char *name) {
  SDL_PropertyType type = SDL_PROPERTY_TYPE_INVALID;
  Read(props, name, [&](const Property &p) { type = p.type; });
  return type;
}

void *SDL_GetPointerProperty(SDL_PropertiesID props, const char *name, void *default_value) {
  void *value = default_value;
  // Pointers are not converted: a property of another type yields the default.
  Read(props, name, [&](const Property &p) {
    if (p.type == SDL_PROPERTY_TYPE_POINTER) value = p.pointer;
  });
  return value;
}

// The result points into the property itself. It stays valid only until the property is replaced,
// cleared or destroyed, or, for a converted value, until the next string read rewrites it; hold
// SDL_LockProperties while using it if other threads touch the group.
const char *SDL_GetStringProperty(SDL_PropertiesID props, const char *name, const char *default_value) {
  const char *value = default_value;
  Read(props, name, [&](Property &p) {
    // Large enough for every case: the longest float text has a sign, 39 digits, a point and 6
    // decimals, 47 characters plus the terminator.
    char buf[64];
    switch (p.type) {
      case SDL_PROPERTY_TYPE_STRING:
        value = p.text.c_str();
        return;
      case SDL_PROPERTY_TYPE_NUMBER:
        std::snprintf(buf, sizeof buf, "%" PRId64, static_cast<int64_t>(p.number));
        break;
      case SDL_PROPERTY_TYPE_FLOAT:
        std::snprintf(buf, sizeof buf, "%f", static_cast<double>(p.real));
        break;
      case SDL_PROPERTY_TYPE_BOOLEAN:
        std::snprintf(buf, sizeof buf, "%s", p.boolean ? "true" : "false");
        break;
      default:
        return;
    }
    p.converted = buf;
    value = p.converted.c_str();
  });
  return value;
}

Sint64 SDL_GetNumberProperty(SDL_PropertiesID props, const char *name, Sint64 default_value) {
  Sint64 value = default_value;
  Read(props, name, [&](const Property &p) {
    switch (p.type) {
      // Base 0 accepts prefixes, so "0x10" gives 16 and "010" gives 8. Text without a leading
      // number gives 0, not the default.
      case SDL_PROPERTY_TYPE_STRING: value = std::strtoll(p.text.c_str(), nullptr, 0); break;
      case SDL_PROPERTY_TYPE_NUMBER: value = p.number; break;
      // Rounds to nearest with halves away from zero: 2.5 gives 3 and -2.5 gives -3.
      case SDL_PROPERTY_TYPE_FLOAT: value = static_cast<Sint64>(std::llround(p.real)); break;
      case SDL_PROPERTY_TYPE_BOOLEAN: value = p.boolean ? 1 : 0; break;
      default: break;
    }
  });
  return value;
}

float SDL_GetFloatProperty(SDL_PropertiesID props, const char *name, float default_value) {
  float value = default_value;
  Read(props, name, [&](const Property &p) {
    switch (p.type) {
      case SDL_PROPERTY_TYPE_STRING: value = std::strtof(p.text.c_str(), nullptr); break;
      case SDL_PROPERTY_TYPE_NUMBER: value = static_cast<float>(p.number); break;
      case SDL_PROPERTY_TYPE_FLOAT: value = p.real; break;
      case SDL_PROPERTY_TYPE_BOOLEAN: value = p.boolean ? 1.0f : 0.0f; break;
      default: break;
    }
  });
  return value;
}

bool SDL_GetBooleanProperty(SDL_PropertiesID props, const char *name, bool default_value) {
  bool value = default_value;
  Read(props, name, [&](const Property &p) {
    switch (p.type) {
      // The default matters even for a property that exists, since empty text falls back to it.
      case SDL_PROPERTY_TYPE_STRING: value = sdl3::GetStringBoolean(p.text.c_str(), default_value); break;
      case SDL_PROPERTY_TYPE_NUMBER: value = p.number != 0; break;
      case SDL_PROPERTY_TYPE_FLOAT: value = p.real != 0.0f; break;
      case SDL_PROPERTY_TYPE_BOOLEAN: value = p.boolean; break;
      default: break;
    }
  });
  return value;
}

bool SDL_ClearProperty(SDL_PropertiesID props, const char *name) {
  std::shared_ptr<Group> group = FindOrFail(props);
  if (!group) return false;
  if (!name || !*name) return SDL_InvalidParamError("name");
  std::vector<Cleanup> cleanups;
  {
    std::lock_guard lock(group->mutex);
    auto it = group->values.find(name);
    // Clearing an absent name still succeeds.
    if (it != group->values.end()) {
      TakeCleanup(it->second, cleanups);
      group->values.erase(it);
    }
  }
  RunCleanups(cleanups);
  return true;
}

bool SDL_EnumerateProperties(SDL_PropertiesID props, SDL_EnumeratePropertiesCallback callback, void *userdata) {
  std::shared_ptr<Group> group = FindOrFail(props);
  if (!group) return false;
  if (!callback) return SDL_InvalidParamError("callback");
  // Names are copied so that the callback runs without this function's lock and may add or clear
  // properties. A name cleared during the walk is still reported, and one added during it is not.
  std::vector<std::string> names;
  {
    std::lock_guard lock(group->mutex);
    for (const auto &entry : group->values) names.push_back(entry.first);
  }
  for (const std::string &name : names) callback(userdata, props, name.c_str());
  return true;
}

void SDL_DestroyProperties(SDL_PropertiesID props) {
  std::shared_ptr<Group> group = Find(props);
  if (!group) return;
  std::map<std::string, Property> values;
  {
    // Waits for a thread that holds the group through SDL_LockProperties.
    std::lock_guard lock(group->mutex);
    {
      std::lock_guard groups_lock(g_groups_mutex);
      Groups().erase(props);
    }
    // Moves the values out while locked, so their cleanups can run below with no lock held here.
    values.swap(group->values);
  }
  SDL_PropertiesID global = props;
  // Has an effect only if this was the global group; the next SDL_GetGlobalProperties then creates
  // a new one.
  g_global_id.compare_exchange_strong(global, 0);
  std::vector<Cleanup> cleanups;
  for (auto &entry : values) TakeCleanup(entry.second, cleanups);
  RunCleanups(cleanups);
}

}  // extern "C"
