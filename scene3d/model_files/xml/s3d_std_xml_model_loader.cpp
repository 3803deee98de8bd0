/*
 * Reads the XML model format into an S3DModelBuffer. ReadModel parses the whole stream into a
 * document, finds the model element and passes it to ReadModelElement, which runs one method per
 * section in a fixed order, whatever order the file has them in. That order matters: materials use
 * the textures, meshes look up their material, and morph meshes and bone weights refer to meshes
 * by index. Textures, materials, groups and poses go to the model returned by OwnerOf, the rest to
 * the model itself. Methods return 0 for success, and budget_ limits what counts in the file can
 * allocate.
 */
#include "scene3d/model_files/xml/s3d_std_xml_model_loader.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/model/s3d_bone_weight_merge.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model_files/binary/s3d_chunk_reading.h"
#include "scene3d/model_files/s3d_model_format_table.h"
#include "scene3d/model_files/xml/s3d_xml_model_text.h"
#include "system/file/s_file_interface.h"
#include "system/platform/trace.h"
#include "system/string/s_string_array.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

using model_files::WideOf;
using namespace xml_model;
using SSystem::SXMLDocument;

namespace {

constexpr uint64_t kOpenForReading = 18;

// A model with a sharedSource keeps no libraries of its own as far as this reader goes: textures,
// materials, groups and poses are written to and looked up in the source.
S3DModelBuffer &OwnerOf(S3DModelBuffer *model) {
  return model->sharedSource != nullptr ? *model->sharedSource : *model;
}

const SXMLDocument *Child(const SXMLDocument &element, const wchar_t *tag) {
  return element.FindElement(SXMLDocument::xmlTag, tag);
}

// An attribute's text as the model keeps it: the tables take names as terminated texts, so a
// NUL inside ends the name here too (a name that starts with one is empty, as the writer would
// write it).
std::wstring AttrText(const SXMLDocument &element, const wchar_t *name) {
  // A missing attribute and an empty one give the same empty text, so callers that skip on an
  // empty id skip both.
  const SSystem::SString *text = element.FindAttrText(name);
  if (text == nullptr) return std::wstring();
  std::wstring wide = WideOf(*text);
  // Cuts the text at its first NUL: five characters "ab", NUL, "cd" come out as "ab".
  wide.resize(std::wcslen(wide.c_str()));
  return wide;
}

// Numbers of a list element's one text child, as floats, into `count` slots (short lists leave
// zeros); false when the element has no text.
bool ReadFloats(const SXMLDocument *element, std::vector<float> &out, uint64_t count) {
  const SSystem::SString *text = SoleText(element);
  if (text == nullptr || text->GetLength() == 0) return false;
  const std::vector<double> values = ReadNumbers(text->GetText(), text->GetLength(), count);
  // The slots are zeroed first, so three numbers for a count of 6 leave the last three at 0. The
  // copy loop has no bound of its own and relies on ReadNumbers stopping at count.
  out.assign(static_cast<size_t>(count), 0.0f);
  for (size_t i = 0; i < values.size(); ++i) out[i] = static_cast<float>(values[i]);
  return true;
}

// xyz triples widened to the pool's four floats (w 0).
void Widen(std::vector<float> &xyz, uint64_t vertices) {
  std::vector<float> out(static_cast<size_t>(vertices * 4), 0.0f);
  // Two vertices 1 2 3 4 5 6 become 1 2 3 0 4 5 6 0. The second condition stops at the last whole
  // triple, so a list shorter than the vertex count leaves the remaining vertices at zero.
  for (uint64_t v = 0; v < vertices && v * 3 + 2 < xyz.size(); ++v) {
    std::copy(xyz.begin() + static_cast<ptrdiff_t>(v * 3), xyz.begin() + static_cast<ptrdiff_t>(v * 3 + 3),
              out.begin() + static_cast<ptrdiff_t>(v * 4));
  }
  xyz.swap(out);
}

bool ReadColourPairs(const SXMLDocument *element, std::vector<uint32_t> &out, uint64_t vertices) {
  const SSystem::SString *text = SoleText(element);
  if (text == nullptr || text->GetLength() == 0) return false;
  // Each vertex has two colours, so the list is read and padded to twice the vertex count; missing
  // colours are 0.
  out = ReadColours(text->GetText(), text->GetLength(), vertices * 2);
  out.resize(static_cast<size_t>(vertices * 2), 0);
  return true;
}

std::vector<uint32_t> ReadIndices(const SXMLDocument *element, uint64_t limit) {
  std::vector<uint32_t> out;
  const SSystem::SString *text = SoleText(element);
  if (text == nullptr || text->GetLength() == 0) return out;
  for (double value : ReadNumbers(text->GetText(), text->GetLength(), limit)) {
    // A negative, too large or NaN number cannot be cast to uint32_t with a defined result, so it
    // becomes UINT32_MAX, an index past the end of a mesh's vertices. A fraction is cut off: 2.7
    // gives 2.
    out.push_back(value >= 0 && value < 4294967296.0 ? static_cast<uint32_t>(value) : UINT32_MAX);
  }
  return out;
}

// A path that stays beside the model file: relative, with no ".." part.
bool IsConfinedPath(const std::wstring &path) {
  // Refuses rooted paths, and any colon, which covers drive letters and scheme prefixes.
  if (path.empty() || path[0] == L'/' || path[0] == L'\\' || path.find(L':') != std::wstring::npos) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of(L"/\\", start);
    if (end == std::wstring::npos) end = path.size();
    // Compares whole parts between slashes of either kind: "a/../b.png" is refused, but
    // "..a/b.png" passes because its first part is not exactly "..".
    if (path.compare(start, end - start, L"..") == 0) return false;
    // After the last part this is one more than the path's size, which ends the loop. A trailing
    // slash gives one last empty part, which passes.
    start = end + 1;
  }
  return true;
}

}  // namespace

