/*
 * Turns a ModuleSpec into a chunk file written to a buffer. WriteModule opens the file on that
 * buffer and shares it with a Writer, whose helpers append at the current position, so the order
 * of the calls is the layout of the file. Strings and lists carry their element count in front.
 * The file is closed before the buffer is rewound for its reader.
 */
#include "tests/vm/support/module_writer.h"

#include "media/s_chunk_file.h"

namespace vmtest {
namespace {

class Writer {
 public:
  explicit Writer(SSystem::SChunkFile &file) : file_(file) {}
  void U32(uint32_t v) { file_.Write(&v, 4); }
  void Bytes(const void *data, size_t n) { file_.Write(data, n); }
  // The count is in UTF-16 units and no zero unit follows: u"ab" gives the count 2, then 4 bytes.
  void String(const std::u16string &s) {
    U32(static_cast<uint32_t>(s.size()));
    Bytes(s.data(), s.size() * 2);
  }
  void List(const std::vector<uint32_t> &list) {
    U32(static_cast<uint32_t>(list.size()));
    Bytes(list.data(), list.size() * 4);
  }
  void References(const std::vector<ModuleReference> &table) {
    U32(static_cast<uint32_t>(table.size()));
    for (const auto &ref : table) {
      String(ref.name);
      List(ref.offsets);
    }
  }
  // The body runs between descend and ascend, so what it writes lands inside this chunk, and a
  // Chunk call within it makes a child.
  void Chunk(const char *id, auto body) {
    file_.DescendChunk(id);
    body();
    file_.AscendChunk();
  }

 private:
  SSystem::SChunkFile &file_;
};

}  // namespace

void WriteModule(const ModuleSpec &spec, SSystem::SSmartBuffer &out) {
  SSystem::SChunkFile file;
  SSystem::SChunkFile::FileHeader header;
  SSystem::SChunkFile::MakeFileHeader(header, 0, "module");
  file.Open(&out, false, 1, &header);
  Writer w(file);
  // An engaged but empty header still writes a chunk, with no bytes in it; only nullopt leaves it
  // out.
  if (spec.header) {
    w.Chunk("header  ", [&] { w.Bytes(spec.header->data(), spec.header->size() * 4); });
  }
  w.Chunk("image   ", [&] { w.Bytes(spec.code.data(), spec.code.size()); });
  if (!spec.globals.empty()) w.Chunk("imgglobl", [&] { w.Bytes(spec.globals.data(), spec.globals.size()); });
  if (!spec.constants.empty()) {
    w.Chunk("imgconst", [&] { w.Bytes(spec.constants.data(), spec.constants.size()); });
  }
  if (!spec.shared.empty()) w.Chunk("imgshare", [&] { w.Bytes(spec.shared.data(), spec.shared.size()); });
  if (!spec.classNames.empty()) {
    w.Chunk("classinf", [&] {
      w.U32(static_cast<uint32_t>(spec.classNames.size()));
      for (const auto &name : spec.classNames) w.String(name);
    });
  }
  // One filled list is enough to write both; the other then appears as a bare count of 0.
  if (!spec.initializers.empty() || !spec.finalizers.empty()) {
    w.Chunk("initnfnc", [&] {
      w.List(spec.initializers);
      w.List(spec.finalizers);
    });
  }
  if (!spec.functions.empty()) {
    w.Chunk("funcinfo", [&] {
      w.U32(static_cast<uint32_t>(spec.functions.size()));
      for (const auto &f : spec.functions) {
        // The size of the attribute area stands in the fixed record, ahead of the name, while its
        // bytes come after the name.
        const uint32_t record[4] = {f.attributes, f.start, f.length,
                                    static_cast<uint32_t>(f.attributeArea.size())};
        w.Bytes(record, 16);
        w.String(f.name);
        w.Bytes(f.attributeArea.data(), f.attributeArea.size());
      }
    });
  }
  if (!spec.symbols.empty()) {
    w.Chunk("symblinf", [&] {
      w.U32(static_cast<uint32_t>(spec.symbols.size()));
      for (const auto &s : spec.symbols) {
        w.U32(s.word0);
        w.U32(s.word1);
        w.Bytes(&s.address, 8);
        w.String(s.name);
      }
    });
  }
  if (spec.writeLinks) {
    w.Chunk("linkex64", [&] {
      // Bit 3 of the flags adds a fourth relocation list and the function table: flags 8 write
      // four lists, flags 0 write three and leave both extras out even if filled.
      const bool fourth = (spec.linkFlags & 8) != 0;
      w.U32(spec.linkFlags);
      for (int i = 0; i < (fourth ? 4 : 3); ++i) w.List(spec.addressRelocations[i]);
      for (const auto &table : spec.symbolReferences) w.References(table);
      if (fourth) w.References(spec.functionReferences);
    });
  }
  if (!spec.classReferences.empty()) w.Chunk("refclass", [&] { w.List(spec.classReferences); });
  if (!spec.nakedNames.empty()) {
    w.Chunk("impnativ", [&] {
      w.Chunk("nativfnc", [&] { w.U32(0); });
      w.Chunk("nakedfnc", [&] {
        w.U32(static_cast<uint32_t>(spec.nakedNames.size()));
        for (const auto &name : spec.nakedNames) w.String(name);
        w.List(spec.nakedReferences);
      });
    });
  }
  file.Close();
  out.Seek(0, SSystem::SeekBegin);
}

}  // namespace vmtest
