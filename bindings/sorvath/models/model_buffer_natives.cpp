// RuxalTez4.ModelBuffer and RuxalTez4.ModelMarker: a loaded model, its three libraries, bones
// and markers, and where a marker lies for a placement of the model. Model files open through
// the hosting's confined opening; saves are staged and written only when complete.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "bindings/sorvath/frame/engine_text.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/models/library_link_natives.h"
#include "bindings/sorvath/hosting/s_sorvath_file.h"
#include "bindings/sorvath/models/staged_engine_file.h"
#include "common/movenagl/render/s3d_render_buffer_interface.h"
#include "scene3d/model/s3d_model_bone_space.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model/s3d_model_marker_info.h"
#include "sorvath/text/l_pure_file.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

using MovenaGL::S3DModelBoneSpace;
using MovenaGL::S3DModelBuffer;
using MovenaGL::S3DModelData::MarkerInfo;

// Nine eight-byte doubles make 72 bytes for a matrix, and three make 24 for a vector;
// calcMarkerMatrix uses the same constants to request script memory and to copy it, so the two
// sizes cannot drift apart.
constexpr uint64_t kMatrixBytes = 9 * sizeof(double);
constexpr uint64_t kVectorBytes = 3 * sizeof(double);

// The marker record scripts read: the values from type to length, packed.
struct MarkerRecord {
  int32_t type;
  int32_t shape;
  int32_t colliderIndex;
  float q[4];
  float position[3];
  float direction[3];
  float size[3];
  float radius;
  float length;
};
// Scripts read this record by byte offset: three ints fill 0 to 11, q starts at 12, position at
// 28, direction at 40, size at 52, radius at 64 and length at 68, which ends at 72. Inserting or
// reordering a field shifts everything behind it, and these checks stop the build for the shifts
// they cover.
static_assert(sizeof(MarkerRecord) == 72 && offsetof(MarkerRecord, position) == 28 &&
              offsetof(MarkerRecord, radius) == 64);

// Arguments are consumed in order, so each native calls this before it reads anything else, and
// returns without setting a result when it gets null.
S3DModelBuffer *This(LNativeArgs &args) { return args.NeedEngineObject<S3DModelBuffer>(); }

// Libraries and markers come from the model this one shares its data with, when it has one.
S3DModelBuffer &DataOwner(S3DModelBuffer &model) { return model.sharedSource != nullptr ? *model.sharedSource : model; }

using model_natives::ReturnKept;

// The marker entry at the index (compared unsigned with the count), or null.
const MovenaGL::S3DModelNameTable<std::unique_ptr<MarkerInfo>>::Entry *MarkerEntryAt(S3DModelBuffer &model,
                                                                                  int64_t index) {
  // DataOwner follows one link only: if C shares with B and B with A, C's markers are looked up in
  // B's table, so a source is expected to hold its data itself.
  const auto &table = DataOwner(model).markerTable;
  // The range test runs on the full 64-bit value before the narrowing below. With three markers, 0
  // to 2 pass while 3 and -1 give null; narrowed first, 4294967296 would turn into 0 and wrongly
  // find the first marker.
  if (index < 0 || static_cast<uint64_t>(index) >= table.GetCount()) return nullptr;
  return table.GetAt(static_cast<uint32_t>(index));
}

// The cast yields an empty pointer both for a null argument and for an object that is not an
// LPureFile, so both are reported as a null pointer. Callers must still test the result and return
// before using the file.
std::shared_ptr<LPureFile> NeedFile(LNativeArgs &args) {
  auto file = std::dynamic_pointer_cast<LPureFile>(args.Reader().NextNativeObject());
  if (!file) ThrowNullPointer(args.Context());
  return file;
}

// Used by readModel, which has no path to fall back on: a missing mime reaches the engine as null
// instead of as empty text.
const wchar_t *MimeOrNull(const LString &mime) { return mime.Text().empty() ? nullptr : EngineTextOf(mime); }

}  // namespace