bool S3DStdXMLModelLoader::IsSupportedExtension(const wchar_t *extension) const {
  return IsSameFormatName(extension, L"xmlmdf");
}

bool S3DStdXMLModelLoader::IsSupportedMIME(const wchar_t *mimeType) const {
  return IsSameFormatName(mimeType, L"application/x-xmlmdf");
}

// Charges an allocation to the read's budget before it is made. Comparing first keeps the unsigned
// subtraction from wrapping, and a refused charge leaves the budget as it was.
bool S3DStdXMLModelLoader::Spend(uint64_t values) {
  if (values > budget_) return false;
  budget_ -= values;
  return true;
}

int32_t S3DStdXMLModelLoader::ReadModel(S3DModelBuffer *model, SSystem::SFileInterface *stream) {
  if (model == nullptr || stream == nullptr) return 1;
  const uint64_t length = stream->GetLength();
  // The budget grows with the file's size, so a short file cannot claim huge arrays through its
  // count attributes. The limit is tested by division, since the product itself could overflow; a
  // length too large for it gets UINT64_MAX.
  budget_ = length > (UINT64_MAX - kValueFloor) / kValuesPerFileByte ? UINT64_MAX
                                                                       : length * kValuesPerFileByte + kValueFloor;
  SXMLDocument document;
  if (document.ReadDocument(stream, &document, -1) != 0) return 1;
  // The parsed document may itself be the model element or may hold it as a child; both are
  // accepted.
  const SXMLDocument *root = document.type == SXMLDocument::xmlTag && SSystem::IsXmlTag(&document, L"model")
                                 ? &document
                                 : Child(document, L"model");
  if (root == nullptr) return 1;
  // Done only once a model element has been found, so a stream that does not parse leaves the
  // model untouched.
  if (model->sharedSource != nullptr) model->ClearBuffer();
  return ReadModelElement(model, *root, stream);
}

