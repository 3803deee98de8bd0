/*
 * Converts a list of mesh blocks between memory, a binary form and Base64 text, and copies the
 * blocks into a vertex buffer. The binary form is a file header, a directory of offset and size
 * pairs, and blocks that carry their own entry table, names and arrays. Reading goes from
 * ReadBase64Text through ReadBinary to ReadBlock; writing goes from Serialize through
 * MeasureBinary, which caches each block's header, to WriteBinary, which must follow it with the
 * list unaltered. The list's changed flag decides whether the text is rebuilt, and a block's dirty
 * flag whether its cached header is.
 */
#include "scene3d/items/meshes/data/s3d_mesh_data_block_list.h"

#include <cstring>

#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "system/string/base64.h"

namespace MovenaGL {

namespace {

// Sizes of the fixed parts: four 32-bit words for the file, seven for a block and four for an
// entry. Offsets in the directory count from the end of the file header, those inside a block from
// the start of that block.
constexpr uint64_t kFileHeaderSize = 16;
constexpr uint64_t kBlockFixedSize = 28;
constexpr uint64_t kEntrySize = 16;

uint32_t ReadU32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void PutU32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Needs a unit above zero. RoundUp(52, 16) is 64, and 64 stays 64.
uint64_t RoundUp(uint64_t v, uint64_t unit) { return (v + unit - 1) / unit * unit; }

// The zero-terminated UTF-16 text at `offset` of the block; false when it has no terminator
// inside the block.
bool ReadName(const uint8_t *block, uint64_t size, uint64_t offset, SSystem::SString &out) {
  std::vector<char16_t> units;
  for (uint64_t at = offset; at + 2 <= size; at += 2) {
    const char16_t unit = static_cast<char16_t>(block[at] | block[at + 1] << 8);
    if (unit == 0) {
      out.AssignUTF16(units.data(), static_cast<int64_t>(units.size()));
      // An empty vector may hand out a null pointer; this second assignment passes a real empty
      // string instead.
      if (units.empty()) out.AssignUTF16(u"", 0);
      return true;
    }
    units.push_back(unit);
  }
  return false;
}

void AppendName(std::vector<uint8_t> &header, const SSystem::SString &name) {
  for (uint32_t i = 0; i < name.GetLength(); ++i) {
    header.push_back(static_cast<uint8_t>(name.GetText()[i]));
    header.push_back(static_cast<uint8_t>(name.GetText()[i] >> 8));
  }
  header.push_back(0);
  header.push_back(0);
}

// Copies `count` elements of the array from the block, which must hold them whole.
template <typename T>
bool ReadArray(const uint8_t *block, uint64_t size, uint64_t offset, uint32_t count, S3DMeshArray<T> &out) {
  const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(T);
  // The offset is tested first because size - offset is unsigned and would wrap to a huge number.
  // The byte count is formed in 64 bits, so a large count cannot overflow it.
  if (offset > size || bytes > size - offset) return false;
  out.Free();
  if (count == 0) return true;
  out.Resize(count);
  std::memcpy(static_cast<void *>(out.Data()), block + offset, bytes);
  return true;
}

}  // namespace

S3DMeshDataBlockList::Block::~Block() {
  // Members free themselves: the header cache, the named records, the five arrays and the name.
  cachedHeader.clear();
  namedData.Clear();
}

S3DMeshDataBlockList::~S3DMeshDataBlockList() { Clear(); }

void S3DMeshDataBlockList::Clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
}

// Takes ownership and ignores null. Only the list is marked; the block's own dirty flag is left as
// it came, so it must be set unless the cached header is current.
void S3DMeshDataBlockList::AppendBlock(std::unique_ptr<Block> block) {
  if (block == nullptr) return;
  blocks_.push_back(std::move(block));
  changed = true;
}

