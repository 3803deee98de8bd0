// The callbacks of `PaintContext`'s methods.
#pragma once

#include <cstdint>

namespace Calmeth {

class CMContext;
class CMObject;

namespace paint_members {

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *GetTargetImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *GetTargetZBuffer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *GetViewPort(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *AttachTargetImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *DetachTargetImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *AppendTransformation(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *SetTransformation(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *CurrentAffine(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *CurrentTransparency(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *PushTransformation(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *PopTransformation(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *ResetTransformation(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *SetPaintFlags(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *GetPaintFlags(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *FillClearTarget(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *DrawThinLine(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *DrawThinLines(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *DrawEllipse(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *DrawArc(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *DrawBezier(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *FillRectangle(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *FillPolygon(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *FillEllipse(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *FillArc(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *DrawImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *DrawMesh(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *Flush(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *Finish(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);

}  // namespace paint_members

}  // namespace Calmeth
