// Textures and images of the sampler and image uniforms: each element is an image object whose
// GL texture is bound to the uniform's texture or image unit.
#include <cstring>
#include <vector>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/shader/mgl_opengl_shader_program.h"
#include "common/movenagl/opengl/texture/mgl_opengl_texture_buffer.h"
#include "common/movenagl/opengl/device/opengl_settings.h"
#include "system/platform/trace.h"

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
// This extension constant may be absent from the OpenGL ES headers, so it is defined here only
// when they lack it.
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif

namespace MovenaGL {

namespace {

// Elements are image pointers stored in 8-byte steps, so index 2 reads bytes 16 to 23. The pointer
// is copied out with memcpy because data is raw storage, not an array of pointers. Missing data or
// an index at or past count gives null.
MGLImageObject *ImageAt(const S3DShaderValue *value, uint64_t index) {
  MGLImageObject *image = nullptr;
  if (value->data && index < value->count) std::memcpy(&image, value->data + index * 8, sizeof(image));
  return image;
}

// The image's GL resource for the context: its texture buffer is made and attached to the
// root block when the image has none yet.
MGLOpenGLTextureBuffer::GLResource *ResourceOf(MGLImageObject *image, MGLOpenGLContext *context,
                                                MGLOpenGLTextureBuffer **bufferOut) {
  MGLRect rect{};
  MGLOpenGLTextureBuffer *buffer = MGLOpenGLTextureBuffer::AttachToImage(context, image, &rect);
  if (buffer == nullptr) return nullptr;
  *bufferOut = buffer;
  // GL objects are made per context, so a current resource that belongs to another context is
  // passed over and the one for this context is asked for. The result can still be null, even with
  // *bufferOut set.
  MGLOpenGLTextureBuffer::GLResource *resource = buffer->GetCurrentResource();
  if (resource == nullptr || resource->GetContext() != context) resource = buffer->GetGLResource(context);
  return resource;
}

// Picks the format from the pixel type, the depth in bits and the alpha flag: gray at 8 bits gives
// GL_R8, gray with alpha at 16 bits gives GL_RG8. A null image, a failed query or a combination
// with no case of its own falls back to GL_RGBA8.
GLenum ImageUnitFormat(MGLImageObject *image) {
  MGLImageBufferInfo info{};
  if (image == nullptr || image->GetImageInfo(&info) != 0) return GL_RGBA8;
  const uint32_t type = info.format & formatTypeMask;
  const bool alpha = (info.format & formatFlagAlpha) != 0;
  switch (type) {
    case formatRGB:
    case formatBGR: return GL_RGBA8;
    case formatGray:
      if (info.depth == 8) return GL_R8;
      if (info.depth == 16 && alpha) return GL_RG8;
      return GL_RGBA8;
    case formatZ: return info.depth == 32 ? GLenum{GL_R32F} : GLenum{GL_RGBA8};
    case 0x4002:
      if (info.depth == 32) return GL_R32F;
      if (info.depth == 64 && alpha) return GL_RG32F;
      return GL_RGBA8;
    case 0x4003: return GL_RGBA32F;
    default: return GL_RGBA8;
  }
}

}  // namespace

// Sends the texture unit numbers to the sampler uniform and binds each element's texture to its
// unit. The glUniform calls act on the current program, so this one must already be in use on the
// GL thread.
void MGLOpenGLShaderProgram::ApplySampler(UniformValue *value) {
  MGLOpenGLContext *context = owner_;
  const auto bind = [&](MGLImageObject *image, uint32_t unit) {
    // Finding the texture may commit the image, which uses the upload unit: the sampler's unit
    // is made active only afterwards.
    MGLOpenGLTextureBuffer *buffer = nullptr;
    MGLOpenGLTextureBuffer::GLResource *r = ResourceOf(image, context, &buffer);
    glActiveTexture(GL_TEXTURE0 + unit);
    mglCheckGLError("glActiveTexture(GL_TEXTUREx)");
    if (r == nullptr) return;  // no image, or no texture for it: the unit stays unbound
    // The buffer stays locked from here to the end of the lambda, so the bind, the parameters and
    // the unit record all describe the same resource state.
    SSystem::SCriticalSection::ScopedLock scoped(&buffer->GetLock());
    glBindTexture(r->target, r->texture);
    mglCheckGLError("glBindTexture(GL_TEXTURE_2D)");
    // A mipmap filter needs a full mipmap chain: without one GL treats the texture as incomplete
    // and does not sample its image. So having mipmaps enabled is not enough, they must also have
    // been made for this resource.
    if (buffer->IsMipmapEnabled() && r->mipmapsMade) {
      if (context->GetFeatures().anisotropic) {
        // The smaller of the program's wish and the context's limit: with the default of 4, a
        // limit of 16 gives 4 and a limit of 2 gives 2.
        const float a = maxAnisotropy_ < context->GetMaxAnisotropy() ? maxAnisotropy_ : context->GetMaxAnisotropy();
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, a);
        mglCheckGLError("glTexParameterf(GL_TEXTURE_2D,GL_TEXTURE_MAX_ANISOTROPY_EXT)");
      }
      glTexParameteri(r->target, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      mglCheckGLError("glTexParameteri(GL_TEXTURE_2D,GL_LINEAR_MIPMAP_LINEAR)");
    } else {
      glTexParameteri(r->target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(r->filter));
      mglCheckGLError("glTexParameteri(GL_TEXTURE_2D,GL_TEXTURE_MIN_FILTER)");
    }
    // Magnification has no mipmap modes in GL, so the resource's own filter is used here in both
    // cases.
    glTexParameteri(r->target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(r->filter));
    mglCheckGLError("glTexParameteri(GL_TEXTURE_2D,GL_TEXTURE_MAG_FILTER)");
    glTexParameteri(r->target, GL_TEXTURE_WRAP_S, static_cast<GLint>(r->wrap));
    mglCheckGLError("glTexParameteri(GL_TEXTURE_2D,GL_TEXTURE_WRAP_S)");
    glTexParameteri(r->target, GL_TEXTURE_WRAP_T, static_cast<GLint>(r->wrap));
    mglCheckGLError("glTexParameteri(GL_TEXTURE_2D,GL_TEXTURE_WRAP_T)");
    // Units above 31 are still bound, but they get no entry in the context's unit records.
    if (unit <= 31) {
      MGLOpenGLContext::TextureUnitRecord &record = context->GetTextureUnit(unit);
      record.texture = r;
      record.target = r->target;
    }
  };
  if (value->count == 1) {
    const uint32_t unit = GetCustomTextureUnit(value->firstTextureIndex);
    glUniform1i(value->location, static_cast<GLint>(unit));
    mglCheckGLError("glUniform1i");
    bind(ImageAt(value, 0), unit);
  } else {
    // Array elements take consecutive texture indices: with firstTextureIndex 2, three elements
    // and the base GetCustomTextureUnit, the units are 3, 4 and 5. A count of 0 also comes this
    // way and sends nothing.
    std::vector<GLint> units(static_cast<size_t>(value->count));
    for (uint64_t i = 0; i < value->count; ++i) {
      const uint32_t unit = GetCustomTextureUnit(value->firstTextureIndex + i);
      units[i] = static_cast<GLint>(unit);
      bind(ImageAt(value, i), unit);
    }
    glUniform1iv(value->location, static_cast<GLsizei>(units.size()), units.data());
    mglCheckGLError("glUniform1iv");
  }
  // Unit 0 is made active again, so that later texture calls that select no unit do not change the
  // last sampler's binding. The base GetCustomTextureUnit never hands out unit 0.
  glActiveTexture(GL_TEXTURE0);
  mglCheckGLError("glActiveTexture(GL_TEXTURE0)");
}

// Binds each element to an image unit without any glUniform call: in OpenGL ES the unit of an
// image uniform is fixed by the layout binding in the shader source, so imageUnit has to agree
// with it.
void MGLOpenGLShaderProgram::ApplyImages(UniformValue *value) {
  if (!mglGates().compute) return;
  for (uint64_t i = 0; i < value->count; ++i) {
    MGLImageObject *image = ImageAt(value, i);
    MGLOpenGLTextureBuffer *buffer = nullptr;
    MGLOpenGLTextureBuffer::GLResource *r = ResourceOf(image, owner_, &buffer);
    // A skipped element does not shift the others: with imageUnit 2, element 2 goes to unit 4 even
    // when element 1 has no texture.
    if (r == nullptr) continue;
    // Worked out again on each call, as the image behind the element may have changed. For an
    // array the field ends up with the format of the last element bound.
    value->format = ImageUnitFormat(image);
    // A layered binding gives the shader all layers of a 3D or array texture. Otherwise just layer
    // 0 of mip level 0 is bound.
    const GLboolean layered = (image->GetBufferFlags() & (bufferTexture3D | bufferLayeredTexture)) ? GL_TRUE : GL_FALSE;
    const GLuint unit = static_cast<GLuint>(value->imageUnit + i);
    glBindImageTexture(unit, r->texture, 0, layered, 0, value->access, value->format);
    if (!mglCheckGLError("glBindImageTexture") && value->count == 1) {
      SSystem::Trace(" glBinding = %d, glTexture = %d, glLayered = %d, glAccess = %x, glFormat = %x\n",
                     static_cast<int>(unit), static_cast<int>(r->texture), static_cast<int>(layered),
                     static_cast<unsigned>(value->access), static_cast<unsigned>(value->format));
    }
  }
}

// Exposed for the table of image-unit formats.
GLenum mglImageUnitFormat(MGLImageObject *image) { return ImageUnitFormat(image); }

}  // namespace MovenaGL
