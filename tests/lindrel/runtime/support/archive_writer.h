// A raw (uncoded) archive of flat entries, made by the archive writer into memory: what a
// game's data archive holds, for the tests that stack or mount one.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/e_memory_file.h"
#include "media/mgl_archive_directory.h"
#include "media/mgl_archive_file.h"
#include "system/file/s_bsl_file_interface.h"
#include "tests/lindrel/runtime/support/memory_files.h"

namespace runtime_test {

struct ArchiveEntry {
  const wchar_t *name;
  std::string data;
};

inline std::string WriteArchive(const std::vector<ArchiveEntry> &entries) {
  EMemoryFile memory;
  memory.SetBufferLength(4096);
  {
    OLBIN::MGLArchiveFile archive;
    OLBIN::MGLArchiveDirectory layout;
    for (const ArchiveEntry &entry : entries) {
      OLBIN::MGLArchiveEntryRecord record{};
      record.nAttribute = 0x20;
      layout.AddEntry(entry.name, record, nullptr);
    }
    EXPECT_EQ(archive.Open(new SBSLFileInterface(&memory, false), true, 0x85, &layout), 0);
    for (const ArchiveEntry &entry : entries) {
      EXPECT_EQ(archive.BeginWriteEntry(entry.name, nullptr, true), 0);
      EXPECT_EQ(archive.Write(entry.data.data(), entry.data.size()), entry.data.size());
      EXPECT_EQ(archive.EndWriteEntry(), 0);
    }
    EXPECT_EQ(archive.Close(), 0);
  }
  const Bytes bytes = Contents(memory);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace runtime_test