int32_t S3DStdXMLModelLoader::ReadModelElement(S3DModelBuffer *model, const SXMLDocument &element,
                                               SSystem::SFileInterface *stream) {
  int32_t result = 0;
  // Textures are read apart from the table below because they need the stream, to open image files
  // relative to the model. They come first because the materials are given the texture library.
  if (const SXMLDocument *section = Child(element, L"textures")) result = ReadTextures(model, *section, stream);
  if (result != 0) return result;
  struct Section {
    const wchar_t *tag;
    int32_t (S3DStdXMLModelLoader::*read)(S3DModelBuffer *, const SXMLDocument &);
  };
  // The order of the rows is the order of reading. Materials must stay ahead of meshes, and meshes
  // ahead of morph meshes and bones, because those look up what the earlier rows have added.
  static const Section kSections[] = {
      {L"materials", &S3DStdXMLModelLoader::ReadMaterials},   {L"meshs", &S3DStdXMLModelLoader::ReadMeshes},
      {L"mesh_group", &S3DStdXMLModelLoader::ReadMeshGroups}, {L"morph_meshs", &S3DStdXMLModelLoader::ReadMorphMeshes},
      {L"mesh_div", &S3DStdXMLModelLoader::ReadMeshDivisions}, {L"bones", &S3DStdXMLModelLoader::ReadBones},
      {L"markers", &S3DStdXMLModelLoader::ReadMarkers},       {L"cloth_entries", &S3DStdXMLModelLoader::ReadClothEntries},
      {L"poses", &S3DStdXMLModelLoader::ReadPoses},
  };
  for (const Section &entry : kSections) {
    const SXMLDocument *section = Child(element, entry.tag);
    if (section == nullptr) continue;
    result = (this->*entry.read)(model, *section);
    // The first failure ends the read with nothing undone: sections read before it stay in the
    // model, so a caller that gets a nonzero result holds a partly filled one.
    if (result != 0) return result;
  }
  if (const SXMLDocument *meta = Child(element, L"meta_info")) model->metaInfo.CopyFrom(*meta);
  if (const SXMLDocument *scene = Child(element, L"scene")) model->sceneInfo.CopyFrom(*scene);
  if (const SXMLDocument *extensions = Child(element, L"extensions")) {
    for (uint32_t i = 0; i < extensions->GetChildCount(); ++i) {
      if (const SXMLDocument *child = extensions->GetChildAt(i)) {
        result = ReadExtension(model, *child);
        if (result != 0) return result;
      }
    }
  }
  return 0;
}

int32_t S3DStdXMLModelLoader::ReadTextures(S3DModelBuffer *model, const SXMLDocument &section,
                                           SSystem::SFileInterface *stream) {
  S3DTextureLibrary &library = OwnerOf(model).textureLibrary;
  for (uint32_t i = 0; i < section.GetChildCount(); ++i) {
    const SXMLDocument *image = section.GetChildAt(i);
    if (!SSystem::IsXmlTag(image, L"image")) continue;
    const std::wstring id = AttrText(*image, L"id");
    const std::wstring src = AttrText(*image, L"src");
    const std::wstring mime = AttrText(*image, L"mime");
    // Texture paths come from the file: only what lies beside the model, or what the process's
    // open chain confines, is opened.
    std::unique_ptr<SSystem::SFileInterface> file;
    // A src that is refused here, an empty one included, leaves file null and is then reported
    // like one that cannot be opened, which fails the whole load.
    if (IsConfinedPath(src)) {
      file.reset(stream->OpenFile(src.c_str(), kOpenForReading));
      // The stream gets the first try, so a file found through it wins over one the process-wide
      // OpenFile would find.
      if (file == nullptr) file.reset(SSystem::OpenFile(src.c_str(), kOpenForReading));
    }
    if (file == nullptr) {
      SSystem::Trace("falied to open '%s' for texture.\n", UTF8Of(src).c_str());
      return 1;
    }
    auto texture = std::make_unique<MGLImage>();
    const std::u32string mimeText(mime.begin(), mime.end());
    if (texture->ReadImage(file.get(), mime.empty() ? nullptr : mimeText.c_str(), 0) != 0) {
      SSystem::Trace("falied to read '%s' for texture.\n", UTF8Of(src).c_str());
      return 1;
    }
    texture->NormalizeToTexture(0);
    // The library takes the image over from the unique_ptr here; on the error returns above, the
    // unique_ptr still owns and deletes it.
    library.AddTexture(id.c_str(), texture.release());
  }
  return 0;
}

int32_t S3DStdXMLModelLoader::ReadMaterials(S3DModelBuffer *model, const SXMLDocument &section) {
  S3DModelBuffer &owner = OwnerOf(model);
  owner.materialLibrary.ReadMaterialsXML(section, &owner.textureLibrary);
  return 0;
}

int32_t S3DStdXMLModelLoader::ReadMeshes(S3DModelBuffer *model, const SXMLDocument &section) {
  for (uint32_t i = 0; i < section.GetChildCount(); ++i) {
    const SXMLDocument *element = section.GetChildAt(i);
    // Only these three tags count as meshes. Other children are passed over without taking up a
    // mesh index.
    if (!SSystem::IsXmlTag(element, L"triangle_strip") && !SSystem::IsXmlTag(element, L"indexed_triangle_list") &&
        !SSystem::IsXmlTag(element, L"primitive")) {
      continue;
    }
    const int32_t result = ReadMesh(model, *element);
    if (result != 0) return result;
  }
  return 0;
}

