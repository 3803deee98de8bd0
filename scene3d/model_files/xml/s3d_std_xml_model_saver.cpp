/*
 * Builds the XML form of a model in memory and writes it to the stream as the last step, so a save
 * that stops earlier puts no model text there. WriteModel drives the virtual section writers in a
 * fixed order, beginning with the textures, which also create image files through the same stream.
 * Libraries and tables that a model may share are reached through OwnerOf, while mesh records,
 * vertex pools and bones come from the model passed in. The saver's own state is the texture MIME
 * type, extension and encoder option, which take effect only if set before WriteModel.
 */
#include "scene3d/model_files/xml/s3d_std_xml_model_saver.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/imageio/mgl_image_codec.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model_files/binary/s3d_chunk_reading.h"
#include "scene3d/model_files/s3d_model_format_table.h"
#include "scene3d/model_files/xml/s3d_xml_model_text.h"
#include "system/file/s_file_interface.h"
#include "system/file/s_file_opener.h"
#include "system/platform/trace.h"
#include "system/string/text_encoding.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

using model_files::WideOf;
using namespace xml_model;
using SSystem::SXMLDocument;

namespace {

// A model with a shared source takes its textures, materials, groups, morph meshes, divisions and
// poses from that source. Reading these from the model directly would bypass the source's tables.
S3DModelBuffer &OwnerOf(S3DModelBuffer *model) {
  return model->sharedSource != nullptr ? *model->sharedSource : *model;
}

// Widens byte by byte, which is right for ASCII only. Callers here pass number lists; ids and
// other free text must go through WideOf instead.
std::wstring WideText(const std::string &ascii) { return std::wstring(ascii.begin(), ascii.end()); }

void AddText(SXMLDocument &parent, const wchar_t *tag, const std::string &text) {
  // The element is made even for an empty text, so a caller that wants it left out has to test
  // first.
  if (SXMLDocument *child = parent.AddElement(tag)) child->AddTextElement(WideText(text).c_str());
}

// The id as a file name: small letters, no path separators or control characters, no leading dot.
std::wstring TextureFileStem(const std::wstring &id) {
  // "Skin/Face" gives "skin_face". Different ids can end in the same stem, such as "Skin" and
  // "skin"; the numbering in WriteTextures keeps their files apart.
  std::wstring stem;
  for (wchar_t c : id) {
    // Lowers ASCII letters only, so the result does not depend on the locale.
    if (c >= L'A' && c <= L'Z') c += L'a' - L'A';
    if (c == L'/' || c == L'\\' || c < 32 || c == 127) c = L'_';
    stem.push_back(c);
  }
  // Only the first character is changed: ".Tmp" gives "_tmp", while "a.b" keeps its dot.
  if (!stem.empty() && stem[0] == L'.') stem[0] = L'_';
  return stem;
}

// Sixteen values per line put the whole matrix on one line with a closing line break. The text
// serves both as element content and as an attribute value.
std::string MatrixText(const float matrix[16]) {
  std::string out;
  AppendRealList(out, matrix, 16, 16);
  return out;
}

}  // namespace

// These defaults hold until SetTextureOutput is called.
S3DStdXMLModelSaver::S3DStdXMLModelSaver() {
  textureMime_.AssignWide(L"image/x-olb");
  textureExtension_.AssignWide(L".olb");
}

bool S3DStdXMLModelSaver::IsSupportedMIME(const wchar_t *mimeType) const {
  return IsSameFormatName(mimeType, L"application/x-xmlmdf");
}

void S3DStdXMLModelSaver::SetTextureOutput(const wchar_t *imageMimeType, const wchar_t *extension,
                                           const uint64_t *encoderOption) {
  // A null MIME type is stored as an empty string, for which WriteTextures hands the image writer
  // no type at all.
  textureMime_.AssignWide(imageMimeType != nullptr ? imageMimeType : L"");
  std::wstring ext = extension != nullptr ? extension : L"";
  // "png" becomes ".png". An empty extension stays empty, so texture files are then named by the
  // stem alone.
  if (!ext.empty() && ext[0] != L'.') ext.insert(ext.begin(), L'.');
  textureExtension_.AssignWide(ext.c_str());
  if (encoderOption != nullptr) encoderOption_ = *encoderOption;
}

