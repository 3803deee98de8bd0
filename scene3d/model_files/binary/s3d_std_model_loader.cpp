/*
 * Loads a chunked model stream into a model buffer by sending each top-level chunk, by its ID, to
 * one reader method. The readers share one chunk file and move through it in descend and ascend
 * pairs, so a reader that returns 0 must stand at the level where it started. Named things are
 * stored as indices into a string table inside the record. Order in the stream counts: materials
 * look up textures, meshes look up materials, and morph targets and bone weights look up mesh
 * records that must already exist. A nonzero result ends the load without undoing earlier records.
 */
#include "scene3d/model_files/binary/s3d_std_model_loader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "media/s_chunk_file.h"
#include "scene3d/model/s3d_bone_weight_merge.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model/s3d_model_string_table.h"
#include "scene3d/model_files/binary/s3d_chunk_reading.h"
#include "scene3d/model_files/binary/s3d_std_model_records.h"
#include "scene3d/model_files/legacy/s3d_model_mdf_loader.h"
#include "scene3d/model_files/s3d_model_format_table.h"
#include "system/string/text_encoding.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

using namespace model_files;
namespace rec = std_model;

namespace {

constexpr uint64_t kOpenForReading = 18;
// The three mesh chunk kinds share ReadOneMesh, which branches on these for its checks and for the
// call that adds the mesh.
constexpr uint32_t kKindTriangleList = 1, kKindStrip = 2, kKindPrimitive = 3;
constexpr uint64_t kMipmapTexture = 0x20;
constexpr uint64_t kCompressedTexture = 0x800;

// Textures, materials, groups and poses belong to the source of a shared model, so their readers
// go through here; meshes and bones go to the model itself.
S3DModelBuffer &OwnerOf(S3DModelBuffer *model) {
  return model->sharedSource != nullptr ? *model->sharedSource : *model;
}

// Enters "strings " (searching on from here) and reads it; false without one.
bool ReadStrings(SSystem::SChunkFile &file, SSystem::SStringArray &strings) {
  if (file.DescendChunk("strings ") != 0) return false;
  ReadStringTable(strings, file);
  file.AscendChunk();
  return true;
}

// Copies unit by unit with no change of encoding, for the image calls that take char32_t text;
// WideOf does the same for the library keys.
std::u32string U32Of(const SSystem::SString &text) {
  std::u32string out;
  for (uint32_t i = 0; i < text.GetLength(); ++i) out.push_back(text.GetText()[i]);
  return out;
}

// The surface attributes a short record leaves in place.
void FillDefaultAttributes(uint8_t (&bytes)[rec::kSurfaceAttributeBytes]) {
  std::memset(bytes, 0, sizeof bytes);
  // memcpy keeps the writes valid at any offset and matches the file's byte layout; offsets not
  // set below stay zero.
  const auto put32 = [&](size_t at, uint32_t v) { std::memcpy(bytes + at, &v, 4); };
  const auto putf = [&](size_t at, float v) { std::memcpy(bytes + at, &v, 4); };
  put32(8, 0xFFFFFF);
  put32(48, 256);
  putf(72, 0.5f);
  putf(76, 0.5f);
  put32(80, 0xFFFFFF);
  putf(88, 1.0f);
  put32(100, 0xFFFFFF);
  putf(112, 0.1f);
  put32(116, 0xFFFFFF);
}

bool ReadAttributes(SSystem::SChunkFile &file, SurfaceAttribute &out) {
  uint8_t bytes[rec::kSurfaceAttributeBytes];
  FillDefaultAttributes(bytes);
  // The record overlays the defaults from the front, so its length decides what is replaced: with
  // 48 bytes, offsets 0 to 47 come from the file and the 256 at offset 48 stays. An empty record
  // gives the defaults alone, which is why the result of the read is not looked at.
  file.Read(bytes, sizeof bytes);
  std::memcpy(&out, bytes, rec::kSurfaceAttributeUsed);
  return true;
}

void ApplyLayers(S3DMaterial &material, bool back, const rec::TextureLayers &layers,
                 const SSystem::SStringArray &strings, S3DTextureLibrary &textures) {
  // The count is signed and comes from the file: a negative one runs no pass, and a large one
  // stops at the layers a material has.
  for (int32_t k = 0; k < layers.count && k < static_cast<int32_t>(S3DMaterial::kLayerCount); ++k) {
    const rec::LayerEntry &entry = layers.entries[k];
    const SSystem::SString *id = TextAt(strings, entry.textureId);
    // A layer that cannot be resolved is left out without shifting the others: if layer 1 of 3 is
    // missing, slots 0 and 2 are still set.
    if (id == nullptr) continue;
    const std::wstring name = WideOf(*id);
    // Finds only what is in the library by now, so the texture record has to come before the
    // material record.
    MGLImageObject *texture = textures.FindTexture(name.c_str());
    if (texture == nullptr) continue;
    if (back) {
      material.SetBackTexture(texture, static_cast<uint32_t>(k), entry.flags, name.c_str(), entry.apply, entry.param1);
    } else {
      material.SetTexture(texture, static_cast<uint32_t>(k), entry.flags, name.c_str(), entry.apply, entry.param1);
    }
  }
}

bool ReadLayers(SSystem::SChunkFile &file, rec::TextureLayers &layers) {
  // Zeroed first so that an empty record has a count of 0 and ApplyLayers does nothing.
  std::memset(&layers, 0, sizeof layers);
  file.Read(&layers, sizeof layers);
  return true;
}

}  // namespace

