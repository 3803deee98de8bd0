/*
 * Writes a model buffer as a chunk file, with one top-level chunk for each kind of data and a
 * method to fill it. Meshes are numbered first, because those without a known material are left
 * out, and groups, morph meshes and bone weights must refer to meshes by their place in the file.
 * Where records refer to names, a string table is written ahead of them. Materials, textures and
 * groups come from the shared source if the model has one, while meshes and bones come from the
 * model itself. Failed writes are gathered in one flag that decides the final result.
 */
#include "scene3d/model_files/binary/s3d_std_model_saver.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "media/s_chunk_file.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model/s3d_model_string_table.h"
#include "scene3d/model_files/binary/s3d_std_model_records.h"
#include "scene3d/model_files/s3d_model_format_table.h"
#include "system/file/s_smart_buffer.h"
#include "system/string/s_string_array.h"
#include "system/string/text_encoding.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

namespace rec = std_model;

namespace {

constexpr uint64_t kOpenForWriting = 133;
constexpr uint64_t kMipmapTexture = 0x20;
constexpr uint64_t kCompressedTexture = 0x800;

// Follows one step only: the shared source's own sharedSource is not looked at.
S3DModelBuffer &OwnerOf(S3DModelBuffer *model) {
  return model->sharedSource != nullptr ? *model->sharedSource : *model;
}

// Compares the stored 16-bit units, so case matters. Lengths are checked first to keep memcmp
// inside both texts, and two empty texts are equal without their pointers being touched.
bool SameUnits(const SSystem::SString &a, const SSystem::SString &b) {
  return a.GetLength() == b.GetLength() &&
         (a.GetLength() == 0 || std::memcmp(a.GetText(), b.GetText(), a.GetLength() * sizeof(char16_t)) == 0);
}

// The index of the first equal text, or none.
uint32_t IndexIn(const SSystem::SStringArray &strings, const SSystem::SString &text) {
  for (uint32_t i = 0; i < strings.GetLength(); ++i) {
    // Null slots are passed over but still counted, so the result is a position in the table as it
    // is written.
    if (strings[i] != nullptr && SameUnits(*strings[i], text)) return i;
  }
  return rec::kNoIndex;
}

// A null text becomes an empty string, so a missing name still takes its slot in a string table
// and the later indices stay right.
SSystem::SString TextOf(const wchar_t *text) {
  SSystem::SString out;
  out.AssignWide(text != nullptr ? text : L"");
  return out;
}

// Searches the whole table on each call, which suits the short list of one material's textures.
void AddUnique(SSystem::SStringArray &strings, const SSystem::SString &text) {
  if (IndexIn(strings, text) == rec::kNoIndex) strings.AddCopy(text);
}

}  // namespace

S3DStdModelSaver::S3DStdModelSaver() { textureMime_.AssignWide(L"image/x-olb"); }

bool S3DStdModelSaver::IsSupportedMIME(const wchar_t *mimeType) const {
  return IsSameFormatName(mimeType, L"application/x-mdfx");
}

// A null type is remembered as a null string. WriteTextures then stores an empty type name and
// passes null to the image writer. The other two arguments are ignored.
void S3DStdModelSaver::SetTextureOutput(const wchar_t *imageMimeType, const wchar_t *, const uint64_t *) {
  if (imageMimeType == nullptr) {
    textureMime_.SetNull();
  } else {
    textureMime_.AssignWide(imageMimeType);
  }
}

// A short write sets failed_ and writing goes on, so callers need no check of their own. Zero
// bytes are skipped before the call, which lets an empty vector pass its data pointer, null or
// not.
void S3DStdModelSaver::Put(SSystem::SChunkFile &file, const void *data, uint64_t bytes) {
  if (bytes != 0 && file.Write(data, bytes) != bytes) failed_ = true;
}

