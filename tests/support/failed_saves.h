// The table every writer's failed-save test runs: for each writer a good save, then each way
// its save can fail, after which the file still holds the good copy byte for byte and the
// folder holds nothing else (no temporary left beside it).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/short_write.h"

namespace ruxal_test {

struct FailedSave {
  const char *name;
  std::string program;
  std::size_t writeBudget;  // bytes written before the disc is full; 0 for no limit
};

struct SaveWriter {
  const char *name;
  const char *file;  // the name saved in the folder
  std::string good;  // the program of the good save
  std::vector<FailedSave> failures;
};

inline std::string FileBytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<std::string> FolderNames(const std::filesystem::path &folder) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

// Runs `run()` with the disc full after `writeBudget` bytes (0: not at all); what it gave.
template <typename Run>
auto RunWithWriteBudget(std::size_t writeBudget, Run run) -> decltype(run()) {
  if (writeBudget == 0) return run();
  ShortWrites cut(writeBudget);
  auto result = run();
  EXPECT_TRUE(cut.HasCut()) << "the write was not cut: the budget is too large for this save";
  return result;
}

// `run(program, writer)` runs a writer's program and gives what the save answered: `saved`
// for the good save, `refused` for every failure. The file is removed after each row.
template <typename Run>
void ExpectFailedSavesKeepTheFile(const std::filesystem::path &folder, const std::vector<SaveWriter> &writers,
                                  const std::string &saved, const std::string &refused, Run run) {
  for (const SaveWriter &writer : writers) {
    for (const FailedSave &failure : writer.failures) {
      SCOPED_TRACE(std::string(writer.name) + ", " + failure.name);
      ASSERT_EQ(run(writer.good, writer), saved);
      const std::string before = FileBytes(folder / writer.file);
      ASSERT_FALSE(before.empty());
      EXPECT_EQ(RunWithWriteBudget(failure.writeBudget, [&] { return run(failure.program, writer); }), refused);
      EXPECT_EQ(FileBytes(folder / writer.file), before);
      EXPECT_EQ(FolderNames(folder), std::vector<std::string>{writer.file});
      std::filesystem::remove(folder / writer.file);
    }
  }
}

}  // namespace ruxal_test