bool S3DStdModelLoader::IsSupportedExtension(const wchar_t *extension) const {
  return IsSameFormatName(extension, L"mdfx");
}

bool S3DStdModelLoader::IsSupportedMIME(const wchar_t *mimeType) const {
  return IsSameFormatName(mimeType, L"application/x-mdfx");
}

int32_t S3DStdModelLoader::ReadModel(S3DModelBuffer *model, SSystem::SFileInterface *stream) {
  if (model == nullptr || stream == nullptr) return 1;
  SSystem::SChunkFile file;
  if (file.Open(stream, false, kOpenForReading, nullptr) != 0) return 1;
  // The legacy loader takes over the chunk file already opened here, and its result is the result
  // of the load. This path returns before the sharing is ended below.
  if (file.GetFileHeader().fileID == rec::kLegacyFileID) {
    S3DModelMDFLoader legacy;
    return legacy.ReadRecords(model, file);
  }
  // A shared copy reads into its own tables: the sharing ends as a load by MIME type ends it.
  if (model->sharedSource != nullptr) model->ClearBuffer();
  struct Record {
    const char *id;
    int32_t (S3DStdModelLoader::*read)(S3DModelBuffer *, SSystem::SChunkFile &);
  };
  // IDs are eight characters, padded with spaces; the padding is part of the text to match. The
  // order of this table has no effect, since the records are read in the order the stream has
  // them.
  static const Record kRecords[] = {
      {"texture ", &S3DStdModelLoader::ReadTextures},   {"material", &S3DStdModelLoader::ReadMaterials},
      {"mesh    ", &S3DStdModelLoader::ReadMeshes},     {"mesh_grp", &S3DStdModelLoader::ReadMeshGroups},
      {"morphmsh", &S3DStdModelLoader::ReadMorphMeshes}, {"mesh_div", &S3DStdModelLoader::ReadMeshDivisions},
      {"bones   ", &S3DStdModelLoader::ReadBones},      {"markinfo", &S3DStdModelLoader::ReadMarkers},
      {"clothinf", &S3DStdModelLoader::ReadClothEntries}, {"poses   ", &S3DStdModelLoader::ReadPoses},
      {"metainfo", &S3DStdModelLoader::ReadMetaInfo},   {"scene   ", &S3DStdModelLoader::ReadScene},
  };
  // A null ID enters whichever chunk comes next; the loop ends when there is none left to enter.
  while (file.DescendChunk(nullptr) == 0) {
    // Chunks with an ID not in the table keep this reader, and the ascend below then moves past
    // their content. Unknown records are thus no error.
    auto read = &S3DStdModelLoader::SkipRecord;
    for (const Record &record : kRecords) {
      if (IsChunk(file, record.id)) read = record.read;
    }
    const int32_t result = (this->*read)(model, file);
    // Leaves without ascending, since nothing reads from the file after a failure; Flush is not
    // reached either.
    if (result != 0) return result;
    file.AscendChunk();
  }
  model->Flush();
  return 0;
}

int32_t S3DStdModelLoader::ReadTextures(S3DModelBuffer *model, SSystem::SChunkFile &file) {
  // Each image chunk is read in a fixed order: the string table (text 0 the name, text 1 the MIME
  // type), then the flags, then the pixels. An image lacking its name or data is passed over and
  // the method still returns 0, so a material naming it just goes without that layer.
  S3DTextureLibrary &library = OwnerOf(model).textureLibrary;
  while (file.DescendChunk(nullptr) == 0) {
    if (IsChunk(file, "image   ")) {
      SSystem::SStringArray strings;
      const SSystem::SString *id = nullptr;
      if (ReadStrings(file, strings)) id = TextAt(strings, 0);
      if (id != nullptr) {
        // Starts at zero so that an image without the flags chunk is normalised plainly, with
        // neither option.
        uint64_t flags = 0;
        if (file.DescendChunk("txt_info") == 0) {
          ReadStruct(file, flags);
          file.AscendChunk();
        }
        if (file.DescendChunk("img_data") == 0) {
          const SSystem::SString *mime = TextAt(strings, 1);
          // Held in a local because ReadImage gets a pointer into it. Without a MIME text the
          // pointer is null instead of an empty string.
          const std::u32string mimeText = mime != nullptr ? U32Of(*mime) : std::u32string();
          auto image = std::make_unique<MGLImage>();
          if (image->ReadImage(&file, mime != nullptr ? mimeText.c_str() : nullptr, 0) == 0) {
            // Bit 1 asks for the compressed form and bit 0 for mipmaps, so flags of 3 do both, in
            // this order; flags of 1 give mipmaps over a plain texture.
            image->NormalizeToTexture((flags & 2) != 0 ? kCompressedTexture : 0);
            if ((flags & 1) != 0) image->NormalizeToMipmapTexture(0);
            image->SetImageName(U32Of(*id).c_str());
            // Ownership is given up only here, after the image was read; on a failed read the
            // unique_ptr frees it.
            library.AddTexture(WideOf(*id).c_str(), image.release());
          }
          file.AscendChunk();
        }
      }
    }
    file.AscendChunk();
  }
  return 0;
}

