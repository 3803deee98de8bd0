// The default shader's draw of committed vertex buffers: model-view and level of detail per
// mesh, GPU morph frames and bones from attributes, the vertex-data texture, instancing and the
// outline and back-face passes. Attribute pointers are set again only when needed: per mesh
// through the buffer's cached vertex array objects (four programs, least recently used taken
// over), or, without them, when the mesh or its morph frames change.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/movenagl/image/mgl_image_buffer_interface.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/opengl/device/commit_budget.h"
#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/opengl/shader/default/default_shader_draw_choices.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "common/movenagl/opengl/texture/mgl_opengl_texture_buffer.h"
#include "common/movenagl/opengl/vertex/mgl_opengl_vertex_buffer.h"
#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/buffer/s3d_vertex_variant_buffer.h"
#include "common/movenagl/render/material/s3d_material_flags.h"

namespace MovenaGL {

// Working data of one mesh, made afresh in each turn of DrawVertexBuffer's loop and handed to the
// helpers below. Its pointers are borrowed from the device buffer, the shared record and the
// caller's arrays.
struct MGLOpenGLDefaultShader::VertexDraw {
  MGLOpenGLVertexBuffer::GLResource *resource = nullptr;
  MGLOpenGLVertexBuffer::MeshEntry entry;
  const S3DRenderBuffer::Primitive *record = nullptr;
  MGLImageObject *vertexImage = nullptr;
  bool vertexTextureBound = false;
  // True when the caller passed both instances and variants. Each instance then reads its own
  // morph and bone rows in the vertex texture; otherwise all instances read the first ones.
  bool perInstanceVariants = false;
  uint64_t mesh = 0;
  uint64_t instanceCount = 0;
  const float *instanceMatrices = nullptr;
  const Color3D *instanceColours = nullptr;
  S3DVertexVariantBuffer *const *variants = nullptr;
};

namespace {

// An identity matrix, sent when the caller gives no instance matrices.
constexpr float kVertexDrawNeutralRows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Multiply bytes of 255 and add bytes of 0, which leave an effect colour as it is: for a byte of
// 100, (101 * 255) >> 8 is 100 again.
constexpr Color3D kVertexDrawNeutralColour{0xFFFFFFFFu, 0};

// Types 0 and 1, and values outside the table, are drawn as points.
GLenum VertexDrawMode(int32_t type) {
  static const GLenum kModes[6] = {GL_POINTS, GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP};
  return type >= 0 && type < 6 ? kModes[type] : GL_POINTS;
}

// The bone pose of one mesh as the drawn interface holds it: a reference variant keeps its own,
// which the shared record does not have.
struct VertexDrawPose {
  // The vectors are kept from mesh to mesh, since DrawVertexBuffer declares one pose for its whole
  // loop; Take resizes them for each mesh that it asks about.
  std::vector<MGLMatrix3x4> matrices;
  std::vector<float> translations;
  bool own = false;  // differs in storage from the record's arrays

  void Take(S3DVertexBufferInterface *drawn, const S3DRenderBuffer *render, const S3DRenderBuffer::Primitive *p,
            uint64_t mesh) {
    own = false;
    // When the drawn interface is the render buffer itself, or the mesh has no bones, the record's
    // arrays already are the right pose.
    if (drawn == nullptr || static_cast<const S3DVertexBufferInterface *>(render) == drawn || p->boneCount == 0 ||
        p->boneMatrices == nullptr) {
      return;
    }
    matrices.resize(p->boneCount);
    translations.assign(p->boneCount * 3, 0.0f);
    // The pose counts as the interface's own only if it answered for all bones. A partial answer
    // is dropped and the record's arrays are used.
    own = drawn->GetBoneMatrix(static_cast<int64_t>(mesh), p->boneCount, &matrices[0].m[0][0], translations.data()) ==
          p->boneCount;
  }
  // Both getters expect the record that was last given to Take; for another mesh the held arrays
  // would not fit.
  const MGLMatrix3x4 *Matrices(const S3DRenderBuffer::Primitive *p) const { return own ? matrices.data() : p->boneMatrices; }
  const float *Translations(const S3DRenderBuffer::Primitive *p) const {
    return own ? translations.data() : p->boneTranslations;
  }
};

// Effect colour of instance j: the last pair scaled by the instance's bytes.
Color3D VertexDrawInstanceColour(Color3D last, Color3D instance) {
  // Works byte by byte. With k and l the last multiply and add bytes and m and a the instance's,
  // the product is ((k + 1) * m) >> 8, where the + 1 makes 255 a true factor of one.
  Color3D out{0, 0};
  for (int c = 0; c < 4; ++c) {
    const uint32_t k = (last.rgbMul >> (8 * c)) & 0xFF, l = (last.rgbAdd >> (8 * c)) & 0xFF;
    const uint32_t m = (instance.rgbMul >> (8 * c)) & 0xFF, a = (instance.rgbAdd >> (8 * c)) & 0xFF;
    out.rgbMul |= (((k + 1) * m) >> 8) << (8 * c);
    // The three colour bytes add the old value and stop at 255: k = 255, a = 100 and l = 200 give
    // 100 + 200, held at 255. The fourth byte takes the product alone.
    const uint32_t add = c < 3 ? std::min<uint32_t>(255, (((k + 1) * a) >> 8) + l) : ((k + 1) * a) >> 8;
    out.rgbAdd |= add << (8 * c);
  }
  return out;
}

}  // namespace

// Points the position attribute at client memory, which must stay valid until the draw. Call it
// before the other two client setters when coming from a vertex buffer draw: they do not unbind
// the buffer, and this one disables the attributes when it does.
void MGLOpenGLDefaultShader::SetClientPositionArray(const MGLVector4 *positions) {
  MGLOpenGLContext *context = GetOwner();
  // While a buffer is bound, GL reads an attribute pointer as an offset into it, so the buffer
  // must go before a client address is set.
  if (context && context->GetBoundVertexBuffer().device != nullptr) {
    DisableVertexAttributes();
    context->UnbindVertexBuffer();
  }
  const GLint location = attributeLocations_[a_vVertexPosition];
  // A negative location means that the linked program does not use the attribute.
  if (location < 0) return;
  if (positions == nullptr) {
    glDisableVertexAttribArray(static_cast<GLuint>(location));
    mglCheckGLError("glDisableVertexAttribArray");
    return;
  }
  glEnableVertexAttribArray(static_cast<GLuint>(location));
  mglCheckGLError("glEnableVertexAttribArray");
  // The stride is the 16 bytes of a four-float vector, of which three floats are read.
  SetVertexAttribPointer(location, 3, GL_FLOAT, GL_FALSE, 16, positions, 0);
}

void MGLOpenGLDefaultShader::SetClientTexCoordArray(const float *texCoords) {
  const GLint location = attributeLocations_[a_vTextureCoord];
  if (location < 0) return;
  if (texCoords == nullptr) {
    glDisableVertexAttribArray(static_cast<GLuint>(location));
    mglCheckGLError("glDisableVertexAttribArray");
    return;
  }
  glEnableVertexAttribArray(static_cast<GLuint>(location));
  mglCheckGLError("glEnableVertexAttribArray");
  SetVertexAttribPointer(location, 2, GL_FLOAT, GL_FALSE, 8, texCoords, 0);
}

// Both colour attributes read one interleaved array of 8-byte pairs: the multiply bytes at offset
// 0 and the add bytes at offset 4, normalized to the range 0 to 1.
void MGLOpenGLDefaultShader::SetClientColorArray(const Color3D *colours) {
  for (int attribute : {a_vVertexMulColor, a_vVertexAddColor}) {
    const GLint location = attributeLocations_[attribute];
    if (location < 0) continue;
    if (colours == nullptr) {
      glDisableVertexAttribArray(static_cast<GLuint>(location));
      mglCheckGLError("glDisableVertexAttribArray");
      continue;
    }
    glEnableVertexAttribArray(static_cast<GLuint>(location));
    mglCheckGLError("glEnableVertexAttribArray");
    const uint8_t *at = reinterpret_cast<const uint8_t *>(colours) + (attribute == a_vVertexAddColor ? 4 : 0);
    SetVertexAttribPointer(location, 4, GL_UNSIGNED_BYTE, GL_TRUE, 8, at, 0);
  }
}

// Describes a 56-byte record per instance: three matrix rows of 16 bytes, then two colours of 4
// bytes. The fourth matrix row is not fed. It leaves the instance buffer bound to GL_ARRAY_BUFFER,
// so callers bind the mesh's array buffer again afterwards.
void MGLOpenGLDefaultShader::BindInstanceAttributes(GLuint instanceBuffer) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  mglCheckGLError("glBindBuffer(GL_ARRAY_BUFFER)");
  const struct {
    int attribute;
    GLint size;
    GLenum type;
    GLboolean normalized;
    uintptr_t offset;
  } rows[] = {{a_matInstancingModelView0, 4, GL_FLOAT, GL_FALSE, 0},
              {a_matInstancingModelView1, 4, GL_FLOAT, GL_FALSE, 16},
              {a_matInstancingModelView2, 4, GL_FLOAT, GL_FALSE, 32},
              {a_vInstancingMulColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 48},
              {a_vInstancingAddColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 52}};
  for (const auto &row : rows) {
    const GLint location = attributeLocations_[row.attribute];
    if (location < 0) continue;
    glEnableVertexAttribArray(static_cast<GLuint>(location));
    mglCheckGLError("glEnableVertexAttribArray");
    // The last argument is the divisor: 1 steps the attribute once per instance, where the mesh
    // attributes pass 0 and step per vertex.
    SetVertexAttribPointer(location, row.size, row.type, row.normalized, 56,
                           reinterpret_cast<const void *>(row.offset), 1);
  }
  groups_[groupInstancing] = true;
}