// Returns 1 at once for a null stream or model. The steps share one document, and the order of the
// calls is the order in which new sections appear in the file.
int32_t S3DStdXMLModelSaver::WriteModel(SSystem::SFileInterface *stream, S3DModelBuffer *model) {
  if (stream == nullptr || model == nullptr) return 1;
  SXMLDocument document;
  SXMLDocument *root = document.AddElement(L"model");
  if (root == nullptr) return 1;
  SXMLDocument *textures = root->ProvideElement(SXMLDocument::xmlTag, L"textures");
  if (textures == nullptr) return 1;
  const int32_t result = WriteTextures(*textures, model, stream);
  if (result != 0) return result;
  struct Section {
    const wchar_t *tag;
    int32_t (S3DStdXMLModelSaver::*write)(SXMLDocument &, S3DModelBuffer *);
  };
  // The entries point to virtual methods, so a subclass that overrides one of them is called
  // through this table too. The tags are part of the file format: a changed spelling makes a
  // different file.
  static const Section kFirst[] = {{L"materials", &S3DStdXMLModelSaver::WriteMaterials},
                                   {L"meshs", &S3DStdXMLModelSaver::WriteMeshes},
                                   {L"mesh_group", &S3DStdXMLModelSaver::WriteMeshGroups},
                                   {L"morph_meshs", &S3DStdXMLModelSaver::WriteMorphMeshes},
                                   {L"mesh_div", &S3DStdXMLModelSaver::WriteMeshDivisions}};
  int32_t meshes = 0;
  for (const Section &entry : kFirst) {
    SXMLDocument *section = root->ProvideElement(SXMLDocument::xmlTag, entry.tag);
    if (section == nullptr) return 1;
    const int32_t written = (this->*entry.write)(*section, model);
    if (entry.write == &S3DStdXMLModelSaver::WriteMeshes) meshes = written;
  }
  // A mesh without a material id could not be read back.
  if (meshes != 0) return 1;
  // Mode 0 asks for all bones with their weight maps.
  if (SXMLDocument *bones = root->ProvideElement(SXMLDocument::xmlTag, L"bones")) WriteBones(*bones, model, 0);
  if (SXMLDocument *markers = root->ProvideElement(SXMLDocument::xmlTag, L"markers")) WriteMarkers(*markers, model);
  if (SXMLDocument *poses = root->ProvideElement(SXMLDocument::xmlTag, L"poses")) WritePoses(*poses, model);
  const auto copyDocument = [&](const SXMLDocument &source, const wchar_t *tag) {
    // The stored document may be the wanted element itself or hold it as a child. If neither is
    // the case, no element is added to the file.
    const SXMLDocument *element = SSystem::IsXmlTag(&source, tag) ? &source : source.FindElement(SXMLDocument::xmlTag, tag);
    if (element == nullptr) return;
    if (SXMLDocument *copy = root->AddElement(tag)) copy->CopyFrom(*element);
  };
  copyDocument(model->metaInfo, L"meta_info");
  copyDocument(model->sceneInfo, L"scene");
  if (SXMLDocument *extensions = root->ProvideElement(SXMLDocument::xmlTag, L"extensions")) {
    WriteExtensions(*extensions, model);
  }
  return document.WriteDocument(stream, 0, SSystem::kEncodingUTF8) != 0 ? 1 : 0;
}