int32_t S3DStdModelLoader::ReadMaterials(S3DModelBuffer *model, SSystem::SChunkFile &file) {
  S3DModelBuffer &owner = OwnerOf(model);
  while (file.DescendChunk(nullptr) == 0) {
    // Children are taken in the order name, front attributes, front layers, back attributes, back
    // layers. The name and front attributes are required; without either no material is added. The
    // rest is optional.
    if (IsChunk(file, "surface ")) {
      SSystem::SStringArray strings;
      const SSystem::SString *id = nullptr;
      if (ReadStrings(file, strings)) id = TextAt(strings, 0);
      if (id != nullptr && file.DescendChunk("faceattr") == 0) {
        auto material = std::make_unique<S3DMaterial>();
        SurfaceAttribute attribute;
        ReadAttributes(file, attribute);
        file.AscendChunk();
        material->SetSurfaceAttribute(attribute);
        rec::TextureLayers layers;
        if (file.DescendChunk("face_txt") == 0) {
          ReadLayers(file, layers);
          file.AscendChunk();
          ApplyLayers(*material, false, layers, strings, owner.textureLibrary);
        }
        if (file.DescendChunk("backattr") == 0) {
          ReadAttributes(file, attribute);
          file.AscendChunk();
          material->SetBackSurfaceAttribute(attribute);
          // The back attributes take effect only for materials that bring them. Back layers below
          // are applied on their own account, whether or not this block ran.
          material->EnableBackSurfaceAttribute(true);
        }
        if (file.DescendChunk("back_txt") == 0) {
          ReadLayers(file, layers);
          file.AscendChunk();
          ApplyLayers(*material, true, layers, strings, owner.textureLibrary);
        }
        // Added last, when the material is complete, and under the name by which ReadOneMesh looks
        // it up.
        owner.materialLibrary.AddMaterial(WideOf(*id).c_str(), material.release());
      }
    }
    file.AscendChunk();
  }
  return 0;
}