// Sets the pointers of one mesh into the array buffer, which must be bound already. A source or
// target of -1 stands for the base arrays, a value from 0 up for a morph frame. The bones argument
// is what remains after the skipped ones.
void MGLOpenGLDefaultShader::BindMeshAttributes(VertexDraw &draw, int64_t source, int64_t target, uint64_t bones,
                                                uint64_t skipped) {
  const S3DRenderBuffer::Primitive *p = draw.record;
  const MGLOpenGLVertexBuffer::MeshEntry &e = draw.entry;
  const uint64_t n = p->vertexCount;
  // The offset counts bytes from the start of the bound buffer and travels in the pointer
  // argument. Attributes that the program lacks are passed over.
  const auto feed = [&](int attribute, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                        uint64_t offset) {
    const GLint location = attributeLocations_[attribute];
    if (location < 0) return;
    glEnableVertexAttribArray(static_cast<GLuint>(location));
    mglCheckGLError("glEnableVertexAttribArray");
    SetVertexAttribPointer(location, size, type, normalized, stride, reinterpret_cast<const void *>(offset), 0);
  };
  // Where each array of a frame lies: positions, normals, texture coordinates, colours, tangents.
  struct FrameArrays {
    uint64_t positions, normals, texCoords, colours, tangentU, tangentV;
    GLsizei positionStride, normalStride, texStride, colourStride;
    bool hasTexCoords, hasColours;
  };
  const auto frameOf = [&](int64_t frame) {
    FrameArrays f{};
    if (frame >= 0) {
      // A morph frame takes 80 bytes per vertex, array after array: 16 for positions, 16 for
      // normals, 8 for texture coordinates, 8 for colours and 16 for each tangent. With 100
      // vertices, frame 2 starts 16000 bytes after morphOffset, its normals at 17600 and its
      // colours at 20000.
      const uint64_t at = e.morphOffset + static_cast<uint64_t>(frame) * n * 80;
      f = {at, at + 16 * n, at + 32 * n, at + 40 * n, at + 48 * n, at + 64 * n, 16, 16, 8, 8, true, true};
      return f;
    }
    // The packed form interleaves 40 bytes per vertex: 12 of position, 12 of normal, 8 of texture
    // coordinates and 8 of colours. The tangents are not interleaved and follow as two arrays
    // after 40 * n bytes.
    if (draw.resource->packed && p->positions && p->normals && p->colours) {
      const uint64_t at = e.baseOffset;
      f = {at, at + 12, at + 24, at + 32, at + 40 * n, at + 40 * n + 16 * n, 40, 40, 40, 40, true, true};
      return f;
    }
    // Separate arrays lie one behind the other, and the running offset moves past those the mesh
    // has. With 100 vertices that have positions and texture coordinates alone, the coordinates
    // start at 1600 and the next array would start at 2400.
    uint64_t at = e.baseOffset;
    f.positions = at;
    f.positionStride = 16;
    at += p->positions ? 16 * n : 0;
    // Missing normals read the positions, so that the enabled attribute still points at data
    // inside the buffer. Missing texture coordinates do the same, with the positions' stride of
    // 16.
    f.normals = p->normals ? at : f.positions;
    f.normalStride = 16;
    at += p->normals ? 16 * n : 0;
    f.hasTexCoords = p->texCoords != nullptr;
    f.texCoords = f.hasTexCoords ? at : f.positions;
    f.texStride = f.hasTexCoords ? 8 : 16;
    at += f.hasTexCoords ? 8 * n : 0;
    f.hasColours = p->colours != nullptr;
    f.colours = at;
    f.colourStride = 8;
    at += f.hasColours ? 8 * n : 0;
    f.tangentU = at;
    f.tangentV = at + (p->tangentU ? 16 * n : 0);
    return f;
  };
  const FrameArrays base = frameOf(source);
  feed(a_vVertexPosition, 3, GL_FLOAT, GL_FALSE, base.positionStride, base.positions);
  feed(a_vVertexNormal, 3, GL_FLOAT, GL_FALSE, base.normalStride, base.normals);
  feed(a_vTextureCoord, 2, GL_FLOAT, GL_FALSE, base.texStride, base.texCoords);
  // A frame without colours leaves both colour attributes untouched, for there is no array that
  // could stand in.
  if (base.hasColours) {
    feed(a_vVertexMulColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, base.colourStride, base.colours);
    feed(a_vVertexAddColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, base.colourStride, base.colours + 4);
  }
  if (p->tangentU) feed(a_vVertexMappingX, 3, GL_FLOAT, GL_FALSE, 16, base.tangentU);
  if (p->tangentV) feed(a_vVertexMappingY, 3, GL_FLOAT, GL_FALSE, 16, base.tangentV);
  groups_[groupBase] = true;
  if (morphing) {
    // With no second frame, both ends of the blend read the same arrays, so the blend gives the
    // same vertex at whatever weight the uniform holds.
    const FrameArrays morph = (target < 0 || target == source) ? base : frameOf(target);
    feed(a_vMorphPosition, 3, GL_FLOAT, GL_FALSE, morph.positionStride, morph.positions);
    feed(a_vMorphNormal, 3, GL_FLOAT, GL_FALSE, morph.normalStride, morph.normals);
    feed(a_vMorphTextureCoord, 2, GL_FLOAT, GL_FALSE, morph.texStride, morph.texCoords);
    if (morph.hasColours) {
      feed(a_vMorphMulColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, morph.colourStride, morph.colours);
      feed(a_vMorphAddColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, morph.colourStride, morph.colours + 4);
    }
    if (p->tangentU) feed(a_vMorphMappingX, 3, GL_FLOAT, GL_FALSE, 16, morph.tangentU);
    if (p->tangentV) feed(a_vMorphMappingY, 3, GL_FLOAT, GL_FALSE, 16, morph.tangentV);
    groups_[groupMorph] = true;
  }
  // A boneOffset of 0 means that no weights were stored, and more bones than the program holds
  // feed none.
  if (bones > 0 && bones <= maxBone && e.boneOffset != 0 && skipped < p->weightMapCount) {
    // Each attribute carries four weight maps, and there are at most four of them. Skipped is a
    // multiple of 4, so it drops whole attributes. With 4 skipped of 10 bones, the first attribute
    // covers bones 4 to 7 and the second 8 and 9; the third would begin at 12 and is left out.
    for (uint64_t k = 0; k < 4 && skipped + 4 * k < p->boneCount; ++k) {
      feed(a_vVertexBoneWeight0 + static_cast<int>(k), 4, GL_FLOAT, GL_FALSE, 16,
           e.boneOffset + n * 16 * (skipped / 4 + k));
      // Records which attribute groups are switched on.
      groups_[groupBone0 + static_cast<int>(k)] = true;
    }
  }
}

