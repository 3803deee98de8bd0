// Script wrappers of engine objects: a dead engine object reads null, the last wrapper of a
// counted holder frees it, and a death on another thread never races a lookup.
#include <atomic>
#include <thread>

#include "bindings/sorvath/hosting/l_reference.h"
#include "hosting_machine.h"
#include "sorvath/objects/l_native_obj.h"
#include "system/object/s_smart_object.h"

namespace sorvath_hosting_test {
namespace {

using Sorvath::EngineObjectAs;
using Sorvath::LObjPtr;
using Sorvath::WrapEngineObject;

class EngineThing : public SSystem::SObject {
 public:
  explicit EngineThing(std::atomic<int> *deaths = nullptr) : deaths_(deaths) {}
  // As engine objects that scripts may reach from another thread do: no lookup meets a half
  // destroyed object.
  ~EngineThing() override {
    Sorvath::LReference::ReleaseReferencesOf(*this);
    if (deaths_ != nullptr) ++*deaths_;
  }

 private:
  std::atomic<int> *deaths_;
};

using References = HostingMachine;

TEST_F(References, AWrapperOutlivingItsEngineObjectReadsNull) {
  auto *thing = new SSystem::SObject();
  LObjPtr wrapper = WrapEngineObject(vm().m_pNativeObjectClass, thing);
  ASSERT_TRUE(wrapper);
  EXPECT_EQ(EngineObjectAs<SSystem::SObject>(wrapper.Get()), thing);
  // Another engine class than the object's is no answer.
  EXPECT_EQ(EngineObjectAs<SSystem::SSmartObject>(wrapper.Get()), nullptr);
  delete thing;
  EXPECT_EQ(EngineObjectAs<SSystem::SObject>(wrapper.Get()), nullptr);
  EXPECT_EQ(wrapper->GetRefCount(), 1);
  // Null and objects that wrap nothing are no engine object either.
  EXPECT_EQ(EngineObjectAs<SSystem::SObject>(nullptr), nullptr);
  LObjPtr bare = LObjPtr::Adopt(new Sorvath::LNativeObj(vm().m_pNativeObjectClass));
  EXPECT_EQ(EngineObjectAs<SSystem::SObject>(bare.Get()), nullptr);
}

TEST_F(References, TheLastWrapperOfACountedHolderFreesItAndWhatItHolds) {
  std::atomic<int> deaths{0};
  auto *holder = new SSystem::SSmartObject(new EngineThing(&deaths));
  LObjPtr first = WrapEngineObject(vm().m_pNativeObjectClass, holder);
  LObjPtr second = WrapEngineObject(vm().m_pNativeObjectClass, holder);
  // Class questions on the holder answer for what it holds.
  EXPECT_NE(EngineObjectAs<EngineThing>(first.Get()), nullptr);
  first = LObjPtr();
  EXPECT_EQ(deaths.load(), 0);
  second = LObjPtr();
  EXPECT_EQ(deaths.load(), 1);
}

TEST_F(References, AnEngineObjectDyingOnAnotherThreadNeverRacesALookup) {
  for (int round = 0; round < 20; ++round) {
    auto *thing = new EngineThing();
    LObjPtr wrapper = WrapEngineObject(vm().m_pNativeObjectClass, thing);
    std::atomic<bool> go{false};
    std::thread killer([&] {
      while (!go.load()) {
      }
      delete thing;
    });
    go = true;
    // Either the object or null, never a freed pointer the sanitizers would see.
    while (EngineObjectAs<EngineThing>(wrapper.Get()) != nullptr) {
    }
    killer.join();
    EXPECT_EQ(EngineObjectAs<EngineThing>(wrapper.Get()), nullptr);
  }
}

TEST_F(References, ReferencesClearedEarlyLeaveTheObjectPointingAtNone) {
  // A destructor clears them first, then its own parts go and may free the nodes (a child
  // holding its parent); the object must not still name a freed node at its end.
  SSystem::SObject thing;
  LObjPtr wrapper = WrapEngineObject(vm().m_pNativeObjectClass, &thing);
  Sorvath::LReference::ReleaseReferencesOf(thing);
  EXPECT_EQ(thing.GetReferenceHead(), nullptr);
  EXPECT_EQ(EngineObjectAs<SSystem::SObject>(wrapper.Get()), nullptr);
  wrapper = LObjPtr();
  // A reference made afterwards links and is cleared as usual.
  LObjPtr later = WrapEngineObject(vm().m_pNativeObjectClass, &thing);
  EXPECT_EQ(EngineObjectAs<SSystem::SObject>(later.Get()), &thing);
}

}  // namespace
}  // namespace sorvath_hosting_test
