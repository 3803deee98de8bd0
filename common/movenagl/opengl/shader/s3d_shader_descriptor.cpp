/*
 * Turns the XML description of a custom shader into the fields of a descriptor. Reading goes from
 * the feature element to the uniform list and then to the stages, and later steps may override
 * earlier ones, as a compute stage does with the program type. Attribute words are mapped through
 * name tables ended by a null name, some giving one value and others OR-ed flags. Values whose
 * attribute is missing mostly keep the defaults of the descriptor, but several flags are cleared
 * instead.
 */
#include "common/movenagl/opengl/shader/s3d_shader_descriptor.h"

#include "common/movenagl/opengl/shader/decimal_text.h"

#include <cstring>

#include "system/string/s_string_map.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DRenderDevice::ShaderDescriptor, "MovenaGL::S3DRenderDevice::ShaderDescriptor",
                            SSystem::SObject)

namespace {

using SSystem::SString;
using SSystem::SXMLDocument;
using NameValue = SXMLDocument::NameValueEntry;

const NameValue kProgramTypes[] = {{L"shader", 0}, {L"compute", 1}, {nullptr, 0}};
// The -1 of "nothing" is a marker that ReadDescription turns into a cleared flag; it is not stored
// as a base shader.
const NameValue kBaseShaders[] = {
    {L"non_shading", 0}, {L"gouraud", 2}, {L"phong", 4}, {L"nothing", -1}, {nullptr, 0}};
// Each value lies within kTextureBits, so replacing those bits cannot disturb other features.
// "all_environment" is the OR of the five names from "environment" to "viewportmap": 0x1000 +
// 0x2000 + 0x4000 + 0x8000 + 0x10000 = 0x1F000.
const NameValue kTextureNames[] = {
    {L"luminous", 0x1},       {L"emission", 0x1},       {L"normal", 0x2},          {L"alpha", 0x4},
    {L"height", 0x8},         {L"specular", 0x10},      {L"global_ao", 0x20},      {L"environment", 0x1000},
    {L"refraction", 0x2000},  {L"cubemap", 0x4000},     {L"spheremap", 0x8000},    {L"viewportmap", 0x10000},
    {L"all_environment", 0x1F000}, {L"3d", 0x20000},    {L"array", 0x4000000},     {nullptr, 0}};
const NameValue kSubShaders[] = {{L"lighting", 0x1},          {L"shading", 0x2},
                                 {L"fogging", 0x4},           {L"sampling_diffusion", 0x10},
                                 {L"sampling_emission", 0x20}, {L"sampling_normal", 0x40},
                                 {nullptr, 0}};
const NameValue kUniformTypes[] = {
    {L"int", 0},        {L"float", 1},       {L"vec2", 2},           {L"vec3", 3},        {L"vec4", 4},
    {L"mat2", 5},       {L"mat3", 6},        {L"mat4", 7},           {L"sampler", 8},     {L"image_read", 9},
    {L"image_r", 9},    {L"image_write", 10}, {L"image_w", 10},      {L"image_read_write", 11},
    {L"image_rw", 11},  {nullptr, 0}};
// Indexed by the Stage enumeration, so the order here must follow it.
const wchar_t *const kStageTags[] = {L"lighting_shader", L"vertex_shader", L"fragment_shader", L"geometry_shader",
                                     L"compute_shader"};

// A missing attribute matches no text, so testing for "true" and testing for "false" treat absence
// differently.
bool AttributeIs(const SXMLDocument *element, const wchar_t *name, const wchar_t *text) {
  const SXMLDocument::AttributeValue *value = element->FindAttribute(name);
  return value != nullptr && SSystem::SStringMap::CompareName(value->text, text) == 0;
}

// Names separated by blanks and any of ',' and '|', OR-ed; unknown names are ignored.
int64_t ReadNameList(const SString &text, const NameValue *table) {
  int64_t result = 0;
  const char16_t *units = text.GetText();
  const uint32_t length = text.GetLength();
  uint32_t i = 0;
  while (i < length) {
    while (i < length && (units[i] <= u' ' || units[i] == u',' || units[i] == u'|')) ++i;
    const uint32_t start = i;
    while (i < length && !(units[i] <= u' ' || units[i] == u',' || units[i] == u'|')) ++i;
    // An empty word here means that only separators were left at the end of the text.
    if (i == start) break;
    for (const NameValue *entry = table; entry->name; ++entry) {
      const size_t n = std::wcslen(entry->name);
      if (n != i - start) continue;
      bool same = true;
      for (size_t k = 0; k < n && same; ++k) same = static_cast<uint32_t>(entry->name[k]) == units[start + k];
      if (same) {
        result |= entry->value;
        break;
      }
    }
  }
  return result;
}

// The first child element of the tag, or null (reading never adds elements).
const SXMLDocument *FirstChild(const SXMLDocument *parent, const wchar_t *tag) {
  return parent->FindElement(SXMLDocument::xmlTag, tag);
}

// The stage's inline text: the first text or character-data child.
const SXMLDocument *FirstTextChild(const SXMLDocument *element) {
  for (uint32_t i = 0; i < element->GetChildCount(); ++i) {
    const SXMLDocument *child = element->GetChildAt(i);
    if (child && (child->type == SXMLDocument::xmlText || child->type == SXMLDocument::xmlCDATA)) return child;
  }
  return nullptr;
}

std::string ToUTF8(const SString &text) {
  SSystem::SByteArray bytes;
  // The UTF-8 text is copied into the returned string while the byte buffer of the conversion is
  // still alive. A null result becomes an empty string.
  const char *utf8 = text.GetUTF8(bytes);
  return utf8 ? std::string(utf8) : std::string();
}

}  // namespace

