// Crash consistency of saves: a child process (this test binary, re-run on one disabled case)
// saves generation after generation into one file, alternately as whole saves and as several
// writes closed, and reports each finished generation through a pipe. The parent kills it with
// SIGKILL at a random moment after its first finished save, again and again; after each kill
// the file must hold the last reported generation or the next one, complete, and the folder at
// most the one temporary of the save that was cut (each child's first save removes those its
// predecessors left).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lindrel/runtime/files/legacy_atomic_save_file.h"
#include "lindrel/runtime/files/save_destination.h"
#include "tests/lindrel/runtime/support/save_folder.h"

namespace {

constexpr char kFolderVariable[] = "RUXAL_SAVE_CRASH_FOLDER";
constexpr char kPipeVariable[] = "RUXAL_SAVE_CRASH_PIPE";
constexpr char kChildCase[] = "AtomicSaveCrash.DISABLED_ChildSavesUntilKilled";
constexpr std::uint32_t kMagic = 0x53435852;  // "RXCS"
constexpr std::size_t kHeader = 32;           // magic, zero, generation, length, checksum

std::uint64_t Mix(std::uint64_t &state) {
  state += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::uint64_t Checksum(const std::uint8_t *data, std::size_t length) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (std::size_t i = 0; i < length; ++i) hash = (hash ^ data[i]) * 0x100000001B3ull;
  return hash;
}

// The content of a generation: a few bytes to about 1 MiB, derived from the generation alone.
std::vector<std::uint8_t> Generation(std::uint64_t generation) {
  std::uint64_t state = generation;
  const unsigned bits = static_cast<unsigned>(Mix(state) % 21);
  const std::size_t length = kHeader + static_cast<std::size_t>(Mix(state) % (std::uint64_t{1} << bits));
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = kHeader; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(Mix(state));
  const std::uint64_t sum = Checksum(bytes.data() + kHeader, length - kHeader);
  const std::uint64_t words[4] = {kMagic, generation, length, sum};
  std::memcpy(bytes.data(), words, sizeof words);
  return bytes;
}

// The generation a file holds when it is one complete and intact, else -1.
std::int64_t CheckGeneration(const std::string &bytes) {
  if (bytes.size() < kHeader) return -1;
  std::uint64_t words[4];
  std::memcpy(words, bytes.data(), sizeof words);
  const auto *payload = reinterpret_cast<const std::uint8_t *>(bytes.data()) + kHeader;
  if (words[0] != kMagic || words[2] != bytes.size() || words[3] != Checksum(payload, bytes.size() - kHeader)) {
    return -1;
  }
  return static_cast<std::int64_t>(words[1]);
}

bool Save(const std::string &folder, std::uint64_t generation) {
  const std::vector<std::uint8_t> bytes = Generation(generation);
  const std::string target = folder + "/slot.sav";
  if (generation % 2 == 0) {
    // A whole save, as saving an object makes it (over the temporary that opening staged).
    auto path = OpenLegacyAtomicPath(folder, target, 7, nullptr);
    if (path == nullptr) return false;
    LegacyAtomicSaveFile file(path, 7);
    path.reset();
    return file.ReplaceFrom(bytes.data(), bytes.size(), 0) && file.GetPath().Close();
  }
  auto path = OpenLegacyAtomicPath(folder, target, 7, nullptr);
  if (path == nullptr) return false;
  LegacyAtomicSaveFile file(path, 7);
  path.reset();
  std::size_t done = 0;
  for (std::size_t piece = 1; done < bytes.size(); piece = piece * 7 + 13) {
    const std::size_t n = std::min(piece, bytes.size() - done);
    if (file.Write(bytes.data() + done, n) != n) return false;
    done += n;
  }
  return file.GetPath().Close();
}

// Runs only when the parent starts this binary on it.
TEST(AtomicSaveCrash, DISABLED_ChildSavesUntilKilled) {
  const char *folder = std::getenv(kFolderVariable);
  const char *pipeText = std::getenv(kPipeVariable);
  ASSERT_NE(folder, nullptr);
  ASSERT_NE(pipeText, nullptr);
  const int report = std::atoi(pipeText);
  const std::int64_t found = CheckGeneration(runtime_test::ReadWholeFile(std::string(folder) + "/slot.sav"));
  ASSERT_GE(found, 0);
  for (std::uint64_t generation = static_cast<std::uint64_t>(found) + 1;; ++generation) {
    if (!Save(folder, generation)) std::_Exit(3);
    if (write(report, &generation, sizeof generation) != sizeof generation) std::_Exit(4);
  }
}

pid_t StartChild(const std::string &folder, int reportFd) {
  const pid_t child = fork();
  if (child != 0) return child;
  setenv(kFolderVariable, folder.c_str(), 1);
  setenv(kPipeVariable, std::to_string(reportFd).c_str(), 1);
  const std::string filter = std::string("--gtest_filter=") + kChildCase;
  char self[] = "/proc/self/exe";
  char *const argv[] = {self, const_cast<char *>(filter.c_str()), const_cast<char *>("--gtest_also_run_disabled_tests"),
                        nullptr};
  // Quiet: the child's own gtest lines would flood the parent's output.
  const int devNull = open("/dev/null", O_WRONLY);
  if (devNull >= 0) {
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
  }
  execv(self, argv);
  _exit(127);
}

TEST(AtomicSaveCrash, KilledSavesLeaveTheLastGenerationOrTheNextComplete) {
  const unsigned seed = std::getenv("RUXAL_SAVE_CRASH_SEED") != nullptr
                            ? static_cast<unsigned>(std::strtoul(std::getenv("RUXAL_SAVE_CRASH_SEED"), nullptr, 10))
                            : std::random_device{}();
  std::printf("crash-consistency seed %u (set RUXAL_SAVE_CRASH_SEED to repeat)\n", seed);
  std::fflush(stdout);
  std::mt19937 random(seed);

  runtime_test::SaveFolder folder;
  ASSERT_TRUE(Save(folder.Path(), 0));
  std::uint64_t last = 0;
  int kills = 0;
  // Up to 300 kills; each round waits for a child's start-up and first save, which under a
  // sanitizer on a loaded machine takes most of a second, so after 80 s the rounds stop once
  // at least 40 kills are in.
  constexpr int kRounds = 300;
  constexpr int kLeastKills = 40;
  constexpr auto kTimeBudget = std::chrono::seconds(80);
  const auto started = std::chrono::steady_clock::now();
  for (int round = 0; round < kRounds; ++round) {
    if (round >= kLeastKills && std::chrono::steady_clock::now() - started > kTimeBudget) break;
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    // The child inherits the write end only.
    const int childEnd = fcntl(fds[1], F_DUPFD, 3);
    ASSERT_GE(childEnd, 0);
    const pid_t child = StartChild(folder.Path(), childEnd);
    ASSERT_GT(child, 0);
    close(childEnd);
    close(fds[1]);

    // The clock starts at the child's first finished save, so every kill lands in a run of
    // saves; then reports are read until the chosen moment. The window holds some twenty saves
    // (the largest, about 1 MiB, takes a few milliseconds), so a kill still falls at any point
    // of either kind of save; a longer one only lengthens each round.
    std::uint64_t reported = last;
    pollfd first{fds[0], POLLIN, 0};
    ASSERT_EQ(poll(&first, 1, 60000), 1) << "no save finished in round " << round;
    ASSERT_EQ(read(fds[0], &reported, sizeof reported), static_cast<ssize_t>(sizeof reported)) << round;
    const auto killAt = std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 60000);
    bool open = true;
    while (open) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(killAt - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      pollfd wait{fds[0], POLLIN, 0};
      if (poll(&wait, 1, static_cast<int>(left)) <= 0) break;
      std::uint64_t generation;
      const ssize_t got = read(fds[0], &generation, sizeof generation);
      if (got == sizeof generation) {
        reported = generation;
      } else {
        open = false;
      }
    }
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child ended by itself (status " << status << ") in round " << round;
    ++kills;
    std::uint64_t generation;
    while (read(fds[0], &generation, sizeof generation) == sizeof generation) reported = generation;
    close(fds[0]);

    const std::int64_t found = CheckGeneration(runtime_test::ReadWholeFile(folder / "slot.sav"));
    ASSERT_TRUE(found == static_cast<std::int64_t>(reported) || found == static_cast<std::int64_t>(reported) + 1)
        << "round " << round << ": the file holds generation " << found << " after report " << reported;
    EXPECT_LE(folder.Temporaries().size(), 1u) << "round " << round;
    last = static_cast<std::uint64_t>(found);
  }
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
  std::printf("%d kills in %lld s, generation %llu reached\n", kills, static_cast<long long>(seconds),
              static_cast<unsigned long long>(last));
  EXPECT_GE(kills, kLeastKills);
}

}  // namespace