// Writes the morph weights and bone matrices of each instance into their rows of the vertex image.
// A null variants array, or a null entry in it, is allowed.
void MGLOpenGLDefaultShader::PackInstanceData(VertexDraw &draw, S3DVertexVariantBuffer *const *variants,
                                              uint64_t count) {
  MGLImageObject *image = draw.vertexImage;
  const MGLOpenGLVertexBuffer::MeshEntry &e = draw.entry;
  // The width test also guards the division below: a width under 2 would make perRow 0.
  if (image == nullptr || count == 0 || e.layout.width < 2) return;
  count = std::min(count, e.layout.instanceCapacity);
  const uint64_t perRow = e.layout.width / 2;
  // An instance's weights take two texels, and the row count is rounded up. With a width of 64 a
  // row holds 32 instances, so 40 instances need (40 + 31) / 32 = 2 rows.
  const uint64_t rows = (count + perRow - 1) / perRow;
  // Rows that would run past the bottom of the image are not written at all.
  if (draw.record->targetCount > 0 && e.layout.instanceMorphRow + rows <= e.layout.height) {
    MGLImageBufferInfo info{};
    const MGLRect rect{0, static_cast<int32_t>(e.layout.instanceMorphRow), static_cast<int32_t>(e.layout.width),
                       static_cast<int32_t>(rows)};
    if (auto *base = static_cast<uint8_t *>(image->LockBuffer(&info, 2, &rect))) {
      for (uint64_t i = 0; i < count; ++i) {
        int64_t targets[64];
        float weights[64];
        uint64_t got = 0;
        S3DVertexVariantBuffer *variant = variants ? variants[i] : nullptr;
        // Asks for one applied target after another until the variant answers with something other
        // than 0 or the 64 places are full. A null variant gives none.
        while (variant && got < 64 &&
               variant->GetMorphingApplication(static_cast<int64_t>(draw.mesh), &targets[got], &weights[got], got) == 0) {
          ++got;
        }
        float packed[8];
        mglPackMorphWeights(targets, weights, got, packed, packed + 4);
        // The pitch is in bytes and steps the rows; inside a row each instance takes 8 floats.
        // With 32 per row, instance 35 lands in row 1 at float 24.
        float *out = reinterpret_cast<float *>(base + static_cast<size_t>(i / perRow) * info.pitchLine) + (i % perRow) * 8;
        std::memcpy(out, packed, sizeof(packed));
      }
      image->UnlockBuffer(2);
    }
  }
  // Bones take a whole row for each instance, unlike the weights, which share rows.
  if (draw.record->boneCount > 0 && e.layout.boneMatrixRow + count <= e.layout.height) {
    MGLImageBufferInfo info{};
    const MGLRect rect{0, static_cast<int32_t>(e.layout.boneMatrixRow), static_cast<int32_t>(e.layout.width),
                       static_cast<int32_t>(count)};
    if (auto *base = static_cast<uint8_t *>(image->LockBuffer(&info, 2, &rect))) {
      // A bone takes three texels, so a width of 64 holds 21 bones.
      const uint64_t fit = e.layout.width / 3;
      std::vector<float> matrices(fit * 12), translations(fit * 3);
      for (uint64_t i = 0; i < count; ++i) {
        S3DVertexVariantBuffer *variant = variants ? variants[i] : nullptr;
        // The row of a missing variant is left as it was.
        if (variant == nullptr) continue;
        // The answer is cut to what the buffers and the row can hold.
        const uint64_t bones = std::min<uint64_t>(variant->GetBoneMatrix(static_cast<int64_t>(draw.mesh), fit,
                                                                         matrices.data(), translations.data()),
                                                  fit);
        float *row = reinterpret_cast<float *>(base + static_cast<size_t>(i) * info.pitchLine);
        for (uint64_t j = 0; j < bones; ++j) {
          for (int r = 0; r < 3; ++r) {
            // Texel r of a bone holds three values of matrix row r and, in its fourth float,
            // component r of the translation. The matrices come as 12 floats per bone, whose own
            // fourth column is not read.
            float *texel = row + (j * 3 + static_cast<uint64_t>(r)) * 4;
            texel[0] = matrices[j * 12 + static_cast<uint64_t>(r) * 4];
            texel[1] = matrices[j * 12 + static_cast<uint64_t>(r) * 4 + 1];
            texel[2] = matrices[j * 12 + static_cast<uint64_t>(r) * 4 + 2];
            texel[3] = translations[j * 3 + static_cast<uint64_t>(r)];
          }
        }
      }
      image->UnlockBuffer(2);
    }
  }
}