int32_t S3DStdXMLModelLoader::ReadMesh(S3DModelBuffer *model, const SXMLDocument &element) {
  const std::wstring materialId = AttrText(element, L"material");
  // The lookup needs the materials section to have been read already. A mesh whose material is
  // unknown fails the file, since leaving it out would shift the index of each mesh after it.
  S3DMaterial *material = OwnerOf(model).materialLibrary.GetMaterialAs(materialId.c_str());
  if (material == nullptr) {
    SSystem::Trace("not found '%s' material.\n", UTF8Of(materialId).c_str());
    return 1;
  }
  const int64_t p = element.GetAttrInteger(L"polygons", 0);
  const int64_t v = element.GetAttrInteger(L"vertics", 0);
  const int64_t e = element.GetAttrInteger(L"ex_attr_count", 0);
  // The signs are checked before the casts, and the upper limits before the counts are multiplied
  // with each other below.
  if (p < 0 || v < 0 || e < 0 || uint64_t(v) > S3DModelBuffer::kMaxMeshVertices ||
      uint64_t(p) > S3DModelBuffer::kMaxMeshIndices || uint64_t(e) > S3DModelBuffer::kMaxMeshIndices) {
    return 1;
  }
  const uint64_t P = uint64_t(p), V = uint64_t(v), E = uint64_t(e);
  const bool strip = SSystem::IsXmlTag(&element, L"triangle_strip");
  const bool primitive = SSystem::IsXmlTag(&element, L"primitive");
  const SXMLDocument::NameValueEntry kTypes[] = {{L"point", 0}, {L"line", 2}, {L"triangle", 4}, {nullptr, 0}};
  // A primitive takes its type from the attribute, with 4 (triangle) as the fallback value; a
  // strip is 5 and an indexed list 4. The number also selects the entry for vertices per
  // primitive.
  const int64_t type = primitive ? element.GetAttrEnum(L"primitive_type", kTypes, 4) : (strip ? 5 : 4);
  const uint32_t k = kModelVerticesPerPrimitive[type];
  // Every array is sized from counts in the file: the read's budget bounds them all.
  if (!Spend(V * 16) || !Spend(P * 3) || !Spend(E * V)) return 1;
  std::vector<float> positions, normals, texCoords, extended;
  std::vector<uint32_t> colours;
  // Positions are passed to the model in every case, so a missing list becomes zeros. Normals,
  // texture coordinates and colours are optional and are passed as null when absent.
  if (!ReadFloats(Child(element, L"vertex"), positions, V * 3)) positions.assign(static_cast<size_t>(V * 3), 0.0f);
  Widen(positions, V);
  const bool hasNormals = ReadFloats(Child(element, L"normal"), normals, V * 3);
  if (hasNormals) Widen(normals, V);
  const bool hasTexCoords = ReadFloats(Child(element, L"uv_map"), texCoords, V * 2);
  const bool hasColours = ReadColourPairs(Child(element, L"color_map"), colours, V);
  const bool hasExtended = E * V > 0 && ReadFloats(Child(element, L"ex_attr_elements"), extended, E * V);
  const float *n = hasNormals ? normals.data() : nullptr;
  const float *t = hasTexCoords ? texCoords.data() : nullptr;
  const uint32_t *c = hasColours ? colours.data() : nullptr;
  // The index the new mesh will get if the model accepts it. It is used for the check after adding
  // and for the calls that complete the mesh.
  const uint64_t mesh = model->GetMeshRecordCount();
  if (strip) {
    // A strip of P triangles uses P + 2 vertices: 3 triangles need 5. With fewer, the strip would
    // run past the vertex arrays.
    if (V < P + 2) return 1;
    model->AddTriangleStrip(material, 0, static_cast<uint32_t>(P), positions.data(), n, t, c);
  } else {
    std::vector<uint32_t> indices;
    if (P > 0) indices = ReadIndices(Child(element, L"indexed_list"), P * 3);
    // A mesh without polygons is what the model itself writes for one (an empty list): it
    // reads back as such, so the meshes after it keep their places.
    if (indices.empty() && P > 0) return 1;
    // Pads a short list with index 0, so P = 2 with four indices present still gives six entries.
    // This keeps the array as long as the count passed with it.
    indices.resize(static_cast<size_t>(P * 3), 0);
    // An empty vector may return null from data(), so a mesh without polygons gets one unused
    // entry to point at.
    if (indices.empty()) indices.push_back(0);
    if (primitive) {
      model->AddIndexedPrimitiveList(material, 0, static_cast<int32_t>(type), k * P, V, positions.data(), n, t, c,
                                     indices.data());
    } else {
      model->AddIndexedTriangleList(material, 0, static_cast<uint32_t>(P), static_cast<uint32_t>(V), positions.data(),
                                    n, t, c, indices.data());
    }
  }
  // Later sections name meshes by their place in the file: a mesh the model refused (an index
  // past its vertices) fails the file rather than shifting them.
  if (model->GetMeshRecordCount() != mesh + 1) return 1;
  if (!strip) {
    for (uint32_t h = 0; h < 4; ++h) {
      // Builds the tags indexed_list1 to indexed_list4 for h = 0 to 3.
      const wchar_t tag[] = {L'i', L'n', L'd', L'e', L'x', L'e', L'd', L'_', L'l', L'i', L's', L't',
                             static_cast<wchar_t>(L'1' + h), 0};
      std::vector<uint32_t> sub = ReadIndices(Child(element, tag), P * 3);
      // Only whole triangles are passed on: seven indices give two triangles and the last index is
      // dropped. A missing or empty list gives 0 and leaves that level alone.
      const uint64_t triangles = sub.size() / 3;
      if (triangles != 0) model->UpdateSubIndexedTriangleList(static_cast<int64_t>(mesh), h, 0, triangles, sub.data());
    }
    model->SetSubMeshDensity(static_cast<int64_t>(mesh), -1,
                             static_cast<float>(element.GetAttrReal(L"sub_mesh_density", 4.0)));
  }
  if (hasExtended) {
    model->SetExtendVertexAttribute(static_cast<int64_t>(mesh), E, V, extended.data());
  }
  return 0;
}