// Returns 0 on success and 1 on failure. The failure flag is cleared at the start, so one saver
// can write several models in turn.
int32_t S3DStdModelSaver::WriteModel(SSystem::SFileInterface *stream, S3DModelBuffer *model) {
  if (stream == nullptr || model == nullptr) return 1;
  failed_ = false;
  SSystem::SChunkFile file;
  SSystem::SChunkFile::FileHeader header;
  SSystem::SChunkFile::MakeFileHeader(header, rec::kFileID, rec::kDescription);
  if (file.Open(stream, false, kOpenForWriting, &header) != 0) return 1;
  // Must run before the records are written: the mesh, group, morph and bone writers all depend on
  // these numbers.
  NumberMeshes(model);
  struct Record {
    const char *id;
    int32_t (S3DStdModelSaver::*write)(SSystem::SChunkFile &, S3DModelBuffer *);
  };
  // The rows are written in this order. Chunk ids are eight characters long, padded with spaces,
  // so a new id must be padded too.
  static const Record kRecords[] = {
      {"texture ", &S3DStdModelSaver::WriteTextures},   {"material", &S3DStdModelSaver::WriteMaterials},
      {"mesh    ", &S3DStdModelSaver::WriteMeshes},     {"mesh_grp", &S3DStdModelSaver::WriteMeshGroups},
      {"morphmsh", &S3DStdModelSaver::WriteMorphMeshes}, {"mesh_div", &S3DStdModelSaver::WriteMeshDivisions},
      {"bones   ", &S3DStdModelSaver::WriteBones},      {"markinfo", &S3DStdModelSaver::WriteMarkers},
      {"poses   ", &S3DStdModelSaver::WritePoses},      {"metainfo", &S3DStdModelSaver::WriteMetaInfo},
      {"scene   ", &S3DStdModelSaver::WriteScene},
  };
  // The chunk is opened and closed here, so a writer starts inside its own record and must leave
  // it at the same depth. An empty model still gets all of these chunks.
  for (const Record &record : kRecords) {
    if (file.DescendChunk(record.id) != 0) return 1;
    (this->*record.write)(file, model);
    if (file.AscendChunk() != 0) failed_ = true;
  }
  WriteExtraRecords(file, model);
  // Closing can fail as well, so it comes before the flag is turned into the result.
  if (file.Close() != 0) failed_ = true;
  return failed_ ? 1 : 0;
}

// Gives the meshes that will be written consecutive numbers and leaves -1 for the rest. With three
// records of which the second has an unknown material, fileMesh_ becomes 0, -1, 1, so references
// to the third mesh are stored as 1.
void S3DStdModelSaver::NumberMeshes(S3DModelBuffer *model) {
  S3DMaterialLibrary &materials = OwnerOf(model).materialLibrary;
  fileMesh_.assign(static_cast<size_t>(model->GetMeshRecordCount()), -1);
  int64_t next = 0;
  for (uint64_t mesh = 0; mesh < model->GetMeshRecordCount(); ++mesh) {
    const S3DModelMeshRecord *record = model->GetMeshRecord(mesh);
    if (record != nullptr && materials.FindMaterial(record->material) >= 0) fileMesh_[mesh] = next++;
  }
}

// Writes one image chunk for each texture present: its strings (identity, then image type), a flag
// word and the encoded image. Null textures are skipped without a gap, so materials refer to
// textures by identity and not by position.
int32_t S3DStdModelSaver::WriteTextures(SSystem::SChunkFile &file, S3DModelBuffer *model) {
  S3DTextureLibrary &library = OwnerOf(model).textureLibrary;
  const int64_t count = library.GetTextureCount();
  std::u32string mime;
  // The image writer takes 32-bit characters, so each 16-bit unit is widened on its own. That is
  // enough for type names in plain ASCII.
  for (uint32_t i = 0; i < textureMime_.GetLength(); ++i) mime.push_back(textureMime_.GetText()[i]);
  for (int64_t i = 0; i < count; ++i) {
    MGLImageObject *image = library.GetTextureAt(i);
    if (image == nullptr) continue;
    if (file.DescendChunk("image   ") != 0) return 1;
    SSystem::SStringArray strings;
    strings.AddCopy(TextOf(library.GetTextureIdentityAt(i)));
    SSystem::SString mimeText;
    mimeText.AssignWide(L"");
    // The type slot is filled even when no type is set, so the table has two strings for each
    // image.
    if (!textureMime_.IsEmpty()) mimeText = textureMime_;
    strings.AddCopy(mimeText);
    if (file.DescendChunk("strings ") != 0) return 1;
    if (WriteStringTable(file, strings) != 0) failed_ = true;
    file.AscendChunk();
    const uint64_t bufferFlags = image->GetBufferFlags();
    // Maps the buffer's own bits to the file's: 1 for mipmaps, 2 for compression, 3 for both. The
    // word is stored in 64 bits.
    const uint64_t flags = ((bufferFlags & kMipmapTexture) != 0 ? 1 : 0) | ((bufferFlags & kCompressedTexture) != 0 ? 2 : 0);
    if (file.DescendChunk("txt_info") != 0) return 1;
    Put(file, &flags, sizeof flags);
    file.AscendChunk();
    // The image is encoded into memory first and then copied in page-sized slices, so the encoder
    // never works on the chunk file itself.
    SSystem::SSmartBuffer encoded;
    MGLImage::WriteImage(&encoded, image, mime.empty() ? nullptr : mime.c_str(), nullptr);
    if (file.DescendChunk("img_data") != 0) return 1;
    // Encoding leaves the position behind the data, so the buffer is rewound before it is read
    // back.
    encoded.Seek(0, SSystem::SeekBegin);
    uint8_t slice[SSystem::SSmartBuffer::PageSize];
    for (uint64_t got; (got = encoded.Read(slice, sizeof slice)) != 0;) Put(file, slice, got);
    file.AscendChunk();
    file.AscendChunk();
  }
  return 0;
}