// Binds the mesh's data texture to the unit after the program's own textures and sends where its
// rows lie. On failure it clears the unit's record and returns false; both ways out leave unit 0
// active.
bool MGLOpenGLDefaultShader::BindVertexTexture(VertexDraw &draw) {
  MGLOpenGLContext *context = GetOwner();
  const uint32_t unit = GetCustomTextureUnit(GetTextureCount());
  glActiveTexture(GL_TEXTURE0 + unit);
  mglCheckGLError("glActiveTexture(GL_TEXTUREx)");
  MGLOpenGLContext::TextureUnitRecord &record = context->GetTextureUnit(unit);
  // The old texture is unbound through its own target, which need not be the new one's.
  if (record.texture != nullptr) {
    glBindTexture(record.target, 0);
    mglCheckGLError("glBindTexture(GL_TEXTURE_2D)");
  }
  TextureSlot scratch;
  uint32_t width = 1, height = 1;
  bool smooth = false, mipmapped = false, tiling = false, cube = false;
  const void *texture = AcquireTexture(scratch, draw.vertexImage, &width, &height, &smooth, &mipmapped, &tiling, &cube);
  if (texture == nullptr) {
    record.texture = nullptr;
    record.target = GL_TEXTURE_2D;
    glActiveTexture(GL_TEXTURE0);
    mglCheckGLError("glActiveTexture(GL_TEXTURE0)");
    return false;
  }
  const auto *resource = static_cast<const MGLOpenGLTextureBuffer::GLResource *>(texture);
  // Selected again, so that the bind does not depend on which unit was active after
  // AcquireTexture.
  glActiveTexture(GL_TEXTURE0 + unit);
  mglCheckGLError("glActiveTexture(GL_TEXTUREx)");
  glBindTexture(resource->target, resource->texture);
  mglCheckGLError("glBindTexture(GL_TEXTURE_2D)");
  record.texture = resource;
  record.target = resource->target;
  // The texels are vertex data: filtering would mix the values of neighbouring vertices or rows,
  // and wrapping would read from the far edge.
  for (GLenum parameter : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) {
    glTexParameteri(resource->target, parameter, GL_NEAREST);
    mglCheckGLError("glTexParameteri(GL_NEAREST)");
  }
  for (GLenum parameter : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
    glTexParameteri(resource->target, parameter, GL_CLAMP_TO_EDGE);
    mglCheckGLError("glTexParameteri(GL_CLAMP_TO_EDGE)");
  }
  // Texture and unit are remembered here while the mesh is being drawn.
  vertexTexture_ = resource;
  vertexTextureUnit_ = static_cast<int32_t>(unit);
  const VertexTextureLayout &l = draw.entry.layout;
  // Texel numbers become texture coordinates by these factors, with a size of 0 treated as 1. In a
  // texture 256 rows high, row 64 is sent as 0.25.
  const float sx = 1.0f / static_cast<float>(resource->description.width ? resource->description.width : 1);
  const float sy = 1.0f / static_cast<float>(resource->description.height ? resource->description.height : 1);
  const auto row = [&](uint64_t r) { return static_cast<float>(r) * sy; };
  SendInt(u_samplerVertex, static_cast<int32_t>(unit), true);
  const float scale[2] = {sx, sy};
  SendFloats(u_vVertexTextureScale, scale, 2, true);
  const S3DRenderBuffer::Primitive *p = draw.record;
  const bool each = draw.perInstanceVariants;
  SendInt(u_bVertexMorphing, p->targetCount > 0 ? 1 : 0, true);
  if (p->targetCount > 0) {
    SendFloat(u_yVertexMorphingFirst, row(l.morphPositionRow), true);
    SendFloat(u_yNormalMorphingFirst, row(l.morphNormalRow), true);
    SendFloat(u_yVertexMorphingStride, row(l.rowsPerTarget), true);
    SendFloat(u_yVertexMorphingInstance, row(l.instanceMorphRow), true);
    // The step from one instance to the next is two texels, as PackInstanceData lays them out. A
    // step of 0 makes all instances read the first record.
    SendFloat(u_xVertexMorphingInstanceStride, each ? 2 * sx : 0.0f, true);
  }
  SendInt(u_bVertexBoneInstance, p->boneCount > 0 ? 1 : 0, true);
  if (p->boneCount > 0) {
    SendFloat(u_yVertexBoneWeight, row(l.boneWeightRow), true);
    SendFloat(u_yVertexBoneIndex, row(l.boneIndexRow), true);
    SendFloat(u_yVertexBoneMatrix, row(l.boneMatrixRow), true);
    // Bones step by one whole row per instance, or by 0 when the pose is shared.
    SendFloat(u_yVertexBoneMatrixStride, each ? sy : 0.0f, true);
  }
  const bool extended = p->extendData != nullptr;
  // A mesh without extension data gets zeros, so that no values of an earlier mesh stay behind.
  SendFloat(u_yVertexExAttrElements, extended ? row(l.extendRow) : 0.0f, true);
  SendFloat(u_xVertexExAttrStride, extended ? static_cast<float>(l.extendTexels) : 0.0f, true);
  glActiveTexture(GL_TEXTURE0);
  mglCheckGLError("glActiveTexture(GL_TEXTURE0)");
  return true;
}