SORVATH_NATIVE(RuxalTez4_ModelMarker_getInfo) {
  LNativeArgs args(context);
  MarkerInfo *marker = args.NeedEngineObject<MarkerInfo>();
  if (marker == nullptr) return;
  // The initialiser is positional, so its order must follow MarkerRecord field by field. The
  // record lives on the stack, which is why the result is returned as a copy.
  const MarkerRecord record = {static_cast<int32_t>(marker->kind),
                               static_cast<int32_t>(marker->shape),
                               marker->colliderIndex,
                               {marker->q[0], marker->q[1], marker->q[2], marker->q[3]},
                               {marker->x, marker->y, marker->z},
                               {marker->dx, marker->dy, marker->dz},
                               {marker->sx, marker->sy, marker->sz},
                               marker->radius,
                               marker->length};
  ReturnCopy(context, &record, sizeof record);
}

SORVATH_NATIVE(RuxalTez4_ModelMarker_getRefBoneId) {
  LNativeArgs args(context);
  MarkerInfo *marker = args.NeedEngineObject<MarkerInfo>();
  if (marker == nullptr) return;
  // The local string keeps the characters available while the result text is made from them; a
  // marker without a reference bone returns null.
  SSystem::SString id = marker->referenceBone;
  ReturnEngineText(context, id.IsNull() ? nullptr : id.GetWideCharArray());
}

SORVATH_NATIVE(RuxalTez4_ModelBuffer_init) {
  LNativeArgs args(context);
  // The holder takes the render-buffer part; casts reach the whole model from it.
  args.Construct<S3DModelBuffer>(static_cast<MovenaGL::S3DRenderBufferInterface *>(new S3DModelBuffer()));
}

// An empty mime selects ReadModelOfFile, which is given the path in its place; otherwise ReadModel
// is given the mime. A file that does not open and a reader result other than 0 both come back as
// false, so the script cannot tell them apart.
SORVATH_NATIVE(RuxalTez4_ModelBuffer_loadModel) {
  LNativeArgs args(context);
  S3DModelBuffer *model = This(args);
  if (model == nullptr) return;
  const LString path = args.Reader().NextString();
  const LString mime = args.Reader().NextString();
  std::unique_ptr<SSorvathFile> stream = OpenEngineFileForReading(path.Text().c_str());
  if (stream == nullptr) {
    context.SetResultBoolean(false);
    return;
  }
  const int32_t read = mime.Text().empty() ? model->ReadModelOfFile(stream.get(), EngineTextOf(path))
                                           : model->ReadModel(stream.get(), EngineTextOf(mime));
  context.SetResultBoolean(read == 0);
}

SORVATH_NATIVE(RuxalTez4_ModelBuffer_readModel) {
  LNativeArgs args(context);
  S3DModelBuffer *model = This(args);
  if (model == nullptr) return;
  std::shared_ptr<LPureFile> file = NeedFile(args);
  if (!file) return;
  const LString mime = args.Reader().NextString();
  // The wrapper shares ownership of the script's file and lasts only for this call.
  SSorvathFile stream(file);
  context.SetResultBoolean(model->ReadModel(&stream, MimeOrNull(mime)) == 0);
}

SORVATH_NATIVE(RuxalTez4_ModelBuffer_saveModel) {
  LNativeArgs args(context);
  S3DModelBuffer *model = This(args);
  if (model == nullptr) return;
  const LString path = args.Reader().NextString();
  const LString mime = args.Reader().NextString();
  const LString mimeImage = args.Reader().NextString();
  StagedEngineFile staged;
  // The model is written into memory first. CommitTo sits behind the && below, so a writer result
  // other than 0 never reaches the path.
  const bool written = model->WriteModel(staged.File(), EngineTextOf(mime), EngineTextOf(mimeImage)) == 0;
  context.SetResultBoolean(written && staged.CommitTo(path.Text().c_str()));
}

SORVATH_NATIVE(RuxalTez4_ModelBuffer_writeModel) {
  LNativeArgs args(context);
  S3DModelBuffer *model = This(args);
  if (model == nullptr) return;
  std::shared_ptr<LPureFile> file = NeedFile(args);
  if (!file) return;
  const LString mime = args.Reader().NextString();
  const LString mimeImage = args.Reader().NextString();
  // Unlike saveModel, this writes straight into the file the script supplied, with no staging and
  // no final rename.
  SSorvathFile stream(file);
  context.SetResultBoolean(model->WriteModel(&stream, EngineTextOf(mime), EngineTextOf(mimeImage)) == 0);
}

