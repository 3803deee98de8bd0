#include "sorvath/objects/cycle_collector.h"

#include <unordered_map>
#include <vector>

#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/sorvath_heap.h"

namespace Sorvath {

namespace {

struct Candidate {
  int64_t outside = 0;  // references from anything but the listed containers
  bool reachable = false;
};

// The listed containers among the elements of one, under its lock.
template <typename Fn>
void ForEachListedElement(LArrayObj &container, const std::unordered_map<LArrayObj *, size_t> &index, Fn &&fn) {
  LSpinLocker lock(container.m_lockElements);
  for (LObject *element : container.m_vecElements) {
    auto *inner = dynamic_cast<LArrayObj *>(element);
    if (inner == nullptr) continue;
    auto found = index.find(inner);
    if (found != index.end()) fn(found->second);
  }
}

}  // namespace

uint64_t CollectCycles(SorvathHeap &heap) {
  // Each candidate with one reference of ours, so that none goes while we look.
  std::vector<LArrayObj *> containers;
  heap.ForEachListed([&](SorvathHeapLink *link) {
    LArrayObj *container = LArrayObj::FromLink(link);
    if (container->TryAddRef()) containers.push_back(container);
  });
  std::unordered_map<LArrayObj *, size_t> index;
  index.reserve(containers.size());
  std::vector<Candidate> state(containers.size());
  for (size_t i = 0; i < containers.size(); ++i) {
    index.emplace(containers[i], i);
    state[i].outside = containers[i]->GetRefCount() - 1;
  }
  for (LArrayObj *container : containers) {
    ForEachListedElement(*container, index, [&](size_t inner) { --state[inner].outside; });
  }
  // What a holder outside keeps, and all it reaches, stays.
  std::vector<size_t> work;
  for (size_t i = 0; i < state.size(); ++i) {
    if (state[i].outside > 0) {
      state[i].reachable = true;
      work.push_back(i);
    }
  }
  while (!work.empty()) {
    const size_t at = work.back();
    work.pop_back();
    ForEachListedElement(*containers[at], index, [&](size_t inner) {
      if (!state[inner].reachable) {
        state[inner].reachable = true;
        work.push_back(inner);
      }
    });
  }
  // Garbage lets go of its elements in place (its names and length stay as they are), then our
  // references go: the cycles are broken and the counts free them.
  std::vector<LObject *> dropped;
  uint64_t freed = 0;
  for (size_t i = 0; i < containers.size(); ++i) {
    if (state[i].reachable) continue;
    ++freed;
    LSpinLocker lock(containers[i]->m_lockElements);
    for (LObject *&element : containers[i]->m_vecElements) {
      if (element != nullptr) dropped.push_back(element);
      element = nullptr;
    }
  }
  for (LObject *object : dropped) LObject::ReleaseRef(&object);
  for (LObject *container : containers) LObject::ReleaseRef(&container);
  heap.Collected();
  return freed;
}

}  // namespace Sorvath