// Draws the mesh in one of several ways: in batches when each instance has its own variant in the
// vertex texture, as one instanced draw, as a single plain draw, or as one draw per instance with
// the matrix and colour changed between them. The attributes, material and uniforms must be set
// already.
void MGLOpenGLDefaultShader::DrawMeshInstances(VertexDraw &draw, GLenum mode, uint64_t indexCount,
                                               uint64_t indexOffset) {
  MGLOpenGLContext *context = GetOwner();
  const S3DRenderBuffer::Primitive *p = draw.record;
  const uint64_t v = p->vertexCount;
  // A mesh without an index list is drawn from its vertices in order.
  const bool indexed = p->indices != nullptr && indexCount > 0;
  const GLenum indexType = draw.resource->indexType;
  const void *offset = reinterpret_cast<const void *>(
      indexType == GL_UNSIGNED_SHORT ? indexOffset / 2 : indexOffset);  // 16-bit lists take half the room
  const auto draw1 = [&](GLsizei instances, bool instanced) {
    if (indexed) {
      if (instanced) {
        glDrawElementsInstanced(mode, static_cast<GLsizei>(indexCount), indexType, offset, instances);
        mglCheckGLError("glDrawElementsInstanced");
      } else {
        glDrawElements(mode, static_cast<GLsizei>(indexCount), indexType, offset);
        mglCheckGLError("glDrawElements");
      }
    } else if (instanced) {
      glDrawArraysInstanced(mode, 0, static_cast<GLsizei>(v), instances);
      mglCheckGLError("glDrawArraysInstanced");
    } else {
      glDrawArrays(mode, 0, static_cast<GLsizei>(v));
      mglCheckGLError("glDrawArrays");
    }
  };
  const uint64_t k = draw.instanceCount;
  if (vertexTexture && draw.entry.vertexTexture && draw.perInstanceVariants) {
    const float *matrices = draw.instanceMatrices;
    const Color3D *colours = draw.instanceColours;
    S3DVertexVariantBuffer *const *variants = draw.variants;
    // A batch holds no more instances than the vertex texture has room for, because each batch
    // reuses the same rows.
    for (uint64_t b : mglInstanceBatches(k, draw.entry.layout.instanceCapacity)) {
      if (instancing) {
        // Attribute setup left the mesh's array buffer bound, so the instance buffer has to be
        // bound before its data is sent.
        glBindBuffer(GL_ARRAY_BUFFER, draw.resource->instanceBuffer);
        mglCheckGLError("glBindBuffer(GL_ARRAY_BUFFER)");
        if (matrices) {
          draw.resource->SendInstances(matrices, colours, b);
        } else {
          // The attribute pointers do not move from batch to batch, so the batch's own records are
          // sent. Without matrices, an identity is written for each instance and the colours are
          // left null.
          std::vector<float> rows(b * 16);
          for (uint64_t i = 0; i < b; ++i) std::memcpy(rows.data() + i * 16, kVertexDrawNeutralRows, 64);
          draw.resource->SendInstances(rows.data(), nullptr, b);
        }
      }
      PackInstanceData(draw, variants, b);
      // The packed rows must reach the texture before the draw that reads them, and before the
      // next batch overwrites them.
      if (draw.vertexImage) context->CommitImage(draw.vertexImage, 0);
      draw1(static_cast<GLsizei>(b), true);
      context->AddCounter(counterDrawCalls, 1);
      context->AddCounter(counterInstances, static_cast<int64_t>(b));
      context->AddCounter(counterDrawnVertices, static_cast<int64_t>(b * v));
      // Steps the local pointers past the instances just drawn, 16 floats to a matrix.
      if (matrices) matrices += b * 16;
      if (colours) colours += b;
      if (variants) variants += b;
    }
    return;
  }
  if (instancing) {
    // An instance count of 0 draws one instance, using the neutral record that DrawVertexBuffer
    // sent.
    const uint64_t count = std::max<uint64_t>(k, 1);
    draw1(static_cast<GLsizei>(count), true);
    context->AddCounter(counterDrawCalls, 1);
    context->AddCounter(counterInstances, static_cast<int64_t>(count));
    context->AddCounter(counterDrawnVertices, static_cast<int64_t>(count * v));
    return;
  }
  if (k == 0) {
    draw1(1, false);
    context->AddCounter(counterDrawCalls, 1);
    context->AddCounter(counterInstances, 1);
    context->AddCounter(counterDrawnVertices, static_cast<int64_t>(v));
    return;
  }
  // One draw per instance: its matrix after the model-view, its colour inside the effect colour.
  float lastModelView[16];
  // Copies are needed because the setters in the loop replace these members. Each instance starts
  // from the saved values, not from the one before it, and the last values are put back after the
  // loop for the passes that follow.
  std::memcpy(lastModelView, modelView_, sizeof(lastModelView));
  const float lastSign = normalSign_;
  const Color3D lastColour{effectMul_, effectAdd_};
  const int32_t lastTransparency = effectTransparency_;
  for (uint64_t j = 0; j < k; ++j) {
    S3DMatrix left, right;
    std::memcpy(left.m, lastModelView, sizeof(left.m));
    std::memcpy(right.m, draw.instanceMatrices ? draw.instanceMatrices + j * 16 : kVertexDrawNeutralRows,
                sizeof(right.m));
    left.Multiply(&right);
    SetModelViewMatrix(left.m, lastSign < 0);
    const Color3D instance = draw.instanceColours ? draw.instanceColours[j] : kVertexDrawNeutralColour;
    const Color3D mixed = VertexDrawInstanceColour(lastColour, instance);
    const uint32_t m3 = (instance.rgbMul >> 24) & 0xFF;
    // The opacity, 256 less the transparency, is scaled by the fourth byte of the instance's
    // multiply colour. An opaque draw with a byte of 127 gives (128 * 256) >> 8 = 128, hence a
    // transparency of 128; a byte of 255 changes nothing.
    SetEffectColor(&mixed, 256 - static_cast<int32_t>(((m3 + 1) * static_cast<uint32_t>(256 - lastTransparency)) >> 8));
    draw1(1, false);
  }
  SetModelViewMatrix(lastModelView, lastSign < 0);
  SetEffectColor(&lastColour, lastTransparency);
  context->AddCounter(counterDrawCalls, static_cast<int64_t>(k));
  context->AddCounter(counterInstances, static_cast<int64_t>(k));
  context->AddCounter(counterDrawnVertices, static_cast<int64_t>(k * v));
}

