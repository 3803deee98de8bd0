// The binary pose file: a chunk file of the records "metainfo", "pose    ", "morphing",
// "mesh_sel" and "material"; the pose library embeds the same records.
#include <cstring>
#include <memory>

#include "media/s_chunk_file.h"
#include "scene3d/model/pose/s3d_model_pose.h"
#include "scene3d/model/s3d_model_string_table.h"
#include "system/file/s_file_interface.h"
#include "system/file/s_replacing_file.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

constexpr uint64_t kPoseOpenForReading = 0x12;
constexpr uint64_t kPoseOpenForWriting = 0x85;
constexpr const char *kPoseDescription = "RuxalTez4 pose binary file";
// The fields end at byte 189, and three zero bytes round the block up to 192.
constexpr uint32_t kJointBlockBytes = 192;
// The block without a length word stops after zRotationAngle (104 + 8), so physicsBlendWeight,
// flags and originalMatrix keep their defaults.
constexpr uint32_t kShortJointBlockBytes = 112;
// Set in the joint's flags when a 32-bit block length stands between the 80-byte header and the
// block.
constexpr uint32_t kJointHasBlockLength = 0x8000;

// Copying avoids an unaligned access, as fields may start at any byte of a buffer. The value is
// taken in the machine's own byte order, and Store32 mirrors that.
uint32_t Load32(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void Store32(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }

// The joint's fields in the layout of its data block (bytes 189 to 191 zero).
void JointBlockOf(const S3DModelPose::AnimationEntry &joint, uint8_t block[kJointBlockBytes]) {
  std::memset(block, 0, kJointBlockBytes);
  std::memcpy(block, joint.rotation, 32);
  std::memcpy(block + 32, joint.zoom, 24);
  std::memcpy(block + 56, joint.offset, 24);
  std::memcpy(block + 80, joint.boneHandle, 24);
  std::memcpy(block + 104, &joint.zRotationAngle, 8);
  std::memcpy(block + 112, &joint.physicsBlendWeight, 8);
  Store32(block + 120, joint.flags);
  // Packed directly behind the 4-byte flags. The offsets are set by hand, so they do not depend on
  // how the compiler pads AnimationEntry; a change here needs the same change in TakeJointBlock.
  std::memcpy(block + 124, joint.originalMatrix, 64);
  block[188] = joint.disabled ? 1 : 0;
}

// The fields of a data block; its disabled byte is left to the chunk header's flag.
void TakeJointBlock(S3DModelPose::AnimationEntry &joint, const uint8_t block[kJointBlockBytes]) {
  std::memcpy(joint.rotation, block, 32);
  std::memcpy(joint.zoom, block + 32, 24);
  std::memcpy(joint.offset, block + 56, 24);
  std::memcpy(joint.boneHandle, block + 80, 24);
  std::memcpy(&joint.zRotationAngle, block + 104, 8);
  std::memcpy(&joint.physicsBlendWeight, block + 112, 8);
  joint.flags = Load32(block + 120);
  std::memcpy(joint.originalMatrix, block + 124, 64);
}

// What the current chunk still holds, bounded by the bytes the file really has.
uint64_t BytesLeft(SSystem::SChunkFile &file) {
  const SSystem::SChunkFile::ChunkEntry *chunk = file.GetCurrentChunk();
  SSystem::SFileInterface *under = file.GetFile();
  if (chunk == nullptr || under == nullptr) return 0;
  const uint64_t position = under->GetPosition();
  uint64_t end = under->GetLength();
  // Compared by subtraction so that a huge length from the file cannot wrap the sum. With a file
  // of 1000 bytes, a chunk at 900 claiming 200 fails the test and the end stays 1000; at position
  // 950 that leaves 50 bytes.
  if (chunk->length <= end && chunk->dataStart <= end - chunk->length) end = chunk->dataStart + chunk->length;
  return end > position ? end - position : 0;
}

// A count of items of the size, cut to the items the chunk can still hold.
uint64_t CutToBytes(SSystem::SChunkFile &file, uint64_t count, uint64_t itemBytes) {
  // Counts come from the file and decide allocations, so they are limited first: a count of 1000
  // items of 32 bytes with 100 bytes left becomes 3. Dividing avoids the overflow that count times
  // size could have; itemBytes must not be zero.
  const uint64_t fit = BytesLeft(file) / itemBytes;
  return count < fit ? count : fit;
}

bool ReadExactly(SSystem::SChunkFile &file, void *buffer, uint64_t bytes) { return file.Read(buffer, bytes) == bytes; }

// Enters "strings " (skipping what stands before it) and reads it; false without one.
bool ReadStrings(SSystem::SChunkFile &file, SSystem::SStringArray &strings) {
  // A record's reader calls this first, because the entries that follow name things by their index
  // in this table.
  if (file.DescendChunk("strings ") != 0) return false;
  ReadStringTable(strings, file);
  file.AscendChunk();
  return true;
}

const wchar_t *NameAt(SSystem::SStringArray &strings, uint32_t index) {
  // An index past the table gives the empty name instead of failing. Where a bad index should drop
  // the entry, the caller checks it beforehand.
  SSystem::SString *text = index < strings.GetLength() ? strings[index] : nullptr;
  if (text == nullptr || text->IsEmpty()) return L"";
  return text->GetWideCharArray();
}

// Reads K keys of the size into the track after its 8-byte header; missing keys stay zero.
template <class Track>
void ReadTrack(SSystem::SChunkFile &file, Track &track, uint64_t keyBytes, uint32_t count) {
  // Keys the chunk has no room for are not created: a count of 100 with space for 40 gives a track
  // of 40. keyBytes has to equal the size of the track's element, or the read below would not
  // match the memory assigned.
  const uint64_t present = CutToBytes(file, count, keyBytes);
  track.assign(static_cast<size_t>(present), typename Track::value_type{});
  if (present > 0) file.Read(track.data(), present * keyBytes);
}

template <class Track>
void WriteTrack(SSystem::SChunkFile &file, const char *tag, const Track &track, uint64_t keyBytes) {
  // An empty track gets no chunk, and on loading the joint's track then simply stays empty.
  if (track.empty()) return;
  if (file.DescendChunk(tag) != 0) return;
  uint8_t header[8];
  Store32(header, 0);
  // The key count is the second word of the header; the readers pass over the first one.
  Store32(header + 4, static_cast<uint32_t>(track.size()));
  file.Write(header, sizeof header);
  file.Write(track.data(), track.size() * keyBytes);
  file.AscendChunk();
}

// Has to come before a record's entries: ReadStrings skips whatever stands ahead of the table. It
// is written even when empty, since a record without this chunk fails to load.
void WriteStrings(SSystem::SChunkFile &file, const SSystem::SStringArray &strings) {
  if (file.DescendChunk("strings ") != 0) return;
  WriteStringTable(file, strings);
  file.AscendChunk();
}

// Equal texts share one index. If the text cannot be entered, the result is 0xFFFFFFFF, which a
// reader treats as outside the table.
uint32_t IndexOf(SSystem::SStringArray &strings, SSystem::SString &text) {
  const int64_t index = strings.FindOrAdd(text.IsEmpty() ? L"" : text.GetWideCharArray());
  return index < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(index);
}

}  // namespace

