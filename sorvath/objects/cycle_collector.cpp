#include "sorvath/objects/cycle_collector.h"

#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_generic_obj.h"
#include "sorvath/objects/l_map_obj.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/objects/sorvath_heap.h"

namespace Sorvath {

namespace {

struct Candidate {
  int64_t outside = 0;  // references from anything but the listed containers
  bool reachable = false;
  // The listed containers the engine object behind a native object keeps; taken once, since
  // the engine may change its holds while we look.
  std::vector<size_t> held;
  bool keepsScriptObjects = false;
};

// By the listed containers' object addresses: an element is looked up as the object it is, so
// that only listed containers are found, without asking each element's class.
using ContainerIndex = std::unordered_map<const LObject *, size_t>;

// The listed containers among the elements of one, under its lock, then among what its
// engine object keeps.
template <typename Fn>
void ForEachListedElement(LArrayObj &container, const Candidate &candidate, const ContainerIndex &index, Fn &&fn) {
  {
    LSpinLocker lock(container.m_lockElements);
    for (const LObject *element : container.m_vecElements) {
      if (element == nullptr) continue;
      auto found = index.find(element);
      if (found != index.end()) fn(found->second);
    }
  }
  for (size_t inner : candidate.held) fn(inner);
}

struct HeldVisit {
  const ContainerIndex *index;
  Candidate *candidate;
};

// What the engine object of a native object keeps, while the engine holds it still.
void TakeHeldObjects(LArrayObj &container, Candidate &candidate, const ContainerIndex &index) {
  // The usual containers are no native objects: known by their own class, without the cast.
  const std::type_info &type = typeid(container);
  if (type == typeid(LGenericObj) || type == typeid(LArrayObj) || type == typeid(LMapObj)) return;
  auto *native = dynamic_cast<LNativeObj *>(&container);
  if (native == nullptr) return;
  std::shared_ptr<Object> engine = native->GetNativeObject();
  // Only an engine object this native object alone holds (ours is the other count): what
  // another wrapper or the engine shares is kept from outside, and its edges counted twice
  // would make live objects look free.
  if (engine == nullptr || engine.use_count() != 2) return;
  HeldVisit visit{&index, &candidate};
  engine->VisitHeldObjects(
      [](LObject *object, void *data) {
        auto *at = static_cast<HeldVisit *>(data);
        at->candidate->keepsScriptObjects = true;
        auto found = object != nullptr ? at->index->find(object) : at->index->end();
        if (found != at->index->end()) at->candidate->held.push_back(found->second);
      },
      &visit);
}

}  // namespace

uint64_t CollectCycles(SorvathHeap &heap) {
  // Each candidate with one reference of ours, so that none goes while we look.
  std::vector<LArrayObj *> containers;
  heap.ForEachListed([&](LArrayObj *container) {
    if (container->TryAddRef()) containers.push_back(container);
  });
  ContainerIndex index;
  index.reserve(containers.size());
  std::vector<Candidate> state(containers.size());
  for (size_t i = 0; i < containers.size(); ++i) index.emplace(static_cast<const LObject *>(containers[i]), i);
  for (size_t i = 0; i < containers.size(); ++i) {
    state[i].outside = containers[i]->GetRefCount() - 1;
    TakeHeldObjects(*containers[i], state[i], index);
  }
  for (size_t i = 0; i < containers.size(); ++i) {
    ForEachListedElement(*containers[i], state[i], index, [&](size_t inner) { --state[inner].outside; });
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
    ForEachListedElement(*containers[at], state[at], index, [&](size_t inner) {
      if (!state[inner].reachable) {
        state[inner].reachable = true;
        work.push_back(inner);
      }
    });
  }
  // Garbage lets go of its elements in place (its names and length stay as they are), and of
  // an engine object that keeps script objects; then our references go: the cycles are
  // broken and the counts free them.
  std::vector<LObject *> dropped;
  std::vector<std::shared_ptr<Object>> droppedEngine;
  uint64_t freed = 0;
  for (size_t i = 0; i < containers.size(); ++i) {
    if (state[i].reachable) continue;
    ++freed;
    {
      LSpinLocker lock(containers[i]->m_lockElements);
      for (LObject *&element : containers[i]->m_vecElements) {
        if (element != nullptr) dropped.push_back(element);
        element = nullptr;
      }
      containers[i]->CountElementWrite();
    }
    if (state[i].keepsScriptObjects) {
      auto *native = static_cast<LNativeObj *>(containers[i]);
      droppedEngine.push_back(native->GetNativeObject());
      native->SetNativeObject(nullptr);
    }
  }
  for (LObject *object : dropped) LObject::ReleaseRef(&object);
  droppedEngine.clear();
  for (LObject *container : containers) LObject::ReleaseRef(&container);
  heap.Collected();
  return freed;
}

}  // namespace Sorvath