int32_t S3DStdXMLModelSaver::WriteTextures(SXMLDocument &element, S3DModelBuffer *model,
                                           SSystem::SFileInterface *stream) {
  S3DTextureLibrary &library = OwnerOf(model).textureLibrary;
  const std::wstring extension = WideOf(textureExtension_);
  const std::wstring mime = WideOf(textureMime_);
  // Copies unit by unit without decoding, which is enough because MIME types are ASCII.
  const std::u32string mime32(mime.begin(), mime.end());
  const int64_t count = library.GetTextureCount();
  for (int64_t i = 0; i < count; ++i) {
    const wchar_t *id = library.GetTextureIdentityAt(i);
    MGLImageObject *texture = library.GetTextureAt(i);
    // An entry without id or image gets neither a file nor an image element, and the save goes on.
    if (id == nullptr || texture == nullptr) continue;
    const std::wstring stem = TextureFileStem(id);
    std::wstring name = stem + extension;
    // An existing file is never replaced: past the last number the save fails.
    for (uint32_t n = 1; stream->IsExisting(name.c_str()); ++n) {
      // Names run from the plain one up to the number 99999. If that one exists as well, n reaches
      // 100000 and the texture step fails.
      if (n > kMaxTextureNameNumber) return 1;
      // The number is put after the stem, not after the name tried before: "skin.olb",
      // "skin1.olb", "skin2.olb", and not "skin12.olb" for the third try.
      name = stem + std::to_wstring(n) + extension;
    }
    // The file is opened through the model's stream, the same object that was asked whether the
    // name exists, so both calls resolve the name in the same place.
    std::unique_ptr<SSystem::SFileInterface> file(
        stream->OpenFile(name.c_str(), SSystem::OpenCreate | SSystem::OpenWrite));
    if (file == nullptr) {
      SSystem::Trace("failed to create '%s' for texture.\n", UTF8Of(name).c_str());
      return 1;
    }
    MGLImageEncodeOptions options{};
    // Only the low 32 bits decide whether options are passed. If they are zero, the image writer
    // gets a null pointer.
    const bool withOption = static_cast<uint32_t>(encoderOption_) != 0;
    // Copies the raw bytes of the setting to the start of the options. The smaller of the two
    // sizes limits the copy, and option bytes beyond it keep their zero.
    if (withOption) std::memcpy(&options, &encoderOption_, std::min(sizeof options, sizeof encoderOption_));
    if (MGLImage::WriteImage(file.get(), texture, mime32.empty() ? nullptr : mime32.c_str(),
                             withOption ? &options : nullptr) != 0) {
      // A texture the model could not be read back with fails the save; the file made for it
      // (a new name, never an existing one) goes again.
      file.reset();
      // The file object is released before this call, since some platforms refuse to delete a file
      // that is still open.
      stream->DeleteFile(name.c_str());
      SSystem::Trace("failed to write '%s' for texture.\n", UTF8Of(name).c_str());
      return 1;
    }
    SXMLDocument *image = element.AddElement(L"image");
    if (image == nullptr) return 1;
    // The id is stored unchanged and src holds the name really used, so id "Skin" can point to
    // "skin1.olb". A reader must take the file name from src and not derive it from the id.
    image->SetAttrString(L"id", id);
    image->SetAttrString(L"src", name.c_str());
    image->SetAttrString(L"mime", mime.c_str());
  }
  return 0;
}

int32_t S3DStdXMLModelSaver::WriteMaterials(SXMLDocument &element, S3DModelBuffer *model) {
  S3DModelBuffer &owner = OwnerOf(model);
  // Materials and textures are taken from the same owner, so the library passed along is the one
  // WriteTextures has saved.
  owner.materialLibrary.WriteMaterialsXML(element, &owner.textureLibrary);
  return 0;
}

