// The natives of RuxalTez4.Image, declared for the class's registration table.
#pragma once

#include "bindings/sorvath/frame/native_frame.h"

namespace MovenaGL {
class MGLImageObject;
}

namespace Sorvath {

// Before an image's pixels are released, made anew, reloaded or laid out again: every pointer
// any wrapper of the image holds into them ends (the pixels may move or go). The image is the
// native's this.
void CutPixelPointers(const LNativeArgs &args, MovenaGL::MGLImageObject *image);

// Construction, atlases, tones, frames, information, palettes and buffer locks.
SORVATH_NATIVE(RuxalTez4_Image_buildAtlas);
SORVATH_NATIVE(RuxalTez4_Image_makeAdditionalTone);
SORVATH_NATIVE(RuxalTez4_Image_makeBrightnessTone);
SORVATH_NATIVE(RuxalTez4_Image_makeGammaTone);
SORVATH_NATIVE(RuxalTez4_Image_makeMultipleTone);
SORVATH_NATIVE(RuxalTez4_Image_makeOffsetMultipleTone);
SORVATH_NATIVE(RuxalTez4_Image_init);
SORVATH_NATIVE(RuxalTez4_Image_getFrameCount);
SORVATH_NATIVE(RuxalTez4_Image_getSequenceLength);
SORVATH_NATIVE(RuxalTez4_Image_getSequenceTable);
SORVATH_NATIVE(RuxalTez4_Image_getTotalTime);
SORVATH_NATIVE(RuxalTez4_Image_frameFromMilliSec);
SORVATH_NATIVE(RuxalTez4_Image_selectFrame);
SORVATH_NATIVE(RuxalTez4_Image_getSelectedFrame);
SORVATH_NATIVE(RuxalTez4_Image_getImageInfo);
SORVATH_NATIVE(RuxalTez4_Image_getImageSize);
SORVATH_NATIVE(RuxalTez4_Image_getImageWidth);
SORVATH_NATIVE(RuxalTez4_Image_getImageHeight);
SORVATH_NATIVE(RuxalTez4_Image_getImageFormat);
SORVATH_NATIVE(RuxalTez4_Image_getPaletteTable);
SORVATH_NATIVE(RuxalTez4_Image_lockBuffer);
SORVATH_NATIVE(RuxalTez4_Image_flushBuffer);
SORVATH_NATIVE(RuxalTez4_Image_unlockBuffer);
SORVATH_NATIVE(RuxalTez4_Image_newReference);
SORVATH_NATIVE(RuxalTez4_Image_normalizeToTexture);
SORVATH_NATIVE(RuxalTez4_Image_normalizeToMipmapTexture);
SORVATH_NATIVE(RuxalTez4_Image_normalizeToRenderTarget);
SORVATH_NATIVE(RuxalTez4_Image_denormalizeForTexture);
SORVATH_NATIVE(RuxalTez4_Image_createImage);
SORVATH_NATIVE(RuxalTez4_Image_releaseBuffer);
SORVATH_NATIVE(RuxalTez4_Image_getBufferFlags);
SORVATH_NATIVE(RuxalTez4_Image_setPaletteTable);
SORVATH_NATIVE(RuxalTez4_Image_setSequenceTable);
SORVATH_NATIVE(RuxalTez4_Image_setImageOrigin);
SORVATH_NATIVE(RuxalTez4_Image_setAnimationDuration);
SORVATH_NATIVE(RuxalTez4_Image_normalizeFormat);
SORVATH_NATIVE(RuxalTez4_Image_newAnimationReference);

// Files, pixels, transfers, channels, tones, halving, rotation, masks and shapes.
SORVATH_NATIVE(RuxalTez4_Image_getReferenceRectOfAtlas);
SORVATH_NATIVE(RuxalTez4_Image_loadImage);
SORVATH_NATIVE(RuxalTez4_Image_readImage);
SORVATH_NATIVE(RuxalTez4_Image_saveImage);
SORVATH_NATIVE(RuxalTez4_Image_writeImage);
SORVATH_NATIVE(RuxalTez4_Image_getPixelARGB);
SORVATH_NATIVE(RuxalTez4_Image_fillImage);
SORVATH_NATIVE(RuxalTez4_Image_copyImage);
SORVATH_NATIVE(RuxalTez4_Image_blendImage);
SORVATH_NATIVE(RuxalTez4_Image_blendBackImage);
SORVATH_NATIVE(RuxalTez4_Image_blendAddImage);
SORVATH_NATIVE(RuxalTez4_Image_blendMulImage);
SORVATH_NATIVE(RuxalTez4_Image_halfBlendImage);
SORVATH_NATIVE(RuxalTez4_Image_convertImage);
SORVATH_NATIVE(RuxalTez4_Image_blendImageBackgroundColor);
SORVATH_NATIVE(RuxalTez4_Image_multiplyImageRGBAlpha);
SORVATH_NATIVE(RuxalTez4_Image_putImageChannelTo);
SORVATH_NATIVE(RuxalTez4_Image_putImageMAddChannelTo);
SORVATH_NATIVE(RuxalTez4_Image_blendWithAlphaChannel);
SORVATH_NATIVE(RuxalTez4_Image_applyToneFilter);
SORVATH_NATIVE(RuxalTez4_Image_enlargeHalfImage);
SORVATH_NATIVE(RuxalTez4_Image_orthogonalRotate);
SORVATH_NATIVE(RuxalTez4_Image_createColorImageFromGrayscale);
SORVATH_NATIVE(RuxalTez4_Image_createFilledPolygonShape);
SORVATH_NATIVE(RuxalTez4_Image_createFilledBezierShape);

}  // namespace Sorvath