int32_t S3DStdXMLModelLoader::ReadMeshGroups(S3DModelBuffer *model, const SXMLDocument &section) {
  S3DModelBuffer &owner = OwnerOf(model);
  for (uint32_t i = 0; i < section.GetChildCount(); ++i) {
    const SXMLDocument *item = section.GetChildAt(i);
    if (!SSystem::IsXmlTag(item, L"group_item")) continue;
    const std::wstring id = AttrText(*item, L"id");
    // Groups are stored by name, so an item without an id is skipped and the load goes on.
    if (id.empty()) continue;
    S3DModelBuffer::GroupRecord group;
    group.firstMesh = static_cast<int32_t>(item->GetAttrInteger(L"first_mesh", 0));
    group.meshCount = static_cast<int32_t>(item->GetAttrInteger(L"mesh_count", 0));
    group.center[0] = item->GetAttrReal(L"center_x", 0);
    group.center[1] = item->GetAttrReal(L"center_y", 0);
    group.center[2] = item->GetAttrReal(L"center_z", 0);
    owner.InsertGroup(id.c_str(), group);
  }
  return 0;
}

int32_t S3DStdXMLModelLoader::ReadMorphMeshes(S3DModelBuffer *model, const SXMLDocument &section) {
  for (uint32_t i = 0; i < section.GetChildCount(); ++i) {
    const SXMLDocument *element = section.GetChildAt(i);
    if (!SSystem::IsXmlTag(element, L"mesh")) continue;
    const std::wstring id = AttrText(*element, L"id");
    if (id.empty()) continue;
    const int64_t v = element->GetAttrInteger(L"vertics", 0);
    // 13 values a vertex: positions 4 and normals 4 once widened, texture coordinates 2, colours 2
    // and weight 1. The charge comes before the record is created, so a refusal leaves nothing
    // allocated.
    if (v < 0 || uint64_t(v) > S3DModelBuffer::kMaxMeshVertices || !Spend(uint64_t(v) * 13)) return 1;
    const uint64_t V = uint64_t(v);
    auto *morph = new S3DModelBuffer::MorphMesh;
    morph->vertexCount = V;
    // The rest of the loop fills the arrays through the pointer just registered, so the registered
    // object has to stay alive until the loop moves on.
    model->RegisterMeshName(id.c_str(), morph);
    if (!ReadFloats(Child(*element, L"vertex"), morph->positions, V * 3)) morph->positions.assign(V * 3, 0.0f);
    Widen(morph->positions, V);
    // An absent optional list leaves its vector empty, which tells it apart from one filled with
    // zeros. Widening is therefore done only when normals were read.
    if (ReadFloats(Child(*element, L"normal"), morph->normals, V * 3)) Widen(morph->normals, V);
    ReadFloats(Child(*element, L"uv_map"), morph->texCoords, V * 2);
    ReadColourPairs(Child(*element, L"color_map"), morph->colours, V);
    ReadFloats(Child(*element, L"weight_map"), morph->weights, V);
    const SSystem::SString *rel = SoleText(Child(*element, L"rel_mesh"));
    // A morph mesh without rel_mesh stays registered under its name but is not linked to any mesh.
    if (rel == nullptr) continue;
    SSystem::SString name;
    name.AssignWide(id.c_str());
    for (double index : ReadNumbers(rel->GetText(), rel->GetLength(), UINT64_MAX)) {
      // Links to meshes that do not exist are skipped without failing: with three meshes, "0 2 5"
      // links 0 and 2. The test is made on the double, before the cast to an unsigned index.
      if (index < 0 || index >= double(model->GetMeshRecordCount())) continue;
      if (S3DModelMeshRecord *record = model->GetMeshRecord(static_cast<uint64_t>(index))) {
        record->morphTargetNames.push_back(name);
      }
    }
  }
  // Runs once, after the loop, when the morph meshes are registered and the target names have been
  // added to the mesh records.
  model->ApplyMorphTargets();
  return 0;
}

