// Reading a module file: a chunk file whose top-level chunks carry the images, the header,
// the tables and the link lists. Every count and length is checked against the bytes that are
// really left in its chunk before anything is allocated for it.
#include <cstring>

#include "media/s_chunk_file.h"
#include "vm/module/executable_module.h"

namespace BVSMovena2 {

// Fills a module's private tables straight from the chunks, as a friend of ExecutableModule. Both
// references must outlive the reader; LoadModule meets this by using a temporary. The read helpers
// return false on the first short read or oversized count, and that result travels up unchanged to
// Run.
class ModuleReader {
 public:
  ModuleReader(ExecutableModule &module, SSystem::SChunkFile &file) : m_(module), file_(file) {}

  int32_t Run() {
    while (file_.DescendChunk(nullptr) == 0) {
      const uint64_t id = file_.GetCurrentChunk()->id;
      const bool ok = ReadChunk(id);
      // Leaves the chunk even after a failure, so descents and ascents stay paired. It also passes
      // over bytes that the chunk's reader did not consume.
      file_.AscendChunk();
      if (!ok) return 1;
    }
    // Checked only after the last chunk, because the offset lists may come before the code image
    // they point into.
    return m_.OffsetsFitCode() ? 0 : 1;
  }

 private:
  // Bytes of the current chunk that the file really holds from the position on.
  uint64_t Left() {
    // Takes the smaller of what the chunk claims and what the underlying file still has: a chunk
    // claiming 1000 more bytes in a file with 300 left yields 300.
    const uint64_t length = file_.GetLength();
    const uint64_t position = file_.GetPosition();
    uint64_t left = length > position ? length - position : 0;
    SSystem::SFileInterface *under = file_.GetFile();
    if (under != nullptr) {
      const uint64_t total = under->GetLength();
      const uint64_t at = under->GetPosition();
      const uint64_t inFile = total > at ? total - at : 0;
      if (inFile < left) left = inFile;
    }
    return left;
  }

  // A zero length succeeds without touching the file, so the data pointer of an empty vector or
  // string, which may be null, is never passed on.
  bool Read(void *buffer, uint64_t n) { return n == 0 || file_.Read(buffer, n) == n; }
  bool ReadU32(uint32_t &v) { return Read(&v, 4); }

  // A count of items of at least `itemBytes` bytes each that must fit what is left.
  bool ReadCount(uint32_t &n, uint64_t itemBytes) { return ReadU32(n) && uint64_t{n} * itemBytes <= Left(); }

  // The stored count is in UTF-16 units, not bytes: a count of 5 is followed by 10 bytes.
  bool ReadString(std::u16string &text) {
    uint32_t n = 0;
    if (!ReadCount(n, 2)) return false;
    text.resize(n);
    return Read(text.data(), uint64_t{n} * 2);
  }

  // Replaces the list's contents, unlike ReadNames and ReadReferences, which add to what is there.
  bool ReadList(std::vector<uint32_t> &list) {
    uint32_t n = 0;
    if (!ReadCount(n, 4)) return false;
    list.resize(n);
    return Read(list.data(), uint64_t{n} * 4);
  }

  bool ReadReferences(std::vector<ExecutableModule::Reference> &table) {
    uint32_t n = 0;
    // The smallest reference is 8 bytes: an empty name and an empty offset list, each just a
    // four-byte count.
    if (!ReadCount(n, 8)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      ExecutableModule::Reference ref;
      if (!ReadString(ref.name) || !ReadList(ref.offsets)) return false;
      ExecutableModule::AddReference(table, std::move(ref));
    }
    return true;
  }

  bool ReadNames(std::vector<std::u16string> &names) {
    uint32_t n = 0;
    if (!ReadCount(n, 4)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      std::u16string name;
      if (!ReadString(name)) return false;
      names.push_back(std::move(name));
    }
    return true;
  }

  // The whole chunk is the image; a chunk longer than the file fails.
  bool ReadSegment(Buffer &segment) {
    const uint64_t length = file_.GetLength();
    // The UINT32_MAX test must precede the cast below, which would otherwise cut a larger length
    // down to its low 32 bits.
    if (length > UINT32_MAX || length > Left()) return false;
    segment.Free();
    if (segment.Allocate(static_cast<uint32_t>(length), 0) != 0) return false;
    return Read(segment.GetMemory(), length);
  }

  bool ReadHeader() {
    m_.ResetHeader();
    uint8_t bytes[sizeof m_.header_] = {};
    // Accepts a header shorter than the 36 bytes of nine words: a 20-byte chunk sets words 0 to 4,
    // and words 5 to 8 keep the values from ResetHeader. Bytes after the 36th are ignored.
    const uint64_t n = Left() < sizeof bytes ? Left() : sizeof bytes;
    if (!Read(bytes, n)) return false;
    std::memcpy(m_.header_, bytes, n);
    return true;
  }