int32_t S3DModelPose::LoadFile(const wchar_t *path) {
  std::unique_ptr<SSystem::SFileInterface> file(SSystem::OpenFile(path, kPoseOpenForReading));
  if (file == nullptr) return 1;
  return ReadFile(file.get());
}

int32_t S3DModelPose::ReadFile(SSystem::SFileInterface *stream) {
  SSystem::SChunkFile file;
  // This and the file ID are checked before ReadRecords clears the pose, so a missing stream or a
  // foreign file leaves the present contents untouched.
  if (stream == nullptr || file.Open(stream, false, kPoseOpenForReading, nullptr) != 0) return 1;
  if (file.GetFileHeader().fileID != kFileID) return 1;
  const int32_t result = ReadRecords(file);
  file.Close();
  return result;
}

// Works on a chunk file that is already open, so it serves embedded records too. Records may come
// in a different order or be absent, which leaves their table empty; a repeated one replaces the
// earlier. On an error the pose keeps what was read up to then.
int32_t S3DModelPose::ReadRecords(SSystem::SChunkFile &file) {
  Clear();
  while (file.DescendChunk(nullptr) == 0) {
    const uint64_t id = file.GetCurrentChunk()->id;
    int32_t result;
    if (SSystem::SChunkFile::IsChunkID(id, "metainfo")) {
      result = ReadMetaInfo(file);
    } else if (SSystem::SChunkFile::IsChunkID(id, "pose    ")) {
      result = ReadPoseRecord(file);
    } else if (SSystem::SChunkFile::IsChunkID(id, "morphing")) {
      result = ReadMorphingRecord(file);
    } else if (SSystem::SChunkFile::IsChunkID(id, "mesh_sel")) {
      result = ReadMeshSelectorRecord(file);
    } else if (SSystem::SChunkFile::IsChunkID(id, "material")) {
      result = ReadMaterialRecord(file);
    } else {
      result = SkipRecord(file);
    }
    // Leaves the record before the result is looked at, so the chunk nesting is balanced on
    // failure as well.
    file.AscendChunk();
    if (result != 0) return result;
  }
  return 0;
}