int32_t S3DStdXMLModelLoader::ReadMeshDivisions(S3DModelBuffer *model, const SXMLDocument &section) {
  // Collects the morph_target names of the entry children, for the division as a whole and for its
  // split meshes. Entries without the attribute are left out.
  const auto entries = [](const SXMLDocument &parent, std::vector<SSystem::SString> &out) {
    for (uint32_t i = 0; i < parent.GetChildCount(); ++i) {
      const SXMLDocument *entry = parent.GetChildAt(i);
      if (!SSystem::IsXmlTag(entry, L"entry")) continue;
      if (const SSystem::SString *target = entry->FindAttrText(L"morph_target")) out.push_back(*target);
    }
  };
  for (uint32_t i = 0; i < section.GetChildCount(); ++i) {
    const SXMLDocument *element = section.GetChildAt(i);
    if (!SSystem::IsXmlTag(element, L"mesh")) continue;
    auto *division = new S3DModelBuffer::Division;
    model->SetMeshDivision(AttrText(*element, L"id").c_str(), division);
    if (const SXMLDocument *morph = Child(*element, L"morph_entries")) entries(*morph, division->morphTargets);
    for (uint32_t j = 0; j < element->GetChildCount(); ++j) {
      const SXMLDocument *split = element->GetChildAt(j);
      // A split mesh is stored by name, so one without an id attribute is skipped. An id that is
      // present but empty is kept.
      if (!SSystem::IsXmlTag(split, L"splitted_mesh") || split->FindAttrText(L"id") == nullptr) continue;
      S3DModelBuffer::Division::SplitMesh mesh;
      mesh.name = *split->FindAttrText(L"id");
      entries(*split, mesh.morphTargets);
      division->meshes.push_back(std::move(mesh));
    }
  }
  return 0;
}

