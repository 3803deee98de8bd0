// Engine-side objects a wrapper keeps alive while its engine object points at them without a
// reference (a render context's additional targets and shadow-map images).
#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "sorvath/objects/object.h"

namespace Sorvath {

class LKeptObjects : public Object {
 public:
  void Add(std::shared_ptr<Object> held) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_vecHeld.push_back(std::move(held));
  }

 private:
  std::mutex m_mutex;
  std::vector<std::shared_ptr<Object>> m_vecHeld;
};

}  // namespace Sorvath