int32_t S3DModelPose::ReadMetaInfo(SSystem::SChunkFile &file) {
  uint8_t bytes[12] = {};
  const uint64_t got = file.Read(bytes, sizeof bytes);
  uint32_t words[3] = {0, 0, 0};
  std::memcpy(words, bytes, sizeof bytes);
  // Stored even after a short read, with zero for the bytes that did not arrive; the return value
  // then reports the failure.
  metaInfo = {words[0], words[1], words[2]};
  return got == sizeof bytes ? 0 : 1;
}

int32_t S3DModelPose::ReadPoseRecord(SSystem::SChunkFile &file) {
  SSystem::SStringArray strings;
  // A record without a string table is refused before the joint table is cleared.
  if (!ReadStrings(file, strings)) return 1;
  animationTable.Clear();
  boundModel = nullptr;
  while (file.DescendChunk(nullptr) == 0) {
    if (!SSystem::SChunkFile::IsChunkID(file.GetCurrentChunk()->id, "joint   ")) {
      file.AscendChunk();
      continue;
    }
    AnimationEntry joint;
    // Name index, flags and then 72 bytes of rotation matrix, which are read just to get past
    // them: the joint's rotation comes from the quaternion in the block.
    uint8_t header[80] = {};
    file.Read(header, sizeof header);
    const uint32_t nameIndex = Load32(header);
    const uint32_t flags = Load32(header + 4);
    // The bytes that arrive replace the defaults byte for byte, a field cut short included.
    uint8_t block[kJointBlockBytes];
    // Starting from the defaults lets shorter blocks load: with a length of 112, the fields from
    // byte 112 on keep the values of a new AnimationEntry.
    JointBlockOf(joint, block);
    if (flags & kJointHasBlockLength) {
      uint8_t length[4] = {};
      file.Read(length, sizeof length);
      const uint32_t l = Load32(length);
      const uint32_t used = l < kJointBlockBytes ? l : kJointBlockBytes;
      const uint64_t got = file.Read(block, used);
      // A longer block is passed over to its end, so that the track chunks are found where they
      // start: a length of 200 reads 192 bytes and skips 8. After a short read there is nothing
      // left to skip.
      if (got == used && l > used) file.Seek(static_cast<int64_t>(l - used), SSystem::SeekCurrent);
    } else {
      file.Read(block, kShortJointBlockBytes);
    }
    TakeJointBlock(joint, block);
    joint.disabled = (flags & 1) != 0;
    // Without a valid name the joint cannot be entered; ascending also passes over its tracks.
    if (nameIndex >= strings.GetLength()) {
      file.AscendChunk();
      continue;
    }
    while (file.DescendChunk(nullptr) == 0) {
      const uint64_t id = file.GetCurrentChunk()->id;
      uint8_t track[8];
      // The track chunks share this 8-byte header, so it is read before the tag is examined.
      // Unknown tags fall through and are left by the ascent below.
      if (ReadExactly(file, track, sizeof track)) {
        const uint32_t keys = Load32(track + 4);
        if (SSystem::SChunkFile::IsChunkID(id, "animat44")) {
          ReadTrack(file, joint.matrixTrack, 64, keys);
        } else if (SSystem::SChunkFile::IsChunkID(id, "anirotqt")) {
          ReadTrack(file, joint.rotationTrack, 32, keys);
        } else if (SSystem::SChunkFile::IsChunkID(id, "anitvec3")) {
          ReadTrack(file, joint.offsetTrack, 24, keys);
        } else if (SSystem::SChunkFile::IsChunkID(id, "anizoom3")) {
          ReadTrack(file, joint.zoomTrack, 24, keys);
        } else if (SSystem::SChunkFile::IsChunkID(id, "aniphybl")) {
          ReadTrack(file, joint.physicsBlendTrack, 4, keys);
        }
      }
      file.AscendChunk();
    }
    // Entered once the tracks are complete, as the local joint ends with this turn of the loop.
    AddAnimationEntry(NameAt(strings, nameIndex), joint);
    file.AscendChunk();
  }
  return 0;
}