// Shared by ReadBones, for a bone just made, and ReadBoneParameters, for one already in the model.
// Flags and effective bones are replaced on each call, while the matrix, IK and physics values
// change only if their element is present.
void S3DStdXMLModelLoader::ReadBoneElementParameters(S3DModelBoneSpace *bone, const SXMLDocument &element) {
  bone->boneFlags = ReadFlags(element.FindAttrText(L"flags"), kBoneFlags);
  if (const SXMLDocument *matrix = Child(element, L"original_matrix")) {
    ParseMatrixText(FirstText(matrix), bone->originalMatrix);
    // Marks the bone as having an original matrix. It must follow the assignment from the flags
    // attribute, which would overwrite the bit.
    bone->boneFlags |= 0x200;
  }
  if (const SXMLDocument *ik = Child(element, L"ik_parameter")) {
    bone->ik.flags = ReadFlags(ik->FindAttrText(L"flags"), kIKFlags);
    // An ik_parameter element resets the whole set: attributes it lacks take the defaults here,
    // such as a bend range of 0 to 180, not the bone's earlier values.
    bone->ik.weight = static_cast<float>(ik->GetAttrReal(L"weight", 1.0));
    bone->ik.minBent = static_cast<float>(ik->GetAttrReal(L"min_bent", 0.0));
    bone->ik.maxBent = static_cast<float>(ik->GetAttrReal(L"max_bent", 180.0));
    bone->ik.bendDirection[0] = static_cast<float>(ik->GetAttrReal(L"bend_dir_x", 0.0));
    bone->ik.bendDirection[1] = static_cast<float>(ik->GetAttrReal(L"bend_dir_y", 0.0));
    bone->ik.bendDirection[2] = static_cast<float>(ik->GetAttrReal(L"bend_dir_z", 0.0));
  }
  if (const SXMLDocument *physics = Child(element, L"phys_material")) {
    S3DPhysMaterialParam material;
    material.ReadXML(*physics);
    bone->physics = material;
    bone->physicsMaterialReference.AssignWide(AttrText(*physics, L"ref_id").c_str());
  }
  // Cleared even when the element has no list, so reading the parameters again does not append to
  // the old entries.
  bone->effectiveBones.clear();
  if (const SXMLDocument *list = Child(element, L"phys_effecive_bones")) {
    for (uint32_t i = 0; i < list->GetChildCount(); ++i) {
      const SXMLDocument *entry = list->GetChildAt(i);
      if (!SSystem::IsXmlTag(entry, L"effecive_bone")) continue;
      S3DModelBoneSpace::EffectiveBone effective;
      effective.name.AssignWide(AttrText(*entry, L"bone").c_str());
      effective.weight = entry->GetAttrReal(L"weight", 0.0);
      bone->effectiveBones.push_back(std::move(effective));
    }
  }
}

// The palette sits inside the bones section, so both bone readers call this at their end. A
// section without one leaves the model's materials as they are.
void S3DStdXMLModelLoader::ReadPalette(S3DModelBuffer *model, const SXMLDocument &section) {
  const SXMLDocument *palette = Child(section, L"phys_material_palette");
  if (palette == nullptr) return;
  for (uint32_t i = 0; i < palette->GetChildCount(); ++i) {
    const SXMLDocument *entry = palette->GetChildAt(i);
    if (!SSystem::IsXmlTag(entry, L"phys_material")) continue;
    S3DPhysMaterialParam material;
    material.ReadXML(*entry);
    model->SetPhysMaterial(AttrText(*entry, L"id").c_str(), material);
  }
}