bool S3DMeshDataBlockList::ReadBinary(const uint8_t *bytes, uint64_t size) {
  Clear();
  changed = true;
  bool whole = false;
  // The least size covers the file header, the block count and one directory pair, 16 + 12. The
  // tag is accepted with or without bit 0x10, and headerTag keeps the one that was read so that
  // WriteBinary puts it back.
  if (bytes != nullptr && size >= kFileHeaderSize + 12 && (ReadU32(bytes) | 0x10) == kTagMeshEditor &&
      ReadU32(bytes + 8) + kFileHeaderSize <= size) {
    headerTag = ReadU32(bytes);
    headerWord = ReadU32(bytes + 4);
    const uint8_t *payload = bytes + kFileHeaderSize;
    const uint64_t payloadSize = ReadU32(bytes + 8);
    const uint64_t n = payloadSize >= 4 ? ReadU32(payload) : 0;
    whole = payloadSize >= 4 && 4 + 8 * n <= payloadSize;
    // A writer places the blocks one behind the other, so their sizes together never pass the
    // payload: that bounds what one read copies, however the directory repeats a block.
    uint64_t taken = 0;
    bool bad = false;
    for (uint64_t i = 0; whole && i < n; ++i) {
      const uint64_t offset = ReadU32(payload + 4 + 8 * i);
      const uint64_t blockSize = ReadU32(payload + 8 + 8 * i);
      if (offset + blockSize > payloadSize || blockSize > payloadSize - taken) {
        bad = true;  // skipped; the other blocks are read
        continue;
      }
      taken += blockSize;
      if (!ReadBlock(payload + offset, blockSize)) bad = true;
    }
    // One bad block makes the whole read count as failed, yet the good ones stay in the list.
    if (bad) whole = false;
  }
  if (!whole) {
    // Kept as given, so that a re-save writes back what could not be read.
    text.EncodeBase64(bytes, bytes != nullptr && size <= UINT32_MAX ? static_cast<uint32_t>(size) : 0);
    changed = false;
  }
  return whole;
}

bool S3DMeshDataBlockList::ReadBlock(const uint8_t *e, uint64_t size) {
  if (size < kBlockFixedSize) return false;
  const uint64_t entries = ReadU32(e + 24);
  if (kBlockFixedSize + kEntrySize * entries > size) return false;
  // The block is built apart and joins the list only at the end, so a return of false leaves
  // blocks_ as it was.
  auto block = std::make_unique<Block>();
  if (!ReadName(e, size, ReadU32(e + 4), block->name)) return false;
  block->typePrimitive = ReadU32(e);
  block->countPrimitive = ReadU32(e + 8);
  block->countVertex = ReadU32(e + 12);
  block->countIndex = ReadU32(e + 16);
  if (!ReadArray(e, size, ReadU32(e + 20), block->countIndex, block->indices)) return false;
  bool seen[4] = {false, false, false, false};
  // Named records, like blocks, lie one behind the other in a written form.
  uint64_t recordBytes = 0;
  for (uint64_t j = 0; j < entries; ++j) {
    const uint8_t *entry = e + kBlockFixedSize + kEntrySize * j;
    const uint32_t kind = ReadU32(entry);
    const uint64_t dataOffset = ReadU32(entry + 8);
    if (kind < 4) {
      // A second array of one kind would append to the first and break the counts.
      if (seen[kind]) return false;
      seen[kind] = true;
    }
    bool read = true;
    switch (kind) {
      case 0: read = ReadArray(e, size, dataOffset, block->countVertex, block->positions); break;
      case 1: read = ReadArray(e, size, dataOffset, block->countVertex, block->normals); break;
      case 2: read = ReadArray(e, size, dataOffset, block->countVertex, block->texCoords); break;
      case 3: read = ReadArray(e, size, dataOffset, block->countVertex, block->colours); break;
      case 4: {
        SSystem::SString name;
        const uint64_t length = ReadU32(entry + 12);
        if (!ReadName(e, size, ReadU32(entry + 4), name)) return false;
        // The total over all records may not exceed the block, which keeps entries that point at
        // the same bytes from multiplying the copied amount. In a block of 1000 bytes, two entries
        // for the same 600 bytes fail at the second, as only 400 remain.
        if (dataOffset > size || length > size - dataOffset || length > size - recordBytes) return false;
        recordBytes += length;
        auto record = std::make_unique<SSystem::SByteArray>();
        if (length != 0) {
          if (!record->SetLength(static_cast<uint32_t>(length))) return false;
          std::memcpy(record->items, e + dataOffset, length);
        }
        block->namedData.Set(name, std::move(record));
        break;
      }
      default: break;  // kinds of later writers are passed over
    }
    if (!read) return false;
  }
  // Without positions the block could never be drawn, nor written with its own counts.
  if (!seen[0] && block->countVertex != 0) return false;
  block->dirty = true;
  blocks_.push_back(std::move(block));
  return true;
}

