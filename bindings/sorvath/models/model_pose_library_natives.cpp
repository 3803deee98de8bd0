// RuxalTez4.ModelPoseLibrary: poses under text ids, chained through a parent and reference
// libraries, read and written as pose-library files and XML. Every path opens through the
// hosting's confined opening; saves are staged and written only when complete.
#include <cstdint>
#include <memory>

#include "bindings/sorvath/frame/engine_text.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/models/library_link_natives.h"
#include "bindings/sorvath/hosting/s_sorvath_file.h"
#include "bindings/sorvath/models/staged_engine_file.h"
#include "media/s_chunk_file.h"
#include "scene3d/model/s3d_model_pose_library.h"
#include "sorvath/text/l_pure_file.h"
#include "system/string/s_string_map.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "system/xml/s_xml_document.h"

namespace Sorvath {

namespace {

using MovenaGL::S3DModelPose;
using MovenaGL::S3DModelPoseLibrary;

constexpr char32_t kPoseClass[] = U"RuxalTez4.ModelPose";
// This has to be a named array, because it is also a template argument of Links and a string
// literal cannot be one.
constexpr char32_t kLibraryClass[] = U"RuxalTez4.ModelPoseLibrary";
constexpr uint64_t kChunkOpenForReading = 18;

S3DModelPoseLibrary *This(LNativeArgs &args) { return args.NeedEngineObject<S3DModelPoseLibrary>(); }
using Links = model_natives::LibraryLinkNatives<S3DModelPoseLibrary, kLibraryClass>;
using model_natives::NextIndex;
using model_natives::ReturnKept;

// An argument that is null or not an LPureFile ends in the same null pointer error; the callers
// then leave before building a stream on it.
std::shared_ptr<LPureFile> NeedFile(LNativeArgs &args) {
  auto file = std::dynamic_pointer_cast<LPureFile>(args.Reader().NextNativeObject());
  if (!file) ThrowNullPointer(args.Context());
  return file;
}

// A pose-library file at the stream's position into the library; 1 for anything else (the
// library unchanged).
int32_t ReadPoseLibrary(S3DModelPoseLibrary &library, SSystem::SFileInterface &stream) {
  SSystem::SChunkFile file;
  if (file.Open(&stream, false, kChunkOpenForReading, nullptr) != 0) return 1;
  // Starting from 1 lets a file with a foreign id fall through to Close and report failure without
  // a separate exit. Once Open has succeeded, every path must pass Close.
  int32_t result = 1;
  // The id is compared before the library is touched; only a matching file reaches ReadLibrary,
  // whose own result then replaces the 1.
  if (file.GetFileHeader().fileID == S3DModelPoseLibrary::kFileID) result = library.ReadLibrary(file);
  file.Close();
  return result;
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_ModelPoseLibrary_init) {
  LNativeArgs args(context);
  args.Construct<S3DModelPoseLibrary>(new S3DModelPoseLibrary());
}

SORVATH_NATIVE(RuxalTez4_ModelPoseLibrary_loadLibrary) {
  LNativeArgs args(context);
  S3DModelPoseLibrary *library = This(args);
  if (library == nullptr) return;
  const LString path = args.Reader().NextString();
  std::unique_ptr<SSorvathFile> stream = OpenEngineFileForReading(path.Text().c_str());
  // The null test comes first, so a path that does not open gives false without the stream being
  // dereferenced. The stream outlives the chunk file, which ReadPoseLibrary closes before it
  // returns.
  context.SetResultBoolean(stream != nullptr && ReadPoseLibrary(*library, *stream) == 0);
}

SORVATH_NATIVE(RuxalTez4_ModelPoseLibrary_readLibrary) {
  LNativeArgs args(context);
  S3DModelPoseLibrary *library = This(args);
  if (library == nullptr) return;
  std::shared_ptr<LPureFile> file = NeedFile(args);
  if (!file) return;
  // From here the path is the same as in loadLibrary; only the origin of the stream differs, since
  // the script has already opened this file.
  SSorvathFile stream(file);
  context.SetResultBoolean(ReadPoseLibrary(*library, stream) == 0);
}

SORVATH_NATIVE(RuxalTez4_ModelPoseLibrary_loadLibraryXML) {
  LNativeArgs args(context);
  S3DModelPoseLibrary *library = This(args);
  if (library == nullptr) return;
  const LString path = args.Reader().NextString();
  std::unique_ptr<SSorvathFile> stream = OpenEngineFileForReading(path.Text().c_str());
  SSystem::SXMLDocument document;
  // A path that does not open and XML that does not parse both give false before the library is
  // touched.
  if (stream == nullptr || document.ReadDocument(stream.get(), &document, 1) != 0) {
    context.SetResultBoolean(false);
    return;
  }
  // The element belongs to the document, so the document must stay alive until ReadLibraryXML is
  // done. The answer to the script says whether a library element was found; it carries no verdict
  // on the poses inside it.
  const SSystem::SXMLDocument *element = document.FindElement(SSystem::SXMLDocument::xmlTag, L"library");
  if (element != nullptr) library->ReadLibraryXML(*element);
  context.SetResultBoolean(element != nullptr);
}

SORVATH_NATIVE(RuxalTez4_ModelPoseLibrary_saveLibrary) {
  LNativeArgs args(context);
  S3DModelPoseLibrary *library = This(args);
  if (library == nullptr) return;
  const LString path = args.Reader().NextString();
  StagedEngineFile staged;
  // The order matters: the writer fills the staged memory, and only its 0 lets CommitTo replace
  // the file at the path.
  context.SetResultBoolean(library->WriteLibrary(staged.File()) == 0 && staged.CommitTo(path.Text().c_str()));
}

SORVATH_NATIVE(RuxalTez4_ModelPoseLibrary_writeLibrary) {
  LNativeArgs args(context);
  S3DModelPoseLibrary *library = This(args);
  if (library == nullptr) return;
  std::shared_ptr<LPureFile> file = NeedFile(args);
  if (!file) return;
  // This writes directly to the script's file, so the staging used by saveLibrary does not apply.
  SSorvathFile stream(file);
  context.SetResultBoolean(library->WriteLibrary(&stream) == 0);
}

SORVATH_NATIVE(RuxalTez4_ModelPoseLibrary_saveLibraryXML) {
  LNativeArgs args(context);
  S3DModelPoseLibrary *library = This(args);
  if (library == nullptr) return;
  const LString path = args.Reader().NextString();
  SSystem::SXMLDocument document;
  // The element name must stay the same as the one loadLibraryXML searches for, or saved files
  // could no longer be loaded. The document keeps the element, so nothing is freed here.
  SSystem::SXMLDocument *element = document.AddElement(L"library");
  if (element == nullptr) {
    context.SetResultBoolean(false);
    return;
  }
  library->SaveLibraryXML(*element);
  StagedEngineFile staged;
  // The tree is complete before it is turned into text, and the text goes to memory first; a
  // failure in either step leaves CommitTo uncalled.
  context.SetResultBoolean(document.WriteDocument(staged.File(), 0, 1) == 0 && staged.CommitTo(path.Text().c_str()));
}

SORVATH_NATIVE(RuxalTez4_ModelPoseLibrary_getPoseAs) {
  LNativeArgs args(context);
  S3DModelPoseLibrary *library = This(args);
  if (library == nullptr) return;
  const LString id = args.Reader().NextString();
  const bool onlyThisLibrary = args.NextBoolean();
  // The flag is passed on as it came, so how far the search goes beyond this library is decided in
  // GetPoseAs.
  ReturnKept(context, kPoseClass, library->GetPoseAs(EngineTextOf(id), onlyThisLibrary));
}

SORVATH_NATIVE(RuxalTez4_ModelPoseLibrary_getPoseAt) {
  LNativeArgs args(context);
  S3DModelPoseLibrary *library = This(args);
  if (library == nullptr) return;
  uint32_t index = 0;
  // The index stays 0 when the check fails, which is also a valid position, so the returned flag
  // and not the index must decide whether an entry is fetched.
  const bool inRange = NextIndex(args, library->GetPoseCount(), index);
  const S3DModelPoseLibrary::Entry *entry = inRange ? library->GetEntryAt(index) : nullptr;
  ReturnKept(context, kPoseClass, entry != nullptr ? entry->pose : nullptr);
}

SORVATH_NATIVE(RuxalTez4_ModelPoseLibrary_findPose) {
  LNativeArgs args(context);
  S3DModelPoseLibrary *library = This(args);
  if (library == nullptr) return;
  S3DModelPose *pose = args.NeedEngineObject<S3DModelPose>();
  if (pose == nullptr) return;
  // The -1 is both the answer for no match and the loop's signal to go on. For a pose held by the
  // third of five entries, i runs 0, 1, 2, found becomes 2 and the loop ends, so the first match
  // wins.
  int64_t found = -1;
  for (uint32_t i = 0; i < library->GetPoseCount() && found < 0; ++i) {
    // Poses are compared by address. Since addPoseAs hands the library a copy, searching with the
    // script's original does not find that entry, while a pose obtained from getPoseAt does match.
    if (library->GetEntryAt(i)->pose == pose) found = i;
  }
  context.SetResultInteger(found);
}

SORVATH_NATIVE(RuxalTez4_ModelPoseLibrary_getPoseCount) {
  LNativeArgs args(context);
  // Only this library's own entries are counted, and getPoseAt and getPoseIdentityAt check their
  // index against the same number.
  if (S3DModelPoseLibrary *library = This(args)) context.SetResultInteger(library->GetPoseCount());
}

SORVATH_NATIVE(RuxalTez4_ModelPoseLibrary_getPoseIdentityAt) {
  LNativeArgs args(context);
  S3DModelPoseLibrary *library = This(args);
  if (library == nullptr) return;
  uint32_t index = 0;
  const bool inRange = NextIndex(args, library->GetPoseCount(), index);
  const S3DModelPoseLibrary::Entry *entry = inRange ? library->GetEntryAt(index) : nullptr;
  // The id is held in a local string so that its characters last until the result text is made. An
  // index out of range takes the same route with a default string.
  SSystem::SString id = entry != nullptr ? entry->id : SSystem::SString();
  ReturnEngineText(context, id.IsNull() ? nullptr : id.GetWideCharArray());
}

SORVATH_NATIVE(RuxalTez4_ModelPoseLibrary_getPoseIdentityOf) {
  LNativeArgs args(context);
  S3DModelPoseLibrary *library = This(args);
  if (library == nullptr) return;
  S3DModelPose *pose = args.NeedEngineObject<S3DModelPose>();
  if (pose == nullptr) return;
  // The flag follows the pose in the script's parameter list, so it can only be read after the
  // pose.
  const bool onlyThisLibrary = args.NextBoolean();
  ReturnEngineText(context, library->GetPoseIdentityOf(pose, onlyThisLibrary));
}

SORVATH_NATIVE(RuxalTez4_ModelPoseLibrary_addPoseAs) {
  LNativeArgs args(context);
  S3DModelPoseLibrary *library = This(args);
  if (library == nullptr) return;
  const LString id = args.Reader().NextString();
  S3DModelPose *pose = args.NeedEngineObject<S3DModelPose>();
  if (pose == nullptr) return;
  // The library owns what it holds: it takes a copy, so no pose has two owners.
  S3DModelPose *copy = nullptr;
  {
    // The lock keeps threads that change the pose under it from doing so halfway through the copy.
    // It is released at the end of this block, so it is not held while the library adds the copy.
    SSystem::SCriticalSection::ScopedLock hold(&pose->GetLock());
    copy = new S3DModelPose(*pose);
  }
  library->AddPoseAs(EngineTextOf(id), copy);
}

SORVATH_NATIVE(RuxalTez4_ModelPoseLibrary_removePoseAs) {
  LNativeArgs args(context);
  S3DModelPoseLibrary *library = This(args);
  if (library == nullptr) return;
  const LString id = args.Reader().NextString();
  // The entry a lookup of the id finds: what getPoseAs answered is what goes.
  library->RemovePoseAs(EngineTextOf(id));
}

SORVATH_NATIVE(RuxalTez4_ModelPoseLibrary_removeAllPoses) {
  LNativeArgs args(context);
  // The range starts at 0 and spans the current count, so it covers all of this library's own
  // entries; an empty library passes 0 and 0.
  if (S3DModelPoseLibrary *library = This(args)) library->RemovePoseRange(0, library->GetPoseCount());
}

namespace {

// Joins the class prefix and the method name, so getPoseAt becomes
// RuxalTez4_ModelPoseLibrary_getPoseAt, paired with the function of the same name.
#define POSE_LIBRARY_NATIVE(method) \
  {U"RuxalTez4_ModelPoseLibrary_" #method, &sorvath_func_RuxalTez4_ModelPoseLibrary_##method, nullptr}

// The constructor is written out because its script name contains angle brackets, which cannot be
// part of a function name. The last row brings in the link natives, which are shared code
// instantiated through Links.
LNativeFuncEntry poseLibraryNatives[] = {
    {U"RuxalTez4_ModelPoseLibrary_<init>", &sorvath_func_RuxalTez4_ModelPoseLibrary_init, nullptr},
    POSE_LIBRARY_NATIVE(loadLibrary),
    POSE_LIBRARY_NATIVE(readLibrary),
    POSE_LIBRARY_NATIVE(loadLibraryXML),
    POSE_LIBRARY_NATIVE(saveLibrary),
    POSE_LIBRARY_NATIVE(writeLibrary),
    POSE_LIBRARY_NATIVE(saveLibraryXML),
    POSE_LIBRARY_NATIVE(getPoseAs),
    POSE_LIBRARY_NATIVE(getPoseAt),
    POSE_LIBRARY_NATIVE(findPose),
    POSE_LIBRARY_NATIVE(getPoseCount),
    POSE_LIBRARY_NATIVE(getPoseIdentityAt),
    POSE_LIBRARY_NATIVE(getPoseIdentityOf),
    POSE_LIBRARY_NATIVE(addPoseAs),
    POSE_LIBRARY_NATIVE(removePoseAs),
    POSE_LIBRARY_NATIVE(removeAllPoses),
    RUXAL_SORVATH_LIBRARY_LINK_NATIVES("ModelPoseLibrary", Links),
};

#undef POSE_LIBRARY_NATIVE

// Runs once during static initialisation and hands over each row by reference; the table is
// declared first so that it is ready by then.
const bool poseLibraryRegistered = [] {
  for (LNativeFuncEntry &entry : poseLibraryNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