// Returns 1 if some mesh has a material that the library does not hold, but still writes the
// remaining meshes; WriteModel then gives up the save.
int32_t S3DStdXMLModelSaver::WriteMeshes(SXMLDocument &element, S3DModelBuffer *model) {
  S3DMaterialLibrary &materials = OwnerOf(model).materialLibrary;
  int32_t missing = 0;
  for (uint64_t mesh = 0; mesh < model->GetMeshRecordCount(); ++mesh) {
    const S3DModelMeshRecord *record = model->GetMeshRecord(mesh);
    if (record == nullptr) continue;
    const uint32_t type = record->primitiveType;
    // Primitive types 4 and 5 have tags of their own, and other types share the general one.
    SXMLDocument *item = element.AddElement(type == 4 ? L"indexed_triangle_list" : type == 5 ? L"triangle_strip" : L"primitive");
    if (item == nullptr) return 1;
    const int64_t materialIndex = materials.FindMaterial(record->material);
    if (materialIndex >= 0) {
      item->SetAttrString(L"material", materials.GetMaterialIdentityAt(static_cast<uint32_t>(materialIndex)));
    } else {
      missing = 1;
    }
    const uint64_t P = record->primitiveCount, V = record->vertexCount, E = record->extendedAttributeCount;
    item->SetAttrInteger(L"polygons", static_cast<int64_t>(P));
    item->SetAttrInteger(L"vertics", static_cast<int64_t>(V));
    item->SetAttrInteger(L"ex_attr_count", static_cast<int64_t>(E));
    item->SetAttrReal(L"sub_mesh_density", record->density);
    if (type == 0) item->SetAttrString(L"primitive_type", L"point");
    if (type == 4) item->SetAttrString(L"primitive_type", L"triangle");
    if (type == 2) item->SetAttrString(L"primitive_type", L"line");
    // The pools hold four floats per vertex, and first counts vertices, not floats. With first 10
    // and V 3 the text takes floats 40 to 42, 44 to 46 and 48 to 50, leaving out each fourth
    // value.
    const auto poolText = [&](const std::vector<float> &pool, int64_t first) {
      std::vector<float> xyz(static_cast<size_t>(V * 3), 0.0f);
      // The room left is found by subtraction, after first is known to lie within the pool, so a
      // large first cannot wrap the sum. A range outside the pool, or a negative index, leaves
      // zeros, and the list still has three numbers per vertex.
      if (first >= 0 && uint64_t(first) <= pool.size() / 4 && V <= pool.size() / 4 - uint64_t(first)) {
        for (uint64_t v = 0; v < V; ++v) {
          for (int a = 0; a < 3; ++a) xyz[v * 3 + a] = pool[(uint64_t(first) + v) * 4 + a];
        }
      }
      std::string text;
      AppendRealList(text, xyz.data(), xyz.size(), 3);
      return text;
    };
    AddText(*item, L"vertex", poolText(model->positionPool, record->positionIndex));
    AddText(*item, L"normal", poolText(model->normalPool, record->normalIndex));
    // Optional arrays are written only when they cover all vertices; a shorter one is left out
    // rather than read past its end. Four values per line make two vertices.
    if (V != 0 && record->texCoords.size() >= V * 2) {
      std::string text;
      AppendRealList(text, record->texCoords.data(), V * 2, 4);
      AddText(*item, L"uv_map", text);
    }
    if (V != 0 && record->colours.size() >= V * 2) {
      std::string text;
      AppendColourList(text, record->colours.data(), V);
      AddText(*item, L"color_map", text);
    }
    if (E > 0 && record->extendedData.size() >= E * V) {
      std::string text;
      // With E as the line length, each line holds the extended values of one vertex.
      AppendRealList(text, record->extendedData.data(), E * V, E);
      AddText(*item, L"ex_attr_elements", text);
    }
    // Types above 5 use entry 0, which keeps the lookup inside the table. k is the number of
    // indices one primitive takes.
    const uint64_t k = kModelVerticesPerPrimitive[type <= 5 ? type : 0];
    if (type != 5 && record->indices.size() >= k * P && k * P != 0) {
      std::string text;
      AppendIndexList(text, record->indices.data(), k * P);
      AddText(*item, L"indexed_list", text);
    }
    for (uint32_t h = 0; h < 4; ++h) {
      // The stated count is limited to the whole triangles really held: 10 stated triangles with
      // 24 indices give 8. The four lists become indexed_list1 to indexed_list4, and empty ones
      // are left out.
      const uint64_t triangles = std::min<uint64_t>(record->subListTriangles[h], record->subLists[h].size() / 3);
      if (triangles == 0) continue;
      std::string text;
      AppendIndexList(text, record->subLists[h].data(), triangles * 3);
      AddText(*item, (L"indexed_list" + std::to_wstring(h + 1)).c_str(), text);
    }
  }
  return missing;
}

