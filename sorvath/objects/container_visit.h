// Containers may hold themselves, directly or through others. Each walk that descends into
// elements (text forms, copies, conversions) marks the containers it is inside on this thread,
// so a repeat is seen instead of recursing for ever, and the nesting stays within the limit.
#pragma once

namespace Sorvath {

class LContainerVisit {
 public:
  explicit LContainerVisit(const void *container);
  ~LContainerVisit();
  LContainerVisit(const LContainerVisit &) = delete;
  LContainerVisit &operator=(const LContainerVisit &) = delete;

  // The container is already being walked on this thread, or the walk is nested too deeply.
  bool IsRepeat() const { return !m_bEntered; }
  // No walk is under way on this thread and one may start: a step that descends into nothing
  // (the copy of a prototype of null members, of an empty Array) needs no mark of its own then.
  static bool NoneUnderWay();

 private:
  bool m_bEntered = false;
};

}  // namespace Sorvath
