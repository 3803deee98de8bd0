// Values that hold each other and nothing else: two objects, an object or array holding
// itself, a function kept in the scope it closes over. The collector frees them while the
// program runs (the peak stays flat) and at the machine's end (the script heap's count comes
// back to where it was); a cycle the program can still reach is never touched.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "program_fixture.h"
#include "process_peak.h"
#include "runner_program.h"
#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/object/cm_cycle_registry.h"
#include "system/memory/script_heap.h"

namespace CalmethTest {
namespace {

constexpr const char *kCycles =
    "class P { var other; int[] data; P() { data = new int[100]; } }\n"
    "function pair() { var a = new P(); var b = new P(); a.other = b; b.other = a; }\n"
    "function self() { var h = new HashMap(); h.put(\"me\", h); var arr = []; arr.add(arr); }\n"
    "function closure() { var local = [1, 2, 3]; var f = function() { return local; }; }\n";

class CycleCollector : public ProgramTest {};

TEST_F(CycleCollector, CyclesNothingHoldsAreFreedAndReachableOnesKept) {
  EndMachine();
  const int64_t heapBefore = SSystem::ScriptHeapBytes();
  FreshMachine();
  const std::string program = std::string(kCycles) +
                              "var keep = new HashMap(); keep.put(\"self\", keep); keep.put(\"name\", \"kept\");\n"
                              "var ring = []; ring.add(ring); ring.add(\"in ring\");\n"
                              "for (int i = 0; i < 2000; i++) { pair(); self(); closure(); }\n";
  ASSERT_EQ(Run(program), "");
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  Calmeth::CMCycleRegistry *registry = machine_->GetCycleRegistry();
  const size_t before = registry->GetCount();
  EXPECT_GT(machine_->CollectCycles(ctx), 2000u * 6);
  EXPECT_LT(registry->GetCount(), before / 4);
  // Nothing left to free; what the program reaches is whole.
  EXPECT_EQ(machine_->CollectCycles(ctx), 0u);
  used_ = false;  // the same machine again
  EXPECT_EQ(Run("return keep.get(\"self\").get(\"name\") + \"/\" + ring[0][1];"), "kept/in ring");
  EndMachine();
  EXPECT_EQ(SSystem::ScriptHeapBytes(), heapBefore);
}

// A value leaving the registry frees its slot for the next one made: values go in any order,
// the others stay registered where their memberships say, and new ones take the free slots.
// Registries come and go by the thousand, their numbers reused, and thousands live at once
// each have one of their own.
TEST(CycleRegistry, ValuesLeaveInAnyOrderAndRegistriesReuseTheirNumbers) {
  using Calmeth::CMObject;
  std::vector<CMObject *> values;
  {
    Calmeth::CMCycleRegistry registry;
    {
      Calmeth::CMCycleRegistry::Scope scope(&registry);
      for (int i = 0; i < 6; ++i) values.push_back(new Calmeth::CMArray(nullptr, 10, nullptr));
    }
    size_t left = values.size();
    for (int index : {2, 0, 5, 3}) {
      CMObject::ReleaseDirect(values[index]);
      values[index] = nullptr;
      EXPECT_EQ(registry.GetCount(), --left);
      // Every value still registered is visited (a stale slot would be a freed value); all
      // are held from outside, so nothing is freed.
      std::vector<CMObject *> none;
      EXPECT_EQ(registry.Collect(nullptr, none), 0u);
    }
    {
      Calmeth::CMCycleRegistry::Scope scope(&registry);
      for (int i = 0; i < 5; ++i) values.push_back(new Calmeth::CMArray(nullptr, 10, nullptr));
    }
    EXPECT_EQ(registry.GetCount(), 7u);
    std::vector<CMObject *> none;
    EXPECT_EQ(registry.Collect(nullptr, none), 0u);
    CMObject::ReleaseDirect(values.back());
    values.back() = nullptr;
    EXPECT_EQ(registry.GetCount(), 6u);
  }
  // The registry went first: the values left forget it and go by their counts.
  for (CMObject *value : values) CMObject::ReleaseDirect(value);

  for (int round = 0; round < 20000; ++round) {
    Calmeth::CMCycleRegistry registry;
    Calmeth::CMCycleRegistry::Scope scope(&registry);
    CMObject *value = new Calmeth::CMArray(nullptr, 10, nullptr);
    ASSERT_EQ(registry.GetCount(), 1u) << round;
    CMObject::ReleaseDirect(value);
    ASSERT_EQ(registry.GetCount(), 0u) << round;
  }
  std::vector<std::unique_ptr<Calmeth::CMCycleRegistry>> live(10000);
  std::vector<CMObject *> made;
  for (auto &registry : live) {
    registry = std::make_unique<Calmeth::CMCycleRegistry>();
    Calmeth::CMCycleRegistry::Scope scope(registry.get());
    made.push_back(new Calmeth::CMArray(nullptr, 10, nullptr));
  }
  for (size_t i = 0; i < live.size(); ++i) {
    ASSERT_EQ(live[i]->GetCount(), 1u) << i;
    CMObject::ReleaseDirect(made[i]);
    ASSERT_EQ(live[i]->GetCount(), 0u) << i;
  }
}

TEST(CycleCollectorPrograms, ThePeakStaysFlatWhileAProgramMakesCycles) {
  // 30,000 pairs and as many of each other cycle: about 130 MiB kept without the collector.
  const std::string program = std::string(kCycles) +
                              "for (int i = 0; i < 30000; i++) { pair(); self(); closure(); }\nreturn 0;\n";
  ResetPeak();
  const int64_t before = PeakKiB();
  const RunnerResult result = RunProgramText(program);
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  if (kPeakMeasured && before > 0) {
    EXPECT_LT(PeakKiB() - before, 64 * 1024);
  }
}

}  // namespace
}  // namespace CalmethTest
