// Every slot of the plug-in table that takes an instance runs inside one of these. A host may
// destroy the instance from a callback it receives during a slot (an event, a log line, a URL
// to open): the destroy then only marks the instance, the slot calls the host no more, and the
// instance is destroyed when the outermost slot under way returns. A handle that is not the live
// session's instance (one already destroyed) enters nothing: the slot is called with a null one.
#pragma once

#include "host/plugin_instance.h"

namespace PDRuxalTez {

// Destroys the instance and its session now (the destroy slot's work).
void DestroyPluginInstance(PluginInstance *instance);

// The instance with a slot of its begun, when it is the live session's (the session logs through
// it); null for any other handle (one already destroyed). Checked and entered under the creation
// lock, under which its session is unregistered.
PluginInstance *EnterLiveInstance(pd_plugin_instance *handle);

class PluginCallScope {
 public:
  explicit PluginCallScope(pd_plugin_instance *handle) : instance_(EnterLiveInstance(handle)) {}
  PluginCallScope(const PluginCallScope &) = delete;
  PluginCallScope &operator=(const PluginCallScope &) = delete;
  ~PluginCallScope() {
    if (instance_ == nullptr) return;
    if (instance_->calls.fetch_sub(1, std::memory_order_acq_rel) == 1 &&
        instance_->destroy_requested.load(std::memory_order_acquire)) {
      DestroyPluginInstance(instance_);
    }
  }
  // The slot's instance handle: null for a null handle or one that is not live.
  pd_plugin_instance *handle() const { return instance_ == nullptr ? nullptr : instance_->Handle(); }

 private:
  PluginInstance *instance_;
};

// The table's entry for a slot: the slot inside a call scope.
template <auto Slot>
struct HeldSlot;

template <typename Result, typename... Arguments, Result (*Slot)(pd_plugin_instance *, Arguments...)>
struct HeldSlot<Slot> {
  static Result Call(pd_plugin_instance *handle, Arguments... arguments) {
    PluginCallScope scope(handle);
    return Slot(scope.handle(), arguments...);
  }
};

}  // namespace PDRuxalTez