// Reads one mesh of any kind and adds it to the model, or drops it without an error. Each early
// return must happen at the level of the mesh chunk, because ReadMeshes ascends once afterwards;
// that is why the ascends below come before the tests.
void S3DStdModelLoader::ReadOneMesh(S3DModelBuffer *model, SSystem::SChunkFile &file, uint32_t kind) {
  SSystem::SStringArray strings;
  if (!ReadStrings(file, strings)) return;
  if (file.DescendChunk("meshinfo") != 0) return;
  // Zeroed, so fields a short record does not reach count as 0.
  rec::MeshInfo info{};
  ReadStruct(file, info);
  file.AscendChunk();
  const SSystem::SString *materialId = TextAt(strings, info.material);
  if (materialId == nullptr) return;
  S3DMaterial *material = OwnerOf(model).materialLibrary.GetMaterialAs(WideOf(*materialId).c_str());
  if (material == nullptr) return;
  const uint64_t vertices = info.vertexCount;
  // A strip of n triangles uses n + 2 vertices: 10 triangles need 12. The first test turns away
  // counts for which n + 2 would not fit in 32 bits.
  if (kind == kKindStrip && (info.primitiveCount > UINT32_MAX - 2 || vertices < uint64_t{info.primitiveCount} + 2)) return;
  // The type indexes the table of vertices per primitive further down, so it is bounded before
  // that lookup.
  if (kind == kKindPrimitive && info.primitiveType > 5) return;
  if (file.DescendChunk("vertex  ") != 0) return;
  std::vector<float> positions, normals, texCoords, extended;
  std::vector<uint32_t> colours, indices, subLists[4];
  // Four floats per vertex. ReadArray holds the count against the bytes of the chunk, so a huge
  // count fails before memory is taken for it.
  const bool placed = ReadArray(file, positions, vertices, 4);
  file.AscendChunk();
  if (!placed) return;
  bool hasNormals = false, hasTexCoords = false, hasColours = false, hasExtended = false, hasIndices = false;
  const uint32_t perPrimitive =
      kind == kKindPrimitive ? kModelVerticesPerPrimitive[info.primitiveType] : 3;
  // Computed in 64 bits so that the product of two 32-bit numbers cannot wrap; 10 triangles give
  // 30 indices.
  const uint64_t indexCount = uint64_t{info.primitiveCount} * (kind == kKindPrimitive ? perPrimitive : 3);
  // The arrays after the positions may come in any order. One of the vertex arrays that does not
  // fit its chunk counts as absent, and the mesh goes on without it.
  while (file.DescendChunk(nullptr) == 0) {
    if (IsChunk(file, "normal  ")) {
      hasNormals = ReadArray(file, normals, vertices, 4);
    } else if (IsChunk(file, "uv_map  ")) {
      hasTexCoords = ReadArray(file, texCoords, vertices, 2);
    } else if (IsChunk(file, "color   ")) {
      hasColours = ReadArray(file, colours, vertices, 2);
    } else if (IsChunk(file, "ex_attr ")) {
      // With no attributes per vertex or an empty chunk, ReadArray could succeed with nothing
      // useful in the array, so both cases count as absent.
      hasExtended = info.attributeCount != 0 && ChunkBytesLeft(file) != 0 &&
                    ReadArray(file, extended, vertices, info.attributeCount);
    } else if (IsChunk(file, "index   ")) {
      // Indices the record does not hold would all name vertex 0: such a mesh is refused.
      hasIndices = ReadArray(file, indices, indexCount);
      if (!hasIndices) {
        file.AscendChunk();
        return;
      }
    } else {
      // Builds the IDs "index1" to "index4", padded to eight characters, for sub lists 0 to 3.
      // These carry no count of their own: the length comes from the bytes left in the chunk, four
      // per index.
      for (uint32_t k = 0; k < 4; ++k) {
        const char id[9] = {'i', 'n', 'd', 'e', 'x', static_cast<char>('1' + k), ' ', ' ', 0};
        if (IsChunk(file, id)) ReadArray(file, subLists[k], ChunkBytesLeft(file) / 4);
      }
    }
    file.AscendChunk();
  }
  // Indices at or past the vertex count make the model refuse the mesh.
  if (kind != kKindStrip && !hasIndices && indexCount != 0) return;
  // A null pointer tells the model that the mesh lacks this attribute; an empty vector's data()
  // would not be a dependable sign.
  const float *n = hasNormals ? normals.data() : nullptr;
  const float *t = hasTexCoords ? texCoords.data() : nullptr;
  const uint32_t *c = hasColours ? colours.data() : nullptr;
  // The count before adding is also the index of the record about to be appended, and is used as
  // such below.
  const uint64_t mesh = model->GetMeshRecordCount();
  if (kind == kKindStrip) {
    model->AddTriangleStrip(material, 0, info.primitiveCount, positions.data(), n, t, c);
  } else if (kind == kKindTriangleList) {
    model->AddIndexedTriangleList(material, 0, info.primitiveCount, info.vertexCount, positions.data(), n, t, c,
                                  indices.data());
  } else {
    model->AddIndexedPrimitiveList(material, 0, static_cast<int32_t>(info.primitiveType), indexCount, vertices,
                                   positions.data(), n, t, c, indices.data());
  }
  // The add calls can refuse a mesh. Without this test the sub lists and extended attributes would
  // go to an index that has no record.
  if (model->GetMeshRecordCount() != mesh + 1) return;
  if (kind != kKindStrip) {
    for (uint32_t k = 0; k < 4; ++k) {
      // Only whole triangles are passed on: 8 indices give 2 triangles and the last 2 indices are
      // ignored.
      const uint64_t triangles = subLists[k].size() / 3;
      if (triangles != 0) model->UpdateSubIndexedTriangleList(static_cast<int64_t>(mesh), k, 0, triangles, subLists[k].data());
    }
    // Sub lists and density apply to indexed meshes, while the extended attributes below go to
    // strips as well.
    if ((info.flags & 1) != 0) model->SetSubMeshDensity(static_cast<int64_t>(mesh), -1, info.density);
  }
  if (hasExtended) {
    model->SetExtendVertexAttribute(static_cast<int64_t>(mesh), info.attributeCount, vertices, extended.data());
  }
}

