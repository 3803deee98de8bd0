// The callbacks of `Image`'s frame, information, buffer and reference methods.
#pragma once

#include <cstdint>

namespace Calmeth {

// The declarations below use these two classes through pointers alone, so forward declarations are
// enough and includers are spared the interpreter headers.
class CMContext;
class CMObject;

namespace image_members {

// The callbacks here share one signature, so one function-pointer type fits them. In the pixel
// methods further down the receiver arrives in `self`, which leaves index 0 of `arguments` for the
// first script argument.
CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *GetFrameCount(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *GetSequenceTable(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *GetTotalTime(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *FrameFromMilliSec(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *SelectFrame(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *GetSelectedFrame(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *GetImageSize(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *GetImageInfo(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *GetPaletteTable(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *LockBuffer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *UnlockBuffer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *NewReference(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *NormalizeFormat(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *NormalizeToTexture(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *NormalizeToMipmapTexture(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *NormalizeToRenderTarget(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *CreateBuffer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *CreateImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *CreateCloneBuffer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *ReleaseBuffer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *GetBufferFlags(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *SetPaletteTable(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *SetSequenceTable(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *SetImageOrigin(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *SetAnimationDuration(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);

// Atlases, files, transfers and filters.
CMObject *GetReferenceRectOfAtlas(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *BuildAtlas(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *EstimateAtlasSize(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *LoadImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *ReadImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *SaveImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *WriteImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
// Argument 0 is the 32-bit colour, taken as 0 when absent; argument 1 is an optional rectangle,
// passed to the fill kernel as null when it does not resolve.
CMObject *FillImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
// Takes (source, x, y, rectangle), as do BlendImage, HalfBlendImage and ConvertImage. A source
// that does not resolve to an image gives false without a lock; otherwise the result is true when
// the kernel returns 0.
CMObject *CopyImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *BlendImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
// Both images need 4-byte pixels; any other pixel size gives false and leaves the destination as
// it was.
CMObject *HalfBlendImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *ConvertImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
// Reads no arguments and changes the pixels in place. The result is not idempotent: a second call
// scales the colours by alpha again.
CMObject *MultiplyImageRGBAlpha(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
// The first argument is the image that supplies alpha. Four integers follow it, so the optional
// rectangle sits at index 5 and not at index 3 as in CopyImage.
CMObject *BlendWithAlphaChannel(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
// Arguments 0 to 3 are the four tone tables and argument 4 the optional rectangle. The table order
// is handed to the engine filter unchanged.
CMObject *FilterToneTable(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
// Fills the caller's 256-byte table from two integers and needs no image: `self` is ignored. It
// returns nullptr on success too, so the outcome shows in the table or in a raised exception.
CMObject *MakeToneFilter(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *EnlargeHalfImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *OrthogonalRotate(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);

}  // namespace image_members

}  // namespace Calmeth
