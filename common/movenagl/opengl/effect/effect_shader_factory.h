// Making effect shaders by name: the member classes of the effect family with the
// descriptions they are built from, and the stereo composers of the window's views.
#pragma once

#include <cstdint>

#include "common/movenagl/opengl/device/s3d_render_device.h"

namespace MovenaGL {

class MGLOpenGLContext;
class S3DCustomShader;

// A new, unbuilt effect shader of one of the names of mglEffectShaderNames(), with its
// description filled in; for the rows the context describes (described = true) only the
// sources are filled. Null for any other name.
S3DCustomShader *mglNewEffectShader(MGLOpenGLContext *context, const wchar_t *name,
                                    S3DRenderDevice::ShaderDescriptor *descriptor, bool described);

// Frees a shader whose build failed: its GL objects go on the GL thread (the caller waits),
// then the object.
void mglDiscardUnbuiltShader(MGLOpenGLContext *context, S3DCustomShader *shader);

// The stereo composer of a view mode (1 anaglyph "ANAGLYPH", 3 interleaved "INTERLEAVE"):
// the one registered on the device, or one built and registered now. For the interleaved
// mode bit 0 of the option draws columns and bit 1 swaps the views. The device's custom-shader
// table owns the shader (never delete it). Null for another mode or when it cannot be built.
S3DCustomShader *mglPrepareStereoComposer(MGLOpenGLContext *context, int32_t mode, uint32_t option);

}  // namespace MovenaGL