// One mesh that cannot be used does not stop the others: ReadOneMesh reports nothing and this
// method returns 0.
int32_t S3DStdModelLoader::ReadMeshes(S3DModelBuffer *model, SSystem::SChunkFile &file) {
  while (file.DescendChunk(nullptr) == 0) {
    if (IsChunk(file, "itrilist")) {
      ReadOneMesh(model, file, kKindTriangleList);
    } else if (IsChunk(file, "tristrip")) {
      ReadOneMesh(model, file, kKindStrip);
    } else if (IsChunk(file, "primitiv")) {
      ReadOneMesh(model, file, kKindPrimitive);
    }
    file.AscendChunk();
  }
  return 0;
}

int32_t S3DStdModelLoader::ReadMeshGroups(S3DModelBuffer *model, SSystem::SChunkFile &file) {
  SSystem::SStringArray strings;
  if (!ReadStrings(file, strings)) return 1;
  S3DModelBuffer &owner = OwnerOf(model);
  // Groups hold no name index. The n-th group chunk takes the n-th text, so the counter moves on
  // even when a group finds no text and is dropped.
  uint32_t next = 0;
  while (file.DescendChunk(nullptr) == 0) {
    if (IsChunk(file, "group   ")) {
      rec::GroupInfo info{};
      ReadStruct(file, info);
      if (const SSystem::SString *name = TextAt(strings, next++)) {
        S3DModelBuffer::GroupRecord group;
        group.firstMesh = static_cast<int32_t>(info.firstMesh);
        group.meshCount = static_cast<int32_t>(info.meshCount);
        std::copy(info.center, info.center + 3, group.center);
        owner.InsertGroup(WideOf(*name).c_str(), group);
      }
    }
    file.AscendChunk();
  }
  return 0;
}

int32_t S3DStdModelLoader::ReadMorphMeshes(S3DModelBuffer *model, SSystem::SChunkFile &file) {
  SSystem::SStringArray strings;
  if (!ReadStrings(file, strings)) return 1;
  while (file.DescendChunk(nullptr) == 0) {
    if (IsChunk(file, "mesh    ")) {
      // A mesh without its head ends the list. The ascend leaves the mesh chunk, so that the
      // caller's own ascend leaves the record; the targets read so far are still applied.
      if (file.DescendChunk("meshinfo") != 0) {
        file.AscendChunk();
        break;
      }
      rec::ListHead head{};
      // From here a broken head, list or name fails the whole load, unlike the vertex arrays
      // further down.
      if (ReadStruct(file, head) != sizeof head) return 1;
      std::vector<uint32_t> meshes;
      if (!ReadArray(file, meshes, head.count2)) return 1;
      file.AscendChunk();
      const SSystem::SString *name = TextAt(strings, head.name);
      if (name == nullptr) return 1;
      // Lists the target on each base mesh it belongs to. Numbers without a mesh record are
      // skipped, so the meshes must have been read before.
      for (uint32_t mesh : meshes) {
        if (S3DModelMeshRecord *record = model->GetMeshRecord(mesh)) record->morphTargetNames.push_back(*name);
      }
      auto *morph = new S3DModelBuffer::MorphMesh;
      morph->vertexCount = head.count1;
      // Registered before its arrays are read; the lines below fill the same object through this
      // pointer, so it has to stay alive in the model.
      model->RegisterMeshName(WideOf(*name).c_str(), morph);
      while (file.DescendChunk(nullptr) == 0) {
        // An array the record cannot fill stays empty rather than sized from the count alone.
        if (IsChunk(file, "vertex  ")) {
          ReadArray(file, morph->positions, head.count1, 4);
        } else if (IsChunk(file, "normal  ")) {
          ReadArray(file, morph->normals, head.count1, 4);
        } else if (IsChunk(file, "uv_map  ")) {
          ReadArray(file, morph->texCoords, head.count1, 2);
        } else if (IsChunk(file, "color   ")) {
          ReadArray(file, morph->colours, head.count1, 2);
        } else if (IsChunk(file, "weight  ")) {
          ReadArray(file, morph->weights, head.count1);
        }
        file.AscendChunk();
      }
    }
    file.AscendChunk();
  }
  // Runs once at the end, when the target names are on the mesh records and the arrays of the
  // targets are filled.
  model->ApplyMorphTargets();
  return 0;
}

