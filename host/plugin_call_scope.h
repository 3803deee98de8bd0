// Every slot of the plug-in table that takes an instance runs inside one of these. A host may
// destroy the instance from a callback it receives during a slot (an event, a log line, a URL
// to open): the destroy then only marks the instance, the slot calls the host no more, and the
// instance is destroyed when the outermost slot under way returns.
#pragma once

#include "host/plugin_instance.h"

namespace PDRuxalTez {

// Destroys the instance and its session now (the destroy slot's work).
void DestroyPluginInstance(PluginInstance *instance);

class PluginCallScope {
 public:
  explicit PluginCallScope(pd_plugin_instance *handle) : instance_(PluginInstance::From(handle)) {
    if (instance_ != nullptr) instance_->calls.fetch_add(1, std::memory_order_acq_rel);
  }
  PluginCallScope(const PluginCallScope &) = delete;
  PluginCallScope &operator=(const PluginCallScope &) = delete;
  ~PluginCallScope() {
    if (instance_ == nullptr) return;
    if (instance_->calls.fetch_sub(1, std::memory_order_acq_rel) == 1 &&
        instance_->destroy_requested.load(std::memory_order_acquire)) {
      DestroyPluginInstance(instance_);
    }
  }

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
    return Slot(handle, arguments...);
  }
};

}  // namespace PDRuxalTez