uint64_t S3DMeshDataBlockList::MeasureBinary(uint32_t *directorySize) {
  uint64_t total = 0;
  for (auto &owned : blocks_) {
    Block &b = *owned;
    // A clean block keeps its cached header and size, so whoever alters its names, counts or
    // arrays has to set dirty before measuring, or the old layout is written.
    if (b.dirty) {
      struct Entry {
        uint32_t kind, name, data, size;
      };
      std::vector<Entry> list;
      const uint64_t cv = b.countVertex;
      list.push_back({0, 0, 0, static_cast<uint32_t>(cv * 16)});
      // running is the position within the data part. The header length is not known until the
      // names are in, so it is added further down as c. The comma expressions below tie each
      // advance to its array being present.
      uint64_t running = cv * 16;
      if (b.HasNormals()) list.push_back({1, 0, static_cast<uint32_t>(running), static_cast<uint32_t>(cv * 16)}), running += cv * 16;
      if (b.HasTexCoords()) list.push_back({2, 0, static_cast<uint32_t>(running), static_cast<uint32_t>(cv * 8)}), running += cv * 8;
      if (b.HasColours()) list.push_back({3, 0, static_cast<uint32_t>(running), static_cast<uint32_t>(cv * 8)}), running += cv * 8;
      std::vector<uint32_t> records;  // table index of each kind-4 entry
      for (uint32_t j = 0; j < b.namedData.GetCount(); ++j) {
        const SSystem::SByteArray *record = b.namedData.GetEntry(j).record.get();
        if (record == nullptr) continue;
        list.push_back({4, j, static_cast<uint32_t>(running), record->count});
        records.push_back(j);
        // A record of 5 bytes takes 8 in the layout, while its entry states 5.
        running += RoundUp(record->count, 4);
      }
      std::vector<uint8_t> &h = b.cachedHeader;
      h.assign(kBlockFixedSize + kEntrySize * list.size(), 0);
      PutU32(&h[4], static_cast<uint32_t>(h.size()));
      AppendName(h, b.name);
      for (size_t k = 0, r = 0; k < list.size(); ++k) {
        if (list[k].kind != 4) continue;
        // The table index held here so far gives way to the offset of the name, which is where h
        // ends just before the append. records runs in step with the kind-4 entries, as both were
        // filled together.
        list[k].name = static_cast<uint32_t>(h.size());
        AppendName(h, b.namedData.GetEntry(records[r++]).name);
      }
      h.resize(RoundUp(h.size(), 16), 0);
      // Take a block named "box" with three vertices, three indices and positions only. The table
      // ends at 44, the name brings it to 52, and padding makes c 64. The 48 bytes of positions
      // put the indices at 112, and their 12 bytes round the block up to 128.
      const uint64_t c = h.size();
      PutU32(&h[0], b.typePrimitive);
      PutU32(&h[8], b.countPrimitive);
      PutU32(&h[12], b.countVertex);
      PutU32(&h[16], b.countIndex);
      PutU32(&h[20], static_cast<uint32_t>(c + running));
      PutU32(&h[24], static_cast<uint32_t>(list.size()));
      for (size_t k = 0; k < list.size(); ++k) {
        uint8_t *at = &h[kBlockFixedSize + kEntrySize * k];
        PutU32(at, list[k].kind);
        PutU32(at + 4, list[k].name);
        PutU32(at + 8, static_cast<uint32_t>(list[k].data + c));
        PutU32(at + 12, list[k].size);
      }
      b.cachedSize = RoundUp(c + running + static_cast<uint64_t>(b.countIndex) * 4, 16);
      b.dirty = false;
    }
    total += b.cachedSize;
  }
  // Rounds 4 + 8n, the count and its pairs, up to a multiple of 16: one block gives 16, two give
  // 32.
  const uint32_t d = static_cast<uint32_t>((8 * static_cast<uint64_t>(blocks_.size()) + 19) & ~uint64_t{15});
  if (directorySize != nullptr) *directorySize = d;
  measuredSize_ = kFileHeaderSize + d + total;
  return measuredSize_;
}

