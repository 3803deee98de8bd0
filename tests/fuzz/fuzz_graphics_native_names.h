// The natives and prepared objects of the graphics-natives target, numbered the same way by
// the target and by the seed tool that writes its call lists (new names go last, so the
// numbers in checked-in inputs keep their meaning).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cwchar>

namespace fuzz_graphics_natives {

constexpr const wchar_t *kGraphicsNativeNames[] = {
    // images
    L"MovenaGL_Image_CreateBuffer", L"MovenaGL_Image_DenormalizeForTexture", L"MovenaGL_Image_FlushBuffer",
    L"MovenaGL_Image_FlushImageObject", L"MovenaGL_Image_FrameFromMilliSec", L"MovenaGL_Image_GetBufferFlags",
    L"MovenaGL_Image_GetFrameCount", L"MovenaGL_Image_GetImageInfo", L"MovenaGL_Image_GetPaletteTable",
    L"MovenaGL_Image_GetSelectedFrame", L"MovenaGL_Image_GetSequenceLength", L"MovenaGL_Image_GetSequenceTable",
    L"MovenaGL_Image_GetTotalTime", L"MovenaGL_Image_IsLoadableFileExtension", L"MovenaGL_Image_IsLoadableMIMEType",
    L"MovenaGL_Image_LoadImage", L"MovenaGL_Image_LockBuffer", L"MovenaGL_Image_NewAnimationReference",
    L"MovenaGL_Image_NewReference", L"MovenaGL_Image_NormalizeFormat", L"MovenaGL_Image_NormalizeToMipmapTexture",
    L"MovenaGL_Image_NormalizeToRenderTarget", L"MovenaGL_Image_NormalizeToTexture",
    L"MovenaGL_Image_ReadFrameBuffer", L"MovenaGL_Image_ReadImage", L"MovenaGL_Image_ReleaseBuffer",
    L"MovenaGL_Image_SelectFrame", L"MovenaGL_Image_SetAnimationDuration", L"MovenaGL_Image_SetImageOrigin",
    L"MovenaGL_Image_SetPaletteTable", L"MovenaGL_Image_SetSequenceTable", L"MovenaGL_Image_UnlockBuffer",
    // kernels
    L"MovenaGL_mglAdditionalBlendImageBuffer", L"MovenaGL_mglApplyToneImageFilter",
    L"MovenaGL_mglBlendBackImageBuffer", L"MovenaGL_mglBlendImageBuffer", L"MovenaGL_mglBlendWithAlphaChannel",
    L"MovenaGL_mglConvertImageBuffer", L"MovenaGL_mglCopyImageBuffer", L"MovenaGL_mglEnlargeHalfImageBuffer",
    L"MovenaGL_mglFillImageBuffer", L"MovenaGL_mglGaussianBlur", L"MovenaGL_mglMakeGrayImageFromRGB",
    L"MovenaGL_mglMultiplierBlendImageBuffer", L"MovenaGL_mglMultiplyImageRGBAlpha",
    L"MovenaGL_mglOrthogonalRotateImageBuffer", L"MovenaGL_mglPutImageChannelTo",
    // fonts, materials
    L"MovenaGL_Font_EnumerateFonts", L"MovenaGL_Font_GetMetrics", L"MovenaGL_Font_SetStyle",
    L"MovenaGL_Material_EnableBackSurfaceAttribute", L"MovenaGL_Material_GetBackSurfaceAttribute",
    L"MovenaGL_Material_GetBackTexture", L"MovenaGL_Material_GetSurfaceAttribute", L"MovenaGL_Material_GetTexture",
    L"MovenaGL_Material_IsEnabledBackSurfaceAttribute", L"MovenaGL_Material_SetBackSurfaceAttribute",
    L"MovenaGL_Material_SetBackTexture", L"MovenaGL_Material_SetSubTextureZ", L"MovenaGL_Material_SetSurfaceAttribute",
    L"MovenaGL_Material_SetTexture",
    // vertex buffers
    L"MovenaGL_VertexBuffer_AddIndexedPrimitiveList", L"MovenaGL_VertexBuffer_AddIndexedTriangleList",
    L"MovenaGL_VertexBuffer_AddMatrixTransformation", L"MovenaGL_VertexBuffer_AddTriangleStrip",
    L"MovenaGL_VertexBuffer_AddVertexBuffer", L"MovenaGL_VertexBuffer_AllocateMorphing",
    L"MovenaGL_VertexBuffer_ClearBuffer", L"MovenaGL_VertexBuffer_EnableToRenderMesh", L"MovenaGL_VertexBuffer_Flush",
    L"MovenaGL_VertexBuffer_GetCircumscribedSphere", L"MovenaGL_VertexBuffer_GetMatrixTransformation",
    L"MovenaGL_VertexBuffer_GetMeshCount", L"MovenaGL_VertexBuffer_GetMeshInfoAt",
    L"MovenaGL_VertexBuffer_GetMorphingApplication", L"MovenaGL_VertexBuffer_IsEnabledToRenderMesh",
    L"MovenaGL_VertexBuffer_NewBuffer", L"MovenaGL_VertexBuffer_PopTransformation",
    L"MovenaGL_VertexBuffer_PushTransformation", L"MovenaGL_VertexBuffer_RenderBufferTo",
    L"MovenaGL_VertexBuffer_ResetTransformation", L"MovenaGL_VertexBuffer_SetBoneMatrix",
    L"MovenaGL_VertexBuffer_SetBoneWeightMap", L"MovenaGL_VertexBuffer_SetBufferUnitSize",
    L"MovenaGL_VertexBuffer_SetExtendVertexAttribute", L"MovenaGL_VertexBuffer_SetMatrixTransformation",
    L"MovenaGL_VertexBuffer_SetMorphingApplication", L"MovenaGL_VertexBuffer_SetMorphingTargetMesh",
    L"MovenaGL_VertexBuffer_SetMorphingTargetWeight", L"MovenaGL_VertexBuffer_SetSubMeshDensity",
    L"MovenaGL_VertexBuffer_UpdateIndexedPrimitiveList", L"MovenaGL_VertexBuffer_UpdateIndexedTriangleList",
    L"MovenaGL_VertexBuffer_UpdateSubIndexedTriangleList", L"MovenaGL_VertexBuffer_UpdateTriangleStrip",
    // paint contexts
    L"MovenaGL_PaintContext_AppendTransformation", L"MovenaGL_PaintContext_AttachTargetImage",
    L"MovenaGL_PaintContext_CurrentAffine", L"MovenaGL_PaintContext_CurrentTransparency",
    L"MovenaGL_PaintContext_DetachTargetImage", L"MovenaGL_PaintContext_DrawImage", L"MovenaGL_PaintContext_DrawMesh",
    L"MovenaGL_PaintContext_FillClearTarget", L"MovenaGL_PaintContext_FillPolygon",
    L"MovenaGL_PaintContext_FillRectangle", L"MovenaGL_PaintContext_Finish", L"MovenaGL_PaintContext_Flush",
    L"MovenaGL_PaintContext_GetPaintFlags", L"MovenaGL_PaintContext_GetTargetImage",
    L"MovenaGL_PaintContext_GetTargetZBuffer", L"MovenaGL_PaintContext_GetViewPort",
    L"MovenaGL_PaintContext_NewContext", L"MovenaGL_PaintContext_PopTransformation",
    L"MovenaGL_PaintContext_PushTransformation", L"MovenaGL_PaintContext_ResetTransformation",
    L"MovenaGL_PaintContext_SetPaintFlags", L"MovenaGL_PaintContext_SetTransformation",
    // menus
    L"MovenaGL_WindowMenu_CheckMenuItem", L"MovenaGL_WindowMenu_CreateMenu", L"MovenaGL_WindowMenu_CreatePopupMenu",
    L"MovenaGL_WindowMenu_DeleteMenu", L"MovenaGL_WindowMenu_EnableMenuItem", L"MovenaGL_WindowMenu_SetMenuItemText",
    L"MovenaGL_WindowMenu_ShowPopupMenu",
};
constexpr size_t kGraphicsNativeCount = sizeof(kGraphicsNativeNames) / sizeof(kGraphicsNativeNames[0]);

// Operations past the natives: write input bytes, or one slot's value, into a buffer.
constexpr size_t kPoke = kGraphicsNativeCount;
constexpr size_t kPokeSlot = kGraphicsNativeCount + 1;
constexpr size_t kOperationCount = kGraphicsNativeCount + 2;

// Rows made at the start of every input; the first image gets a 16 x 8 32-bit buffer.
constexpr const wchar_t *kGraphicsObjectRows[] = {
    L"MovenaGL_Image", L"MovenaGL_Image",        L"MovenaGL_Font",         L"MovenaGL_Material",
    L"MovenaGL_VertexBuffer", L"MovenaGL_PaintContext", L"MovenaGL_WindowMenu",
};
constexpr uint32_t kBufferSizes[] = {1, 16, 40, 56, 64, 152, 256, 1024};

constexpr size_t kGraphicsObjectRowCount = sizeof(kGraphicsObjectRows) / sizeof(kGraphicsObjectRows[0]);
// After the rows: a file object over a 4 x 2 bitmap, then one object per buffer size.
constexpr size_t kBitmapFileObject = kGraphicsObjectRowCount;
// After the buffer objects, a 64-byte block of machine memory counts as the last buffer.
constexpr size_t kBufferCount = sizeof(kBufferSizes) / sizeof(kBufferSizes[0]) + 1;

// The operation number of a native's name; kOperationCount when it is not in the list.
inline size_t OperationOf(const wchar_t *name) {
  for (size_t i = 0; i < kGraphicsNativeCount; ++i) {
    if (std::wcscmp(kGraphicsNativeNames[i], name) == 0) return i;
  }
  return kOperationCount;
}

}  // namespace fuzz_graphics_natives
