// Engine-side objects a wrapper keeps alive while its engine object points at them without a
// reference (a render context's additional targets and shadow-map images).
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "sorvath/objects/object.h"

namespace Sorvath {

// A render context's wrapper slots: the paint context's targets take 0 and 1.
constexpr size_t kContextKeptMultiTargets = 2;
constexpr size_t kContextKeptShadowMaps = 3;
constexpr size_t kContextKeptDrawnBuffers = 4;  // vertex buffers recorded for the pass

class LKeptObjects : public Object {
 public:
  // Each object once: a list refilled every frame stays as long as what it holds.
  void Add(std::shared_ptr<Object> held) {
    std::lock_guard<std::mutex> hold(m_mutex);
    for (const std::shared_ptr<Object> &kept : m_vecHeld) {
      if (kept == held) return;
    }
    m_vecHeld.push_back(std::move(held));
  }

 private:
  std::mutex m_mutex;
  std::vector<std::shared_ptr<Object>> m_vecHeld;
};

}  // namespace Sorvath
