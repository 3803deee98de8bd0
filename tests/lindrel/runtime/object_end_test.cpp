// The end of a script value: each of its links (a reference pointing at it, its plug-in
// block, its result) is released by itself, whichever of the others it has; a value with
// none ends through the destructor's short way.
#include <gtest/gtest.h>

#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/plugin_interface.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "tests/lindrel/runtime/support/context_double.h"

namespace {

int gReleases = 0;
void CountRelease(BVS_OBJECT *) { ++gReleases; }

// An Integer that counts its own end, so a result deleted with its owner shows.
class CountedInteger : public BVSInteger {
 public:
  explicit CountedInteger(int *ends) : BVSInteger(7), ends_(ends) {}
  ~CountedInteger() override { ++*ends_; }

 private:
  int *ends_;
};

TEST(ObjectEnd, EachLinkIsReleasedWhateverTheOthers) {
  struct Row {
    const char *name;
    bool referrer, plugin, result;
  };
  const Row rows[] = {
      {"none", false, false, false},      {"referrer only", true, false, false},
      {"plug-in block only", false, true, false}, {"result only", false, false, true},
      {"all three", true, true, true},
  };
  ContextDouble context;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    gReleases = 0;
    int resultEnds = 0;
    BVSReference pointing;
    auto *value = new BVSInteger(3);
    if (row.referrer) pointing.SetReference(value, &context);
    if (row.plugin) {
      BVSPluginBlock *block = value->GetPluginInterface();
      ASSERT_NE(block, nullptr);
      block->table.Release = CountRelease;
    }
    if (row.result) value->SetResult(new CountedInteger(&resultEnds));
    delete value;
    EXPECT_EQ(pointing.GetTarget(), nullptr);
    EXPECT_EQ(gReleases, row.plugin ? 1 : 0);
    EXPECT_EQ(resultEnds, row.result ? 1 : 0);
  }
}

}  // namespace