// Writes one surface chunk per material, with its own string table and then attributes and texture
// layers for the front and the back. Layers name their texture by an index into that table.
int32_t S3DStdModelSaver::WriteMaterials(SSystem::SChunkFile &file, S3DModelBuffer *model) {
  S3DModelBuffer &owner = OwnerOf(model);
  S3DTextureLibrary &textures = owner.textureLibrary;
  S3DMaterialLibrary &materials = owner.materialLibrary;
  // Gives the library identity of a layer's image, or null if there is no image or the library
  // does not hold it. Both passes below use it, so a layer finds its text in the table exactly
  // when it was put there.
  const auto textureId = [&](MGLImageObject *image) -> const wchar_t * {
    if (image == nullptr) return nullptr;
    const int64_t index = textures.IndexOfTexture(image);
    return index >= 0 ? textures.GetTextureIdentityAt(index) : nullptr;
  };
  for (uint32_t m = 0; m < materials.GetMaterialCount(); ++m) {
    S3DMaterial *material = materials.GetMaterialAt(m);
    if (material == nullptr) continue;
    SSystem::SStringArray strings;
    // The material's name goes in first and so has index 0; texture identities follow, each stored
    // once however many layers share it.
    strings.AddCopy(TextOf(materials.GetMaterialIdentityAt(m)));
    for (uint32_t k = 0; k < S3DMaterial::kLayerCount; ++k) {
      if (const wchar_t *id = textureId(material->GetFrontSurface().layers[k].image)) AddUnique(strings, TextOf(id));
      if (const wchar_t *id = textureId(material->GetBackSurface().layers[k].image)) AddUnique(strings, TextOf(id));
    }
    if (file.DescendChunk("surface ") != 0) return 1;
    if (file.DescendChunk("strings ") != 0) return 1;
    if (WriteStringTable(file, strings) != 0) failed_ = true;
    file.AscendChunk();
    const S3DMaterial::Surface *surfaces[2] = {&material->GetFrontSurface(), &material->GetBackSurface()};
    const char *ids[2][2] = {{"faceattr", "face_txt"}, {"backattr", "back_txt"}};
    for (int side = 0; side < 2; ++side) {
      uint8_t attributes[rec::kSurfaceAttributeBytes] = {};
      // Copies the attribute as raw bytes, so its first 124 bytes in memory must keep the layout
      // of the file.
      std::memcpy(attributes, &surfaces[side]->attribute, rec::kSurfaceAttributeUsed);
      if (file.DescendChunk(ids[side][0]) != 0) return 1;
      Put(file, attributes, sizeof attributes);
      file.AscendChunk();
      rec::TextureLayers layers;
      // Clears the reserved bytes and the fields of unused layers, which would otherwise carry
      // stack contents into the file.
      std::memset(&layers, 0, sizeof layers);
      // The record has room for 15 layers, so kLayerCount must not go above that.
      for (uint32_t k = 0; k < S3DMaterial::kLayerCount; ++k) {
        const S3DMaterial::TextureLayer &layer = surfaces[side]->layers[k];
        layers.entries[k].textureId = rec::kNoIndex;
        const wchar_t *id = textureId(layer.image);
        if (id == nullptr) continue;
        layers.entries[k].textureId = IndexIn(strings, TextOf(id));
        layers.entries[k].flags = layer.typeFlags;
        layers.entries[k].apply = layer.apply;
        layers.entries[k].param1 = layer.param1;
        // Ends as the highest used layer plus one, not the number of used layers. With layers 0
        // and 2 in use the count is 3, and entry 1 holds kNoIndex.
        layers.count = static_cast<int32_t>(k + 1);
      }
      if (file.DescendChunk(ids[side][1]) != 0) return 1;
      Put(file, &layers, sizeof layers);
      file.AscendChunk();
    }
    file.AscendChunk();
  }
  return 0;
}