int32_t S3DModelPose::ReadMorphingRecord(SSystem::SChunkFile &file) {
  SSystem::SStringArray strings;
  if (!ReadStrings(file, strings)) return 1;
  morphingTable.Clear();
  boundModel = nullptr;
  while (file.DescendChunk(nullptr) == 0) {
    uint8_t header[16] = {};
    // The order of the tests matters: the header is read only in a matching chunk, and its indices
    // are compared only when it arrived whole. Both the name and the target must lie in the string
    // table.
    if (!SSystem::SChunkFile::IsChunkID(file.GetCurrentChunk()->id, "target  ") ||
        !ReadExactly(file, header, sizeof header) || Load32(header) >= strings.GetLength() ||
        Load32(header + 4) >= strings.GetLength()) {
      file.AscendChunk();
      continue;
    }
    MorphingEntry morph;
    morph.target.AssignWide(NameAt(strings, Load32(header + 4)));
    morph.disabled = (Load32(header + 8) & 1) != 0;
    while (file.DescendChunk(nullptr) == 0) {
      const uint64_t id = file.GetCurrentChunk()->id;
      if (SSystem::SChunkFile::IsChunkID(id, "trgtmesh")) {
        uint8_t count[4];
        if (ReadExactly(file, count, sizeof count)) {
          const uint64_t n = CutToBytes(file, Load32(count), 4);
          for (uint64_t i = 0; i < n; ++i) {
            uint8_t index[4];
            if (!ReadExactly(file, index, sizeof index)) break;
            // A bad index still takes a slot, with an empty name. Dropping it would shift the
            // later targets against the columns of weights.
            morph.targetMeshes.emplace_back(NameAt(strings, Load32(index)));
          }
        }
      } else if (SSystem::SChunkFile::IsChunkID(id, "animesh ")) {
        uint8_t track[8];
        if (ReadExactly(file, track, sizeof track)) {
          // Sized from K and the targets read so far, cut to the weights present.
          const uint64_t wanted = uint64_t{Load32(track + 4)} * morph.targetMeshes.size();
          const uint64_t present = CutToBytes(file, wanted, 4);
          morph.weights.assign(static_cast<size_t>(present), 0.0f);
          if (present > 0) file.Read(morph.weights.data(), present * 4);
        }
      }
      file.AscendChunk();
    }
    AddMorphingEntry(NameAt(strings, Load32(header)), morph);
    file.AscendChunk();
  }
  return 0;
}

int32_t S3DModelPose::ReadMeshSelectorRecord(SSystem::SChunkFile &file) {
  SSystem::SStringArray strings;
  if (!ReadStrings(file, strings)) return 1;
  meshSelectorTable.Clear();
  boundModel = nullptr;
  while (file.DescendChunk(nullptr) == 0) {
    uint8_t header[16] = {};
    if (!SSystem::SChunkFile::IsChunkID(file.GetCurrentChunk()->id, "mesh_swt") ||
        !ReadExactly(file, header, sizeof header) || Load32(header) >= strings.GetLength()) {
      file.AscendChunk();
      continue;
    }
    MeshSelectorEntry selector;
    const uint32_t flags = Load32(header + 4);
    // Bit 0x80 disables and bit 1 shows, so 0x81 is a disabled selector whose resting state is
    // visible.
    selector.disabled = (flags & 0x80) != 0;
    selector.visible = (flags & 1) != 0;
    // One byte per key, directly behind the 16-byte header rather than in a chunk of its own.
    const uint64_t present = CutToBytes(file, Load32(header + 8), 1);
    selector.sequence.assign(static_cast<size_t>(present), 0);
    if (present > 0) file.Read(selector.sequence.data(), present);
    AddMeshSelectorEntry(NameAt(strings, Load32(header)), selector);
    file.AscendChunk();
  }
  return 0;
}

