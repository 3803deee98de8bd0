// Polygon mesh data kept as a scene-file parameter: an ordered list of blocks, each one
// primitive buffer plus named byte records, converted to and from one binary form (tags 0x200
// and 0x210) and from that to base64 text. The bytes come from scene files and scripts, so the
// reader checks every count, offset and size against the bytes present.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "scene3d/composer/mesh_lists/s3d_mesh_array.h"
#include "scene3d/items/meshes/data/s3d_mesh_data_name_table.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DVertexBufferInterface;

struct S3DMeshVector4 {
  float v[4];
};
struct S3DMeshVector2 {
  float v[2];
};
struct S3DMeshColourPair {
  uint32_t v[2];  // multiplier, addend
};

class S3DMeshDataBlockList {
 public:
  static constexpr uint32_t kTagMeshBuffer = 0x200;
  static constexpr uint32_t kTagMeshEditor = 0x210;

  class Block {
   public:
    Block() = default;
    ~Block();
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;

    SSystem::SString name;
    uint32_t typePrimitive = 0;
    uint32_t countPrimitive = 0;
    uint32_t countVertex = 0;
    uint32_t countIndex = 0;
    S3DMeshArray<S3DMeshVector4> positions;
    S3DMeshArray<S3DMeshVector4> normals;
    S3DMeshArray<S3DMeshVector2> texCoords;
    S3DMeshArray<S3DMeshColourPair> colours;
    S3DMeshArray<uint32_t> indices;
    S3DMeshDataNameTable namedData;
    bool dirty = true;  // the cached header is out of date

    // The measured form, valid while dirty is false.
    uint64_t cachedSize = 0;
    std::vector<uint8_t> cachedHeader;

    bool HasNormals() const { return normals.GetCount() == countVertex; }
    bool HasTexCoords() const { return texCoords.GetCount() == countVertex; }
    bool HasColours() const { return colours.GetCount() == countVertex; }
    bool HasIndices() const { return indices.GetCount() == countIndex; }
  };

  S3DMeshDataBlockList() = default;
  ~S3DMeshDataBlockList();
  S3DMeshDataBlockList(const S3DMeshDataBlockList &) = delete;
  S3DMeshDataBlockList &operator=(const S3DMeshDataBlockList &) = delete;

  // Replaces the blocks with those of a binary form. False when the form is refused or a block
  // in it was (the blocks that read are kept); the text then holds the bytes given, so a
  // re-save writes them back unchanged.
  bool ReadBinary(const uint8_t *bytes, uint64_t size);
  // Size of the whole binary form; the directory size through the argument.
  uint64_t MeasureBinary(uint32_t *directorySize);
  // Writes the form measured just before into a buffer of exactly that size. False when the
  // size is not the measured one.
  bool WriteBinary(uint8_t *buffer, uint64_t size, uint32_t directorySize);
  // Brings the text up to date and answers the list.
  S3DMeshDataBlockList &Serialize();
  // Reads the list from base64 text. A text that does not decode to a form that reads is kept
  // as it is.
  bool ReadBase64Text(const wchar_t *text);
  // Adds every complete block to the vertex buffer as a primitive buffer; answers how many.
  uint32_t AddToVertexBuffer(S3DVertexBufferInterface *buffer) const;
  void Clear();

  // Takes ownership of a block appended by an owner; sets `changed`.
  void AppendBlock(std::unique_ptr<Block> block);
  uint32_t GetBlockCount() const { return static_cast<uint32_t>(blocks_.size()); }
  Block *GetBlock(uint32_t i) { return i < blocks_.size() ? blocks_[i].get() : nullptr; }
  const Block *GetBlock(uint32_t i) const { return i < blocks_.size() ? blocks_[i].get() : nullptr; }
  // The block's position, or -1 when it is not in the list.
  int64_t FindBlock(const Block *block) const {
    for (size_t i = 0; i < blocks_.size(); ++i) {
      if (blocks_[i].get() == block) return static_cast<int64_t>(i);
    }
    return -1;
  }
  void SwapBlocks(uint32_t a, uint32_t b) {
    if (a < blocks_.size() && b < blocks_.size() && a != b) std::swap(blocks_[a], blocks_[b]);
  }
  // Deletes the blocks from position `count` on; sets `changed` when one went.
  void TruncateBlocks(uint32_t count) {
    if (count >= blocks_.size()) return;
    blocks_.resize(count);
    changed = true;
  }

  const SSystem::SString &GetText() const { return text; }

  SSystem::SString text;
  uint32_t headerTag = kTagMeshBuffer;
  uint32_t headerWord = 0;
  bool changed = true;

 private:
  bool ReadBlock(const uint8_t *start, uint64_t size);

  std::vector<std::unique_ptr<Block>> blocks_;
  uint64_t measuredSize_ = 0;  // what the last MeasureBinary answered
};

}  // namespace MovenaGL
