// Which engine handlers (onTimer, onUpdateFrame, ...) a script class defines, asked once per
// name: the engine calls them every frame, and a class that leaves one out is simply not
// called for it, instead of failing and being reported each time.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Sorvath {

class LObject;

class ScriptHandlerPresence {
 public:
  // Whether the object's class has a method of that name; the class of one host never changes.
  bool Defines(LObject *object, const char32_t *name);

 private:
  std::mutex m_lock;
  std::vector<std::pair<std::u32string, bool>> m_known;
};

}  // namespace Sorvath