int32_t S3DModelPose::ReadMaterialRecord(SSystem::SChunkFile &file) {
  SSystem::SStringArray strings;
  if (!ReadStrings(file, strings)) return 1;
  materialSelectorTable.Clear();
  boundModel = nullptr;
  while (file.DescendChunk(nullptr) == 0) {
    uint8_t header[20] = {};
    // Here the flags come first and the name index second, unlike in the other entries, hence the
    // offset of 4.
    if (!SSystem::SChunkFile::IsChunkID(file.GetCurrentChunk()->id, "mtrl_swt") ||
        !ReadExactly(file, header, sizeof header) || Load32(header + 4) >= strings.GetLength()) {
      file.AscendChunk();
      continue;
    }
    MaterialSelectorEntry selector;
    selector.disabled = (Load32(header) & 0x80) != 0;
    const uint64_t ids = CutToBytes(file, Load32(header + 8), 4);
    for (uint64_t i = 0; i < ids; ++i) {
      uint8_t index[4];
      if (!ReadExactly(file, index, sizeof index)) break;
      // A bad index is kept as an empty name, so the later material IDs hold their positions.
      selector.materialIds.emplace_back(NameAt(strings, Load32(index)));
    }
    // Measured after the IDs have been read, since the keys share the same chunk and get just what
    // remains of it.
    const uint64_t keys = CutToBytes(file, Load32(header + 12), 4);
    selector.sequence.assign(static_cast<size_t>(keys), 0);
    if (keys > 0) file.Read(selector.sequence.data(), keys * 4);
    AddMaterialSelectorEntry(NameAt(strings, Load32(header + 4)), selector);
    file.AscendChunk();
  }
  return 0;
}

// Succeeds without reading: the ascent in ReadRecords passes over the contents, so an unknown
// record does not stop the load.
int32_t S3DModelPose::SkipRecord(SSystem::SChunkFile &) { return 0; }

int32_t S3DModelPose::SaveFile(const wchar_t *path) {
  // The file routes confine the path ("accept_other_dir" never widens it); the pose is written
  // beside it and renamed over it, so a failed save keeps the previous copy.
  return SSystem::SReplacingFile::Save(path, [this](SSystem::SFileInterface *file) { return WriteFile(file); });
}

int32_t S3DModelPose::WriteFile(SSystem::SFileInterface *stream) {
  SSystem::SChunkFile file;
  SSystem::SChunkFile::FileHeader header;
  SSystem::SChunkFile::MakeFileHeader(header, kFileID, kPoseDescription);
  if (stream == nullptr || file.Open(stream, false, kPoseOpenForWriting, &header) != 0) return 1;
  const int32_t result = WriteRecords(file);
  const int32_t closed = file.Close();
  // The file is closed even after a failed record. The record's error takes precedence; otherwise
  // a failure to close is what the caller sees.
  return result != 0 ? result : closed;
}

int32_t S3DModelPose::WriteRecords(SSystem::SChunkFile &file) {
  struct Record {
    const char *tag;
    int32_t (S3DModelPose::*write)(SSystem::SChunkFile &);
  };
  // Tags are eight characters, padded with spaces, and must match those tested in ReadRecords. All
  // five records are written even when their tables are empty.
  const Record records[] = {{"metainfo", &S3DModelPose::WriteMetaInfo},
                            {"pose    ", &S3DModelPose::WritePoseRecord},
                            {"morphing", &S3DModelPose::WriteMorphingRecord},
                            {"mesh_sel", &S3DModelPose::WriteMeshSelectorRecord},
                            {"material", &S3DModelPose::WriteMaterialRecord}};
  for (const Record &record : records) {
    if (file.DescendChunk(record.tag) != 0) return 1;
    (this->*record.write)(file);
    file.AscendChunk();
  }
  return 0;
}