// Writes the numbered meshes in record order, the same order in which NumberMeshes counted, so a
// mesh's position among these chunks is its file number.
int32_t S3DStdModelSaver::WriteMeshes(SSystem::SChunkFile &file, S3DModelBuffer *model) {
  S3DMaterialLibrary &materials = OwnerOf(model).materialLibrary;
  for (uint64_t mesh = 0; mesh < model->GetMeshRecordCount(); ++mesh) {
    const S3DModelMeshRecord *record = model->GetMeshRecord(mesh);
    if (record == nullptr || FileMeshOf(mesh) < 0) continue;
    // Cannot be negative here: a mesh has a file number only if this same lookup found its
    // material.
    const int64_t materialIndex = materials.FindMaterial(record->material);
    const uint32_t type = record->primitiveType;
    if (file.DescendChunk(type == 5 ? "tristrip" : type == 4 ? "itrilist" : "primitiv") != 0) return 1;
    SSystem::SStringArray strings;
    strings.AddCopy(TextOf(materials.GetMaterialIdentityAt(static_cast<uint32_t>(materialIndex))));
    if (file.DescendChunk("strings ") != 0) return 1;
    if (WriteStringTable(file, strings) != 0) failed_ = true;
    file.AscendChunk();
    const uint64_t vertices = record->vertexCount;
    // The material index is 0 because each mesh has a string table of its own with the material's
    // name as its only entry.
    const rec::MeshInfo info{0,
                             static_cast<uint32_t>(record->primitiveCount),
                             static_cast<uint32_t>(vertices),
                             3,
                             record->density,
                             type,
                             static_cast<uint32_t>(record->extendedAttributeCount),
                             0};
    if (file.DescendChunk("meshinfo") != 0) return 1;
    Put(file, &info, sizeof info);
    file.AscendChunk();
    // A mesh outside a pool gets zeros of the size the record promises.
    const auto writePool = [&](const char *id, const std::vector<float> &pool, int64_t first) {
      if (file.DescendChunk(id) != 0) return false;
      std::vector<float> values(static_cast<size_t>(vertices * 4), 0.0f);
      // Pools hold four floats per vertex. Subtracting, not adding, keeps a large count from
      // wrapping round. In a pool of 40 floats, or 10 vertices, a mesh of 3 starting at 8 fails
      // since 3 > 10 - 8, and is written as zeros.
      if (vertices != 0 && first >= 0 && uint64_t(first) <= pool.size() / 4 && vertices <= pool.size() / 4 - uint64_t(first)) {
        std::memcpy(values.data(), pool.data() + first * 4, values.size() * sizeof(float));
      }
      Put(file, values.data(), values.size() * sizeof(float));
      file.AscendChunk();
      return true;
    };
    if (!writePool("vertex  ", model->positionPool, record->positionIndex)) return 1;
    if (!writePool("normal  ", model->normalPool, record->normalIndex)) return 1;
    // "At least vertex count" holds for a mesh of no vertices too: its records are there, empty.
    if (record->texCoords.size() / 2 >= vertices) {
      if (file.DescendChunk("uv_map  ") != 0) return 1;
      Put(file, record->texCoords.data(), vertices * 8);
      file.AscendChunk();
    }
    // Two values per vertex make 8 bytes. If the array is too short the chunk is left out
    // altogether, not padded.
    if (record->colours.size() >= vertices * 2) {
      if (file.DescendChunk("color   ") != 0) return 1;
      Put(file, record->colours.data(), vertices * 8);
      file.AscendChunk();
    }
    // With no extended attributes this is 0, so the chunk is written with no data.
    const uint64_t extended = vertices * record->extendedAttributeCount;
    if (record->extendedData.size() >= extended) {
      if (file.DescendChunk("ex_attr ") != 0) return 1;
      Put(file, record->extendedData.data(), extended * 4);
      file.AscendChunk();
    }
    // The type indexes a table, so a type above 5 falls back to entry 0 and does not read past the
    // end.
    const uint64_t indexCount = record->primitiveCount * kModelVerticesPerPrimitive[type <= 5 ? type : 0];
    // Strips get no index chunk, as their vertices are used in stored order. Other types lose
    // theirs if the array is shorter than the primitive count needs.
    if (type != 5 && record->indices.size() >= indexCount) {
      if (file.DescendChunk("index   ") != 0) return 1;
      Put(file, record->indices.data(), indexCount * 4);
      file.AscendChunk();
    }
    for (uint32_t k = 0; k < 4; ++k) {
      // Takes the smaller of the stated count and what the list can hold: 10 stated triangles with
      // 27 indices give 9. Empty lists get no chunk.
      const uint64_t triangles = std::min<uint64_t>(record->subListTriangles[k], record->subLists[k].size() / 3);
      if (triangles == 0) continue;
      // Builds the ids "index1  " to "index4  ", so the digit tells which sub-list it is even when
      // others are left out.
      const char id[9] = {'i', 'n', 'd', 'e', 'x', static_cast<char>('1' + k), ' ', ' ', 0};
      if (file.DescendChunk(id) != 0) return 1;
      Put(file, record->subLists[k].data(), triangles * 12);
      file.AscendChunk();
    }
    file.AscendChunk();
  }
  return 0;
}