// Draws the meshes from firstMesh up to, but not including, endMesh; a negative endMesh means up
// to the last. Base is a row-major 4x4 matrix. It returns 1 when there is no context, no buffer or
// no device resource, and 0 otherwise, also when the range is empty or its meshes are skipped.
int32_t MGLOpenGLDefaultShader::DrawVertexBuffer(const double *base, const Color3D *colour, uint32_t transparency,
                                                 S3DVertexBufferInterface *buffer, uint64_t firstMesh,
                                                 int64_t endMesh, uint64_t instanceCount,
                                                 const float *instanceMatrices, const Color3D *instanceColours,
                                                 S3DVertexVariantBuffer *const *variants) {
  MGLOpenGLContext *context = GetOwner();
  if (context == nullptr || buffer == nullptr) return 1;
  auto *device = static_cast<MGLOpenGLVertexBuffer *>(buffer->FindDeviceBufferOf(&MGLOpenGLVertexBuffer::kClassRecord));
  if (device == nullptr) {
    auto *render = dynamic_cast<S3DRenderBuffer *>(buffer->GetRenderBuffer());
    if (render == nullptr) return 1;
    // The first draw of a buffer makes its device buffer and attaches it, so that later draws find
    // it above.
    device = new MGLOpenGLVertexBuffer(render);
    device->OnFlushBuffer(render);
    render->AttachDeviceBuffer(device);
  }
  const uint64_t meshCount = buffer->GetMeshCount();
  const uint64_t end = endMesh < 0 ? meshCount : static_cast<uint64_t>(endMesh);
  MGLOpenGLContext::BoundVertexBuffer &bound = context->GetBoundVertexBuffer();
  auto *resource = static_cast<MGLOpenGLVertexBuffer::GLResource *>(const_cast<void *>(bound.resource));
  // Committing and binding happen when another buffer was bound before. A lastMesh of -1 matches
  // no mesh, so the first one sets its pointers anew.
  if (bound.device != device) {
    resource = device->CommitBuffer(context);
    if (resource == nullptr) return 1;
    DisableVertexAttributes();
    resource->BindBuffers();
    bound.device = device;
    bound.resource = resource;
    bound.indexType = resource->indexType;
    bound.lastMesh = -1;
  }
  // Tested after the bind, so an empty range still leaves this buffer bound.
  if (firstMesh >= end) return 0;
  // Transparency runs from 0, opaque, to 256, invisible. Larger values are held at an opacity of
  // 0, where the unsigned subtraction would wrap.
  const uint32_t opacity = transparency >= 256 ? 0 : 256 - transparency;
  const bool perInstance = instanceCount != 0 && variants != nullptr;
  S3DRenderBuffer *render = device->GetOwner();
  VertexDrawPose pose;
  for (uint64_t i = firstMesh; i < end; ++i) {
    // Meshes added since the last flush have no device entry yet.
    if (buffer->GetMeshCount() > device->GetEntryCount()) buffer->Flush();
    VertexDraw draw;
    if (!device->GetEntry(i, &draw.entry) || draw.entry.record == nullptr) continue;
    const S3DRenderBuffer::Primitive *p = draw.entry.record;
    // Disabled meshes and those with a negative type are passed over without an error.
    if (!p->enabled || p->type < 0) continue;
    draw.resource = resource;
    draw.record = p;
    draw.mesh = i;
    draw.instanceCount = instanceCount;
    draw.instanceMatrices = instanceMatrices;
    draw.instanceColours = instanceColours;
    draw.variants = variants;
    draw.perInstanceVariants = perInstance;
    pose.Take(buffer, render, p, i);
    // The drawn interface's own morph weights, as its own bones above.
    const S3DRenderBuffer::DrawnMorphScope morph(p->targetCount > 0 && !perInstance ? render : nullptr, buffer,
                                                 static_cast<int64_t>(i));
    const GLenum mode = VertexDrawMode(p->type);
    S3DMaterial *material = p->material;
    uint64_t indexCount = p->indexCount, indexOffset = draw.entry.indexOffset;

    // Model-view in doubles, then sent as floats.
    double model[16];
    uint32_t t = transparency;
    if (p->snapshot != nullptr) {
      const S3DRenderBuffer::TransformationSnapshot &s = *p->snapshot;
      // The snapshot's 3x3 matrix and position make a row-major 4x4 with the translation in the
      // last column.
      const double local[16] = {s.matrix[0], s.matrix[1], s.matrix[2], s.position[0],
                                s.matrix[3], s.matrix[4], s.matrix[5], s.position[1],
                                s.matrix[6], s.matrix[7], s.matrix[8], s.position[2],
                                0, 0, 0, 1};
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
          double sum = 0;
          // Base times local, so the mesh's own transform acts first. Doubles keep the digits when
          // large translations nearly cancel.
          for (int k = 0; k < 4; ++k) sum += base[r * 4 + k] * local[k * 4 + c];
          model[r * 4 + c] = sum;
        }
      }
      const uint32_t snapshotOpacity = s.transparency >= 256 ? 0 : 256 - s.transparency;
      // Opacities multiply: two transparencies of 128 give (128 * 128) >> 8 = 64, and so a
      // transparency of 192.
      t = 256 - ((snapshotOpacity * opacity) >> 8);
    } else {
      std::memcpy(model, base, sizeof(model));
    }
    float modelView[16];
    for (int k = 0; k < 16; ++k) modelView[k] = static_cast<float>(model[k]);
    SetModelViewMatrix(modelView, false);
    // The translation column is where the mesh's origin lands. Its third component serves as the
    // depth for the outline and the surface offset.
    const double origin[4] = {model[3], model[7], model[11], model[15]};
    const float depth = static_cast<float>(origin[2]);

    bool hasList[4];
    // A detail list counts as present if it has both a place in the index buffer and an array in
    // the record; an offset of 0 means it has no place.
    for (int k = 0; k < 4; ++k) hasList[k] = draw.entry.subIndexOffsets[k] != 0 && p->subIndices[k] != nullptr;
    double row2 = 0, row3 = 0;
    for (int k = 0; k < 4; ++k) {
      row2 += camera_[8 + k] * origin[k];
      row3 += camera_[12 + k] * origin[k];
    }
    // The third and fourth camera rows applied to the origin go into the choice. A result of 0
    // keeps the full list, and 1 to 4 pick the reduced list one lower in the arrays.
    const uint32_t list = mglChooseDetailList(p->densityValue, p->densityFactor, viewportMetrics_[2], row2, row3, hasList);
    if (list > 0) {
      indexCount = p->subIndexCounts[list - 1];
      indexOffset = draw.entry.subIndexOffsets[list - 1];
    }

    int64_t source = -1, target = -1;
    uint64_t bones = 0, skipped = 0;
    // Morphing and skinning on the CPU, then the arrays sent again over the mesh's base arrays.
    const auto processOnCPU = [&]() {
      const uint64_t start = mglCommitClockMicroseconds();
      // The pointers start at the record's arrays, so whatever the animation step does not replace
      // is sent as it is.
      const MGLVector4 *positions = p->positions, *normals = p->normals;
      const float *texCoords = p->texCoords;
      const uint32_t *colours = p->colours;
      S3DRenderBuffer::Primitive *record = render != nullptr ? render->GetMeshRecord(static_cast<int64_t>(i)) : nullptr;
      // A posed interface skins the shared record in its own pose; the record's pose comes
      // back afterwards and is skinned anew at its next draw (the arrays sent are this pose's).
      const bool swapped = record != nullptr && pose.own;
      // The lock is held while the shared record carries another pose, until it has its own back
      // at the end of the lambda. Without a swap the scope gets null.
      SSystem::SCriticalSection::ScopedLock hold(swapped ? &render->GetLock() : nullptr);
      MGLMatrix3x4 *sourceMatrices = record != nullptr ? record->boneMatrices : nullptr;
      float *sourceTranslations = record != nullptr ? record->boneTranslations : nullptr;
      if (swapped) {
        record->boneMatrices = pose.matrices.data();
        // A record without translations stays without them, even if the pose has some.
        if (record->boneTranslations != nullptr) record->boneTranslations = pose.translations.data();
        // Marks the skinning as due, so that the arrays are computed for the pose just put in.
        record->skinningPending = 1;
      }
      if (render != nullptr) {
        render->ComputeAnimatedArrays(static_cast<int64_t>(i), &positions, &normals, &texCoords, &colours);
      }
      resource->BindBuffers();
      resource->SendBaseArrays(draw.entry.baseOffset, positions, normals, texCoords ? texCoords : p->texCoords,
                               colours ? colours : p->colours, p->vertexCount);
      if (swapped) {
        record->boneMatrices = sourceMatrices;
        record->boneTranslations = sourceTranslations;
        record->skinningPending = 1;
      }
      // Notes that the base arrays now hold computed vertices. The GPU morph path below tests this
      // and sends the record's own arrays back first.
      resource->cpuArrays = true;
      bound.lastMesh = -1;
      context->AddCounter(counterTransmittedVertices, static_cast<int64_t>(p->vertexCount));
      context->AddCounter(counterCPUShapes, 1);
      context->AddMilliseconds(counterCPUShapeTime,
                               static_cast<double>(mglCommitClockMicroseconds() - start) * 1000.0 / 1000000.0);
    };
    // A mesh without a vertex texture under a program that expects one is shaped here, when its
    // entry asks for the CPU.
    if (vertexTexture && !draw.entry.vertexTexture && draw.entry.cpuProcessing) {
      if ((p->targetCount > 0 && (p->morphChanged || p->skinningPending)) || p->boneCount > 0 || p->skinningPending) {
        processOnCPU();
      }
    }
    if (vertexTexture) {
      if (draw.entry.vertexTexture) {
        draw.vertexImage = device->GetVertexImage(i);
        if (draw.vertexImage == nullptr) {
          ResetVertexTexture();
        } else {
          draw.vertexTextureBound = BindVertexTexture(draw);
          if (!perInstance) {
            // The drawn interface's own pose: a reference variant answers its own bones.
            S3DVertexVariantBuffer *own[1] = {buffer};
            // One record is enough: the uniforms were sent with steps of 0, so all instances read
            // it.
            PackInstanceData(draw, own, 1);
          }
        }
      }
    } else {
      // Leading full maps are dropped except for the last one, rounded down to a multiple of 4
      // because weights are fed four to an attribute. Six of them give 5 & ~3 = 4 skipped, so a
      // mesh of 12 bones sends 8; with four or fewer nothing is skipped.
      skipped = p->leadingFullMaps >= 2 ? ((p->leadingFullMaps - 1) & ~uint64_t{3}) : 0;
      bones = p->boneCount > skipped ? p->boneCount - skipped : 0;
      // Also true for a mesh with no bones left, where it simply means that no CPU pass is called
      // for.
      const bool gpuSkinning = !draw.entry.cpuProcessing && bones <= maxBone && (bones == 0 || p->jointMaps == nullptr);
      float weight = 0.0f;
      // The program blends two frames, so three or more applied targets go to the CPU path.
      if (p->targetCount > 0 && morphing && p->appliedCount < 3 && gpuSkinning) {
        const MorphFramePair pair = mglChooseMorphFrames(p->appliedTargets, p->appliedWeights, p->appliedCount);
        source = pair.source;
        target = pair.target;
        weight = pair.weight;
        if (resource->cpuArrays) {
          // The buffer holds arrays of an earlier CPU pass: the record's own ones go back.
          resource->BindBuffers();
          resource->SendBaseArrays(draw.entry.baseOffset, p->positions, p->normals, p->texCoords, p->colours,
                                   p->vertexCount);
          resource->cpuArrays = false;
          bound.lastMesh = -1;
          context->AddCounter(counterTransmittedVertices, static_cast<int64_t>(p->vertexCount));
          if (S3DRenderBuffer::Primitive *record = render ? render->GetMeshRecord(static_cast<int64_t>(i)) : nullptr) {
            // The stored arrays are the plain ones again, so the next CPU pass has to morph anew.
            record->morphChanged = 1;
          }
        }
      } else if (p->targetCount > 0) {
        if (p->morphChanged || p->skinningPending) {
          processOnCPU();
          // Nothing changed since the last CPU pass: its arrays are still in the buffer and
          // already skinned, so the bones must not be applied a second time.
          bones = 0;
        } else if (resource->cpuArrays) {
          bones = 0;
        }
      } else if (!gpuSkinning && p->skinningPending) {
        processOnCPU();
        bones = 0;
      }
      // The uniform is sent when it differs from the value last sent.
      if (morphing && weight != morphWeight_) {
        SendFloat(u_fpMorphApplication, weight, true);
        morphWeight_ = weight;
      }
      if (bones > 0 && gpuSkinning && p->boneMatrices != nullptr && !(p->targetCount > 0 && resource->cpuArrays)) {
        std::vector<float> rotations(bones * 9), translations(bones * 3, 0.0f);
        const MGLMatrix3x4 *matrices = pose.Matrices(p);
        const float *moves = pose.Translations(p);
        for (uint64_t b = 0; b < bones; ++b) {
          const MGLMatrix3x4 &m = matrices[skipped + b];
          for (int r = 0; r < 3; ++r) {
            // The matrices are row-major, while GL reads columns when the transpose flag is false,
            // so they are turned here: m[0][1] goes to element 3.
            for (int c = 0; c < 3; ++c) rotations[b * 9 + static_cast<uint64_t>(c) * 3 + static_cast<uint64_t>(r)] = m.m[r][c];
          }
          // A pose without translations keeps the zeros that the vector was filled with.
          if (moves) std::memcpy(&translations[b * 3], moves + (skipped + b) * 3, 12);
        }
        SendInt(u_nBoneCount, static_cast<int32_t>(bones), true);
        glUniformMatrix3fv(uniformLocations_[u_mat3BoneRotation], static_cast<GLsizei>(bones), GL_FALSE, rotations.data());
        mglCheckGLError("glUniformMatrix3fv");
        glUniform3fv(uniformLocations_[u_vBoneTranslate], static_cast<GLsizei>(bones), translations.data());
        mglCheckGLError("glUniform3fv");
        boneCount_ = static_cast<int32_t>(bones);
      } else {
        // The count is cleared as well as the uniform, because the attribute setup and the vertex
        // array comparison below both use it.
        bones = 0;
        if (boneCount_ != 0) {
          SendInt(u_nBoneCount, 0, true);
          boneCount_ = 0;
        }
      }
    }

    if (instancing) {
      // Room for at least one record: even a single draw reads the instance attributes and gets
      // the neutral matrix and colour.
      resource->ReserveInstances(std::max<uint64_t>(instanceCount, 1));
      if (instanceCount > 0 && instanceMatrices) {
        resource->SendInstances(instanceMatrices, instanceColours, instanceCount);
      } else {
        resource->SendInstances(kVertexDrawNeutralRows, &kVertexDrawNeutralColour, 1);
      }
    }
    bool vaoBound = false;
    if (context->GetFeatures().vertexArrayObject && mglGates().vertexArrayObject) {
      // Entries are kept per program key, since attribute locations belong to a program, and each
      // entry holds one vertex array per mesh.
      MGLOpenGLVertexBuffer::GLResource::VaoCacheEntry &cache = resource->TouchVaoEntry(GetVertexArrayKey());
      if (cache.records.size() < meshCount) cache.records.resize(meshCount);
      MGLOpenGLVertexBuffer::GLResource::VaoRecord &vao = cache.records[i];
      if (vao.name == 0) {
        glGenVertexArrays(1, &vao.name);
        mglCheckGLError("glGenVertexArrays(1)");
        vao.dirty = true;
      }
      glBindVertexArray(vao.name);
      mglCheckGLError("glBindVertexArray");
      vaoBound = true;
      context->GetDefaultArrayDivisors().vertexArrayBound = true;
      // The stored pointers can be used again while the frames and the bone count match; a dirty
      // object or a change in any of them sets the pointers anew.
      if (!vao.dirty && vao.source == source && vao.target == target && vao.bones == bones) {
        // The object holds the pointers: only the group flags follow it.
        groups_[groupBase] = true;
        if (morphing) groups_[groupMorph] = true;
        if (bones > 0 && bones <= maxBone) {
          for (uint64_t k = 0; k < 4 && skipped + 4 * k < p->boneCount; ++k) groups_[groupBone0 + static_cast<int>(k)] = true;
        }
        if (instancing) groups_[groupInstancing] = true;
      } else {
        // The element buffer binding belongs to the vertex array object, so the buffers are bound
        // after the object is.
        resource->BindBuffers();
        BindMeshAttributes(draw, source, target, bones, skipped);
        if (instancing) BindInstanceAttributes(resource->instanceBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, resource->arrayBuffer);
        mglCheckGLError("glBindBuffer(GL_ARRAY_BUFFER)");
        vao.source = source;
        vao.target = target;
        vao.bones = bones;
        vao.dirty = false;
      }
      // The pointers of this mesh went into the object, so a later draw without objects must not
      // take them for the current ones.
      bound.lastMesh = -1;
    } else if (instancing || static_cast<int64_t>(i) != bound.lastMesh || source != bound.lastSource ||
        target != bound.lastTarget) {
      resource->BindBuffers();
      BindMeshAttributes(draw, source, target, bones, skipped);
      if (instancing) BindInstanceAttributes(resource->instanceBuffer);
      glBindBuffer(GL_ARRAY_BUFFER, resource->arrayBuffer);
      mglCheckGLError("glBindBuffer(GL_ARRAY_BUFFER)");
      bound.lastMesh = static_cast<int64_t>(i);
      bound.lastSource = source;
      bound.lastTarget = target;
    }

    // Outline, effect colour, back face, front face.
    const S3DMaterial *applied = nullptr;
    const bool outline = material != nullptr && !renderState.noDrawBorder &&
                         (renderState.forceBorder ||
                          (material->GetSurfaceAttribute().flagsShading & shadingDrawOffsetBorder) != 0);
    if (outline) {
      // The border state is switched on for this one draw and off right after it, so that the
      // surface passes do not inherit it.
      SetBorderPass(true, &material->GetSurfaceAttribute(), depth);
      // The back surface is wanted: the outline is the hull's back faces, the front ones culled.
      SetMaterial(material, true, 255, shadingSingleSidePlane | shadingTextureTriming);
      DrawMeshInstances(draw, mode, indexCount, indexOffset);
      SetBorderPass(false, nullptr, 0.0f);
    }
    // The combined transparency t holds for both the back and the front surface.
    SetEffectColor(colour, static_cast<int32_t>(t));
    // Back faces get a pass of their own when nothing is culled by the render state. The normals
    // are turned for this pass and turned back before the front is drawn.
    if (material != nullptr && material->IsEnabledBackSurfaceAttribute() && renderState.cullMode == 0) {
      SendFloat(u_fpInverseNormal, -1.0f, true);
      SetMaterial(material, true, 0, 0);
      DrawMeshInstances(draw, mode, indexCount, indexOffset);
      SendFloat(u_fpInverseNormal, 1.0f, true);
    }
    if (material != nullptr && material != applied) SetMaterial(material, false, 0, 0);
    applied = material;
    if (renderState.meshSurfaceOffset) {
      // The offset grows with depth: a depth of 10 with a thickness A of 0.5 and B of 2 gives 7.
      // It returns to 0 after the draw, so that the next mesh starts without it.
      SendFloat(u_fpBorderOffset, depth * renderState.borderThicknessA + renderState.borderThicknessB, true);
    }
    DrawMeshInstances(draw, mode, indexCount, indexOffset);
    if (renderState.meshSurfaceOffset) SendFloat(u_fpBorderOffset, 0.0f, true);
    if (draw.vertexTextureBound) ResetVertexTexture();
    if (vaoBound) {
      // Unbound so that pointers set later do not land in this mesh's cached object.
      glBindVertexArray(0);
      mglCheckGLError("glBindVertexArray(0)");
      context->GetDefaultArrayDivisors().vertexArrayBound = false;
      // Attributes enabled in the object are not enabled outside it.
      for (bool &group : groups_) group = false;
    }
  }
  return 0;
}

}  // namespace MovenaGL
