// The peer of our frame: a bare GLES 3 program that draws what a captured frame drew, with the
// same targets and passes, one glDrawArrays a draw from one vertex buffer made once, and small
// shaders of its own that light, shadow, texture and blur the way ours do for these materials.
#pragma once

#include <GLES3/gl32.h>

#include <map>
#include <string>
#include <vector>

#include "bench/scene3d/frame_capture.h"

namespace bench_scene {

class BareFramePlayer {
 public:
  BareFramePlayer() = default;
  BareFramePlayer(const BareFramePlayer &) = delete;
  BareFramePlayer &operator=(const BareFramePlayer &) = delete;
  ~BareFramePlayer();

  // Makes every GL object on the current context; false with the reason.
  bool Build(const frame_capture::Frame &frame, std::string *why);
  // One frame: the calls in their order.
  void Draw();
  // The pixels of the peer's image standing for a colour image of ours (RGBA, rows from texel
  // row 0); empty when there is none.
  std::vector<uint8_t> ReadColour(const frame_capture::ImageKey &key) const;

 private:
  struct UniformSlot {
    GLint location;
    const frame_capture::Uniform *value;
    GLint count;
  };
  struct Step {
    const frame_capture::Call *call = nullptr;
    GLuint framebuffer = 0;
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLsizei vertices = 0;
    bool depthOnly = false;
    GLuint texture = 0;     // unit 0
    GLuint shadowMap = 0;   // unit 1
    std::vector<UniformSlot> uniforms;
    GLint coverLocation = -1;
    GLint cover = 0;
  };
  struct RenderImage {
    GLuint texture = 0;
    GLint width = 0, height = 0;
  };

  GLuint Program(const char *fragment, std::string *why);
  GLuint FramebufferFor(const frame_capture::Target &target, bool depthOnly, std::string *why);

  std::map<frame_capture::ImageKey, RenderImage> colourImages_, depthImages_;
  std::map<frame_capture::ImageKey, GLuint> staticTextures_;
  std::map<std::string, GLuint> framebuffers_;
  std::map<const char *, GLuint> programs_;
  std::vector<GLuint> buffers_, vertexArrays_;
  std::vector<Step> steps_;
  GLuint white_ = 0;
};

}  // namespace bench_scene
