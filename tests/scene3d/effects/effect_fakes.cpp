/*
 * Registers the four fake effects with the runtime class system, each with S3DCustomShader and its
 * own shader interface as bases, so that a runtime cast from the shader pointer the device returns
 * can reach that interface.
 */
#include "tests/scene3d/effects/effect_fakes.h"

namespace effects_test {

BSL_IMPLEMENT_RUNTIME_CLASS(DelayLightEffect, "EffectsTest::DelayLightEffect", MovenaGL::S3DCustomShader,
                            MovenaGL::S3DDelayLightShaderInterface)
BSL_IMPLEMENT_RUNTIME_CLASS(SamplerEffect, "EffectsTest::SamplerEffect", MovenaGL::S3DCustomShader,
                            MovenaGL::S3DSSGISamplerInterface)
BSL_IMPLEMENT_RUNTIME_CLASS(ComposerEffect, "EffectsTest::ComposerEffect", MovenaGL::S3DCustomShader,
                            MovenaGL::S3DSSGIComposerInterface)
BSL_IMPLEMENT_RUNTIME_CLASS(WaterEffect, "EffectsTest::WaterEffect", MovenaGL::S3DCustomShader,
                            MovenaGL::S3DSimpleWaterShaderInterface)

}  // namespace effects_test