SORVATH_NATIVE(RuxalTez4_ModelBuffer_getTextureLibrary) {
  LNativeArgs args(context);
  if (S3DModelBuffer *model = This(args)) {
    // The cast selects the MGLResourceProducer part of the library, so that part's address is what
    // the script object receives. Models that share one source all answer with that source's
    // library.
    ReturnKept(context, U"RuxalTez4.TextureLibrary",
               static_cast<MovenaGL::MGLResourceProducer *>(&DataOwner(*model).textureLibrary));
  }
}

SORVATH_NATIVE(RuxalTez4_ModelBuffer_getMaterialLibrary) {
  LNativeArgs args(context);
  if (S3DModelBuffer *model = This(args)) ReturnKept(context, U"RuxalTez4.MaterialLibrary", &DataOwner(*model).materialLibrary);
}

SORVATH_NATIVE(RuxalTez4_ModelBuffer_getPoseLibrary) {
  LNativeArgs args(context);
  if (S3DModelBuffer *model = This(args)) ReturnKept(context, U"RuxalTez4.ModelPoseLibrary", &DataOwner(*model).poseLibrary);
}

SORVATH_NATIVE(RuxalTez4_ModelBuffer_getBoneAs) {
  LNativeArgs args(context);
  S3DModelBuffer *model = This(args);
  if (model == nullptr) return;
  const LString id = args.Reader().NextString();
  // Bones are looked up in the model itself, not in its data owner, unlike the libraries above.
  ReturnKept(context, U"RuxalTez4.ModelBone", model->FindBone(EngineTextOf(id)));
}

SORVATH_NATIVE(RuxalTez4_ModelBuffer_getBoneIdentityOf) {
  LNativeArgs args(context);
  S3DModelBuffer *model = This(args);
  if (model == nullptr) return;
  S3DModelBoneSpace *bone = args.NeedEngineObject<S3DModelBoneSpace>();
  if (bone == nullptr) return;
  // A linear search by address, not by name: a bone that belongs to a different model is not found
  // here and gives null, even if its name exists in this one. The first matching entry decides the
  // name.
  for (uint32_t i = 0; i < model->boneIndex.GetCount(); ++i) {
    auto *entry = model->boneIndex.GetAt(i);
    if (entry != nullptr && entry->object == bone) {
      SSystem::SString id = entry->name;
      ReturnEngineText(context, id.IsNull() ? nullptr : id.GetWideCharArray());
      return;
    }
  }
  ReturnObject(context, nullptr);
}

SORVATH_NATIVE(RuxalTez4_ModelBuffer_getMarkerCount) {
  LNativeArgs args(context);
  // This is the count of the same table MarkerEntryAt checks against, so valid indexes run from 0
  // to one less than this value.
  if (S3DModelBuffer *model = This(args)) context.SetResultInteger(DataOwner(*model).markerTable.GetCount());
}

