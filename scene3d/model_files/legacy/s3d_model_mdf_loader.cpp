/*
 * Loads a chunked model file into an S3DModelBuffer. ReadRecords walks the top-level chunks in
 * file order and hands each to the reader for its kind, stopping at the first nonzero result. The
 * readers meet only through the owner's libraries: surfaces look up textures by name, and geometry
 * looks up materials by name, so a material must be in the library before the mesh that uses it.
 * Chunk bodies are mostly loaded whole into byte vectors and picked apart with the bounded helpers
 * at the top. Textures, materials and groups go to the shared source when there is one, vertices
 * and meshes to the model itself.
 */
#include "scene3d/model_files/legacy/s3d_model_mdf_loader.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "media/s_chunk_file.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model_files/binary/s3d_chunk_reading.h"
#include "scene3d/model_files/s3d_model_format_table.h"

namespace MovenaGL {

using model_files::ChunkBytesLeft;
using model_files::IsChunk;

namespace {

constexpr uint64_t kOpenForReading = 18;
constexpr uint32_t kTextureMapping = 0x1000, kEnvironmentMapping = 0x2000, kSingleSide = 0x10000;
// These are not all single bits: kHalfAlpha is kFullAlpha and kAlpha together, so masking with it
// tests for either of them.
constexpr uint32_t kFullAlpha = 0x100000, kAlpha = 0x200000, kHalfAlpha = 0x300000, kLuminous = 0x400000;
// The last fixed field starts at byte 84 and takes 4 bytes, which makes 88.
constexpr uint32_t kSurfaceRecordBytes = 88;
constexpr uint32_t kTypeDiffusion = 0, kTypeLuminous = 3, kTypeEnvironment = 4;

S3DModelBuffer &OwnerOf(S3DModelBuffer *model) {
  return model->sharedSource != nullptr ? *model->sharedSource : *model;
}

// Yields 0 when fewer than 4 bytes remain at the offset. The offset is compared with the size
// before the subtraction, which therefore cannot wrap.
uint32_t Load32(const std::vector<uint8_t> &bytes, uint64_t at) {
  uint32_t value = 0;
  if (at <= bytes.size() && bytes.size() - at >= 4) std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// The whole body of the chunk the file is in.
std::vector<uint8_t> LoadBody(SSystem::SChunkFile &file) {
  std::vector<uint8_t> bytes(static_cast<size_t>(ChunkBytesLeft(file)));
  // The vector shrinks to what was really read, so callers can take its size as the number of
  // valid bytes.
  if (!bytes.empty()) bytes.resize(static_cast<size_t>(file.Read(bytes.data(), bytes.size())));
  return bytes;
}

// A length-prefixed UTF-16 string at `at`; false when the bytes end first.
bool ReadSTR(const std::vector<uint8_t> &bytes, uint64_t &at, std::wstring &out) {
  out.clear();
  if (bytes.size() < 4 || at > bytes.size() - 4) return false;
  const uint32_t length = Load32(bytes, at);
  at += 4;
  // This length marks a string without characters: the result is empty, it counts as a success,
  // and only the 4 length bytes are consumed.
  if (length == 0xFFFFFFFF) return true;
  if (uint64_t{length} * 2 > bytes.size() - at) return false;
  // Units are widened one at a time because wchar_t may be larger than 16 bits. A surrogate pair
  // stays two elements.
  for (uint32_t i = 0; i < length; ++i) {
    uint16_t unit;
    std::memcpy(&unit, bytes.data() + at + i * 2, 2);
    out.push_back(static_cast<wchar_t>(unit));
  }
  at += uint64_t{length} * 2;
  return true;
}

// A count and that many ids, from the whole body of the entered chunk.
bool ReadNames(SSystem::SChunkFile &file, const char *id, std::vector<std::wstring> &names) {
  if (file.DescendChunk(id) != 0) return false;
  const std::vector<uint8_t> bytes = LoadBody(file);
  // The chunk is left before the contents are checked, so a bad list does not leave the file
  // inside it.
  file.AscendChunk();
  if (bytes.size() < 4) return false;
  const uint32_t count = Load32(bytes, 0);
  // Each name takes at least its 4-byte length.
  if (uint64_t{count} > (bytes.size() - 4) / 4) return false;
  uint64_t at = 4;
  names.resize(count);
  for (std::wstring &name : names) {
    if (!ReadSTR(bytes, at, name)) return false;
  }
  return true;
}

// A zero-ended UTF-16 text at the offset, within the bytes.
std::wstring TextAt(const std::vector<uint8_t> &bytes, uint64_t at) {
  std::wstring out;
  // The text also ends where the bytes do, without a zero unit, and a single odd byte at the end
  // is ignored.
  while (at < bytes.size() && bytes.size() - at >= 2) {
    uint16_t unit;
    std::memcpy(&unit, bytes.data() + at, 2);
    if (unit == 0) break;
    out.push_back(static_cast<wchar_t>(unit));
    at += 2;
  }
  return out;
}

}  // namespace

bool S3DModelMDFLoader::IsSupportedExtension(const wchar_t *extension) const {
  return IsSameFormatName(extension, L"mdf");
}

bool S3DModelMDFLoader::IsSupportedMIME(const wchar_t *mimeType) const {
  return IsSameFormatName(mimeType, L"application/x-mdf");
}

int32_t S3DModelMDFLoader::ReadModel(S3DModelBuffer *model, SSystem::SFileInterface *stream) {
  if (model == nullptr || stream == nullptr) return 1;
  SSystem::SChunkFile file;
  if (file.Open(stream, false, kOpenForReading, nullptr) != 0) return 1;
  return ReadRecords(model, file);
}

// A nonzero result returns at once, without the Flush, and what earlier chunks added stays in the
// model.
int32_t S3DModelMDFLoader::ReadRecords(S3DModelBuffer *model, SSystem::SChunkFile &file) {
  if (model->sharedSource != nullptr) model->ClearBuffer();
  while (file.DescendChunk(nullptr) == 0) {
    int32_t result;
    if (IsChunk(file, "texture")) {
      result = ReadTextures(model, file);
    } else if (IsChunk(file, "surface")) {
      result = ReadSurfaces(model, file);
    } else if (IsChunk(file, "model")) {
      result = ReadGeometry(model, file);
    } else {
      result = ReadOtherRecord(model, file);
    }
    if (result != 0) return result;
    file.AscendChunk();
  }
  model->Flush();
  return 0;
}

int32_t S3DModelMDFLoader::ReadTextures(S3DModelBuffer *model, SSystem::SChunkFile &file) {
  std::vector<std::wstring> ids;
  if (!ReadNames(file, "txt_name", ids)) return 1;
  S3DTextureLibrary &library = OwnerOf(model).textureLibrary;
  // Names and pictures are paired by order: the first "txtimage" chunk belongs to the first name,
  // and so on. A missing or undecodable picture ends the load.
  for (const std::wstring &id : ids) {
    if (file.DescendChunk("txtimage") != 0) return 1;
    auto image = std::make_unique<MGLImage>();
    const int32_t decoded = image->ReadImage(&file, nullptr, 0);
    file.AscendChunk();
    if (decoded != 0) return 1;
    image->NormalizeToTexture(0);
    // release() gives up the unique_ptr's ownership at the hand-over to the library.
    library.AddTexture(id.c_str(), image.release());
  }
  return 0;
}

// Chooses the alpha flag for a texture from its pixels. 0 means no hint: the image is null, gives
// no information, cannot be locked, or has alpha at a depth other than 32.
uint32_t S3DModelMDFLoader::AlphaHintOf(MGLImageObject *image) {
  MGLImageBufferInfo info{};
  if (image == nullptr || image->GetImageInfo(&info) != 0) return 0;
  if ((info.format & formatFlagAlpha) == 0) return kFullAlpha;
  if (info.depth != 32) return 0;
  MGLImageBufferInfo locked{};
  auto *pixels = static_cast<const uint8_t *>(image->LockBuffer(&locked, lockRead, nullptr));
  if (pixels == nullptr) return 0;
  uint64_t opaque = 0, blank = 0;
  for (uint32_t y = 0; y < locked.height; ++y) {
    const auto *row = reinterpret_cast<const uint32_t *>(pixels + static_cast<int64_t>(y) * locked.pitchLine);
    for (uint32_t x = 0; x < locked.width; ++x) {
      // Alpha is the top byte, so a value from 0xFF000000 up is fully opaque. Only a pixel with
      // all four bytes zero counts as blank.
      if (row[x] >= 0xFF000000u) ++opaque;
      if (row[x] == 0) ++blank;
    }
  }
  image->UnlockBuffer(lockRead);
  const uint64_t total = uint64_t{locked.width} * locked.height;
  // An image without pixels also returns here (0 == 0), which keeps the division below from
  // meeting a zero total.
  if (opaque == total) return kFullAlpha;
  // Mostly on-or-off alpha gets kAlpha, real gradients get kHalfAlpha. Of 10000 pixels, 9500
  // opaque or blank make 95 and give kAlpha; 9499 round down to 94 and give kHalfAlpha.
  return (opaque + blank) * 100 / total < 95 ? kHalfAlpha : kAlpha;
}

int32_t S3DModelMDFLoader::ReadSurfaces(S3DModelBuffer *model, SSystem::SChunkFile &file) {
  std::vector<std::wstring> ids;
  if (!ReadNames(file, "surfname", ids)) return 1;
  S3DModelBuffer &owner = OwnerOf(model);
  for (const std::wstring &id : ids) {
    if (file.DescendChunk("surfattr") != 0) return 1;
    std::vector<uint8_t> body = LoadBody(file);
    file.AscendChunk();
    // A record shorter than its fixed part is refused rather than read past.
    if (body.size() < kSurfaceRecordBytes) return 1;
    // The offset tests below use this size, taken before the two zero bytes that end a text
    // running up to the end of the record.
    const uint64_t size = body.size();
    body.push_back(0);
    body.push_back(0);
    auto material = std::make_unique<S3DMaterial>();
    // Starting from the material's own attributes keeps its defaults for whatever the record does
    // not set.
    SurfaceAttribute a = material->GetSurfaceAttribute();
    a.flagsShading = Load32(body, 0);
    a.colorBase.rgbMul = Load32(body, 8);
    a.colorBase.rgbAdd = Load32(body, 12);
    a.nAmbient = static_cast<int32_t>(Load32(body, 48));
    a.nDiffusion = static_cast<int32_t>(Load32(body, 52));
    a.nSpecular = static_cast<int32_t>(Load32(body, 56));
    a.nSpecularSize = static_cast<int32_t>(Load32(body, 60));
    a.nTransparency = static_cast<int32_t>(Load32(body, 64));
    a.nDeepness = static_cast<int32_t>(Load32(body, 68));
    a.colorShade.rgbMul = Load32(body, 72);
    a.colorShade.rgbAdd = Load32(body, 76);
    a.nReflection = static_cast<int32_t>(Load32(body, 80));
    const uint32_t refraction = Load32(body, 84);
    // The four bytes are a float, so their bits are copied rather than converted from an integer.
    std::memcpy(&a.fpRefraction, &refraction, 4);
    a.nDeepnessPower = 256;
    // A transparent surface not marked single-sided is split into a front and a back. Flags 0x1000
    // with transparency 128 become 0x11000 on both; a fully opaque main texture then makes the
    // front 0x111000, while the back stays 0x11000.
    const bool backCopy = (a.flagsShading & kSingleSide) == 0 && a.nTransparency > 0;
    if (backCopy) a.flagsShading |= kSingleSide;
    // The back surface is the front as it stands here: of what the textures add below it takes
    // the luminous flag only (the alpha hint is the front's).
    uint64_t backFlags = a.flagsShading;
    const uint32_t mainName = Load32(body, 16), luminousName = Load32(body, 20);
    const auto texture = [&](uint32_t offset, std::wstring &name) -> MGLImageObject * {
      name = TextAt(body, offset);
      return owner.textureLibrary.FindTexture(name.c_str());
    };
    // The name is taken by reference, so in calls that look up the texture among the arguments it
    // is already filled in when this body runs, whatever the evaluation order.
    const auto setLayer = [&](MGLImageObject *image, uint32_t layer, uint32_t type, const std::wstring &name,
                              float apply) {
      material->SetTexture(image, layer, type, name.c_str(), apply, 0.0f);
      if (backCopy) material->SetBackTexture(image, layer, type, name.c_str(), apply, 0.0f);
    };
    std::wstring name;
    const uint32_t flags = static_cast<uint32_t>(a.flagsShading);
    // Environment mapping wins over texture mapping, and the luminous texture is then not looked
    // at. A name offset of 0, or one beyond the record, means no texture.
    if ((flags & kEnvironmentMapping) != 0) {
      if (mainName != 0 && mainName < size) setLayer(texture(mainName, name), 0, kTypeEnvironment, name, 1.0f);
    } else if ((flags & kTextureMapping) != 0) {
      if (mainName != 0 && mainName < size) {
        MGLImageObject *image = texture(mainName, name);
        setLayer(image, 0, kTypeDiffusion, name, 1.0f);
        // The pixels are examined only when the file sets neither alpha bit itself.
        if (image != nullptr && (a.flagsShading & kHalfAlpha) == 0) a.flagsShading |= AlphaHintOf(image);
      }
      if (luminousName != 0 && luminousName < size) {
        a.flagsShading |= kLuminous;
        backFlags |= kLuminous;
        // The stored value counts down from full strength: 0 gives 1.0, 64 gives 0.75 and 256
        // gives 0.
        const float apply = static_cast<float>(static_cast<uint32_t>(256u - Load32(body, 44))) / 256.0f;
        setLayer(texture(luminousName, name), 1, kTypeLuminous, name, apply);
      }
    }
    // Set only now, because the texture steps above may have added alpha and luminous flags to the
    // attributes.
    material->SetSurfaceAttribute(a);
    if (backCopy) {
      SurfaceAttribute back = a;
      back.flagsShading = backFlags;
      material->SetBackSurfaceAttribute(back);
      material->EnableBackSurfaceAttribute(true);
    }
    owner.materialLibrary.AddMaterial(id.c_str(), material.release());
  }
  return 0;
}

int32_t S3DModelMDFLoader::ReadGeometry(S3DModelBuffer *model, SSystem::SChunkFile &file) {
  const auto readPool = [&](const char *id, std::vector<float> &pool, bool positions) {
    if (file.DescendChunk(id) != 0) return false;
    // An entry is four floats, 16 bytes. A chunk of 40 bytes gives 2 entries and the odd 8 bytes
    // are dropped.
    const uint64_t count = ChunkBytesLeft(file) / 16;
    if (count > S3DModelBuffer::kMaxPoolEntries) {
      file.AscendChunk();
      return false;
    }
    if (positions) {
      model->SetPositionPoolSize(count);
    } else {
      model->SetNormalPoolSize(count);
    }
    // Filled with zeros first, so a short read leaves zero entries at the end.
    pool.assign(static_cast<size_t>(count * 4), 0.0f);
    if (count != 0) file.Read(pool.data(), count * 16);
    file.AscendChunk();
    if (positions) {
      model->MarkPositionRange(0, count);
    } else {
      model->MarkNormalRange(0, count);
    }
    return true;
  };
  if (!readPool("vertexes", model->positionPool, true) || !readPool("normals ", model->normalPool, false)) return 1;
  if (file.DescendChunk("primitiv") != 0) return 1;
  uint32_t count = 0;
  if (file.Read(&count, 4) != 4) return 1;
  S3DMaterialLibrary &materials = OwnerOf(model).materialLibrary;
  for (uint32_t p = 0; p < count; ++p) {
    uint32_t size = 0;
    if (file.Read(&size, 4) != 4) return 1;
    // The record must be in the file before its buffer is made (S + 4 taken in 64 bits).
    if (size > ChunkBytesLeft(file) || size < 16) return 1;
    std::vector<uint8_t> record(uint64_t{size} + 4, 0);
    file.Read(record.data(), size);
    const uint32_t flags = Load32(record, 0);
    // The whole record has already been read, so skipping it leaves the file at the next one.
    // These two kinds are skipped before their material is looked up.
    if (flags == 0x0A || flags == 0x100) continue;
    const uint32_t nameOffset = Load32(record, 4);
    const std::wstring name = nameOffset < size ? TextAt(record, nameOffset) : std::wstring();
    S3DMaterial *material = materials.GetMaterialAs(name.c_str());
    // An unknown material fails the load, even for a record that the next test would skip.
    if (material == nullptr) return 1;
    if ((flags & 0x10) == 0) continue;
    const uint64_t vertices = Load32(record, 8);
    const uint64_t firstPosition = Load32(record, 16), firstNormal = Load32(record, 20);
    uint64_t at = 24;
    const auto step = [&](uint64_t bytes) {
      const uint64_t from = at;
      at = bytes > size - at ? size : at + bytes;
      return from;
    };
    if (vertices > S3DModelBuffer::kMaxMeshVertices || vertices * 8 > size) return 1;
    const float *texCoords = nullptr;
    const uint32_t *colours = nullptr;
    // With neither bit set the file still holds 8 bytes a vertex, which are passed over. Otherwise
    // texture coordinates come first and colours second, each 8 bytes a vertex and present only
    // with its own bit.
    if ((flags & 0x06) == 0) {
      step(vertices * 8);
    } else {
      if ((flags & 0x02) != 0) {
        if (vertices * 8 > size - at) return 1;
        texCoords = reinterpret_cast<const float *>(record.data() + step(vertices * 8));
      }
      if ((flags & 0x04) != 0) {
        if (vertices * 8 > size - at) return 1;
        colours = reinterpret_cast<const uint32_t *>(record.data() + step(vertices * 8));
      }
    }
    step(4);  // the index list's size: the polygons below say how many there are
    const uint64_t polygons = Load32(record, step(4));
    std::vector<uint32_t> indices;
    for (uint64_t c = 0; c < polygons; ++c) {
      if (at >= size) return 1;  // the polygon list runs past its record
      const uint64_t corners = Load32(record, step(4));
      if (corners > (size - at) / 4) return 1;
      const uint64_t first = at;
      step(corners * 4);
      // A polygon is cut into a fan around its first corner: 5 corners give (0,1,2), (0,2,3) and
      // (0,3,4). Fewer than 3 corners give no triangle.
      for (uint64_t k = 2; k < corners; ++k) {
        indices.push_back(Load32(record, first));
        indices.push_back(Load32(record, first + (k - 1) * 4));
        indices.push_back(Load32(record, first + k * 4));
      }
    }
    // Indices count from the mesh's first vertex, not from the start of the pool, so the vertex
    // count is their limit.
    for (uint32_t index : indices) {
      if (index >= vertices) return 1;
    }
    const uint64_t pool = model->positionPool.size() / 4, normals = model->normalPool.size() / 4;
    // A mesh must lie inside the pools it names.
    if (firstPosition > pool || vertices > pool - firstPosition) return 1;
    // Normals outside their pool do not refuse the mesh; it is added with a null normal pointer.
    const float *n = firstNormal <= normals && vertices <= normals - firstNormal
                         ? model->normalPool.data() + firstNormal * 4
                         : nullptr;
    // Pointers into the pools make the mesh use them where they are.
    model->AddIndexedTriangleList(material, 0, static_cast<uint32_t>(indices.size() / 3), static_cast<uint32_t>(vertices),
                                  model->positionPool.data() + firstPosition * 4, n, texCoords, colours, indices.data());
  }
  file.AscendChunk();
  model->OrientTriangleLists();
  // The walk ascends out of "model" itself.
  return 0;
}

int32_t S3DModelMDFLoader::ReadOtherRecord(S3DModelBuffer *model, SSystem::SChunkFile &file) {
  // Other chunk kinds count as success, so the walk steps over them.
  if (!IsChunk(file, "portion")) return 0;
  const std::vector<uint8_t> bytes = LoadBody(file);
  if (bytes.size() < 4) return 1;
  const uint32_t count = Load32(bytes, 0);
  S3DModelBuffer &owner = OwnerOf(model);
  // The chunk replaces the owner's whole group list instead of adding to it.
  owner.RemoveGroups(0, owner.groupTable.GetCount());
  uint64_t at = 4;
  // Each pass consumes at least the 8 bytes of the two numbers or returns, so a count larger than
  // the data ends with 1. Groups inserted before that stay.
  for (uint32_t g = 0; g < count; ++g) {
    std::wstring name;
    if (!ReadSTR(bytes, at, name)) name.clear();
    // An entry cut short at the end of the chunk ends the file.
    if (at > bytes.size() || bytes.size() - at < 8) return 1;
    S3DModelBuffer::GroupRecord group;
    group.firstMesh = static_cast<int32_t>(Load32(bytes, at));
    group.meshCount = static_cast<int32_t>(Load32(bytes, at + 4));
    at += 8;
    owner.InsertGroup(name.c_str(), group);
  }
  return 0;
}

}  // namespace MovenaGL
