// Engine-side objects kept alive while an engine object points at them without a reference (a
// render context's additional targets, shadow-map images and recorded vertex buffers, a vertex
// buffer's materials and instance variants). An owning wrapper keeps them in its reference; for
// an engine object the engine lends (a wrapper that owns nothing) they are kept in a table of
// the engine object's own, dropped once that object has died.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sorvath/objects/object.h"

namespace Sorvath {

// A render context's slots: the paint context's targets take 0 and 1.
constexpr size_t kContextKeptMultiTargets = 2;
constexpr size_t kContextKeptShadowMaps = 3;
constexpr size_t kContextKeptDrawnBuffers = 4;  // vertex buffers recorded for the pass
// A vertex buffer's: what its meshes hold, counted against the image memory budget.
constexpr size_t kVertexBufferKeptMeshMemory = 5;
// Either's: the images its shader's image uniforms name (the engine keeps their addresses).
constexpr size_t kBufferKeptUniformImages = 6;

class LKeptObjects : public Object {
 public:
  // Each object once: a list refilled every frame stays as long as what it holds.
  void Add(std::shared_ptr<Object> held) {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_setHeld.insert(held.get()).second) m_vecHeld.push_back(std::move(held));
  }
  // What other keeps (each of its objects, never the list itself: lists that hold lists could
  // come to hold each other, and neither would end).
  void AddEach(const LKeptObjects &other) {
    if (&other == this) return;
    std::vector<std::shared_ptr<Object>> copied;
    {
      std::lock_guard<std::mutex> hold(other.m_mutex);
      copied = other.m_vecHeld;
    }
    for (std::shared_ptr<Object> &held : copied) Add(std::move(held));
  }
  std::vector<std::shared_ptr<Object>> Snapshot() const {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_vecHeld;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::shared_ptr<Object>> m_vecHeld;
  std::unordered_set<const Object *> m_setHeld;
};

// self: the wrapper's reference (what LNativeArgs::LastHeld gave for this).
std::shared_ptr<Object> KeptFor(const std::shared_ptr<Object> &self, size_t slot);
// Replaces what the slot keeps (null: nothing).
void KeepFor(const std::shared_ptr<Object> &self, size_t slot, std::shared_ptr<Object> held);
// Adds held to the slot's list.
void AddKeptFor(const std::shared_ptr<Object> &self, size_t slot, std::shared_ptr<Object> held);
// Adds what the list kept (a slot's LKeptObjects, or null) keeps to the slot's list.
void AddEachKeptFor(const std::shared_ptr<Object> &self, size_t slot, const std::shared_ptr<Object> &kept);
// Whether from is to's engine object, or keeps it in one of the slots, directly or through
// what it keeps there in turn: keeping from in to would make a ring that never ends.
bool KeepsReach(const std::shared_ptr<Object> &from, std::initializer_list<size_t> slots, const std::shared_ptr<Object> &to);

}  // namespace Sorvath