int32_t S3DStdXMLModelSaver::WriteMeshGroups(SXMLDocument &element, S3DModelBuffer *model) {
  // Groups come from the owner, and each refers to its meshes by a first number and a count
  // instead of listing them.
  auto &groups = OwnerOf(model).groupTable;
  for (uint32_t i = 0; i < groups.GetCount(); ++i) {
    const auto *entry = groups.GetAt(i);
    SXMLDocument *item = element.AddElement(L"group_item");
    if (item == nullptr) return 1;
    item->SetAttrString(L"id", WideOf(entry->name).c_str());
    item->SetAttrInteger(L"first_mesh", entry->object.firstMesh);
    item->SetAttrInteger(L"mesh_count", entry->object.meshCount);
    item->SetAttrReal(L"center_x", entry->object.center[0]);
    item->SetAttrReal(L"center_y", entry->object.center[1]);
    item->SetAttrReal(L"center_z", entry->object.center[2]);
  }
  return 0;
}

int32_t S3DStdXMLModelSaver::WriteMorphMeshes(SXMLDocument &element, S3DModelBuffer *model) {
  auto &morphs = OwnerOf(model).morphMeshTable;
  for (uint32_t i = 0; i < morphs.GetCount(); ++i) {
    const auto *entry = morphs.GetAt(i);
    const S3DModelBuffer::MorphMesh *morph = entry->object.get();
    if (morph == nullptr) continue;
    SXMLDocument *item = element.AddElement(L"mesh");
    if (item == nullptr) return 1;
    const uint64_t V = morph->vertexCount;
    item->SetAttrString(L"id", WideOf(entry->name).c_str());
    item->SetAttrInteger(L"vertics", static_cast<int64_t>(V));
    // Drops the fourth float of each vertex. It makes no size check, so the caller must first make
    // sure that the array holds V * 4 values, as both calls below do.
    const auto xyz = [&](const std::vector<float> &four) {
      std::vector<float> out(static_cast<size_t>(V * 3));
      for (uint64_t v = 0; v < V; ++v) {
        for (int a = 0; a < 3; ++a) out[v * 3 + a] = four[v * 4 + a];
      }
      std::string text;
      AppendRealList(text, out.data(), out.size(), 3);
      return text;
    };
    if (V != 0 && morph->positions.size() >= V * 4) AddText(*item, L"vertex", xyz(morph->positions));
    if (V != 0 && morph->normals.size() >= V * 4) AddText(*item, L"normal", xyz(morph->normals));
    if (V != 0 && morph->texCoords.size() >= V * 2) {
      std::string text;
      AppendRealList(text, morph->texCoords.data(), V * 2, 4);
      AddText(*item, L"uv_map", text);
    }
    if (V != 0 && morph->colours.size() >= V * 2) {
      std::string text;
      AppendColourList(text, morph->colours.data(), V);
      AddText(*item, L"color_map", text);
    }
    if (V != 0 && morph->weights.size() >= V) {
      std::string text;
      AppendRealList(text, morph->weights.data(), V, 4);
      AddText(*item, L"weight_map", text);
    }
    // Mesh records name their morph targets, but the file stores the link the other way round, as
    // mesh numbers on the morph. If meshes 0 and 3 name this morph, the text is "0 3 ".
    std::string users;
    for (uint64_t mesh = 0; mesh < model->GetMeshRecordCount(); ++mesh) {
      const S3DModelMeshRecord *record = model->GetMeshRecord(mesh);
      if (record == nullptr) continue;
      for (const SSystem::SString &name : record->morphTargetNames) {
        if (name.Compare(WideOf(entry->name).c_str()) == 0) {
          users += std::to_string(mesh) + " ";
          // Leaving at the first match lists a mesh once, even if it names the same morph twice.
          break;
        }
      }
    }
    AddText(*item, L"rel_mesh", users);
  }
  return 0;
}