// Writes the group names and then one record per group in the same order. A group record has no
// name field, so its position is what ties it to its name.
int32_t S3DStdModelSaver::WriteMeshGroups(SSystem::SChunkFile &file, S3DModelBuffer *model) {
  auto &groups = OwnerOf(model).groupTable;
  SSystem::SStringArray strings;
  for (uint32_t i = 0; i < groups.GetCount(); ++i) strings.AddCopy(groups.GetAt(i)->name);
  if (file.DescendChunk("strings ") != 0) return 1;
  if (WriteStringTable(file, strings) != 0) failed_ = true;
  file.AscendChunk();
  for (uint32_t i = 0; i < groups.GetCount(); ++i) {
    const S3DModelBuffer::GroupRecord &group = groups.GetAt(i)->object;
    // The group's range counted over the meshes written.
    uint32_t first = 0, count = 0;
    // Added in 64 bits so that a large first mesh and count cannot wrap round.
    const int64_t end = int64_t{group.firstMesh} + group.meshCount;
    // For file numbers 0, -1, 1, 2 and a group of records 1 and 2, one written mesh lies before
    // the group and one inside, giving first 1 and count 1. A group whose meshes were all left out
    // gets count 0.
    for (int64_t mesh = 0; mesh < int64_t(fileMesh_.size()); ++mesh) {
      if (fileMesh_[mesh] < 0) continue;
      if (mesh < group.firstMesh) ++first;
      else if (mesh < end) ++count;
    }
    rec::GroupInfo info{first, count, {group.center[0], group.center[1], group.center[2]}};
    if (file.DescendChunk("group   ") != 0) return 1;
    Put(file, &info, sizeof info);
    file.AscendChunk();
  }
  return 0;
}

// Writes each morph mesh with the list of file meshes that name it as a target, followed by its
// vertex arrays.
int32_t S3DStdModelSaver::WriteMorphMeshes(SSystem::SChunkFile &file, S3DModelBuffer *model) {
  auto &morphs = OwnerOf(model).morphMeshTable;
  SSystem::SStringArray strings;
  // Every entry adds its name, even one without an object, so position k in this table is entry k.
  // The name index below relies on that.
  for (uint32_t i = 0; i < morphs.GetCount(); ++i) strings.AddCopy(morphs.GetAt(i)->name);
  if (file.DescendChunk("strings ") != 0) return 1;
  if (WriteStringTable(file, strings) != 0) failed_ = true;
  file.AscendChunk();
  for (uint32_t k = 0; k < morphs.GetCount(); ++k) {
    const auto *entry = morphs.GetAt(k);
    const S3DModelBuffer::MorphMesh *morph = entry->object.get();
    if (morph == nullptr) continue;
    std::vector<uint32_t> meshes;
    for (uint64_t mesh = 0; mesh < model->GetMeshRecordCount(); ++mesh) {
      const S3DModelMeshRecord *record = model->GetMeshRecord(mesh);
      if (record == nullptr || FileMeshOf(mesh) < 0) continue;
      for (const SSystem::SString &name : record->morphTargetNames) {
        // Stops at the first match, so a mesh that lists the same target twice is stored once.
        if (SameUnits(name, entry->name)) {
          meshes.push_back(static_cast<uint32_t>(FileMeshOf(mesh)));
          break;
        }
      }
    }
    if (file.DescendChunk("mesh    ") != 0) return 1;
    const uint64_t vertices = morph->vertexCount;
    rec::ListHead head{};
    head.name = k;
    head.count1 = static_cast<uint32_t>(vertices);
    head.count2 = static_cast<uint32_t>(meshes.size());
    if (file.DescendChunk("meshinfo") != 0) return 1;
    Put(file, &head, sizeof head);
    // The mesh list follows the head in the same chunk, and count2 gives its length.
    Put(file, meshes.data(), meshes.size() * 4);
    file.AscendChunk();
    const auto put = [&](const char *id, const void *data, uint64_t have, uint64_t perVertex, uint64_t bytes) {
      // An array too short for all vertices is left out and true is returned, since that is no
      // failure; false means only that a chunk could not be opened.
      if (have < vertices * perVertex) return true;
      if (file.DescendChunk(id) != 0) return false;
      Put(file, data, vertices * bytes);
      file.AscendChunk();
      return true;
    };
    if (!put("vertex  ", morph->positions.data(), morph->positions.size(), 4, 16) ||
        !put("normal  ", morph->normals.data(), morph->normals.size(), 4, 16) ||
        !put("uv_map  ", morph->texCoords.data(), morph->texCoords.size(), 2, 8) ||
        !put("color   ", morph->colours.data(), morph->colours.size(), 2, 8) ||
        !put("weight  ", morph->weights.data(), morph->weights.size(), 1, 4)) {
      return 1;
    }
    file.AscendChunk();
  }
  return 0;
}