S3DRenderDevice::ShaderDescriptor::~ShaderDescriptor() { uniforms.DeleteAll(); }

// Going through uint32_t keeps the low 32 bits: a parsed value of 4294967298 becomes 2.
int32_t S3DRenderDevice::ShaderDescriptor::ParseDecimal32(const SString &text) {
  return static_cast<int32_t>(static_cast<uint32_t>(ParseDecimalText(text.GetText(), text.GetLength()).value));
}

// A null element leaves the descriptor unchanged. Nothing is reset at the start: values from an
// earlier read remain where no attribute replaces them, and uniforms are appended to those already
// listed.
int32_t S3DRenderDevice::ShaderDescriptor::ReadDescription(const SXMLDocument *element) {
  if (element == nullptr) return 0;
  if (const SXMLDocument *feature = FirstChild(element, L"feature")) {
    programType = static_cast<int32_t>(feature->GetAttrEnum(L"program_type", kProgramTypes, programType));
    if (AttributeIs(feature, L"language", L"glsl")) language = 1;
    version = static_cast<int32_t>(feature->GetAttrInteger(L"version", 0));
    // Without the attribute the current base shader is returned and the flag is set. The default
    // can never be mistaken for the -1 marker, because "nothing" stores 0.
    const int64_t base = feature->GetAttrEnum(L"base_shader", kBaseShaders, baseShader);
    if (base == -1) {
      baseShader = 0;
      features &= ~kHasBaseShader;
    } else {
      baseShader = static_cast<int32_t>(base);
      features |= kHasBaseShader;
    }
    // A present attribute replaces the whole set of texture bits, even by none when it names no
    // known texture; a missing one keeps them.
    if (const SXMLDocument::AttributeValue *texture = feature->FindAttribute(L"texture")) {
      features = (features & ~kTextureBits) | static_cast<uint32_t>(ReadNameList(texture->text, kTextureNames));
    }
    struct LimitRow {
      const wchar_t *name;
      int32_t *value;
      uint32_t flag;
    };
    const LimitRow limits[] = {{L"limit_bone", &boneLimit, kLimitBone},
                               {L"limit_light", &lightLimit, kLimitLight},
                               {L"limit_shadowmap", &shadowMapLimit, kLimitShadowMap}};
    // The flag tells whether the attribute was given, the field holds the number. A feature
    // element without limit_light thus clears kLimitLight, which is set by default, while
    // lightLimit keeps its value of 1.
    for (const LimitRow &row : limits) {
      if (const SXMLDocument::AttributeValue *value = feature->FindAttribute(row.name)) {
        *row.value = ParseDecimal32(value->text);
        features |= row.flag;
      } else {
        features &= ~row.flag;
      }
    }
    // Unlike the limits above, a missing attribute changes nothing here, so the default of 6
    // targets and its flag remain. A count of 0 or 1 clears the flag.
    if (const SXMLDocument::AttributeValue *value = feature->FindAttribute(L"multi_render_target")) {
      renderTargets = ParseDecimal32(value->text);
      if (static_cast<uint32_t>(renderTargets) >= 2) {
        features |= kMultiRenderTarget;
      } else {
        features &= ~kMultiRenderTarget;
      }
    }
    if (AttributeIs(feature, L"morphing", L"false")) features |= kNoMorphing;
    // Instancing is on by default but ends with the first feature element that does not say
    // "true".
    if (AttributeIs(feature, L"instanced_draw", L"true")) {
      features |= kInstancedDraw;
    } else {
      features &= ~kInstancedDraw;
    }
    // Has to follow the instanced_draw test: drawing several shapes needs kInstancedDraw set, and
    // the other order would let a missing instanced_draw clear it again.
    if (AttributeIs(feature, L"multi_shaped_draw", L"true")) {
      features = (features & ~kSingleShapedDraw) | kInstancedDraw;
    } else {
      features |= kSingleShapedDraw;
    }
    if (AttributeIs(feature, L"std_geometry_shader", L"false")) features |= kNoStdGeometryShader;
    if (AttributeIs(feature, L"ex_attr_elements", L"true")) features |= kExAttrElements;
    if (AttributeIs(feature, L"compute_depth", L"true")) features |= kComputeDepth;
  }
  if (const SXMLDocument *list = FirstChild(element, L"uniforms")) {
    for (uint32_t i = 0; i < list->GetChildCount(); ++i) {
      const SXMLDocument *child = list->GetChildAt(i);
      if (!SSystem::IsXmlTag(child, L"uniform")) continue;
      const int64_t count = child->GetAttrInteger(L"count", 1);
      if (count < 1 || count > kMaxUniformCount) continue;  // no storage is made for such a count
      auto *uniform = new UniformDeclaration;
      uniform->kind = static_cast<int32_t>(child->GetAttrEnum(L"type", kUniformTypes, 0));
      uniform->count = count;
      uniform->name = child->GetAttrString(L"name", L"");
      // The declaration keeps its own copy of the element, so it does not depend on the document
      // that was read.
      uniform->element.CopyFrom(*child);
      // The list takes the declaration over only when the addition succeeds.
      if (uniforms.Add(uniform) < 0) delete uniform;
    }
  }
  for (int stage = 0; stage < kStageCount; ++stage) {
    const SXMLDocument *child = FirstChild(element, kStageTags[stage]);
    if (child == nullptr) continue;
    srcs[stage] = child->GetAttrString(L"src", L"");
    // Inline text is used only without a src; a stage with a src leaves its piece unset here and
    // just records the name.
    const bool inlineText = srcs[stage].GetLength() == 0;
    if (inlineText) {
      if (const SXMLDocument *text = FirstTextChild(child)) {
        texts[stage] = ToUTF8(text->contents);
        // The piece points into texts[stage], so that string must not change while the piece is in
        // use. This is also a reason why the descriptor cannot be copied: a copied piece would
        // still point into the source object.
        pieces[stage] = {texts[stage].c_str(), nullptr, 0};
      }
    }
    if (stage == stageLighting && inlineText) {
      subShaderFlags = static_cast<int32_t>(ReadNameList(child->GetAttrString(L"sub_shader", L""), kSubShaders));
    }
    if (stage == stageGeometry) features |= kGeometryShader;
    if (stage == stageCompute) {
      localSize[0] = child->GetAttrInteger(L"local_size_x", localSize[0]);
      localSize[1] = child->GetAttrInteger(L"local_size_y", localSize[1]);
      localSize[2] = child->GetAttrInteger(L"local_size_z", localSize[2]);
      // A compute stage makes this a compute program whatever program_type said.
      programType = 1;
    }
  }
  return 0;
}

}  // namespace MovenaGL
