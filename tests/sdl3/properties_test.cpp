/*
 * Exercises property groups: typed values and their conversions, the moments at which cleanup
 * callbacks run, and the shared global group with its lock. The callbacks record what they are
 * given in containers passed as userdata, so the tests can compare the results afterwards. Groups
 * created here are destroyed by the test that made them, while the global one is left alone.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {
// Records the pointer and frees nothing, because the values are addresses of local variables.
void SDLCALL CountCleanup(void *userdata, void *value) {
  static_cast<std::vector<void *> *>(userdata)->push_back(value);
}
// A sorted set makes the check independent of the enumeration order.
void SDLCALL Collect(void *userdata, SDL_PropertiesID, const char *name) {
  static_cast<std::set<std::string> *>(userdata)->insert(name);
}
}  // namespace

TEST(SdlProperties, TypedValuesAndConversions) {
  SDL_PropertiesID p = SDL_CreateProperties();
  ASSERT_NE(p, 0u);
  int object = 0;
  EXPECT_TRUE(SDL_SetPointerProperty(p, "ptr", &object));
  EXPECT_TRUE(SDL_SetStringProperty(p, "str", "0x20"));
  EXPECT_TRUE(SDL_SetNumberProperty(p, "num", -7));
  EXPECT_TRUE(SDL_SetFloatProperty(p, "flt", 2.5f));
  EXPECT_TRUE(SDL_SetBooleanProperty(p, "bool", true));

  EXPECT_EQ(SDL_GetPointerProperty(p, "ptr", nullptr), &object);
  EXPECT_EQ(SDL_GetPropertyType(p, "flt"), SDL_PROPERTY_TYPE_FLOAT);
  EXPECT_EQ(SDL_GetPropertyType(p, "missing"), SDL_PROPERTY_TYPE_INVALID);
  // The text is parsed with its base prefix, so "0x20" gives 32.
  EXPECT_EQ(SDL_GetNumberProperty(p, "str", 0), 32);
  EXPECT_STREQ(SDL_GetStringProperty(p, "num", ""), "-7");
  EXPECT_STREQ(SDL_GetStringProperty(p, "bool", ""), "true");
  // 2.5 is rounded to 3, not cut to 2.
  EXPECT_EQ(SDL_GetNumberProperty(p, "flt", 0), 3);
  EXPECT_FLOAT_EQ(SDL_GetFloatProperty(p, "num", 0), -7.0f);
  EXPECT_TRUE(SDL_GetBooleanProperty(p, "num", false));
  EXPECT_EQ(SDL_GetPointerProperty(p, "num", &object), &object);  // numbers are no pointers
  EXPECT_EQ(SDL_GetNumberProperty(p, "missing", 42), 42);

  std::set<std::string> names;
  EXPECT_TRUE(SDL_EnumerateProperties(p, Collect, &names));
  EXPECT_EQ(names, (std::set<std::string>{"bool", "flt", "num", "ptr", "str"}));

  EXPECT_TRUE(SDL_SetStringProperty(p, "str", nullptr));  // null clears
  EXPECT_FALSE(SDL_HasProperty(p, "str"));
  SDL_DestroyProperties(p);
  EXPECT_FALSE(SDL_HasProperty(p, "num"));
  // The old id must be refused after the destroy, not bring the group back.
  EXPECT_FALSE(SDL_SetNumberProperty(p, "num", 1));
  EXPECT_STREQ(SDL_GetError(), "Parameter 'props' is invalid");
}

TEST(SdlProperties, CleanupRunsOnReplaceClearDestroyAndFailure) {
  std::vector<void *> cleaned;
  int a = 0, b = 0, c = 0, d = 0;
  SDL_PropertiesID p = SDL_CreateProperties();
  SDL_SetPointerPropertyWithCleanup(p, "x", &a, CountCleanup, &cleaned);
  SDL_SetPointerPropertyWithCleanup(p, "x", &b, CountCleanup, &cleaned);  // replaces a
  SDL_SetPointerPropertyWithCleanup(p, "y", &c, CountCleanup, &cleaned);
  SDL_ClearProperty(p, "y");
  EXPECT_FALSE(SDL_SetPointerPropertyWithCleanup(0, "z", &d, CountCleanup, &cleaned));  // failure cleans too

  SDL_PropertiesID copy = SDL_CreateProperties();
  SDL_SetNumberProperty(p, "n", 5);
  EXPECT_TRUE(SDL_CopyProperties(p, copy));
  EXPECT_FALSE(SDL_HasProperty(copy, "x"));  // values with cleanup are not shared
  EXPECT_EQ(SDL_GetNumberProperty(copy, "n", 0), 5);
  SDL_DestroyProperties(copy);

  SDL_DestroyProperties(p);
  // The order shows the trigger of each cleanup: a on replace, c on clear, d on the failed set, b
  // on destroy. Destroying the copy adds nothing.
  EXPECT_EQ(cleaned, (std::vector<void *>{&a, &c, &d, &b}));
}

TEST(SdlProperties, GlobalGroupAndLocking) {
  SDL_PropertiesID g = SDL_GetGlobalProperties();
  EXPECT_NE(g, 0u);
  EXPECT_EQ(SDL_GetGlobalProperties(), g);
  EXPECT_TRUE(SDL_LockProperties(g));
  // The setter takes the same lock on the same thread, so a plain mutex would deadlock here.
  EXPECT_TRUE(SDL_SetBooleanProperty(g, "locked", true));  // the lock is recursive
  SDL_UnlockProperties(g);
  EXPECT_TRUE(SDL_GetBooleanProperty(g, "locked", false));
  EXPECT_FALSE(SDL_LockProperties(0));
}
