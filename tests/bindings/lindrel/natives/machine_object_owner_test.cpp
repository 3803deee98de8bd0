// A machine object the engine is running on when the machine lets go of it: the handle goes at
// once, the object ends with the engine's last hold; with no hold out it ends at once.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bindings/lindrel/natives/machine_object_owner.h"
#include "common/movenagl/object/mgl_object.h"
#include "tests/vm/support/machine_fixture.h"

namespace machine_object_owner_test {

// An engine-side machine object that records its end.
class Tracked : public BVSMovena2::Object {
 public:
  explicit Tracked(bool *ended) : ended_(ended) { target_.SetHoldOwner(&owner_); }
  ~Tracked() override { *ended_ = true; }
  void Discard() override {
    if (owner_.LetGo()) delete this;
  }
  MovenaGL::MGLObject *Target() { return &target_; }

 private:
  bool *ended_;
  BVSMovena2::MachineObjectOwner owner_{this};
  MovenaGL::MGLObject target_;
};

class MachineObjectOwnerTest : public vmtest::MachineTest {};

TEST_F(MachineObjectOwnerTest, TheObjectEndsWithTheLastHoldAndItsHandleAtOnce) {
  enum Path { remove, reset };
  const struct {
    int holds;
    Path path;
  } rows[] = {{0, remove}, {1, remove}, {2, remove}, {0, reset}, {1, reset}};
  for (const auto &row : rows) {
    bool ended = false;
    auto *object = new Tracked(&ended);
    const uint64_t address = machine_->AddObject(object, 0);
    ASSERT_NE(address, 0u);
    std::vector<std::unique_ptr<MovenaGL::MGLObjectHold>> holds;
    for (int i = 0; i < row.holds; ++i) holds.push_back(std::make_unique<MovenaGL::MGLObjectHold>(object->Target()));
    if (row.path == remove) {
      machine_->RemoveObject(address, nullptr);
    } else {
      machine_->ResetAddressSpace();
    }
    EXPECT_EQ(machine_->GetObject(BVSMovena2::SelectorOf(address)), nullptr) << row.holds << " " << row.path;
    EXPECT_EQ(ended, row.holds == 0) << row.holds << " " << row.path;
    if (row.holds != 0) {
      // A pass reaching the object while another still holds it holds it too.
      holds.push_back(std::make_unique<MovenaGL::MGLObjectHold>(object->Target()));
    }
    while (!holds.empty()) {
      EXPECT_FALSE(ended) << row.holds << " " << row.path;
      holds.pop_back();
    }
    EXPECT_TRUE(ended) << row.holds << " " << row.path;
    if (row.path == reset) machine_->Startup();
  }
}

// Holds given back before the machine lets go leave the object to it.
TEST_F(MachineObjectOwnerTest, HoldsGivenBackEarlierLeaveTheEndToTheMachine) {
  bool ended = false;
  auto *object = new Tracked(&ended);
  const uint64_t address = machine_->AddObject(object, 0);
  { MovenaGL::MGLObjectHold hold(object->Target()); }
  EXPECT_FALSE(ended);
  machine_->RemoveObject(address, nullptr);
  EXPECT_TRUE(ended);
}

}  // namespace machine_object_owner_test
