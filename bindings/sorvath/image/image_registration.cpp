// RuxalTez4.Image's registration: one record per native, linked into the process-wide list by
// the class's static initialiser, so every machine started afterwards binds them.
#include "bindings/sorvath/image/image_natives.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

// Binds each native of the script class RuxalTez4.Image by name: an entry pairs the UTF-32 name
// with the C++ function that answers it, and the initialiser below links the entries one by one.
// The function's suffix repeats the name, except that `<init>` goes with `_init`, since angle
// brackets cannot stand in a C++ identifier. The names are plain strings, so the compiler checks
// that the function exists but not that the name is spelled right. The array is neither const nor
// local: linking takes a non-const reference to each entry, and the list goes on using the entries
// after the initialiser ends.
LNativeFuncEntry imageNatives[] = {
    {U"RuxalTez4_Image_buildAtlas", &sorvath_func_RuxalTez4_Image_buildAtlas, nullptr},
    {U"RuxalTez4_Image_makeAdditionalTone", &sorvath_func_RuxalTez4_Image_makeAdditionalTone, nullptr},
    {U"RuxalTez4_Image_makeBrightnessTone", &sorvath_func_RuxalTez4_Image_makeBrightnessTone, nullptr},
    {U"RuxalTez4_Image_makeGammaTone", &sorvath_func_RuxalTez4_Image_makeGammaTone, nullptr},
    {U"RuxalTez4_Image_makeMultipleTone", &sorvath_func_RuxalTez4_Image_makeMultipleTone, nullptr},
    {U"RuxalTez4_Image_makeOffsetMultipleTone", &sorvath_func_RuxalTez4_Image_makeOffsetMultipleTone, nullptr},
    {U"RuxalTez4_Image_<init>", &sorvath_func_RuxalTez4_Image_init, nullptr},
    {U"RuxalTez4_Image_getFrameCount", &sorvath_func_RuxalTez4_Image_getFrameCount, nullptr},
    {U"RuxalTez4_Image_getSequenceLength", &sorvath_func_RuxalTez4_Image_getSequenceLength, nullptr},
    {U"RuxalTez4_Image_getSequenceTable", &sorvath_func_RuxalTez4_Image_getSequenceTable, nullptr},
    {U"RuxalTez4_Image_getTotalTime", &sorvath_func_RuxalTez4_Image_getTotalTime, nullptr},
    {U"RuxalTez4_Image_frameFromMilliSec", &sorvath_func_RuxalTez4_Image_frameFromMilliSec, nullptr},
    {U"RuxalTez4_Image_selectFrame", &sorvath_func_RuxalTez4_Image_selectFrame, nullptr},
    {U"RuxalTez4_Image_getSelectedFrame", &sorvath_func_RuxalTez4_Image_getSelectedFrame, nullptr},
    {U"RuxalTez4_Image_getImageInfo", &sorvath_func_RuxalTez4_Image_getImageInfo, nullptr},
    {U"RuxalTez4_Image_getImageSize", &sorvath_func_RuxalTez4_Image_getImageSize, nullptr},
    {U"RuxalTez4_Image_getImageWidth", &sorvath_func_RuxalTez4_Image_getImageWidth, nullptr},
    {U"RuxalTez4_Image_getImageHeight", &sorvath_func_RuxalTez4_Image_getImageHeight, nullptr},
    {U"RuxalTez4_Image_getImageFormat", &sorvath_func_RuxalTez4_Image_getImageFormat, nullptr},
    {U"RuxalTez4_Image_getPaletteTable", &sorvath_func_RuxalTez4_Image_getPaletteTable, nullptr},
    {U"RuxalTez4_Image_lockBuffer", &sorvath_func_RuxalTez4_Image_lockBuffer, nullptr},
    {U"RuxalTez4_Image_flushBuffer", &sorvath_func_RuxalTez4_Image_flushBuffer, nullptr},
    {U"RuxalTez4_Image_unlockBuffer", &sorvath_func_RuxalTez4_Image_unlockBuffer, nullptr},
    {U"RuxalTez4_Image_newReference", &sorvath_func_RuxalTez4_Image_newReference, nullptr},
    {U"RuxalTez4_Image_normalizeToTexture", &sorvath_func_RuxalTez4_Image_normalizeToTexture, nullptr},
    {U"RuxalTez4_Image_normalizeToMipmapTexture", &sorvath_func_RuxalTez4_Image_normalizeToMipmapTexture, nullptr},
    {U"RuxalTez4_Image_normalizeToRenderTarget", &sorvath_func_RuxalTez4_Image_normalizeToRenderTarget, nullptr},
    {U"RuxalTez4_Image_denormalizeForTexture", &sorvath_func_RuxalTez4_Image_denormalizeForTexture, nullptr},
    {U"RuxalTez4_Image_createImage", &sorvath_func_RuxalTez4_Image_createImage, nullptr},
    {U"RuxalTez4_Image_releaseBuffer", &sorvath_func_RuxalTez4_Image_releaseBuffer, nullptr},
    {U"RuxalTez4_Image_getBufferFlags", &sorvath_func_RuxalTez4_Image_getBufferFlags, nullptr},
    {U"RuxalTez4_Image_setPaletteTable", &sorvath_func_RuxalTez4_Image_setPaletteTable, nullptr},
    {U"RuxalTez4_Image_setSequenceTable", &sorvath_func_RuxalTez4_Image_setSequenceTable, nullptr},
    {U"RuxalTez4_Image_setImageOrigin", &sorvath_func_RuxalTez4_Image_setImageOrigin, nullptr},
    {U"RuxalTez4_Image_setAnimationDuration", &sorvath_func_RuxalTez4_Image_setAnimationDuration, nullptr},
    {U"RuxalTez4_Image_normalizeFormat", &sorvath_func_RuxalTez4_Image_normalizeFormat, nullptr},
    {U"RuxalTez4_Image_newAnimationReference", &sorvath_func_RuxalTez4_Image_newAnimationReference, nullptr},
    {U"RuxalTez4_Image_getReferenceRectOfAtlas", &sorvath_func_RuxalTez4_Image_getReferenceRectOfAtlas, nullptr},
    {U"RuxalTez4_Image_loadImage", &sorvath_func_RuxalTez4_Image_loadImage, nullptr},
    {U"RuxalTez4_Image_readImage", &sorvath_func_RuxalTez4_Image_readImage, nullptr},
    {U"RuxalTez4_Image_saveImage", &sorvath_func_RuxalTez4_Image_saveImage, nullptr},
    {U"RuxalTez4_Image_writeImage", &sorvath_func_RuxalTez4_Image_writeImage, nullptr},
    {U"RuxalTez4_Image_getPixelARGB", &sorvath_func_RuxalTez4_Image_getPixelARGB, nullptr},
    {U"RuxalTez4_Image_fillImage", &sorvath_func_RuxalTez4_Image_fillImage, nullptr},
    {U"RuxalTez4_Image_copyImage", &sorvath_func_RuxalTez4_Image_copyImage, nullptr},
    {U"RuxalTez4_Image_blendImage", &sorvath_func_RuxalTez4_Image_blendImage, nullptr},
    {U"RuxalTez4_Image_blendBackImage", &sorvath_func_RuxalTez4_Image_blendBackImage, nullptr},
    {U"RuxalTez4_Image_blendAddImage", &sorvath_func_RuxalTez4_Image_blendAddImage, nullptr},
    {U"RuxalTez4_Image_blendMulImage", &sorvath_func_RuxalTez4_Image_blendMulImage, nullptr},
    {U"RuxalTez4_Image_halfBlendImage", &sorvath_func_RuxalTez4_Image_halfBlendImage, nullptr},
    {U"RuxalTez4_Image_convertImage", &sorvath_func_RuxalTez4_Image_convertImage, nullptr},
    {U"RuxalTez4_Image_blendImageBackgroundColor", &sorvath_func_RuxalTez4_Image_blendImageBackgroundColor, nullptr},
    {U"RuxalTez4_Image_multiplyImageRGBAlpha", &sorvath_func_RuxalTez4_Image_multiplyImageRGBAlpha, nullptr},
    {U"RuxalTez4_Image_putImageChannelTo", &sorvath_func_RuxalTez4_Image_putImageChannelTo, nullptr},
    {U"RuxalTez4_Image_putImageMAddChannelTo", &sorvath_func_RuxalTez4_Image_putImageMAddChannelTo, nullptr},
    {U"RuxalTez4_Image_blendWithAlphaChannel", &sorvath_func_RuxalTez4_Image_blendWithAlphaChannel, nullptr},
    {U"RuxalTez4_Image_applyToneFilter", &sorvath_func_RuxalTez4_Image_applyToneFilter, nullptr},
    {U"RuxalTez4_Image_enlargeHalfImage", &sorvath_func_RuxalTez4_Image_enlargeHalfImage, nullptr},
    {U"RuxalTez4_Image_orthogonalRotate", &sorvath_func_RuxalTez4_Image_orthogonalRotate, nullptr},
    {U"RuxalTez4_Image_createColorImageFromGrayscale", &sorvath_func_RuxalTez4_Image_createColorImageFromGrayscale, nullptr},
    {U"RuxalTez4_Image_createFilledPolygonShape", &sorvath_func_RuxalTez4_Image_createFilledPolygonShape, nullptr},
    {U"RuxalTez4_Image_createFilledBezierShape", &sorvath_func_RuxalTez4_Image_createFilledBezierShape, nullptr},
};

// The lambda is called on the spot, so the linking happens as a side effect of initialising this
// constant, with no call from elsewhere. Variables of one source file are initialised in the order
// they are defined, so the table has to stay above this line to be filled in before it is walked.
// Both names sit in the unnamed namespace and the file exports no symbol of its own: put into a
// static library, its object file is pulled in only if the linker is told to keep it, and
// otherwise no Image native would be bound.
const bool imageRegistered = [] {
  // The loop variable must stay a reference. The registration object lives for one pass only,
  // while the entry it was given has to last; with a copy, the list would be handed a local that
  // is gone by the next pass. A new native needs nothing here, because the loop takes its range
  // from the array: one more row in the table is enough.
  for (LNativeFuncEntry &entry : imageNatives) LNativeFuncRegistration link(entry);
  // There is no failure path to report: the value exists only so that the constant has something
  // to be initialised with. It tells that the loop has run, not that the machine accepted the
  // names.
  return true;
}();

}  // namespace

}  // namespace Sorvath
