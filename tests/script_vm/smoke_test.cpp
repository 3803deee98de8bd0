#include <gtest/gtest.h>

// Placeholder until the machine's own tests arrive: keeps the binary non-empty.
TEST(ScriptVmBuild, Links) { SUCCEED(); }
