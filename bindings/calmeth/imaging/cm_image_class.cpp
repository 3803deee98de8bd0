// `Image`'s class object: the two records, the constants and the member table.
#include "bindings/calmeth/imaging/cm_image_class.h"

#include "bindings/calmeth/imaging/cm_image_holder.h"
#include "bindings/calmeth/imaging/cm_image_members.h"
#include "calmeth/corelib/cm_structured_pointer_class.h"
#include "bindings/calmeth/cm_integer_constants.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "common/movenagl/image/mgl_image_object.h"

namespace Calmeth {

// Builds the script-visible face of Image. DeclareMembers sets up the instance template, then the
// nested records, the integer constants and finally the table that ties each script signature to a
// native handler. The signatures are strings that refer to the records and constants by name, so a
// rename has to be made in both places. CastNativeObject decides which engine objects an Image
// value may hold, and WrapImage is the way native code turns a new engine image into a script
// value.
BSL_IMPLEMENT_RUNTIME_CLASS(CMImageClass, "Calmeth::CMImageClass", CMGenericNativeObjectClass)

namespace image_class {

// One row of a record layout. The structure is given by class name and looked up while the record
// is being declared, so that class has to be registered by then.
struct Field {
  const wchar_t *name;
  const wchar_t *structure;  // null: an int
};

// A nested record class of int fields (and fields of the named structures), set up here.
void DeclareRecord(CMContext *ctx, CMNativeDeclarer &declare, const wchar_t *name, std::initializer_list<Field> fields) {
  // The base structure is set before Initialize, and the fields are added after it, in list order.
  // That order is the record's memory layout, which native code reads as raw bytes.
  auto *record = new CMStructuredPointerClass(ctx->GetCachedClass(kCachedClass), name);
  record->SetBaseStructure(ctx, ctx->GetCachedClass(kCachedStructure));
  record->Initialize(ctx);
  for (const Field &field : fields) {
    // A structure field is embedded as a value of the found class; for instance ptOrigin uses
    // Point, while format, with a null structure, becomes an int.
    CMClass *cls = field.structure != nullptr ? ctx->FindClass(field.structure) : ctx->GetCachedClass(kCachedInt);
    record->DeclareField(ctx, field.name, cls, 0, 0, nullptr, nullptr);
  }
  // Makes the record reachable under the outer class, which is how signatures can say
  // Image.BufferInfo. It comes last, once the record has all its fields.
  declare.NestedClass(record);
}

// Format values combine a type in the low 16 bits with flags above them. formatARGB is
// formatFlagAlpha | formatRGB (0x4000000 | 1), and formatDepth is formatFlagDepth | formatZ;
// masking 0x12005 with formatTypeMask gives back 0x2005. The lock values are bits too:
// lockReadWrite is 1 | 2 = 3. The stereo and tone values are plain choices and must not be
// combined. Scripts may hold these numbers, so changing one changes what existing scripts mean.
constexpr CMIntegerConstant kConstants[] = {
    {L"stereoBoth", -1},
    {L"stereoRight", 0},
    {L"stereoLeft", 1},
    {L"formatDefaultRGBA", 0},
    {L"formatRGB", 1},
    {L"formatGray", 2},
    {L"formatBGR", 3},
    {L"formatYUV", 4},
    {L"formatHSB", 6},
    {L"formatZ", 0x2005},
    {L"formatDepth", 0x12005},
    {L"formatARGB", 0x4000001},
    {L"formatABGR", 0x4000003},
    {L"formatTypeMask", 0xFFFF},
    {L"formatFlagDepth", 0x10000},
    {L"formatFlagPalette", 0x1000000},
    {L"formatFlagClipping", 0x2000000},
    {L"formatFlagAlpha", 0x4000000},
    {L"formatFlagNoProductOfAlpha", 0x8000000},
    {L"formatFlagSideBySide", 0x10000000},
    {L"lockRead", 0x1},
    {L"lockWrite", 0x2},
    {L"lockReadWrite", 0x3},
    {L"bufferNoWritable", 0x1},
    {L"bufferNoReadable", 0x2},
    {L"bufferNonPowerOf2", 0x8},
    {L"bufferForTexture", 0x10},
    {L"bufferForMipmapTexture", 0x20},
    {L"bufferForRenderTarget", 0x40},
    {L"bufferCubeMapTexture", 0x80},
    {L"bufferDeviceRenderBuffer", 0x200},
    {L"bufferMultisample", 0x400},
    {L"bufferCompressedTexture", 0x800},
    {L"bufferTexture3D", 0x1000},
    {L"bufferSampleNoSmooth", 0x10000},
    {L"bufferSampleTiling", 0x20000},
    {L"bufferOnMemory", 0x0},
    {L"bufferOnDeviceOnly", 0x100},
    {L"normalizeFormatMergeAnimation", 0x1},
    {L"normalizeFormatCastSize", 0x2},
    {L"normalizeFormatCastSizeBottom", 0x4},
    {L"atlasFlagExpandPOT", 0x1},
    {L"toneBrightness", 0},
    {L"toneMultiple", 1},
    {L"toneAdditional", 2},
    {L"toneOffsetMultiple", 3},
    {L"toneGamma", 4},
};

}  // namespace image_class

void CMImageClass::DeclareMembers(CMContext *ctx) {
  using namespace image_members;
  // The template comes first, so that the class can produce native objects before its members are
  // attached.
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  // Nested records are declared before the methods because signatures such as getImageInfo's use
  // them as parameter types.
  image_class::DeclareRecord(ctx, declare, L"BufferInfo",
                             {{L"format", nullptr},
                              {L"depth", nullptr},
                              {L"width", nullptr},
                              {L"height", nullptr},
                              {L"ptOrigin", L"Point"},
                              {L"colorClip", nullptr},
                              {L"pitchPixel", nullptr},
                              {L"pitchLine", nullptr},
                              {L"reserved", nullptr}});
  // buildAtlas copies this record byte for byte into the engine's BuildAtlasParam, so the order
  // and sizes here must match that struct: two ints followed by two Size values. Inserting or
  // swapping a field would shift every later value without any error.
  image_class::DeclareRecord(ctx, declare, L"BuildAtlasParam",
                             {{L"nFlags", nullptr}, {L"nMargin", nullptr}, {L"sizeAtlasMin", L"Size"},
                              {L"sizeAtlasMax", L"Size"}});
  // Default arguments below name these constants, for example Image.stereoRight and
  // Image.lockReadWrite.
  DeclareIntegerConstants(declare, image_class::kConstants);
  declare.Constructor(L"", &Construct);
  // kNativeConst marks members that can be called on a const Image; those that alter the image or
  // its selection, such as selectFrame, go without it.
  declare.Method(L"getFrameCount", L"int", L"", &GetFrameCount, kNativeConst);
  declare.Method(L"getSequenceTable", L"int[]", L"", &GetSequenceTable, kNativeConst);
  declare.Method(L"getTotalTime", L"long", L"", &GetTotalTime, kNativeConst);
  declare.Method(L"frameFromMilliSec", L"int", L"long msec", &FrameFromMilliSec, kNativeConst);
  declare.Method(L"selectFrame", L"boolean", L"int iFrame, int iSide = Image.stereoRight", &SelectFrame);
  declare.Method(L"getSelectedFrame", L"int", L"int[] side = null", &GetSelectedFrame, kNativeConst);
  declare.Method(L"getImageSize", L"Size", L"", &GetImageSize, kNativeConst);
  declare.Method(L"getImageInfo", L"boolean", L"Image.BufferInfo imginf", &GetImageInfo, kNativeConst);
  declare.Method(L"getPaletteTable", L"int[]", L"", &GetPaletteTable, kNativeConst);
  // lockBuffer and unlockBuffer share the default flags, so a pair of calls that both omit them
  // asks for the same access, lockReadWrite = 3.
  declare.Method(L"lockBuffer", L"Uint8Pointer",
                 L"Image.BufferInfo imginf, int flags = Image.lockReadWrite, Rect rect = null", &LockBuffer);
  declare.Method(L"unlockBuffer", L"boolean", L"int flags = Image.lockReadWrite", &UnlockBuffer);
  declare.Method(L"newReference", L"Image", L"Rect rectClip = null, int iFrame = -1, int iSide = Image.stereoRight",
                 &NewReference);
  declare.Method(L"normalizeFormat", nullptr,
                 L"int format = 0, int depth = 0, int flags = 0, int width = 0, int height = 0", &NormalizeFormat);
  // The default frame of -1 is also the handler's own fallback for a missing argument; the two
  // must stay equal.
  declare.Method(L"getReferenceRectOfAtlas", L"Image", L"Rect rectRef, int iFrame = -1", &GetReferenceRectOfAtlas);
  // Function declares a member called on the class itself, so the handler ignores its receiver
  // argument and takes the images from the arguments alone.
  declare.Function(L"buildAtlas", L"Image", L"Image[] images, Image.BuildAtlasParam param", &BuildAtlas);
  // The defaults false, 1 and 0 repeat the fallbacks in EstimateAtlasSize, which reads arguments
  // by position: margin is argument 3, size limit 4 and the index view 5. Reordering parameters
  // here means renumbering them there.
  declare.Function(L"estimateAtlasSize", L"int",
                   L"Size sizeEstimated, Image[] images, boolean flagMakePOT = false, int nMargin = 1, "
                   L"int nSizeLimit = 0, Uint32Pointer pUsedIndex = null",
                   &EstimateAtlasSize);
  declare.Method(L"normalizeToTexture", nullptr, L"int nFlags = 0", &NormalizeToTexture);
  declare.Method(L"normalizeToMipmapTexture", nullptr, L"int nFlags = 0", &NormalizeToMipmapTexture);
  declare.Method(L"normalizeToRenderTarget", nullptr, L"int nFlags = 0", &NormalizeToRenderTarget);
  declare.Method(L"createBuffer", L"boolean",
                 L"Image.BufferInfo imginf, long nFlags = Image.bufferOnMemory, int countFrame = 1, long msecLong = 0",
                 &CreateBuffer);
  declare.Method(L"createImage", L"boolean",
                 L"int width, int height, int format = Image.formatDefaultRGBA, int depth = 32, "
                 L"long nFlags = Image.bufferOnMemory, int countFrame = 1, long msecLong = 0",
                 &CreateImage);
  declare.Method(L"createCloneBuffer", L"boolean", L"Image src, long nFlags = Image.bufferOnMemory", &CreateCloneBuffer);
  declare.Method(L"releaseBuffer", nullptr, L"", &ReleaseBuffer);
  declare.Method(L"getBufferFlags", L"long", L"", &GetBufferFlags, kNativeConst);
  declare.Method(L"setPaletteTable", nullptr, L"int[] palette", &SetPaletteTable);
  declare.Method(L"setSequenceTable", nullptr, L"int[] seq", &SetSequenceTable);
  declare.Method(L"setImageOrigin", nullptr, L"int x, int y", &SetImageOrigin);
  declare.Method(L"setAnimationDuration", nullptr, L"int duration", &SetAnimationDuration);
  declare.Method(L"loadImage", L"boolean", L"String file, String mime = null", &LoadImage);
  // Both overloads lead to the same handler, which therefore has to find out for itself whether it
  // was given an InputStream or a RandomAccessFile.
  declare.Method(L"readImage", L"boolean", L"InputStream is, String mime = null", &ReadImage);
  declare.Method(L"readImage", L"boolean", L"RandomAccessFile file, String mime = null", &ReadImage);
  declare.Method(L"saveImage", L"boolean", L"String file, String mime = null, int quality = 0x100", &SaveImage,
                 kNativeConst);
  declare.Method(L"writeImage", L"boolean", L"RandomAccessFile file, String mime = null, int quality = 0x100",
                 &WriteImage, kNativeConst);
  declare.Method(L"fillImage", L"boolean", L"int argb, Rect rect = null", &FillImage);
  // This and the next three image operations share one parameter list, with the position
  // defaulting to (0, 0) and the source rectangle to null.
  declare.Method(L"copyImage", L"boolean", L"Image imgSrc, int x = 0, int y = 0, Rect rctSrc = null", &CopyImage);
  declare.Method(L"blendImage", L"boolean", L"Image imgSrc, int x = 0, int y = 0, Rect rctSrc = null", &BlendImage);
  declare.Method(L"halfBlendImage", L"boolean", L"Image imgSrc, int x = 0, int y = 0, Rect rctSrc = null",
                 &HalfBlendImage);
  declare.Method(L"convertImage", L"boolean", L"Image imgSrc, int x = 0, int y = 0, Rect rctSrc = null",
                 &ConvertImage);
  declare.Method(L"multiplyImageRGBAlpha", L"boolean", L"", &MultiplyImageRGBAlpha);
  declare.Method(L"blendWithAlphaChannel", L"boolean",
                 L"Image imgAlpha, int fxCoefficient = 0x100, int fxIntercept = 0, int x = 0, int y = 0, "
                 L"Rect rctSrc = null",
                 &BlendWithAlphaChannel);
  declare.Method(L"filterToneTable", L"boolean",
                 L"Uint8Pointer pRedTone, Uint8Pointer pGreenTone, Uint8Pointer pBlueTone, Uint8Pointer pAlphaTone, "
                 L"Rect rect = null",
                 &FilterToneTable);
  declare.Function(L"makeToneFilter", nullptr, L"Uint8Pointer pTone, int nValue, int nType", &MakeToneFilter);
  declare.Method(L"enlargeHalfImage", L"boolean", L"Image imgSrc", &EnlargeHalfImage);
  declare.Method(L"orthogonalRotate", L"boolean", L"Image imgSrc, int degAngle", &OrthogonalRotate);
}

// Accepts any engine object that casts to MGLImageObject, including derived kinds, and refuses
// null. CollectImages applies the same cast to array elements.
bool CMImageClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::MGLImageObject>(object) != nullptr;
}

// Takes ownership of the image on every path, so a caller must not use or delete its pointer
// afterwards unless it knows the wrapper is still alive.
CMObject *CMImageClass::WrapImage(CMContext *ctx, MovenaGL::MGLImageObject *image) {
  if (image == nullptr) return nullptr;
  CMClass *cls = ctx->FindClass(L"Image");
  if (cls == nullptr) {
    // Without the class there is no value to own the image, so it is destroyed here; returning
    // null alone would leak it.
    delete image;
    return nullptr;
  }
  // The wrapper starts without an engine object, and AttachOwnedImage then gives it the image
  // together with the duty to free it.
  auto *wrapper = new CMNativeObject(cls, nullptr);
  AttachOwnedImage(wrapper, image);
  return wrapper;
}

}  // namespace Calmeth
