// The largest sides the GL device holds, as its contexts read them from GL. An image made on
// the device only is refused when it is asked for past them, rather than made and then given
// no storage (drawing nothing) at its first use. Until a context has told them nothing is
// known and nothing is refused: the device's own texture path still refuses at first use.
#pragma once

#include <cstdint>

namespace MovenaGL {

struct MGLDeviceImageSides {
  int32_t texture = 0;       // GL_MAX_TEXTURE_SIZE
  int32_t cubeMap = 0;       // GL_MAX_CUBE_MAP_TEXTURE_SIZE
  int32_t volume = 0;        // GL_MAX_3D_TEXTURE_SIZE, sides and layers
  int32_t renderBuffer = 0;  // GL_MAX_RENDERBUFFER_SIZE
  int32_t samples = 0;       // GL_MAX_SAMPLES
};

// Keeps the smallest of each side told so far (a side of 0 tells nothing): every context of
// the process draws on one device.
void mglTellDeviceImageSides(const MGLDeviceImageSides &sides);
MGLDeviceImageSides mglDeviceImageSides();
// Forgets every side told (tests).
void mglForgetDeviceImageSides();

// What a device image is stored as on the device, for the sides that hold it.
enum class MGLDeviceStorage { texture, cubeMap, volume, layers, renderBuffer, multisample };
MGLDeviceStorage mglDeviceStorageOf(uint64_t bufferFlags);

// Whether sides hold a width x height storage of that kind (a side of 0 holds anything); count:
// the layers of a volume, the samples of a multisampled buffer (others take none from it).
bool mglSidesHold(const MGLDeviceImageSides &sides, MGLDeviceStorage storage, uint64_t width, uint64_t height,
                  uint64_t count);

// Whether a device image of these buffer flags and sizes fits the sides told; a refusal is
// traced as the device's texture path traces it. frames: the layers of a stack, the samples of
// a multisampled buffer.
bool mglDeviceImageFitsSides(uint64_t bufferFlags, uint32_t width, uint32_t height, uint32_t frames);
// The trace of a texture past the device's largest side.
void mglTraceDeviceSideRefusal(uint32_t width, uint32_t height, int64_t layers);

}  // namespace MovenaGL