// Gathers the names of divisions, split meshes and morph targets into one table, then writes
// records that refer to them by index. Both passes skip entries without an object.
int32_t S3DStdModelSaver::WriteMeshDivisions(SSystem::SChunkFile &file, S3DModelBuffer *model) {
  auto &divisions = OwnerOf(model).divisionTable;
  SSystem::SStringArray strings;
  for (uint32_t i = 0; i < divisions.GetCount(); ++i) {
    const auto *entry = divisions.GetAt(i);
    if (entry->object == nullptr) continue;
    strings.AddCopy(entry->name);
    // Repeated names are added again, which does no harm: IndexIn finds the first equal text, so
    // all references to a name get the same index.
    for (const SSystem::SString &name : entry->object->morphTargets) strings.AddCopy(name);
    for (const auto &split : entry->object->meshes) {
      strings.AddCopy(split.name);
      for (const SSystem::SString &name : split.morphTargets) strings.AddCopy(name);
    }
  }
  if (file.DescendChunk("strings ") != 0) return 1;
  if (WriteStringTable(file, strings) != 0) failed_ = true;
  file.AscendChunk();
  for (uint32_t i = 0; i < divisions.GetCount(); ++i) {
    const auto *entry = divisions.GetAt(i);
    const S3DModelBuffer::Division *division = entry->object.get();
    if (division == nullptr) continue;
    if (file.DescendChunk("mesh    ") != 0) return 1;
    const uint32_t n = static_cast<uint32_t>(division->morphTargets.size());
    rec::ListHead head{};
    head.name = IndexIn(strings, entry->name);
    head.count1 = static_cast<uint32_t>(division->meshes.size());
    head.count2 = n;
    if (file.DescendChunk("div_info") != 0) return 1;
    Put(file, &head, sizeof head);
    for (const SSystem::SString &name : division->morphTargets) {
      const uint32_t index = IndexIn(strings, name);
      Put(file, &index, 4);
    }
    file.AscendChunk();
    for (const auto &split : division->meshes) {
      if (file.DescendChunk("div_mesh") != 0) return 1;
      const uint32_t name = IndexIn(strings, split.name);
      Put(file, &name, 4);
      // Every splitted mesh carries exactly as many entries as its division.
      for (uint32_t t = 0; t < n; ++t) {
        // Each div_mesh chunk is therefore 4 + 4n bytes. With n = 3 and one target on the split
        // mesh, that index is followed by two kNoIndex; targets past n are not stored.
        const uint32_t index = t < split.morphTargets.size() ? IndexIn(strings, split.morphTargets[t]) : rec::kNoIndex;
        Put(file, &index, 4);
      }
      file.AscendChunk();
    }
    file.AscendChunk();
  }
  return 0;
}