int32_t S3DStdXMLModelSaver::WriteMeshDivisions(SXMLDocument &element, S3DModelBuffer *model) {
  auto &divisions = OwnerOf(model).divisionTable;
  // Used for the morph targets of the whole division and again for those of each split mesh, so
  // both lists have the same form.
  const auto entries = [](SXMLDocument &parent, const std::vector<SSystem::SString> &names) {
    for (const SSystem::SString &name : names) {
      if (SXMLDocument *entry = parent.AddElement(L"entry")) entry->SetAttrString(L"morph_target", WideOf(name).c_str());
    }
  };
  for (uint32_t i = 0; i < divisions.GetCount(); ++i) {
    const auto *entry = divisions.GetAt(i);
    if (entry->object == nullptr) continue;
    SXMLDocument *item = element.AddElement(L"mesh");
    if (item == nullptr) return 1;
    item->SetAttrString(L"id", WideOf(entry->name).c_str());
    if (SXMLDocument *morph = item->AddElement(L"morph_entries")) entries(*morph, entry->object->morphTargets);
    for (const auto &split : entry->object->meshes) {
      SXMLDocument *mesh = item->AddElement(L"splitted_mesh");
      if (mesh == nullptr) return 1;
      mesh->SetAttrString(L"id", WideOf(split.name).c_str());
      entries(*mesh, split.morphTargets);
    }
  }
  return 0;
}

