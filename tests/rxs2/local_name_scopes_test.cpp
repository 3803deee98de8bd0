/*
 * Checks how names in nested scopes get their slots: numbering runs on from the outer scope into
 * the inner one, an inner name hides an outer one until its scope closes, and the largest slot
 * count becomes the frame size.
 */
#include <gtest/gtest.h>

#include "rxs2/core/rxs_local_name_scopes.h"

using namespace RXS;

namespace {

TEST(RxsLocalNameScopes, NestedScopesNumberSlotsAndLearnTheFrameSize) {
  int32_t frame = -1;
  {
    LocalNameScopes scopes;
    scopes.MaxSlotsOut = &frame;
    scopes.Open();
    scopes.Declare(u"a");
    scopes.Declare(u"b");
    // The second a takes no new slot, so c below still gets 2.
    scopes.Declare(u"a");
    EXPECT_EQ(scopes.Find(u"b"), 1);
    scopes.Open();
    int32_t base = -1, size = -1;
    scopes.Innermost()->BaseOut = &base;
    scopes.Innermost()->SizeOut = &size;
    scopes.Declare(u"c");
    scopes.Declare(u"a");
    EXPECT_EQ(scopes.Find(u"c"), 2);
    EXPECT_EQ(scopes.Find(u"a"), 3) << "the inner a hides the outer one";
    scopes.Close();
    EXPECT_EQ(base, 2);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(scopes.Find(u"a"), 0);
    EXPECT_EQ(scopes.Find(u"c"), -1);
    scopes.Close();
    EXPECT_EQ(scopes.MaxSlots(), 4);
  }
  // Two outer slots plus two inner ones, read after scopes is destroyed.
  EXPECT_EQ(frame, 4);
}

TEST(RxsLocalNameScopes, ForgottenSlotsAreTakenAgain) {
  LocalNameScopes scopes;
  scopes.Open();
  scopes.Declare(u"a");
  scopes.Declare(u"b");
  scopes.Forget(u"a");
  scopes.Forget(u"nothing");
  EXPECT_EQ(scopes.Find(u"a"), -1);
  // Takes slot 0, given up by a, so the slot count stays at 2.
  scopes.Declare(u"c");
  EXPECT_EQ(scopes.Find(u"c"), 0);
  EXPECT_EQ(scopes.Innermost()->SlotCount(), 2);
  scopes.Close();
  EXPECT_EQ(scopes.MaxSlots(), 2);
}

}  // namespace