int32_t S3DStdXMLModelLoader::ReadBones(S3DModelBuffer *model, const SXMLDocument &section) {
  // Holds a parent by name until the loop is done, because a bone may be listed before its parent.
  struct PendingParentLink {
    S3DModelBoneSpace *bone;
    std::wstring parent;
  };
  std::vector<PendingParentLink> links;
  for (uint32_t i = 0; i < section.GetChildCount(); ++i) {
    const SXMLDocument *element = section.GetChildAt(i);
    if (!SSystem::IsXmlTag(element, L"bone")) continue;
    const std::wstring id = AttrText(*element, L"id");
    if (id.empty()) continue;
    auto *bone = new S3DModelBoneSpace;
    model->RegisterBoneName(id.c_str(), bone);
    const double base[3] = {element->GetAttrReal(L"x", 0), element->GetAttrReal(L"y", 0),
                            element->GetAttrReal(L"z", 0)};
    bone->SetPosition(base);
    bone->boneHandle[0] = element->GetAttrReal(L"handle_x", 0);
    bone->boneHandle[1] = element->GetAttrReal(L"handle_y", 0);
    bone->boneHandle[2] = element->GetAttrReal(L"handle_z", 0);
    ReadBoneElementParameters(bone, *element);
    // Recorded before the weight maps are looked at, so a bone that leaves the loop early for lack
    // of weights still gets its parent.
    links.push_back({bone, AttrText(*element, L"parent")});
    std::vector<S3DBoneWeightMap> maps;
    if (const SXMLDocument *list = Child(*element, L"weight_maps")) {
      for (uint32_t j = 0; j < list->GetChildCount(); ++j) {
        const SXMLDocument *entry = list->GetChildAt(j);
        if (!SSystem::IsXmlTag(entry, L"weight_map")) continue;
        const SSystem::SString *text = FirstText(entry);
        if (text == nullptr) continue;
        const int64_t mesh = entry->GetAttrInteger(L"target_mesh", 0);
        const int64_t count = entry->GetAttrInteger(L"count", 0);
        // A map with a negative mesh index or no positive count is dropped, and the bone keeps its
        // other maps.
        if (mesh < 0 || count <= 0) continue;
        S3DBoneWeightMap map;
        map.mesh = static_cast<uint64_t>(mesh);
        ParseMatrixText(entry->FindAttrText(L"inv_mesh_matrix"), map.inverseMeshMatrix);
        ParseMatrixText(entry->FindAttrText(L"rel_mesh_matrix"), map.relativeMeshMatrix);
        // Only the weights present are kept, so the text bounds the array.
        for (double w : ReadNumbers(text->GetText(), text->GetLength(), uint64_t(count))) {
          map.weights.push_back(static_cast<float>(w));
        }
        if (const S3DModelMeshRecord *record = model->GetMeshRecord(map.mesh)) {
          // Trims weights beyond the mesh's vertices: a count of 10 on a mesh of 8 vertices keeps
          // 8. A map for a mesh that does not exist is not trimmed here, and gets no binding
          // below.
          if (map.weights.size() > record->vertexCount) map.weights.resize(record->vertexCount);
        }
        maps.push_back(std::move(map));
      }
    }
    S3DMergedBoneWeights merged;
    // A bone without usable weights is still attached to the model, but has no weight map or mesh
    // bindings.
    if (!MergeBoneWeightMaps(merged, *model, maps) || merged.weights.empty()) {
      bone->AttachModelBuffer(model);
      continue;
    }
    bone->BindWeightMap(model, merged.positionStart, merged.normalStart, merged.weights.size(), merged.weights.data());
    for (const S3DBoneWeightMap &map : maps) {
      if (model->GetMeshRecord(map.mesh) != nullptr) {
        bone->SetMeshBinding(map.mesh, map.inverseMeshMatrix, map.relativeMeshMatrix);
      }
    }
  }
  // Parents are found once every bone exists; the scene graph refuses a loop.
  for (const PendingParentLink &link : links) {
    // An empty parent name puts the bone under the skeleton root. A name that matches no bone
    // leaves it without a parent from this loop, and the load goes on.
    S3DScene::Space *parent = link.parent.empty() ? &model->skeletonRoot : model->FindBone(link.parent.c_str());
    if (parent != nullptr) parent->AddChildSpace(link.bone);
  }
  // Comes after the loops, since it needs the weights bound for the whole set of bones.
  model->BuildBoneWeights();
  ReadPalette(model, section);
  return 0;
}

// Updates bones the model already has, found by id; unknown ids are skipped and no bone is
// created. Positions, handles, parents and weight maps are not read here, so the skeleton keeps
// its shape.
int32_t S3DStdXMLModelLoader::ReadBoneParameters(S3DModelBuffer *model, const SXMLDocument &section) {
  for (uint32_t i = 0; i < section.GetChildCount(); ++i) {
    const SXMLDocument *element = section.GetChildAt(i);
    if (!SSystem::IsXmlTag(element, L"bone")) continue;
    const std::wstring id = AttrText(*element, L"id");
    if (id.empty()) continue;
    if (S3DModelBoneSpace *bone = model->FindBone(id.c_str())) ReadBoneElementParameters(bone, *element);
  }
  ReadPalette(model, section);
  return 0;
}

int32_t S3DStdXMLModelLoader::ReadMarkers(S3DModelBuffer *model, const SXMLDocument &section) {
  model->ReadMarkersXML(section, true);
  return 0;
}

int32_t S3DStdXMLModelLoader::ReadClothEntries(S3DModelBuffer *, const SXMLDocument &) { return 0; }

int32_t S3DStdXMLModelLoader::ReadPoses(S3DModelBuffer *model, const SXMLDocument &section) {
  // Poses are stored in the shared source when there is one, beside the textures and materials.
  OwnerOf(model).poseLibrary.ReadLibraryXML(section);
  return 0;
}

int32_t S3DStdXMLModelLoader::ReadExtension(S3DModelBuffer *, const SXMLDocument &) { return 0; }

}  // namespace MovenaGL