int32_t S3DStdModelLoader::ReadMeshDivisions(S3DModelBuffer *model, SSystem::SChunkFile &file) {
  SSystem::SStringArray strings;
  if (!ReadStrings(file, strings)) return 1;
  // Every index must name a text; copies of the texts go into the records.
  const auto names = [&](const std::vector<uint32_t> &indices, std::vector<SSystem::SString> &out) {
    for (uint32_t index : indices) {
      const SSystem::SString *text = TextAt(strings, index);
      if (text == nullptr) return false;
      out.push_back(*text);
    }
    return true;
  };
  while (file.DescendChunk(nullptr) == 0) {
    if (IsChunk(file, "mesh    ")) {
      // A mesh without its head ends the list; the caller goes on after this record.
      if (file.DescendChunk("div_info") != 0) {
        file.AscendChunk();
        break;
      }
      rec::ListHead head{};
      if (ReadStruct(file, head) != sizeof head) return 1;
      // count2 is the number of morph targets and count1 the number of split meshes, each of which
      // repeats count2 targets. With count1 = 2 and count2 = 3, the head is followed by 3 indices,
      // then two chunks follow of one name index and 3 target indices, 16 bytes each.
      std::vector<uint32_t> entries;
      if (!ReadArray(file, entries, head.count2)) return 1;
      file.AscendChunk();
      const SSystem::SString *name = TextAt(strings, head.name);
      if (name == nullptr) return 1;
      auto *division = new S3DModelBuffer::Division;
      model->SetMeshDivision(WideOf(*name).c_str(), division);
      if (!names(entries, division->morphTargets)) return 1;
      for (uint32_t s = 0; s < head.count1; ++s) {
        // The head promises count1 of these chunks, so a missing one is an error and not the end
        // of a list.
        if (file.DescendChunk("div_mesh") != 0) return 1;
        uint32_t meshName = 0;
        if (file.Read(&meshName, 4) != 4) return 1;
        std::vector<uint32_t> targets;
        if (!ReadArray(file, targets, head.count2)) return 1;
        file.AscendChunk();
        const SSystem::SString *text = TextAt(strings, meshName);
        if (text == nullptr) return 1;
        S3DModelBuffer::Division::SplitMesh split;
        split.name = *text;
        if (!names(targets, split.morphTargets)) return 1;
        division->meshes.push_back(std::move(split));
      }
    }
    file.AscendChunk();
  }
  return 0;
}