int32_t S3DModelPose::WriteMetaInfo(SSystem::SChunkFile &file) {
  // The order of the words is the one ReadMetaInfo assigns from.
  const uint32_t words[3] = {metaInfo.reserved, metaInfo.duration, metaInfo.frameRate};
  file.Write(words, sizeof words);
  return 0;
}

int32_t S3DModelPose::WritePoseRecord(SSystem::SChunkFile &file) {
  SSystem::SStringArray strings;
  // Names are added in table order so that entry i has string i, and the header below can store i
  // as its name index. Sorting or merging strings here would attach joints to the wrong names.
  for (uint32_t i = 0; i < animationTable.GetCount(); ++i) strings.AddCopy(animationTable.GetAt(i)->name);
  WriteStrings(file, strings);
  for (uint32_t i = 0; i < animationTable.GetCount(); ++i) {
    const AnimationEntry &joint = animationTable.GetAt(i)->value;
    if (file.DescendChunk("joint   ") != 0) continue;
    // Layout: name index at 0, flags at 4, nine doubles of matrix from 8 to 79 and the block
    // length at 80. ReadPoseRecord takes the first 80 bytes and then the length separately.
    uint8_t header[84] = {};
    Store32(header, i);
    Store32(header + 4, (joint.disabled ? 1u : 0u) | kJointHasBlockLength);
    const double w = joint.rotation[0], x = joint.rotation[1], y = joint.rotation[2], z = joint.rotation[3];
    // Row-major rotation of a unit quaternion stored as w, x, y, z. With w and z both at the
    // square root of one half, m[0] is 0, m[1] is -1 and m[3] is 1, a quarter turn about z.
    const double m[9] = {w * w + x * x - y * y - z * z, 2 * (x * y - w * z), 2 * (x * z + w * y),
                         2 * (x * y + w * z), w * w - x * x + y * y - z * z, 2 * (y * z - w * x),
                         2 * (x * z - w * y), 2 * (y * z + w * x), w * w - x * x - y * y + z * z};
    std::memcpy(header + 8, m, sizeof m);
    Store32(header + 80, kJointBlockBytes);
    file.Write(header, sizeof header);
    uint8_t block[kJointBlockBytes];
    JointBlockOf(joint, block);
    file.Write(block, sizeof block);
    // The tracks are child chunks and must follow the block, which the reader consumes first. Tags
    // and key sizes have to agree with ReadPoseRecord.
    WriteTrack(file, "animat44", joint.matrixTrack, 64);
    WriteTrack(file, "anirotqt", joint.rotationTrack, 32);
    WriteTrack(file, "anitvec3", joint.offsetTrack, 24);
    WriteTrack(file, "anizoom3", joint.zoomTrack, 24);
    WriteTrack(file, "aniphybl", joint.physicsBlendTrack, 4);
    file.AscendChunk();
  }
  return 0;
}