bool S3DMeshDataBlockList::WriteBinary(uint8_t *buffer, uint64_t size, uint32_t directorySize) {
  // The form's offsets are 32-bit: a larger list has no binary form.
  if (buffer == nullptr || size != measuredSize_ || size > UINT32_MAX) return false;
  // Padding, the fourth header word and the room of absent indices are not written below, so they
  // must start as zero.
  std::memset(buffer, 0, size);
  PutU32(buffer, headerTag);
  PutU32(buffer + 4, headerWord);
  PutU32(buffer + 8, static_cast<uint32_t>(size - kFileHeaderSize));
  uint8_t *payload = buffer + kFileHeaderSize;
  PutU32(payload, static_cast<uint32_t>(blocks_.size()));
  // directorySize must come from the same MeasureBinary call as size, since the test above checks
  // only the total.
  uint64_t offset = directorySize;
  for (size_t i = 0; i < blocks_.size(); ++i) {
    const Block &b = *blocks_[i];
    PutU32(payload + 4 + 8 * i, static_cast<uint32_t>(offset));
    PutU32(payload + 8 + 8 * i, static_cast<uint32_t>(b.cachedSize));
    uint8_t *at = payload + offset;
    std::memcpy(at, b.cachedHeader.data(), b.cachedHeader.size());
    uint8_t *data = at + b.cachedHeader.size();
    const uint32_t cv = b.countVertex;
    // Never more than the measured room, whatever an owner left in the arrays.
    auto put = [&](const void *from, uint64_t count, uint64_t room, uint64_t unit) {
      const uint64_t n = count < room ? count : room;
      if (n != 0) std::memcpy(data, from, n * unit);
      // Advances by the full room even when fewer elements were copied, so the next array starts
      // where its entry says.
      data += room * unit;
    };
    put(b.positions.Data(), b.positions.GetCount(), cv, sizeof(S3DMeshVector4));
    if (b.HasNormals()) put(b.normals.Data(), cv, cv, sizeof(S3DMeshVector4));
    if (b.HasTexCoords()) put(b.texCoords.Data(), cv, cv, sizeof(S3DMeshVector2));
    if (b.HasColours()) put(b.colours.Data(), cv, cv, sizeof(S3DMeshColourPair));
    for (uint32_t j = 0; j < b.namedData.GetCount(); ++j) {
      const SSystem::SByteArray *record = b.namedData.GetEntry(j).record.get();
      if (record == nullptr) continue;
      if (record->count != 0) std::memcpy(data, record->items, record->count);
      data += RoundUp(record->count, 4);
    }
    if (b.HasIndices() && b.countIndex != 0) std::memcpy(data, b.indices.Data(), static_cast<uint64_t>(b.countIndex) * 4);
    offset += b.cachedSize;
  }
  return true;
}

S3DMeshDataBlockList &S3DMeshDataBlockList::Serialize() {
  if (!changed) return *this;
  uint32_t d = 0;
  const uint64_t size = MeasureBinary(&d);
  if (size > UINT32_MAX) {
    text.AssignUTF16(u"", 0);
  } else {
    std::vector<uint8_t> form(RoundUp(size, 8), 0);
    WriteBinary(form.data(), size, d);
    text.EncodeBase64(form.data(), static_cast<uint32_t>(size));
  }
  changed = false;
  return *this;
}

bool S3DMeshDataBlockList::ReadBase64Text(const wchar_t *given) {
  SSystem::SByteArray bytes;
  const bool decoded = given != nullptr && SSystem::DecodeBase64(bytes, given, -1) == 0;
  // ReadBinary comes first in the condition so that the old blocks are cleared even when the text
  // did not decode. It can also overwrite text, which is why the given text is assigned after it.
  const bool read = ReadBinary(bytes.items, bytes.count) && decoded;
  if (given == nullptr) {
    text.SetNull();
  } else {
    text.AssignWide(given);
  }
  // A text that read is written anew from the blocks; one that did not stays as it was given.
  changed = read;
  return read;
}

// Returns how many blocks were added. A block is passed over when its positions do not match
// countVertex or when the buffer refuses it, and the rest are still tried.
uint32_t S3DMeshDataBlockList::AddToVertexBuffer(S3DVertexBufferInterface *buffer) const {
  if (buffer == nullptr) return 0;
  uint32_t added = 0;
  for (const auto &owned : blocks_) {
    const Block &b = *owned;
    if (b.positions.GetCount() != b.countVertex) continue;
    // Zeroed, so that an array the buffer did not provide stays null and is skipped by the tests
    // below.
    PrimitiveBuffer storage{};
    const int32_t type = static_cast<int32_t>(b.typePrimitive);
    if (buffer->AllocatePrimitiveBuffer(&storage, type, b.countIndex, b.countVertex) != 0) continue;
    const uint64_t cv = b.countVertex;
    if (storage.pvVertex != nullptr && cv != 0) std::memcpy(storage.pvVertex, b.positions.Data(), cv * 16);
    if (b.HasNormals() && storage.pvNormal != nullptr && cv != 0) std::memcpy(storage.pvNormal, b.normals.Data(), cv * 16);
    if (b.HasTexCoords() && storage.pvUVMap != nullptr && cv != 0) std::memcpy(storage.pvUVMap, b.texCoords.Data(), cv * 8);
    if (b.HasColours() && storage.pColor != nullptr && cv != 0) std::memcpy(storage.pColor, b.colours.Data(), cv * 8);
    if (b.HasIndices() && storage.pIndexedList != nullptr && b.countIndex != 0) {
      std::memcpy(storage.pIndexedList, b.indices.Data(), static_cast<uint64_t>(b.countIndex) * 4);
    }
    if (buffer->AddPrimitiveBuffer(nullptr, 0, type, &storage, b.countIndex, b.countVertex) == 0) {
      ++added;
    }
  }
  return added;
}

}  // namespace MovenaGL