int32_t S3DStdXMLModelSaver::WriteBones(SXMLDocument &element, S3DModelBuffer *model, uint32_t mode) {
  // Bones are read from the model itself, not through OwnerOf, and so is the palette at the end.
  auto &bones = model->boneIndex;
  for (uint32_t i = 0; i < bones.GetCount(); ++i) {
    const auto *entry = bones.GetAt(i);
    S3DModelBoneSpace *bone = entry->object;
    if (bone == nullptr || ((mode & 1) != 0 && (bone->boneFlags & S3DModelBoneSpace::bonePhysics) == 0)) continue;
    SXMLDocument *item = element.AddElement(L"bone");
    if (item == nullptr) return 1;
    item->SetAttrString(L"id", WideOf(entry->name).c_str());
    // The base position; the bone offset belongs to poses and is not stored.
    item->SetAttrReal(L"x", bone->SpaceInfo::position[0]);
    item->SetAttrReal(L"y", bone->SpaceInfo::position[1]);
    item->SetAttrReal(L"z", bone->SpaceInfo::position[2]);
    item->SetAttrReal(L"handle_x", bone->boneHandle[0]);
    item->SetAttrReal(L"handle_y", bone->boneHandle[1]);
    item->SetAttrReal(L"handle_z", bone->boneHandle[2]);
    item->SetAttrString(L"flags", FlagText(bone->boneFlags, kBoneFlags).c_str());
    // Bit 0x200 has no name in kBoneFlags, so the flags attribute does not carry it. The presence
    // of this element is what tells a reader that the bit was set.
    if ((bone->boneFlags & 0x200) != 0) AddText(*item, L"original_matrix", MatrixText(bone->originalMatrix));
    if (SXMLDocument *ik = item->AddElement(L"ik_parameter")) {
      ik->SetAttrString(L"flags", FlagText(bone->ik.flags, kIKFlags).c_str());
      ik->SetAttrReal(L"weight", bone->ik.weight);
      ik->SetAttrReal(L"min_bent", bone->ik.minBent);
      ik->SetAttrReal(L"max_bent", bone->ik.maxBent);
      ik->SetAttrReal(L"bend_dir_x", bone->ik.bendDirection[0]);
      ik->SetAttrReal(L"bend_dir_y", bone->ik.bendDirection[1]);
      ik->SetAttrReal(L"bend_dir_z", bone->ik.bendDirection[2]);
    }
    if (SXMLDocument *physics = item->AddElement(L"phys_material")) {
      bone->physics.WriteXML(*physics);
      physics->SetAttrString(L"ref_id", WideOf(bone->physicsMaterialReference).c_str());
    }
    // The bone knows its parent by pointer only, so the index is searched for the entry that holds
    // this pointer and gives the name. A parent outside the index leaves the attribute out.
    if (const S3DModelBoneSpace *parent = bone->GetParentBone()) {
      for (uint32_t p = 0; p < bones.GetCount(); ++p) {
        if (bones.GetAt(p)->object == parent) {
          item->SetAttrString(L"parent", WideOf(bones.GetAt(p)->name).c_str());
          break;
        }
      }
    }
    if ((mode & 1) == 0) {
      SXMLDocument *maps = item->AddElement(L"weight_maps");
      // The weight map covers a window of the position pool. Window bounds, first and the argument
      // of GetValue are all vertex numbers in that pool, not offsets into the window.
      const uint64_t start = bone->weightMap.GetWindowStart();
      const uint64_t end = start + bone->weightMap.GetWindowLength();
      for (const auto &binding : bone->meshBindings) {
        const S3DModelMeshRecord *record = model->GetMeshRecord(binding.mesh);
        if (maps == nullptr || record == nullptr || record->positionIndex < 0) continue;
        const uint64_t first = static_cast<uint64_t>(record->positionIndex);
        const uint64_t V = record->vertexCount;
        // The mesh must lie wholly inside the window. For a window of 100 to 150 and a mesh
        // starting at 120, 30 vertices pass and 40 are skipped. Subtracting first from end, once
        // first is known not to exceed it, avoids overflow.
        if (first < start || first > end || V > end - first) continue;
        std::vector<float> weights(static_cast<size_t>(V));
        bool any = false;
        for (uint64_t v = 0; v < V; ++v) {
          weights[v] = bone->weightMap.GetValue(first + v);
          any = any || weights[v] != 0.0f;
        }
        // A mesh on which this bone has only zero weights gets no map, which keeps the file small.
        if (!any) continue;
        SXMLDocument *map = maps->AddElement(L"weight_map");
        if (map == nullptr) continue;
        map->SetAttrInteger(L"target_mesh", static_cast<int64_t>(binding.mesh));
        map->SetAttrInteger(L"count", static_cast<int64_t>(V));
        map->SetAttrString(L"inv_mesh_matrix", WideText(MatrixText(binding.inverseMeshMatrix)).c_str());
        map->SetAttrString(L"rel_mesh_matrix", WideText(MatrixText(binding.relativeMeshMatrix)).c_str());
        std::string text;
        AppendRealList(text, weights.data(), V, 5);
        map->AddTextElement(WideText(text).c_str());
      }
    }
    if (!bone->effectiveBones.empty()) {
      SXMLDocument *list = item->AddElement(L"phys_effecive_bones");
      for (const auto &effective : bone->effectiveBones) {
        SXMLDocument *entryElement = list != nullptr ? list->AddElement(L"effecive_bone") : nullptr;
        if (entryElement == nullptr) continue;
        entryElement->SetAttrString(L"bone", WideOf(effective.name).c_str());
        entryElement->SetAttrReal(L"weight", effective.weight);
      }
    }
  }
  // The palette is stored inside the bones section, after the bones and in both modes. Its element
  // is added even when the palette is empty.
  SXMLDocument *palette = element.AddElement(L"phys_material_palette");
  if (palette == nullptr) return 1;
  for (uint32_t i = 0; i < model->physMaterialPalette.GetCount(); ++i) {
    const auto *entry = model->physMaterialPalette.GetAt(i);
    if (entry->object == nullptr) continue;
    SXMLDocument *item = palette->AddElement(L"phys_material");
    if (item == nullptr) return 1;
    item->SetAttrString(L"id", WideOf(entry->name).c_str());
    entry->object->WriteXML(*item);
  }
  return 0;
}

int32_t S3DStdXMLModelSaver::WriteMarkers(SXMLDocument &element, S3DModelBuffer *model) {
  model->WriteMarkersXML(element);
  return 0;
}

int32_t S3DStdXMLModelSaver::WriteClothEntries(SXMLDocument &, S3DModelBuffer *) { return 0; }

int32_t S3DStdXMLModelSaver::WritePoses(SXMLDocument &element, S3DModelBuffer *model) {
  // Poses belong to the owner, so a model with a shared source saves the source's poses.
  OwnerOf(model).poseLibrary.SaveLibraryXML(element);
  return 0;
}

// Adds nothing to the section. WriteModel calls it through the virtual table, so a subclass can
// fill the element by overriding it.
int32_t S3DStdXMLModelSaver::WriteExtensions(SXMLDocument &, S3DModelBuffer *) { return 0; }

}  // namespace MovenaGL