SORVATH_NATIVE(RuxalTez4_ModelBuffer_getMarkerIdentityAt) {
  LNativeArgs args(context);
  S3DModelBuffer *model = This(args);
  if (model == nullptr) return;
  const auto *entry = MarkerEntryAt(*model, args.NextInt64());
  if (entry == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  SSystem::SString id = entry->name;
  ReturnEngineText(context, id.IsNull() ? nullptr : id.GetWideCharArray());
}

SORVATH_NATIVE(RuxalTez4_ModelBuffer_getMarkerAt) {
  LNativeArgs args(context);
  S3DModelBuffer *model = This(args);
  if (model == nullptr) return;
  const auto *entry = MarkerEntryAt(*model, args.NextInt64());
  // The table's unique_ptr stays the owner; only the raw pointer is passed on. An index out of
  // range passes null.
  ReturnKept(context, U"RuxalTez4.ModelMarker", entry != nullptr ? entry->object.get() : nullptr);
}

SORVATH_NATIVE(RuxalTez4_ModelBuffer_getMarkerAs) {
  LNativeArgs args(context);
  S3DModelBuffer *model = This(args);
  if (model == nullptr) return;
  const LString id = args.Reader().NextString();
  ReturnKept(context, U"RuxalTez4.ModelMarker", model->FindMarker(EngineTextOf(id)));
}

SORVATH_NATIVE(RuxalTez4_ModelBuffer_calcMarkerMatrix) {
  LNativeArgs args(context);
  S3DModelBuffer *model = This(args);
  if (model == nullptr) return;
  // The reads follow the script's parameter order: both outputs, the marker, then the base matrix
  // and base position. Moving one read would shift every argument after it.
  void *radiusOut = args.NextPointer(sizeof(float));
  void *matrixOut = args.NextPointer(kMatrixBytes);
  MarkerInfo *marker = args.NeedEngineObject<MarkerInfo>();
  if (marker == nullptr) return;
  const void *baseMatrix = args.NextPointer(kMatrixBytes);
  const void *basePosition = args.NextPointer(kVectorBytes);
  // The identity matrix and zero position stand in for a base the script leaves out. Copying the
  // inputs into locals also means one buffer may serve as both base and output matrix, since the
  // base is read before anything is written.
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double position[3] = {0, 0, 0};
  if (baseMatrix != nullptr) std::memcpy(matrix, baseMatrix, kMatrixBytes);
  if (basePosition != nullptr) std::memcpy(position, basePosition, kVectorBytes);
  double placed[3] = {0, 0, 0};
  double radius = 0.0;
  // The matrix array goes in holding the base and is copied out afterwards as the result, so it
  // must not be reused between this call and the copy below.
  model->CalcMarkerMatrix(placed, radius, matrix, position, marker);
  if (radiusOut != nullptr) {
    // The engine computes the radius as a double, but the script's buffer holds a four-byte float;
    // copying the double directly would write eight bytes into it.
    const auto narrowed = static_cast<float>(radius);
    std::memcpy(radiusOut, &narrowed, sizeof narrowed);
  }
  if (matrixOut != nullptr) std::memcpy(matrixOut, matrix, kMatrixBytes);
  ReturnCopy(context, placed, kVectorBytes);
}

namespace {

// Builds a table row from one method name: loadModel gives the text
// RuxalTez4_ModelBuffer_loadModel and the matching function. The constructor and the marker
// methods do not fit this pattern and are spelled out in the table.
#define MODEL_NATIVE(method) {U"RuxalTez4_ModelBuffer_" #method, &sorvath_func_RuxalTez4_ModelBuffer_##method, nullptr}

// A native is registered only if it has a row here; defining the function alone is not enough.
LNativeFuncEntry modelNatives[] = {
    {U"RuxalTez4_ModelMarker_getInfo", &sorvath_func_RuxalTez4_ModelMarker_getInfo, nullptr},
    {U"RuxalTez4_ModelMarker_getRefBoneId", &sorvath_func_RuxalTez4_ModelMarker_getRefBoneId, nullptr},
    {U"RuxalTez4_ModelBuffer_<init>", &sorvath_func_RuxalTez4_ModelBuffer_init, nullptr},
    MODEL_NATIVE(loadModel),
    MODEL_NATIVE(readModel),
    MODEL_NATIVE(saveModel),
    MODEL_NATIVE(writeModel),
    MODEL_NATIVE(getTextureLibrary),
    MODEL_NATIVE(getMaterialLibrary),
    MODEL_NATIVE(getPoseLibrary),
    MODEL_NATIVE(getBoneAs),
    MODEL_NATIVE(getBoneIdentityOf),
    MODEL_NATIVE(getMarkerCount),
    MODEL_NATIVE(getMarkerIdentityAt),
    MODEL_NATIVE(getMarkerAt),
    MODEL_NATIVE(getMarkerAs),
    MODEL_NATIVE(calcMarkerMatrix),
};

#undef MODEL_NATIVE

// The constant exists for its initialiser, which registers every row while static objects are
// being set up. The table must stay above it, because objects in one source file are initialised
// in order of declaration.
const bool modelRegistered = [] {
  for (LNativeFuncEntry &entry : modelNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
