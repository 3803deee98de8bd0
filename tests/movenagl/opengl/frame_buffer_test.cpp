// Frame buffers on the real context: attachments, extra render targets, detaching and blits.
#include <gtest/gtest.h>

#include <vector>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/opengl/texture/mgl_opengl_frame_buffer.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

using namespace MovenaGL;

// Runs MGLOpenGLFrameBuffer on a live GL context and compares GL's own state with what the wrapper
// reports. Each case builds a Rig, works inside RunGL, commits memory images to texture buffers
// through the rig's producer and attaches those buffers to a frame buffer. The attachment queries
// and pixel reads act on whatever is bound to GL_FRAMEBUFFER, so they describe the frame buffer
// attached last. Each case unbinds before it releases its image blocks.
struct Target {
  MGLImageMemory *block = nullptr;
  MGLOpenGLTextureBuffer *buffer = nullptr;
};

// The colour is written before CommitBuffer, so the commit finds finished pixels. The buffer hangs
// in the block's listener list; the cases release only the block and never delete the buffer
// themselves.
Target NewTarget(gltest::Rig &rig, uint32_t width, uint32_t height, uint32_t argb) {
  MGLImageBufferInfo info{};
  info.format = formatARGB;
  info.depth = 32;
  info.width = width;
  info.height = height;
  Target t;
  t.block = MGLImageMemory::Create(info, 0);
  // Treats the pixels as one run of 32-bit words without row padding: an 8 x 8 image takes 64 of
  // them.
  for (uint32_t i = 0; i < width * height; ++i) reinterpret_cast<uint32_t *>(t.block->pixels)[i] = argb;
  t.buffer = new MGLOpenGLTextureBuffer;
  // The old head goes into next before the head is replaced; the other way round the buffer would
  // point at itself.
  t.buffer->next = t.block->listeners;
  t.block->listeners = t.buffer;
  t.buffer->CommitBuffer(rig.producer, t.block, 0);
  return t;
}

GLint AttachedType(GLenum attachment) {
  // Starts at -1 so that a failed query cannot pass for GL_NONE, which is 0.
  GLint type = -1;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  return type;
}