// Writes a string table, a chunk per bone with its settings and weight maps, and last the palette
// of physics materials. The first pass must collect every name that the later passes look up.
int32_t S3DStdModelSaver::WriteBones(SSystem::SChunkFile &file, S3DModelBuffer *model) {
  auto &bones = model->boneIndex;
  auto &palette = model->physMaterialPalette;
  SSystem::SStringArray strings;
  for (uint32_t i = 0; i < bones.GetCount(); ++i) {
    const auto *entry = bones.GetAt(i);
    strings.AddCopy(entry->name);
    if (entry->object == nullptr) continue;
    if (!entry->object->physicsMaterialReference.IsEmpty()) strings.AddCopy(entry->object->physicsMaterialReference);
    for (const auto &effective : entry->object->effectiveBones) strings.AddCopy(effective.name);
  }
  for (uint32_t i = 0; i < palette.GetCount(); ++i) strings.AddCopy(palette.GetAt(i)->name);
  if (file.DescendChunk("strings ") != 0) return 1;
  if (WriteStringTable(file, strings) != 0) failed_ = true;
  file.AscendChunk();
  for (uint32_t i = 0; i < bones.GetCount(); ++i) {
    const auto *entry = bones.GetAt(i);
    S3DModelBoneSpace *bone = entry->object;
    if (bone == nullptr) continue;
    if (file.DescendChunk("bone    ") != 0) return 1;
    rec::BoneInfo info{};
    info.name = IndexIn(strings, entry->name);
    info.parent = rec::kNoIndex;
    // The parent is found by comparing pointers and stored by name. A root bone, or one whose
    // parent is not in the index, keeps kNoIndex.
    if (const S3DModelBoneSpace *parent = bone->GetParentBone()) {
      for (uint32_t p = 0; p < bones.GetCount(); ++p) {
        if (bones.GetAt(p)->object == parent) {
          info.parent = IndexIn(strings, bones.GetAt(p)->name);
          break;
        }
      }
    }
    for (int a = 0; a < 3; ++a) {
      info.position[a] = static_cast<float>(bone->SpaceInfo::position[a]);  // the base position
      info.handle[a] = static_cast<float>(bone->boneHandle[a]);
    }
    // Clears the bit that must not reach the file and keeps all the others.
    info.flags = bone->boneFlags & ~rec::kBoneFlagsNeverStored;
    info.physicsReference =
        bone->physicsMaterialReference.IsEmpty() ? rec::kNoIndex : IndexIn(strings, bone->physicsMaterialReference);
    info.physics = rec::ToRecord(bone->physics);
    std::memcpy(info.originalMatrix, bone->originalMatrix, sizeof info.originalMatrix);
    if (file.DescendChunk("boneinfo") != 0) return 1;
    Put(file, &info, sizeof info);
    file.AscendChunk();
    const rec::IKParam ik{bone->ik.flags, bone->ik.weight, bone->ik.minBent, bone->ik.maxBent,
                          {bone->ik.bendDirection[0], bone->ik.bendDirection[1], bone->ik.bendDirection[2]}};
    if (file.DescendChunk("ik_param") != 0) return 1;
    Put(file, &ik, sizeof ik);
    file.AscendChunk();
    if (file.DescendChunk("efphybon") != 0) return 1;
    for (const auto &effective : bone->effectiveBones) {
      // The first field is the size of the record itself, 24 bytes. The number of entries is not
      // stored, so it follows from the chunk's length.
      const rec::EffectiveBoneEntry record{24, {0, 0}, IndexIn(strings, effective.name), effective.weight};
      Put(file, &record, sizeof record);
    }
    file.AscendChunk();
    // Weights are addressed by position in the shared vertex pool, and the map holds values only
    // for this window of it.
    const uint64_t windowStart = bone->weightMap.GetWindowStart();
    const uint64_t windowEnd = windowStart + bone->weightMap.GetWindowLength();
    for (const auto &binding : bone->meshBindings) {
      const S3DModelMeshRecord *record = model->GetMeshRecord(binding.mesh);
      const int64_t fileMesh = FileMeshOf(binding.mesh);
      if (record == nullptr || fileMesh < 0 || record->positionIndex < 0) continue;
      const uint64_t first = static_cast<uint64_t>(record->positionIndex);
      const uint64_t vertices = record->vertexCount;
      // The whole mesh must lie inside the window. With a window from 100 to 200, a mesh of 20
      // vertices at 190 is skipped, since only 10 are left.
      if (first < windowStart || first > windowEnd || vertices > windowEnd - first) continue;
      std::vector<float> weights(static_cast<size_t>(vertices));
      uint64_t nonZero = 0, significant = 0;
      for (uint64_t v = 0; v < vertices; ++v) {
        // Vertex numbers start from 0 within the mesh, so the stored map does not depend on where
        // the mesh lies in the pool.
        weights[v] = bone->weightMap.GetValue(first + v);
        if (weights[v] != 0.0f) ++nonZero;
        if (std::fabs(weights[v]) > 1.0e-7f) ++significant;
      }
      // A binding without a single weight is dropped along with its matrices. Weights that are
      // tiny but not zero still keep it.
      if (nonZero == 0) continue;
      rec::WeightMapHead head{};
      head.mesh = static_cast<uint32_t>(fileMesh);
      for (int m = 0; m < 16; ++m) {
        head.inverseMeshMatrix[m] = binding.inverseMeshMatrix[m];
        head.relativeMeshMatrix[m] = binding.relativeMeshMatrix[m];
      }
      // A sparse entry takes 8 bytes against 4 in the full list, so it pays below half. Of 100
      // vertices, 49 significant weights take 392 bytes and not 400; at 50 the full list is
      // written. The sparse form drops weights of 1.0e-7 or less in size.
      const bool sparse = significant < vertices / 2;
      if (file.DescendChunk("weightmp") != 0) return 1;
      if (sparse) {
        head.count = static_cast<uint32_t>(significant);
        head.flags = rec::kWeightMapSparse;
        std::vector<float> values;
        std::vector<uint32_t> at;
        for (uint64_t v = 0; v < vertices; ++v) {
          if (std::fabs(weights[v]) <= 1.0e-7f) continue;
          values.push_back(weights[v]);
          at.push_back(static_cast<uint32_t>(v));
        }
        // All values come first and then all vertex numbers, in matching order, not in pairs.
        Put(file, &head, sizeof head);
        Put(file, values.data(), values.size() * 4);
        Put(file, at.data(), at.size() * 4);
      } else {
        head.count = static_cast<uint32_t>(vertices);
        Put(file, &head, sizeof head);
        Put(file, weights.data(), weights.size() * 4);
      }
      file.AscendChunk();
    }
    file.AscendChunk();
  }
  // The palette chunk is written even when empty. Each material is a name index and 88 bytes of
  // physics, 92 in all.
  if (file.DescendChunk("physpalt") != 0) return 1;
  for (uint32_t i = 0; i < palette.GetCount(); ++i) {
    const auto *entry = palette.GetAt(i);
    if (entry->object == nullptr) continue;
    if (file.DescendChunk("material") != 0) return 1;
    const uint32_t name = IndexIn(strings, entry->name);
    const rec::PhysMaterial physics = rec::ToRecord(*entry->object);
    Put(file, &name, 4);
    Put(file, &physics, sizeof physics);
    file.AscendChunk();
  }
  file.AscendChunk();
  return 0;
}