// Works in two passes: the first creates the bones with their weights, the second links them to
// their parents. A parent can stand later in the record than its child, so links can be made only
// when all bones are registered.
int32_t S3DStdModelLoader::ReadBones(S3DModelBuffer *model, SSystem::SChunkFile &file) {
  SSystem::SStringArray strings;
  if (!ReadStrings(file, strings)) return 1;
  struct ReadBone {
    rec::BoneInfo info;
    S3DModelBoneSpace *bone;
  };
  std::vector<ReadBone> bones;
  while (file.DescendChunk(nullptr) == 0) {
    // A bone chunk without its head fails this test, matches nothing below and is left by the
    // ascend at the end of the loop.
    if (IsChunk(file, "bone    ") && file.DescendChunk("boneinfo") == 0) {
      rec::BoneInfo info{};
      // The physics part gets its defaults before the read, so a record that ends early keeps them
      // where zeros would otherwise stand.
      info.physics = rec::ToRecord(S3DPhysMaterialParam{});
      ReadStruct(file, info);
      file.AscendChunk();
      const SSystem::SString *name = TextAt(strings, info.name);
      bones.push_back({info, nullptr});
      if (name != nullptr) {
        auto *bone = new S3DModelBoneSpace;
        bones.back().bone = bone;
        // The file holds the base position; the bone offset is a pose's and starts at zero.
        const double base[3] = {info.position[0], info.position[1], info.position[2]};
        bone->SetPosition(base);
        for (int i = 0; i < 3; ++i) bone->boneHandle[i] = info.handle[i];
        bone->boneFlags = info.flags;
        bone->physics = rec::FromRecord(info.physics);
        // The matrix field is copied only when the flag vouches for it; otherwise the bone keeps
        // the matrix it was constructed with.
        if ((info.flags & rec::kBoneHasOriginalMatrix) != 0) {
          std::copy(info.originalMatrix, info.originalMatrix + 16, bone->originalMatrix);
        }
        if (const SSystem::SString *reference = TextAt(strings, info.physicsReference)) {
          bone->physicsMaterialReference = *reference;
        }
        model->RegisterBoneName(WideOf(*name).c_str(), bone);
        // Weight maps are gathered first and bound together after the loop, because the bone takes
        // one merged run of weights and a record holds one map per mesh.
        std::vector<S3DBoneWeightMap> maps;
        while (file.DescendChunk(nullptr) == 0) {
          if (IsChunk(file, "ik_param")) {
            // A short record keeps the defaults behind the bytes it holds.
            const S3DModelBoneSpace::IKParameter defaults;
            rec::IKParam ik{defaults.flags, defaults.weight, defaults.minBent, defaults.maxBent,
                            {defaults.bendDirection[0], defaults.bendDirection[1], defaults.bendDirection[2]}};
            ReadStruct(file, ik);
            bone->ik.flags = ik.flags;
            bone->ik.weight = ik.weight;
            bone->ik.minBent = ik.minBent;
            bone->ik.maxBent = ik.maxBent;
            std::copy(ik.bendDirection, ik.bendDirection + 3, bone->ik.bendDirection);
          } else if (IsChunk(file, "efphybon")) {
            rec::EffectiveBoneEntry entry{};
            // Both tests are needed: the first stops at a tail too short for an entry, the second
            // at a read that falls short.
            while (ChunkBytesLeft(file) >= sizeof entry && file.Read(&entry, sizeof entry) == sizeof entry) {
              S3DModelBoneSpace::EffectiveBone effective;
              if (const SSystem::SString *text = TextAt(strings, entry.name)) {
                effective.name = *text;
              } else {
                // An entry whose name is not in the table is kept with an empty name, so the
                // number and order of the entries match the file.
                effective.name.AssignWide(L"");
              }
              effective.weight = entry.weight;
              bone->effectiveBones.push_back(std::move(effective));
              // Entries state their own size. What goes beyond the known part is skipped, so
              // longer entries still line up; the skip is held to the bytes left so that the seek
              // stays within the chunk.
              if (entry.size > sizeof entry) {
                const uint64_t skip = std::min<uint64_t>(entry.size - sizeof entry, ChunkBytesLeft(file));
                file.Seek(static_cast<int64_t>(skip), SSystem::SeekCurrent);
              }
            }
          } else if (IsChunk(file, "weightmp")) {
            rec::WeightMapHead head{};
            ReadStruct(file, head);
            // Gives the vertex count the weights are checked against. A map for a mesh that does
            // not exist is passed over.
            const S3DModelMeshRecord *record = model->GetMeshRecord(head.mesh);
            if (record != nullptr) {
              S3DBoneWeightMap map;
              map.mesh = head.mesh;
              for (int i = 0; i < 16; ++i) {
                map.inverseMeshMatrix[i] = static_cast<float>(head.inverseMeshMatrix[i]);
                map.relativeMeshMatrix[i] = static_cast<float>(head.relativeMeshMatrix[i]);
              }
              bool usable = false;
              if ((head.flags & rec::kWeightMapSparse) == 0) {
                // Weights past the mesh's vertices would land on the next mesh's.
                usable = ReadArray(file, map.weights, head.count);
                if (map.weights.size() > record->vertexCount) map.weights.resize(record->vertexCount);
              } else if (FitsChunk(file, head.count, 8)) {
                std::vector<float> values;
                std::vector<uint32_t> at;
                ReadArray(file, values, head.count);
                ReadArray(file, at, head.count);
                uint32_t largest = 0;
                usable = true;
                // A single index past the mesh makes the whole map unusable. The dense form above
                // is cut to length instead, since its excess lies at the end.
                for (uint32_t index : at) {
                  usable = usable && index < record->vertexCount;
                  largest = std::max(largest, index);
                }
                if (usable && !at.empty()) {
                  // Spreads the sparse pairs into a dense array just long enough for the largest
                  // index: weights 0.5 and 0.25 at vertices 2 and 5 become 0, 0, 0.5, 0, 0, 0.25.
                  // If an index occurs twice, the later weight stays.
                  map.weights.assign(uint64_t{largest} + 1, 0.0f);
                  for (size_t k = 0; k < at.size(); ++k) map.weights[at[k]] = values[k];
                }
              }
              if (usable) maps.push_back(std::move(map));
            }
          }
          file.AscendChunk();
        }
        S3DMergedBoneWeights merged;
        const bool fits = MergeBoneWeightMaps(merged, *model, maps);
        // A bone whose maps do not merge, or that has no weights, is still attached to the model,
        // but without any weight range or mesh matrices.
        if (!fits || merged.weights.empty()) {
          bone->AttachModelBuffer(model);
        } else {
          bone->BindWeightMap(model, merged.positionStart, merged.normalStart, merged.weights.size(),
                              merged.weights.data());
          // Merging joins the weights but not the matrices, so each mesh's pair is handed over
          // separately after the bind.
          for (const S3DBoneWeightMap &map : maps) {
            bone->SetMeshBinding(map.mesh, map.inverseMeshMatrix, map.relativeMeshMatrix);
          }
        }
      }
    } else if (IsChunk(file, "physpalt")) {
      while (file.DescendChunk(nullptr) == 0) {
        if (IsChunk(file, "material")) {
          uint32_t nameIndex = 0;
          file.Read(&nameIndex, 4);
          // A palette entry is a name index followed by the physics values; as with bones, a short
          // entry keeps the defaults.
          rec::PhysMaterial physics = rec::ToRecord(S3DPhysMaterialParam{});
          ReadStruct(file, physics);
          if (const SSystem::SString *name = TextAt(strings, nameIndex)) {
            model->SetPhysMaterial(WideOf(*name).c_str(), rec::FromRecord(physics));
          }
        }
        file.AscendChunk();
      }
    }
    file.AscendChunk();
  }
  for (const ReadBone &entry : bones) {
    // Entries without a name never became bones and have nothing to link.
    if (entry.bone == nullptr) continue;
    S3DScene::Space *parent = nullptr;
    // kNoIndex marks a top bone, which hangs from the skeleton root. A parent index or name that
    // leads to no bone is different: the parent stays null and the bone is left unattached.
    if (entry.info.parent == rec::kNoIndex) {
      parent = &model->skeletonRoot;
    } else if (const SSystem::SString *name = TextAt(strings, entry.info.parent)) {
      parent = model->FindBone(WideOf(*name).c_str());
    }
    // The scene graph refuses a bone below itself or one of its descendants: it stays unattached.
    if (parent != nullptr) parent->AddChildSpace(entry.bone);
  }
  // Comes after the loops because it needs the weights of all bones to be bound.
  model->BuildBoneWeights();
  return 0;
}

