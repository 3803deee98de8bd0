// Shared pieces of the launcher tests: a temporary game folder, and small writers for the
// Windows executables and archives the launcher reads.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace launcher_test {

namespace fs = std::filesystem;

// Returns an empty string when the folder can't be made. mkdtemp writes the final name over the
// X's, which is why it gets the string's own buffer; canonical then resolves links, in case /tmp
// is one. Removing the folder is left to the caller.
inline std::string MakeTempFolder(const char *tag = "game") {
  std::string tmpl = std::string("/tmp/ruxal_launcher_") + tag + "_XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) return std::string();
  return fs::canonical(tmpl).string();
}

inline void WriteFile(const fs::path &path, const std::string &bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Copies by the string's length, so zero bytes inside an image or archive are kept.
inline std::vector<uint8_t> Bytes(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A game folder that exists for one test.
class GameFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempFolder();
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override {
    // The error_code overload reports a failed removal without throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // The path must really be relative: joining with an absolute one would discard root_ and write
  // outside the test folder.
  void Write(const std::string &relative, const std::string &bytes) { WriteFile(fs::path(root_) / relative, bytes); }
  std::string Path(const std::string &relative) const { return (fs::path(root_) / relative).string(); }

  std::string root_;
};

// Little-endian byte building.
inline void Put16(std::string &s, size_t at, uint32_t v) {
  // Overwrites in place, low byte first, so the string must already reach past at + 1. Bits above
  // the lower 16 are dropped; 0x8664 is stored as 64 86.
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string &s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void Put64(std::string &s, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void Append32(std::string &s, uint32_t v) {
  s.append(4, '\0');
  Put32(s, s.size() - 4, v);
}
inline void Append64(std::string &s, uint64_t v) {
  s.append(8, '\0');
  Put64(s, s.size() - 8, v);
}
inline uint32_t Get32(const std::string &s, size_t at) {
  uint32_t v = 0;
  // The step through unsigned char matters: a byte of 0x80 or more could otherwise be
  // sign-extended and set the bits above it.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
  return v;
}

// ---- Windows executables -------------------------------------------------------------------

// A resource directory tree: a node is a directory (children) or, at the leaves, data.
struct ResNode {
  // Selects which key the writer uses: name when true, id when false. In the same way leaf selects
  // between data and children.
  bool named = false;
  std::u16string name;
  uint32_t id = 0;
  bool leaf = false;
  std::string data;
  std::vector<ResNode> children;
  bool reuse_previous_data = false;  // a leaf pointing at the previous leaf's bytes
};

inline ResNode Named(const std::u16string &name, std::vector<ResNode> children) {
  ResNode n;
  n.named = true;
  n.name = name;
  n.children = std::move(children);
  return n;
}
inline ResNode WithId(uint32_t id, std::vector<ResNode> children) {
  ResNode n;
  n.id = id;
  n.children = std::move(children);
  return n;
}
inline ResNode Language(uint32_t id, const std::string &data) {
  ResNode n;
  n.id = id;
  n.leaf = true;
  n.data = data;
  return n;
}

// The usual tree: RCDATA / IDR_PERIAN / one language per data string.
inline ResNode LaunchResourceTree(const std::vector<std::string> &languages) {
  std::vector<ResNode> langs;
  // Ids count up from 1033, so three strings become 1033, 1034 and 1035 and no two languages share
  // an id.
  uint32_t id = 1033;
  for (const std::string &data : languages) langs.push_back(Language(id++, data));
  return ResNode{false, u"", 0, false, "", {WithId(10, {Named(u"IDR_PERIAN", std::move(langs))})}};
}

// Fixed offsets shared by the builder and by tests that patch a built file. The optional header
// starts after the 4-byte signature and the 20-byte file header, at 0x58. File offset 0x400 is
// mapped at 0x1000, so data at file offset 0x470 has the RVA 0x1070.
struct PeLayout {
  static constexpr size_t kPeOffset = 0x40;
  static constexpr size_t kFileHeader = kPeOffset + 4;
  static constexpr size_t kOptional = kPeOffset + 24;
  static constexpr size_t kSectionRaw = 0x400;
  static constexpr uint32_t kSectionVa = 0x1000;
};

// directory_count changes just the number written in the header; room for 16 directories is
// reserved in either case, so the section table doesn't move.
struct PeOptions {
  bool pe32plus = false;
  uint32_t directory_count = 16;
  bool has_resources = true;
};

// Serialises the tree as a resource section whose data starts at `va`. Directory entries carry
// the high bit on names and subdirectories, as real executables do.
inline std::string BuildResourceSection(const ResNode &root, uint32_t va) {
  std::string out;
  auto align = [&out](size_t n) {
    while (out.size() % n != 0) out += '\0';
  };
  // A local struct can't capture, so it holds a reference to the output. last_rva and last_size
  // live here and not in Dir because a leaf may reuse data written in another call.
  struct Writer {
    std::string &out;
    uint32_t va;
    uint32_t last_rva = 0;
    uint32_t last_size = 0;
    // Writes a directory and, depth first, what lies below it, then returns the directory's offset
    // for the parent's entry. Positions are kept as offsets and not pointers, since the string
    // grows and may move during the recursion.
    size_t Dir(const ResNode &node) {
      const size_t at = out.size();
      size_t named = 0;
      for (const ResNode &c : node.children) named += c.named ? 1 : 0;
      out.append(16 + node.children.size() * 8, '\0');
      Put16(out, at + 12, static_cast<uint32_t>(named));
      Put16(out, at + 14, static_cast<uint32_t>(node.children.size() - named));
      // Named entries come first.
      std::vector<const ResNode *> order;
      for (const ResNode &c : node.children)
        if (c.named) order.push_back(&c);
      for (const ResNode &c : node.children)
        if (!c.named) order.push_back(&c);
      for (size_t i = 0; i < order.size(); ++i) {
        const ResNode &c = *order[i];
        const size_t entry = at + 16 + i * 8;
        if (c.named) {
          while (out.size() % 2 != 0) out += '\0';
          // A name is a 16-bit length followed by that many UTF-16 units, without a terminator:
          // IDR_PERIAN takes 2 + 20 = 22 bytes.
          const size_t name_at = out.size();
          out.append(2 + c.name.size() * 2, '\0');
          Put16(out, name_at, static_cast<uint32_t>(c.name.size()));
          for (size_t k = 0; k < c.name.size(); ++k) Put16(out, name_at + 2 + k * 2, c.name[k]);
          Put32(out, entry, 0x80000000u | static_cast<uint32_t>(name_at));
        } else {
          Put32(out, entry, c.id);
        }
        while (out.size() % 4 != 0) out += '\0';
        if (c.leaf) {
          // The 16-byte data entry is followed directly by its bytes, which tests rely on to find
          // the entry from the data. In the usual tree with one language the entry is at section
          // offset 96 and the data at 112.
          const size_t data_entry = out.size();
          out.append(16, '\0');
          if (!c.reuse_previous_data) {
            // Data entries hold an RVA, hence the added va, while directory entries hold offsets
            // from the start of the section. A reusing leaf keeps the values of the last leaf that
            // wrote data, so one must come before it.
            last_rva = va + static_cast<uint32_t>(out.size());
            last_size = static_cast<uint32_t>(c.data.size());
            out += c.data;
          }
          Put32(out, data_entry, last_rva);
          Put32(out, data_entry + 4, last_size);
          Put32(out, entry + 4, static_cast<uint32_t>(data_entry));
        } else {
          const size_t sub = Dir(c);
          Put32(out, entry + 4, 0x80000000u | static_cast<uint32_t>(sub));
        }
        while (out.size() % 4 != 0) out += '\0';
      }
      return at;
    }
  } writer{out, va};
  writer.Dir(root);
  align(4);
  return out;
}

// A minimal executable image: headers, one ".rsrc" section at file offset 0x400 holding the
// tree (or a few zero bytes without resources).
inline std::string BuildPe(const ResNode &tree, const PeOptions &options = {}) {
  // The fixed part of the optional header is 96 bytes in PE32 and 112 in PE32+, and the directory
  // table follows it. With 16 entries of 8 bytes the header takes 224 or 240 bytes.
  const uint32_t directories = options.pe32plus ? 112 : 96;
  const uint32_t optional_size = directories + 16 * 8;
  std::string section = options.has_resources ? BuildResourceSection(tree, PeLayout::kSectionVa) : std::string(16, '\0');
  while (section.size() % 0x200 != 0) section += '\0';
  std::string pe(PeLayout::kSectionRaw, '\0');
  pe[0] = 'M';
  pe[1] = 'Z';
  Put32(pe, 0x3C, PeLayout::kPeOffset);
  pe.replace(PeLayout::kPeOffset, 4, std::string("PE\0\0", 4));
  Put16(pe, PeLayout::kFileHeader, options.pe32plus ? 0x8664 : 0x14C);
  Put16(pe, PeLayout::kFileHeader + 2, 1);  // sections
  Put16(pe, PeLayout::kFileHeader + 16, optional_size);
  const size_t opt = PeLayout::kOptional;
  Put16(pe, opt, options.pe32plus ? 0x20B : 0x10B);
  Put32(pe, opt + 60, PeLayout::kSectionRaw);  // SizeOfHeaders
  Put32(pe, opt + directories - 4, options.directory_count);
  if (options.has_resources) {
    // Resources are directory number 2, so the entry lies 2 * 8 = 16 bytes into the table, RVA
    // first and size after it.
    Put32(pe, opt + directories + 16, PeLayout::kSectionVa);
    Put32(pe, opt + directories + 20, static_cast<uint32_t>(section.size()));
  }
  const size_t table = opt + optional_size;
  pe.replace(table, 8, std::string(".rsrc\0\0\0", 8));
  Put32(pe, table + 8, static_cast<uint32_t>(section.size()));   // virtual size
  Put32(pe, table + 12, PeLayout::kSectionVa);
  Put32(pe, table + 16, static_cast<uint32_t>(section.size()));  // raw size
  Put32(pe, table + 20, PeLayout::kSectionRaw);
  return pe + section;
}

// Must follow the same arithmetic as BuildPe: 0x58 + 96 + 128 = 312 for PE32 and 328 for PE32+.
inline size_t SectionTable(bool pe32plus = false) {
  return PeLayout::kOptional + (pe32plus ? 112 : 96) + 16 * 8;
}

// ---- Archives -------------------------------------------------------------------------------

struct KvaEntry {
  KvaEntry(std::string entry_name, std::string entry_content, uint32_t entry_code = 0, uint32_t entry_attributes = 0)
      : name(std::move(entry_name)), content(std::move(entry_content)), code(entry_code), attributes(entry_attributes) {}
  std::string name;  // without the terminating zero
  std::string content;
  uint32_t code = 0;
  uint32_t attributes = 0;
  std::string extra;
};

// The entry script's first 64 bytes as a compiled image starts.
inline std::string ImageHeader() {
  std::string h(64, '\0');
  h.replace(0, 8, std::string("Ruxal\x1A\0\0", 8));
  Put32(h, 8, 0xFFFFFFFFu);
  h.replace(16, 19, std::string("Lindrel Image file\0", 19));
  return h;
}

// Stores the contents exactly as given: code is recorded in the directory but nothing is encoded,
// and the recorded size is that of the stored bytes. The trailer counts as part of the directory's
// size.
inline std::string BuildKva(const std::vector<KvaEntry> &entries, uint32_t file_id = 0x02000400u,
                            const std::string &trailer = "") {
  std::string directory;
  Append32(directory, static_cast<uint32_t>(entries.size()));
  std::vector<size_t> offset_fields;
  for (const KvaEntry &e : entries) {
    Append64(directory, e.content.size());
    Append32(directory, e.attributes);
    Append32(directory, e.code);
    // Content offsets depend on the length of the finished directory, so a zero goes in first and
    // its position is remembered for the second loop.
    offset_fields.push_back(directory.size());
    Append64(directory, 0);
    directory.append(8, '\0');
    Append32(directory, static_cast<uint32_t>(e.extra.size()));
    directory += e.extra;
    Append32(directory, static_cast<uint32_t>(e.name.size() + 1));
    directory += e.name;
    directory += '\0';
  }
  directory += trailer;
  std::string file(64, '\0');
  file.replace(0, 8, std::string("Ruxal\x1A\0\0", 8));
  Put32(file, 8, file_id);
  file += "DirEntry";
  Append64(file, directory.size());
  const size_t directory_at = file.size();
  file += directory;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Offsets count from the end of the 64-byte header and point at the "filedata" tag, not at the
    // content. One entry named "a" without extra bytes makes a 46-byte directory: 64 + 16 + 46 =
    // 126 in the file, stored as 62.
    Put64(file, directory_at + offset_fields[i], file.size() - 64);
    file += "filedata";
    Append64(file, entries[i].content.size());
    file += entries[i].content;
  }
  return file;
}

}  // namespace launcher_test