  bool ReadFunctions() {
    uint32_t n = 0;
    // A function takes at least 20 bytes: the 16-byte record and the name's count. The record is
    // read directly into the struct, so the order and width of its fields are part of the file
    // format.
    if (!ReadCount(n, 20)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      ExecutableModule::Function function;
      if (!Read(&function.record, 16) || !ReadString(function.name)) return false;
      const uint32_t areaBytes = function.record.attributeBytes;
      if (areaBytes != 0) {
        // An attribute area longer than the rest of the chunk is shortened instead of failing the
        // load; record.attributeBytes still holds the length the file gave.
        std::vector<uint8_t> area(areaBytes < Left() ? areaBytes : Left());
        if (!Read(area.data(), area.size())) return false;
        CutAttributes(area, function.attributes);
      }
      m_.AddFunction(std::move(function));
    }
    return true;
  }

  // Blocks {u32 id, u32 size, data}; a block that runs past the area keeps what is there.
  static void CutAttributes(const std::vector<uint8_t> &area,
                            std::vector<ExecutableModule::AttributeBlock> &blocks) {
    size_t at = 0;
    // `at` never passes the end, so the subtraction cannot wrap. In a 20-byte area, a block of
    // size 4 moves it to 12; a second block claiming 100 bytes has its header there, gets empty
    // data and ends the loop at 20. Fewer than 8 trailing bytes are dropped.
    while (area.size() - at >= 8) {
      ExecutableModule::AttributeBlock block;
      uint32_t size = 0;
      std::memcpy(&block.id, area.data() + at, 4);
      std::memcpy(&size, area.data() + at + 4, 4);
      at += 8;
      const size_t present = size < area.size() - at ? size : area.size() - at;
      block.data.assign(area.begin() + at, area.begin() + at + present);
      at += present;
      blocks.push_back(std::move(block));
    }
  }

  bool ReadSymbols() {
    uint32_t n = 0;
    if (!ReadCount(n, 20)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      ExecutableModule::Symbol symbol;
      if (!Read(&symbol.record, 16) || !ReadString(symbol.name)) return false;
      m_.AddSymbol(std::move(symbol));
    }
    return true;
  }

  bool ReadLinks() {
    uint8_t flagBytes[4] = {};
    const uint64_t n = Left() < 4 ? Left() : 4;
    if (!Read(flagBytes, n)) return false;
    uint32_t flags = 0;
    std::memcpy(&flags, flagBytes, 4);
    // Bit 3 controls two things: a fourth address list, and a function reference table after the
    // three symbol tables. Without it both are left as they were, and neither may be expected in
    // the stream.
    const bool fourth = (flags & 8) != 0;
    for (int i = 0; i < (fourth ? 4 : 3); ++i) {
      if (!ReadList(m_.addressRelocations_[i])) return false;
    }
    for (auto &table : m_.symbolReferences_) {
      if (!ReadReferences(table)) return false;
    }
    return !fourth || ReadReferences(m_.functionReferences_);
  }

  bool ReadNativeImports() {
    while (file_.DescendChunk(nullptr) == 0) {
      bool ok = true;
      if (SSystem::SChunkFile::IsChunkID(file_.GetCurrentChunk()->id, "nakedfnc")) {
        // ReadList overwrites its target, so the offsets pass through a temporary and are
        // appended; several such subchunks then add up. Nested chunks with other identifiers are
        // skipped.
        std::vector<uint32_t> offsets;
        ok = ReadNames(m_.nativeNames_) && ReadList(offsets);
        m_.nativeReferences_.insert(m_.nativeReferences_.end(), offsets.begin(), offsets.end());
      }
      file_.AscendChunk();
      if (!ok) return false;
    }
    return true;
  }

  bool ReadChunk(uint64_t id) {
    using SSystem::SChunkFile;
    if (SChunkFile::IsChunkID(id, "header")) return ReadHeader();
    if (SChunkFile::IsChunkID(id, "image")) return ReadSegment(m_.code_);
    if (SChunkFile::IsChunkID(id, "imgglobl")) return ReadSegment(m_.globals_);
    if (SChunkFile::IsChunkID(id, "imgconst")) return ReadSegment(m_.constants_);
    if (SChunkFile::IsChunkID(id, "imgshare")) return ReadSegment(m_.shared_);
    if (SChunkFile::IsChunkID(id, "classinf")) return ReadNames(m_.classNames_);
    if (SChunkFile::IsChunkID(id, "initnfnc")) return ReadList(m_.initializers_) && ReadList(m_.finalizers_);
    if (SChunkFile::IsChunkID(id, "funcinfo")) return ReadFunctions();
    if (SChunkFile::IsChunkID(id, "symblinf")) return ReadSymbols();
    if (SChunkFile::IsChunkID(id, "linkex64")) return ReadLinks();
    if (SChunkFile::IsChunkID(id, "refclass")) return ReadList(m_.classReferences_);
    if (SChunkFile::IsChunkID(id, "impnativ")) return ReadNativeImports();
    // An unknown chunk is not an error; Run ascends past it.
    return true;
  }

  ExecutableModule &m_;
  SSystem::SChunkFile &file_;
};

int32_t ExecutableModule::LoadModule(SSystem::SFileInterface *file) {
  // Runs before the null test, so even a failed call discards the previous contents. A failure
  // inside Run leaves the chunks read so far in place until the next Unload.
  Unload();
  if (file == nullptr) return 1;
  SSystem::SChunkFile chunks;
  if (chunks.Open(file, false, 0, nullptr) != 0) return 1;
  const int32_t result = ModuleReader(*this, chunks).Run();
  chunks.Close();
  return result;
}

}  // namespace BVSMovena2