namespace {

// The markers are written as UTF-8 without a declaration, and a guess can take a few UTF-8
// characters for Shift_JIS: what was read would then not read back once saved. Bytes that are
// UTF-8 are read as such; others are still guessed (a declaration decides over both).
int32_t MarkerTextEncoding(SSystem::SChunkFile &file) {
  const uint64_t start = file.GetPosition();
  uint8_t block[4096];
  // Kept outside the read loop so that a character split over two blocks is checked across the
  // border.
  uint32_t pending = 0;
  bool valid = true;
  for (uint64_t got; valid && (got = file.Read(block, sizeof block)) != 0;) {
    for (uint64_t i = 0; i < got && valid; ++i) {
      const uint8_t b = block[i];
      if (pending != 0) {
        valid = (b & 0xC0) == 0x80;
        --pending;
      } else if (b >= 0x80) {
        // The lead byte tells how many bytes follow: C2 to DF one, E0 to EF two, F0 to F4 three;
        // others cannot start a character. For 板, stored as E6 9D BF, E6 sets 2, and 9D and BF
        // count it down to 0.
        pending = b >= 0xC2 && b < 0xE0 ? 1 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xF0 && b < 0xF5 ? 3 : 0;
        valid = pending != 0;
      }
    }
  }
  // The check has used up the record, so the position goes back for the parser to read the same
  // bytes.
  file.Seek(static_cast<int64_t>(start), SSystem::SeekBegin);
  // A count left over means the text ends inside a character, which is not valid UTF-8 either.
  // Plain ASCII and empty text pass as UTF-8.
  return valid && pending == 0 ? SSystem::kEncodingUTF8 : SSystem::kEncodingUnknown;
}

}  // namespace

int32_t S3DStdModelLoader::ReadMarkers(S3DModelBuffer *model, SSystem::SChunkFile &file) {
  SSystem::SXMLDocument document;
  if (document.ReadDocument(&file, &document, MarkerTextEncoding(file)) != 0) return 1;
  // A document without this element is accepted and leaves the markers alone; only a failed parse
  // ends the load.
  if (const SSystem::SXMLDocument *markers = document.FindElement(SSystem::SXMLDocument::xmlTag, L"markers")) {
    model->ReadMarkersXML(*markers, true);
  }
  return 0;
}

int32_t S3DStdModelLoader::ReadClothEntries(S3DModelBuffer *, SSystem::SChunkFile &file) {
  SSystem::SXMLDocument document;
  return document.ReadDocument(&file, &document, -1) != 0 ? 1 : 0;
}

int32_t S3DStdModelLoader::ReadPoses(S3DModelBuffer *model, SSystem::SChunkFile &file) {
  // The pose library reads the rest of the record from the current position, and its result
  // decides whether the load goes on.
  return OwnerOf(model).poseLibrary.ReadLibrary(file);
}

namespace {

// A document that does not parse leaves the model's as it was, not half read.
int32_t ReadDocumentRecord(SSystem::SXMLDocument &target, SSystem::SChunkFile &file) {
  uint32_t reserved = 0;
  // Four bytes stand before the document; they must be consumed or the parser would start on them.
  file.Read(&reserved, 4);
  SSystem::SXMLDocument document;
  if (document.ReadDocument(&file, &document, -1) != 0) return 1;
  target.Clear();
  target.CopyFrom(document);
  return 0;
}

}  // namespace

int32_t S3DStdModelLoader::ReadMetaInfo(S3DModelBuffer *model, SSystem::SChunkFile &file) {
  // Replaces any earlier content, so if the stream has this record twice, the later one stays.
  return ReadDocumentRecord(model->metaInfo, file);
}

int32_t S3DStdModelLoader::ReadScene(S3DModelBuffer *model, SSystem::SChunkFile &file) {
  return ReadDocumentRecord(model->sceneInfo, file);
}

// Leaves the position alone; the ascend in ReadModel does the actual skipping.
int32_t S3DStdModelLoader::SkipRecord(S3DModelBuffer *, SSystem::SChunkFile &) { return 0; }

}  // namespace MovenaGL