TEST(FrameBufferGL, ExtraTargetsGapsAndDetaching) {
  gltest::Rig rig;
  rig.RunGL([&] {
    Target color = NewTarget(rig, 8, 8, 0xFF0000FF);
    Target extra[3] = {NewTarget(rig, 8, 8, 0xFF00FF00), NewTarget(rig, 8, 8, 0xFFFF0000),
                       NewTarget(rig, 8, 8, 0xFFFFFFFF)};
    MGLOpenGLFrameBuffer frame;
    frame.AttachTargets(color.buffer, nullptr);
    EXPECT_EQ(rig.producer->GetCurrentFrameBuffer(), &frame);
    MGLOpenGLTextureBuffer *three[3] = {extra[0].buffer, extra[1].buffer, extra[2].buffer};
    // Entry i lands on colour attachment i + 1, since attachment 0 holds the colour target.
    frame.AttachMultiTargets(three, 3);
    EXPECT_EQ(frame.GetDrawBufferCount(), 4u);  // colour 0 and three more
    for (GLenum a : {GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3}) {
      EXPECT_EQ(AttachedType(a), GL_TEXTURE) << std::hex << a;
    }
    // A null entry leaves a gap: detached and not drawn to.
    MGLOpenGLTextureBuffer *gap[3] = {extra[0].buffer, nullptr, extra[2].buffer};
    frame.AttachMultiTargets(gap, 3);
    EXPECT_EQ(AttachedType(GL_COLOR_ATTACHMENT2), GL_NONE);
    // A gap keeps its slot: entry 1 is null, so draw buffer 2 is GL_NONE and attachment 3 stays in
    // slot 3. OpenGL ES lets slot i name only attachment i or nothing, so closing the gap would be
    // an error.
    GLint drawBuffers[4] = {-1, -1, -1, -1};
    for (int i = 0; i < 4; ++i) glGetIntegerv(GL_DRAW_BUFFER0 + i, &drawBuffers[i]);
    EXPECT_EQ((std::vector<GLint>(drawBuffers, drawBuffers + 4)),
              (std::vector<GLint>{GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_NONE, GL_COLOR_ATTACHMENT3}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Fills the gap again, so that the next call has all three extra targets to detach.
    frame.AttachMultiTargets(three, 3);
    frame.AttachTargets(color.buffer, nullptr);  // detaches the extra targets
    // The count falls to 0 although colour 0 is still attached; it is not a count of attachments.
    EXPECT_EQ(frame.GetDrawBufferCount(), 0u);
    for (GLenum a : {GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3, GL_COLOR_ATTACHMENT4}) {
      EXPECT_EQ(AttachedType(a), GL_NONE) << std::hex << a;
    }
    EXPECT_EQ(AttachedType(GL_COLOR_ATTACHMENT0), GL_TEXTURE);

    // (null, null) detaches colour and depth and clears nothing.
    int32_t clear = static_cast<int32_t>(0xFFFFFFFFu);
    // Leaves a clear waiting in the colour resource. Attaching nothing must not use it up, which
    // the clearPending check below proves.
    color.buffer->OnBufferEvent(color.block, &clear);
    frame.AttachTargets(nullptr, nullptr);
    EXPECT_EQ(AttachedType(GL_COLOR_ATTACHMENT0), GL_NONE);
    EXPECT_EQ(AttachedType(GL_DEPTH_ATTACHMENT), GL_NONE);
    EXPECT_TRUE(color.buffer->GetCurrentResource()->clearPending);

    frame.Unbind();
    EXPECT_EQ(rig.producer->GetCurrentFrameBuffer(), nullptr);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    MGLImageMemory::Release(color.block);
    for (Target &t : extra) MGLImageMemory::Release(t.block);
  });
}

// A render-buffer image gets sized storage (unsized GL_RGBA is refused by OpenGL ES 3) and
// serves as a complete colour target that a pending clear fills.
TEST(FrameBufferGL, RenderBufferImageIsACompleteTarget) {
  gltest::Rig rig;
  rig.RunGL([&] {
    MGLImageBufferInfo info{};
    info.format = formatARGB;
    info.depth = 32;
    info.width = 8;
    info.height = 8;
    MGLImageMemory *block = MGLImageMemory::Create(info, memoryDeviceRenderBuffer);
    auto *buffer = new MGLOpenGLTextureBuffer;
    buffer->next = block->listeners;
    block->listeners = buffer;
    EXPECT_EQ(buffer->CommitBuffer(rig.producer, block, 0), 0);
    const MGLOpenGLTextureBuffer::GLResource *resource = buffer->GetCurrentResource();
    // The assertion leaves only the lambda, which is enough to guard the dereferences after it.
    ASSERT_NE(resource, nullptr);
    EXPECT_NE(resource->renderBuffer, 0u);
    EXPECT_EQ(resource->texture, 0u);
    int32_t color = static_cast<int32_t>(0xFF00FF00u);
    // The clear colour is given before the attach. The case itself neither draws nor clears, so
    // the green read back below can only come from the pending clear.
    buffer->OnBufferEvent(block, &color);
    MGLOpenGLFrameBuffer frame;
    frame.AttachTargets(buffer, nullptr);
    EXPECT_EQ(AttachedType(GL_COLOR_ATTACHMENT0), GL_RENDERBUFFER);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    uint8_t rgba[4];
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // ARGB 0xFF00FF00 reads back as R 0, G 255 in GL_RGBA byte order.
    EXPECT_NEAR(rgba[1], 255, 2);
    EXPECT_NEAR(rgba[0], 0, 2);
    frame.Unbind();
    MGLImageMemory::Release(block);
  });
}

// A frame buffer whose context released its device resources lets its GL object go only for
// that context, and makes a new one at its next attach.
TEST(FrameBufferGL, ReleasedWithItsContextAndMadeAgainAtTheNextAttach) {
  gltest::Rig rig;
  rig.RunGL([&] {
    Target color = NewTarget(rig, 4, 4, 0xFF0000FF);
    MGLOpenGLFrameBuffer frame;
    frame.AttachTargets(color.buffer, nullptr);
    ASSERT_NE(frame.GetName(), 0u);
    // Null is not the context this frame buffer was made on, so its GL name has to survive.
    frame.OnReleaseDevice(nullptr);
    EXPECT_NE(frame.GetName(), 0u) << "another device's release";
    frame.OnReleaseDevice(rig.producer);
    EXPECT_EQ(frame.GetName(), 0u);
    frame.AttachTargets(color.buffer, nullptr);
    EXPECT_NE(frame.GetName(), 0u);
    // A new GL frame buffer object starts with no attachments, so this shows that the second
    // attach connected the same colour buffer again.
    EXPECT_EQ(AttachedType(GL_COLOR_ATTACHMENT0), GL_TEXTURE);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    frame.Unbind();
    MGLImageMemory::Release(color.block);
  });
}

TEST(FrameBufferGL, BlitCopiesColour) {
  gltest::Rig rig;
  rig.RunGL([&] {
    // Three different channel values, so that swapped red and blue would show.
    Target source = NewTarget(rig, 4, 4, 0xFF204060);
    Target target = NewTarget(rig, 8, 8, 0xFF000000);
    MGLOpenGLFrameBuffer destination;
    destination.AttachTargets(target.buffer, nullptr);
    MGLOpenGLFrameBuffer frame;
    // Attached after the destination, so this one is bound when the blits start, and the
    // destination already has a GL name to blit to.
    frame.AttachTargets(source.buffer, nullptr);
    // Only this blit reaches pixel (7, 7), which is read below; the second one stops at 3. The
    // source is one flat colour, so filtering does not change it.
    frame.BlitTo(destination.GetName(), 0, 0, 4, 4, 0, 0, 8, 8);  // scaled: filtered
    frame.BlitTo(destination.GetName(), 0, 0, 4, 4, 0, 0, 4, 4);  // same size
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), frame.GetName());  // bound again afterwards
    // Binds the destination again; without this glReadPixels would read the source frame buffer.
    destination.AttachTargets(target.buffer, nullptr);
    uint8_t rgba[4];
    glReadPixels(7, 7, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_NEAR(rgba[0], 0x20, 2);
    EXPECT_NEAR(rgba[1], 0x40, 2);
    EXPECT_NEAR(rgba[2], 0x60, 2);
    destination.Unbind();
    MGLImageMemory::Release(source.block);
    MGLImageMemory::Release(target.block);
  });
}

}  // namespace
