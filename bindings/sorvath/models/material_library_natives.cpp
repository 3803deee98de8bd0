// RuxalTez4.MaterialLibrary: surface materials under text ids, with the texture library's
// lookup through a parent and reference libraries, filled from "materials" XML files that open
// only through the hosting's confined file opening.
#include <cstdint>
#include <memory>

#include "bindings/sorvath/frame/engine_text.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/models/library_link_natives.h"
#include "bindings/sorvath/hosting/s_sorvath_file.h"
#include "bindings/sorvath/hosting/script_file_hosting.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/model/s3d_material_library.h"
#include "scene3d/model/s3d_texture_library.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "system/xml/s_xml_document.h"

namespace Sorvath {

namespace {

using MovenaGL::S3DMaterial;
using MovenaGL::S3DMaterialLibrary;

// The script class under which getMaterialAs and getMaterialAt wrap a material through ReturnKept.
constexpr char32_t kMaterialClass[] = U"RuxalTez4.Material";
// A named array with static storage, since it is also the template argument of Links and a string
// literal cannot be one.
constexpr char32_t kLibraryClass[] = U"RuxalTez4.MaterialLibrary";

// Consumes the next argument, so a native working on an existing library calls it before reading
// anything else; on null the native returns with no result set.
S3DMaterialLibrary *This(LNativeArgs &args) { return args.NeedEngineObject<S3DMaterialLibrary>(); }
using Links = model_natives::LibraryLinkNatives<S3DMaterialLibrary, kLibraryClass>;
using model_natives::NextIndex;
using model_natives::ReturnKept;

// The file's first top-level "materials" element into the library; 1 when the path does not
// open, does not parse or has no such element (the library unchanged).
int32_t LoadMaterialsFile(S3DMaterialLibrary &library, const LString &path,
                          MovenaGL::S3DTextureLibraryReferencer *textures) {
  std::shared_ptr<LPureFile> opened = OpenEngineFile(path.Text().c_str(), LPureFile::modeRead);
  if (!opened) return 1;
  // The shared pointer and this wrapper both live until the function returns, so the file outlasts
  // the parsing below.
  SSorvathFile file(opened);
  SSystem::SXMLDocument document;
  // Any nonzero result counts as a failed read; the library has not been touched at this point.
  if (document.ReadDocument(&file, &document, 1) != 0) return 1;
  // Looks at direct children only and stops at the first match: with a comment followed by two
  // materials elements it returns at i = 1, and the second element is not read.
  for (uint32_t i = 0; i < document.GetChildCount(); ++i) {
    const SSystem::SXMLDocument *node = document.GetChildAt(i);
    // Null children and nodes that are not tags are passed over before the tag text is compared.
    if (node != nullptr && node->type == SSystem::SXMLDocument::xmlTag && node->tag.Compare(L"materials") == 0) {
      // The library's own status goes back unchanged, so a failure here may carry a code other
      // than 1; the caller treats only 0 as success.
      return library.ReadMaterialsXML(*node, textures);
    }
  }
  return 1;
}

}  // namespace

// Does not start with This as the other natives here do: there is no engine object yet, so it
// makes one and hands it to Construct.
SORVATH_NATIVE(RuxalTez4_MaterialLibrary_init) {
  LNativeArgs args(context);
  args.Construct<S3DMaterialLibrary>(new S3DMaterialLibrary());
}

SORVATH_NATIVE(RuxalTez4_MaterialLibrary_loadLibraryXML) {
  LNativeArgs args(context);
  S3DMaterialLibrary *library = This(args);
  if (library == nullptr) return;
  // Arguments are read in order, path first and then the texture library; the file is opened only
  // once both objects are known to be there.
  const LString path = args.Reader().NextString();
  auto *textures = args.NeedEngineObject<MovenaGL::S3DTextureLibrary>();
  if (textures == nullptr) return;
  context.SetResultBoolean(LoadMaterialsFile(*library, path, textures) == 0);
}

SORVATH_NATIVE(RuxalTez4_MaterialLibrary_getMaterialAs) {
  LNativeArgs args(context);
  S3DMaterialLibrary *library = This(args);
  if (library == nullptr) return;
  const LString id = args.Reader().NextString();
  // Read into a local ahead of the lookup, as C++ does not fix the order in which the arguments of
  // a call are evaluated.
  const bool onlyThisLibrary = args.NextBoolean();
  ReturnKept(context, kMaterialClass, library->GetMaterialAs(EngineTextOf(id), onlyThisLibrary));
}

SORVATH_NATIVE(RuxalTez4_MaterialLibrary_addMaterialAs) {
  LNativeArgs args(context);
  S3DMaterialLibrary *library = This(args);
  if (library == nullptr) return;
  const LString id = args.Reader().NextString();
  // A null material ends the native before the library is changed, so null is never stored under
  // an id from here.
  S3DMaterial *material = args.NeedEngineObject<S3DMaterial>();
  if (material == nullptr) return;
  library->AddMaterialAs(EngineTextOf(id), material);
  context.SetResultBoolean(true);
}

SORVATH_NATIVE(RuxalTez4_MaterialLibrary_removeMaterialAs) {
  LNativeArgs args(context);
  S3DMaterialLibrary *library = This(args);
  if (library == nullptr) return;
  const LString id = args.Reader().NextString();
  library->RemoveMaterialAs(EngineTextOf(id));
  context.SetResultBoolean(true);
}

SORVATH_NATIVE(RuxalTez4_MaterialLibrary_removeAllMaterials) {
  LNativeArgs args(context);
  if (S3DMaterialLibrary *library = This(args)) library->RemoveAllMaterials();
}

SORVATH_NATIVE(RuxalTez4_MaterialLibrary_findMaterial) {
  LNativeArgs args(context);
  S3DMaterialLibrary *library = This(args);
  if (library == nullptr) return;
  S3DMaterial *material = args.NeedEngineObject<S3DMaterial>();
  if (material == nullptr) return;
  context.SetResultInteger(library->FindMaterial(material));
}

SORVATH_NATIVE(RuxalTez4_MaterialLibrary_getMaterialCount) {
  LNativeArgs args(context);
  if (S3DMaterialLibrary *library = This(args)) context.SetResultInteger(library->GetMaterialCount());
}

SORVATH_NATIVE(RuxalTez4_MaterialLibrary_getMaterialIdentityAt) {
  LNativeArgs args(context);
  S3DMaterialLibrary *library = This(args);
  if (library == nullptr) return;
  uint32_t index = 0;
  // With three materials, 0 to 2 pass, while 3 or -1 give null without asking the library.
  const bool inRange = NextIndex(args, library->GetMaterialCount(), index);
  ReturnEngineText(context, inRange ? library->GetMaterialIdentityAt(index) : nullptr);
}

SORVATH_NATIVE(RuxalTez4_MaterialLibrary_getMaterialIdentityOf) {
  LNativeArgs args(context);
  S3DMaterialLibrary *library = This(args);
  if (library == nullptr) return;
  S3DMaterial *material = args.NeedEngineObject<S3DMaterial>();
  if (material == nullptr) return;
  ReturnEngineText(context, library->GetMaterialIdentityOf(material));
}

SORVATH_NATIVE(RuxalTez4_MaterialLibrary_getMaterialAt) {
  LNativeArgs args(context);
  S3DMaterialLibrary *library = This(args);
  if (library == nullptr) return;
  uint32_t index = 0;
  const bool inRange = NextIndex(args, library->GetMaterialCount(), index);
  // Out of range, index is still 0, which could name a real material; inRange, not index, decides
  // whether the library is asked.
  ReturnKept(context, kMaterialClass, inRange ? library->GetMaterialAt(index) : nullptr);
}

namespace {

// Builds the script name and the function name from one word, so the two cannot drift apart; the
// plain literal from #method joins the U"" one as char32_t text.
#define MATERIAL_NATIVE(method) \
  {U"RuxalTez4_MaterialLibrary_" #method, &sorvath_func_RuxalTez4_MaterialLibrary_##method, nullptr}

// The constructor's row is written out because its script name holds angle brackets, which a C++
// identifier cannot. The last row expands to the eight link natives. A new native needs a row here
// as well as its definition.
LNativeFuncEntry materialLibraryNatives[] = {
    {U"RuxalTez4_MaterialLibrary_<init>", &sorvath_func_RuxalTez4_MaterialLibrary_init, nullptr},
    MATERIAL_NATIVE(loadLibraryXML),
    MATERIAL_NATIVE(getMaterialAs),
    MATERIAL_NATIVE(addMaterialAs),
    MATERIAL_NATIVE(removeMaterialAs),
    MATERIAL_NATIVE(removeAllMaterials),
    MATERIAL_NATIVE(findMaterial),
    MATERIAL_NATIVE(getMaterialCount),
    MATERIAL_NATIVE(getMaterialIdentityAt),
    MATERIAL_NATIVE(getMaterialIdentityOf),
    MATERIAL_NATIVE(getMaterialAt),
    RUXAL_SORVATH_LIBRARY_LINK_NATIVES("MaterialLibrary", Links),
};

#undef MATERIAL_NATIVE

// Runs while the namespace's variables are initialized, after the table above it in the same file.
// The loop takes entries by reference, so registration gets the array's own elements, which last
// as long as the program.
const bool materialLibraryRegistered = [] {
  for (LNativeFuncEntry &entry : materialLibraryNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