int32_t S3DModelPose::WriteMorphingRecord(SSystem::SChunkFile &file) {
  SSystem::SStringArray strings;
  // Indices are gathered in a first pass, because the finished string table has to be in the file
  // before the first target refers to it.
  struct Indices {
    uint32_t name, target;
    std::vector<uint32_t> meshes;
  };
  std::vector<Indices> indices(morphingTable.GetCount());
  for (uint32_t i = 0; i < morphingTable.GetCount(); ++i) {
    auto *entry = morphingTable.GetAt(i);
    indices[i].name = IndexOf(strings, entry->name);
    indices[i].target = IndexOf(strings, entry->value.target);
    for (SSystem::SString &mesh : entry->value.targetMeshes) indices[i].meshes.push_back(IndexOf(strings, mesh));
  }
  WriteStrings(file, strings);
  for (uint32_t i = 0; i < morphingTable.GetCount(); ++i) {
    const MorphingEntry &morph = morphingTable.GetAt(i)->value;
    if (file.DescendChunk("target  ") != 0) continue;
    uint8_t header[16] = {};
    Store32(header, indices[i].name);
    Store32(header + 4, indices[i].target);
    Store32(header + 8, morph.disabled ? 1u : 0u);
    file.Write(header, sizeof header);
    // Written before the weights, because the reader needs the number of targets to know how many
    // weights to expect.
    if (!indices[i].meshes.empty() && file.DescendChunk("trgtmesh") == 0) {
      uint8_t count[4];
      Store32(count, static_cast<uint32_t>(indices[i].meshes.size()));
      file.Write(count, sizeof count);
      file.Write(indices[i].meshes.data(), indices[i].meshes.size() * 4);
      file.AscendChunk();
    }
    if (!morph.weights.empty() && file.DescendChunk("animesh ") == 0) {
      const size_t targets = morph.targetMeshes.size();
      uint8_t track[8];
      Store32(track, 0);
      // Stores frames, not weights: 120 weights for 4 targets give 30. The test avoids dividing by
      // zero when there are no targets.
      Store32(track + 4, static_cast<uint32_t>(targets != 0 ? morph.weights.size() / targets : morph.weights.size()));
      file.Write(track, sizeof track);
      file.Write(morph.weights.data(), morph.weights.size() * 4);
      file.AscendChunk();
    }
    file.AscendChunk();
  }
  return 0;
}

int32_t S3DModelPose::WriteMeshSelectorRecord(SSystem::SChunkFile &file) {
  SSystem::SStringArray strings;
  // As with the joints, string i belongs to entry i, so the names must go in by table order.
  for (uint32_t i = 0; i < meshSelectorTable.GetCount(); ++i) strings.AddCopy(meshSelectorTable.GetAt(i)->name);
  WriteStrings(file, strings);
  for (uint32_t i = 0; i < meshSelectorTable.GetCount(); ++i) {
    const MeshSelectorEntry &selector = meshSelectorTable.GetAt(i)->value;
    if (file.DescendChunk("mesh_swt") != 0) continue;
    uint8_t header[16] = {};
    Store32(header, i);
    Store32(header + 4, (selector.disabled ? 0x80u : 0u) | (selector.visible ? 1u : 0u));
    // The key count tells the reader how many bytes follow the header; the last header word stays
    // zero.
    Store32(header + 8, static_cast<uint32_t>(selector.sequence.size()));
    file.Write(header, sizeof header);
    file.Write(selector.sequence.data(), selector.sequence.size());
    file.AscendChunk();
  }
  return 0;
}

int32_t S3DModelPose::WriteMaterialRecord(SSystem::SChunkFile &file) {
  SSystem::SStringArray strings;
  // Element 0 of a row is the selector's own name and the rest are its material IDs, so a row is
  // never empty. That is why the count below subtracts one and the data starts one element in.
  std::vector<std::vector<uint32_t>> indices(materialSelectorTable.GetCount());
  for (uint32_t i = 0; i < materialSelectorTable.GetCount(); ++i) {
    auto *entry = materialSelectorTable.GetAt(i);
    indices[i].push_back(IndexOf(strings, entry->name));
    for (SSystem::SString &id : entry->value.materialIds) indices[i].push_back(IndexOf(strings, id));
  }
  WriteStrings(file, strings);
  for (uint32_t i = 0; i < materialSelectorTable.GetCount(); ++i) {
    const MaterialSelectorEntry &selector = materialSelectorTable.GetAt(i)->value;
    if (file.DescendChunk("mtrl_swt") != 0) continue;
    uint8_t header[20] = {};
    Store32(header, selector.disabled ? 0x80u : 0u);
    Store32(header + 4, indices[i][0]);
    Store32(header + 8, static_cast<uint32_t>(indices[i].size() - 1));
    Store32(header + 12, static_cast<uint32_t>(selector.sequence.size()));
    file.Write(header, sizeof header);
    // IDs first, then keys, with no separator: the two counts in the header are what lets the
    // reader split them.
    file.Write(indices[i].data() + 1, (indices[i].size() - 1) * 4);
    file.Write(selector.sequence.data(), selector.sequence.size() * 4);
    file.AscendChunk();
  }
  return 0;
}

}  // namespace MovenaGL
