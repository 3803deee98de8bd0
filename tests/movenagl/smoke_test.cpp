#include <gtest/gtest.h>

// Placeholder until the graphics tests arrive: keeps the binary non-empty.
TEST(MovenaglBuild, Links) { SUCCEED(); }
