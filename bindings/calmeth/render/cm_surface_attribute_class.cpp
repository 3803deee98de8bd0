// `SurfaceAttribute`: fields only, laid out as the engine's surface record so a material copies
// the first 124 bytes as they are.
#include "bindings/calmeth/cm_integer_constants.h"
#include "bindings/calmeth/render/cm_material_classes.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"

namespace Calmeth {

// Declares the script's surface record from one table of names and kinds. DeclareMembers runs the
// base class first, then walks the table and declares a field per row. Row order matters, because
// the record is copied as raw bytes.
BSL_IMPLEMENT_RUNTIME_CLASS(CMSurfaceAttributeClass, "Calmeth::CMSurfaceAttributeClass", CMStructuredPointerClass)

namespace surface_attribute_class {

enum Kind { kLong, kColor, kInt, kFloat };

// One row of the record: the script's field name and the kind that selects its class.
struct Field {
  const wchar_t *name;
  Kind kind;
};

// The sizes add up to the copied record: one long of 8 bytes, three colours of 8 and 23 ints or
// floats of 4 give 8 + 24 + 92 = 124. Adding, moving or retyping a row breaks the match with the
// engine's layout.
constexpr Field kFields[] = {
    {L"flagsShading", kLong},         {L"colorBase", kColor},          {L"colorShade", kColor},
    {L"nAmbient", kInt},              {L"nDiffusion", kInt},           {L"nSpecular", kInt},
    {L"nSpecularSize", kInt},         {L"nTransparency", kInt},        {L"nDeepness", kInt},
    {L"nDeepnessPower", kInt},        {L"nReflection", kInt},          {L"fpRefraction", kFloat},
    {L"nEmission", kInt},             {L"nExFlags", kInt},             {L"cosShadeThreshold", kFloat},
    {L"fpToonShadeThreshold", kFloat}, {L"fpToonShadeBrightness", kFloat}, {L"rgbSpecularColor", kInt},
    {L"rgbBorderColor", kInt},        {L"fpBorderThicknessA", kFloat}, {L"fpBorderThicknessB", kFloat},
    {L"fpBackLight", kFloat},         {L"colorBackLight", kColor},     {L"fpRimLight", kFloat},
    {L"fpRimLightDeepness", kFloat},  {L"rgbRimLightColor", kInt},     {L"nBackDiffusion", kInt},
};

}  // namespace surface_attribute_class

void CMSurfaceAttributeClass::DeclareMembers(CMContext *ctx) {
  using namespace surface_attribute_class;
  CMStructuredPointerClass::DeclareMembers(ctx);
  // Color3D has to be known by now: if the lookup gives null, the three colour fields are skipped
  // below.
  CMClass *color = ctx->FindClass(L"Color3D");
  for (const Field &field : kFields) {
    CMClass *cls = field.kind == kLong    ? ctx->GetCachedClass(kCachedLong)
                   : field.kind == kColor ? color
                   : field.kind == kInt   ? ctx->GetCachedClass(kCachedInt)
                                          : ctx->GetCachedClass(kCachedFloat);
    if (cls == nullptr) continue;
    // Only the shade colour starts at {0, 0}; the others keep Color3D's own default bytes.
    CMObject *initial = nullptr;
    // Compares pointers, not text. That works because `field` refers to the table itself; row 2 is
    // `colorShade`.
    if (field.name == kFields[2].name) {
      initial = ctx->NewArray(2, nullptr);
      StoreResultElement(ctx, initial, 0, ctx->NewInteger(0, 7));
      StoreResultElement(ctx, initial, 1, ctx->NewInteger(0, 7));
    }
    DeclareField(ctx, field.name, cls, 0, 0, initial, nullptr);
    // `initial` is null for all rows but one, so this call relies on null being accepted.
    ctx->ReleaseObject(initial);
  }
}

}  // namespace Calmeth
