/*
 * Feeds GetMemoryStatus made-up sysinfo results through the query hook and checks the four byte
 * counts and the logged warning. Replacement queries cover a failure, a success with zero figures
 * and a success with a large unit; the last test reads the real machine.
 */
#include "system/platform/memory_status.h"

#include <SDL3/SDL_cpuinfo.h>
#include <gtest/gtest.h>
#include <sys/sysinfo.h>

#include "log_capture.h"

namespace {

using namespace SSystem;

const char *kWarning = "Some memory counters are unavailable; their legacy fields are zero (unknown)";

int FailingQuery(struct sysinfo *) { return -1; }
int EmptyQuery(struct sysinfo *info) {
  *info = {};
  info->mem_unit = 1;
  return 0;
}
// Four different figures reveal swapped fields, and the unit reveals a missing multiplication.
int UnitQuery(struct sysinfo *info) {
  *info = {};
  info->totalram = 1000;
  info->freeram = 300;
  info->totalswap = 50;
  info->freeswap = 20;
  info->mem_unit = 4096;
  return 0;
}

class MemoryStatusTest : public ::testing::Test {
 protected:
  // The hook outlasts a test, so it is cleared here to keep a fake query from reaching the next
  // one.
  void TearDown() override { SetMemoryQueryForTesting(nullptr); }
};

TEST_F(MemoryStatusTest, MultipliesTheKernelFiguresByTheUnit) {
  SetMemoryQueryForTesting(UnitQuery);
  ruxal_test::LogCapture log;
  // Starting from ones shows up a field that is left unwritten.
  MemoryStatus status{1, 1, 1, 1};
  GetMemoryStatus(&status);
  EXPECT_EQ(status.totalPhysical, 1000u * 4096);
  EXPECT_EQ(status.availPhysical, 300u * 4096);
  // The virtual figures come from swap alone: 50 * 4096 = 204800 bytes.
  EXPECT_EQ(status.totalVirtual, 50u * 4096);
  EXPECT_EQ(status.availVirtual, 20u * 4096);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(MemoryStatusTest, FallsBackToTheRamFigureAndWarnsOnce) {
  ruxal_test::LogCapture log;
  SetMemoryQueryForTesting(FailingQuery);
  MemoryStatus status{1, 1, 1, 1};
  GetMemoryStatus(&status);
  const int ram = SDL_GetSystemRAM();
  // SDL reports RAM in MiB, hence the factor 1048576.
  EXPECT_EQ(status.totalPhysical, ram < 1 ? 0u : static_cast<uint64_t>(ram) * 1048576);
  EXPECT_EQ(status.availPhysical, 0u);
  EXPECT_EQ(status.totalVirtual, 0u);
  EXPECT_EQ(status.availVirtual, 0u);
  SetMemoryQueryForTesting(EmptyQuery);
  GetMemoryStatus(&status);
  // A query that succeeds with zero is believed, so the RAM figure does not replace it.
  EXPECT_EQ(status.totalPhysical, 0u);
  // The failed and the empty query together leave a single line.
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].text, kWarning);
  EXPECT_EQ(log.Lines()[0].priority, SDL_LOG_PRIORITY_WARN);
}

TEST_F(MemoryStatusTest, RealMachineReportsMemory) {
  MemoryStatus status{};
  GetMemoryStatus(&status);
  EXPECT_GT(status.totalPhysical, 0u);
  EXPECT_LE(status.availPhysical, status.totalPhysical);
}

}  // namespace
