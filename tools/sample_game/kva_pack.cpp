// Packs files into a ".kva" archive, one plain (uncoded) entry per file at the root, named
// after the file's own name:
//
//   ruxal_kva_pack OUT.kva FILE...
//
// Exit 0, or 1 with a message on standard error when a file cannot be read or the archive
// cannot be written.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "media/mgl_archive_file.h"
#include "system/file/s_bsl_file_interface.h"
#include "tools/common/tool_output_file.h"

namespace {

struct Entry {
  std::wstring name;
  std::string bytes;
};

std::wstring WideName(const std::string &name) {
  std::wstring out;
  for (unsigned char c : name) out.push_back(static_cast<wchar_t>(c));  // our entry names are ASCII
  return out;
}

int Fail(const std::string &message) {
  std::fprintf(stderr, "ruxal_kva_pack: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) return Fail("usage: ruxal_kva_pack OUT.kva FILE...");
  std::vector<Entry> entries;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) return Fail(std::string("cannot read ") + argv[i]);
    const std::string name = std::filesystem::path(argv[i]).filename().string();
    for (unsigned char c : name) {
      if (c >= 0x80) return Fail("entry names must be ASCII: " + name);
    }
    // An empty file copies nothing, which is no error; a folder or a device opens but fails
    // its reads (the peek after the copy shows it): refused, never packed as an empty entry.
    std::ostringstream bytes;
    bytes << in.rdbuf();
    in.peek();
    if (in.bad()) return Fail(std::string("cannot read ") + argv[i]);
    entries.push_back({WideName(name), bytes.str()});
  }

  EMemoryFile memory;
  memory.SetBufferLength(4096);
  {
    OLBIN::MGLArchiveFile archive;
    OLBIN::MGLArchiveDirectory layout;
    for (const Entry &entry : entries) {
      OLBIN::MGLArchiveEntryRecord record{};
      record.nAttribute = 0x20;  // a plain file
      layout.AddEntry(entry.name.c_str(), record, nullptr);
    }
    if (archive.Open(new SBSLFileInterface(&memory, false), true, 0x85, &layout) != 0) {
      return Fail("cannot start the archive");
    }
    for (const Entry &entry : entries) {
      if (archive.BeginWriteEntry(entry.name.c_str(), nullptr, true) != 0 ||
          archive.Write(entry.bytes.data(), entry.bytes.size()) != entry.bytes.size() ||
          archive.EndWriteEntry() != 0) {
        return Fail("cannot write an entry");
      }
    }
    if (archive.Close() != 0) return Fail("cannot finish the archive");
  }
  const std::string out_path = argv[1];
  std::string failed;
  if (!tool_output::WriteWholeFile(out_path, memory.GetData(), memory.GetLength(), failed)) return Fail("cannot write " + failed);
  return 0;
}