// The markers go out as UTF-8 XML straight into the chunk, without the four leading bytes that the
// meta and scene records have.
int32_t S3DStdModelSaver::WriteMarkers(SSystem::SChunkFile &file, S3DModelBuffer *model) {
  SSystem::SXMLDocument markers;
  model->WriteMarkersXML(markers);
  if (markers.WriteElement(&file, -1, SSystem::kEncodingUTF8) != 0) failed_ = true;
  return 0;
}

int32_t S3DStdModelSaver::WriteClothEntries(SSystem::SChunkFile &, S3DModelBuffer *) { return 0; }

// The pose library writes its own records into the open chunk.
int32_t S3DStdModelSaver::WritePoses(SSystem::SChunkFile &file, S3DModelBuffer *model) {
  return OwnerOf(model).poseLibrary.WriteLibraryRecords(file);
}

int32_t S3DStdModelSaver::WriteMetaInfo(SSystem::SChunkFile &file, S3DModelBuffer *model) {
  const uint32_t reserved = 0;
  // Four zero bytes come before the XML here and in the scene record, so the document starts at
  // offset 4.
  Put(file, &reserved, 4);
  if (model->metaInfo.WriteDocument(&file, -1, SSystem::kEncodingUTF8) != 0) failed_ = true;
  return 0;
}

int32_t S3DStdModelSaver::WriteScene(SSystem::SChunkFile &file, S3DModelBuffer *model) {
  const uint32_t reserved = 0;
  Put(file, &reserved, 4);
  if (model->sceneInfo.WriteDocument(&file, -1, SSystem::kEncodingUTF8) != 0) failed_ = true;
  return 0;
}

// Called after the last standard record and before the file is closed, so chunks added here would
// follow all the others at the top level.
int32_t S3DStdModelSaver::WriteExtraRecords(SSystem::SChunkFile &, S3DModelBuffer *) { return 0; }

}  // namespace MovenaGL
