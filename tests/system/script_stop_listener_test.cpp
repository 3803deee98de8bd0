// The game's stop tells the listeners counted when it comes; a listener made after it is not
// counted (it says so), and one gone is not told.
#include "system/memory/script_stop_listener.h"

#include <gtest/gtest.h>

#include "system/memory/script_limits.h"

namespace {

void Count(void *data) { ++*static_cast<int *>(data); }

TEST(ScriptStopListener, TheStopTellsTheListenersAliveWhenItComes) {
  SSystem::ClearScriptStop();
  int alive = 0, gone = 0, late = 0;
  {
    SSystem::ScriptStopListener ended(&Count, &gone);
  }
  {
    SSystem::ScriptStopListener listener(&Count, &alive);
    EXPECT_TRUE(listener.Counted());
    SSystem::RequestScriptStop();
    EXPECT_EQ(alive, 1);
    SSystem::ScriptStopListener after(&Count, &late);
    EXPECT_FALSE(after.Counted());
    SSystem::RequestScriptStop();  // a second stop tells the counted ones again, harmlessly
    EXPECT_EQ(alive, 2);
    EXPECT_EQ(late, 0);
  }
  EXPECT_EQ(gone, 0);
  SSystem::ClearScriptStop();
}

}  // namespace
