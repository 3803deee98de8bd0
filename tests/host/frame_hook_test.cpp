// The frame hook end to end on a real surfaceless EGL pbuffer: what pdruxal_frame hands over
// after each presented frame, and which frames are dropped as identical.
#include <GLES3/gl3.h>
#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "host/engine_session.h"
#include "sdl3/drivers/pdsdl.h"
#include "host/session_hooks.h"
#include "host_test_support.h"

namespace {

using Colour = std::array<std::uint8_t, 4>;  // R, G, B, A

class FrameHook : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = roots_.Config();
    handle_ = pdruxal_create(&config_, nullptr, nullptr);
    ASSERT_NE(handle_, nullptr);
    session_ = PDRuxalTez::EngineSession::FromHandle(handle_);
    PDSDL_SetCanvas(320, 200, 60.0f);
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "pondrel");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    PDSDL_SetFrameHook(PDRuxalTez::OnFrameRendered, session_);
  }
  void TearDown() override {
    if (context_) SDL_GL_DestroyContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
    PDSDL_SetFrameHook(nullptr, nullptr);
    pdruxal_destroy(handle_);
  }
  void Open(int w, int h) {
    window_ = SDL_CreateWindow("frames", w, h, SDL_WINDOW_OPENGL);
    ASSERT_NE(window_, nullptr);
    context_ = SDL_GL_CreateContext(window_);
    ASSERT_NE(context_, nullptr);
    Resize(w, h);
  }
  void Resize(int w, int h) {
    if (w != width_ || h != height_) { ASSERT_TRUE(SDL_SetWindowSize(window_, w, h)); }
    width_ = w;
    height_ = h;
    picture_.assign(static_cast<std::size_t>(w * h), Colour{0, 0, 0, 0});
  }
  // Paints the rectangle (x, y counted from the top) in GL and in the expected picture.
  void Paint(int x, int y, int w, int h, Colour c) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, height_ - y - h, w, h);
    glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    for (int row = y; row < y + h; ++row) {
      for (int col = x; col < x + w; ++col) picture_[static_cast<std::size_t>(row * width_ + col)] = c;
    }
  }
  // What the host should receive: the picture top row first, alpha 255.
  std::vector<std::uint8_t> Expected() const {
    std::vector<std::uint8_t> out;
    for (const Colour &c : picture_) out.insert(out.end(), {c[0], c[1], c[2], 255});
    return out;
  }

  host_test::Roots roots_;
  pdruxal_config config_{};
  pdruxal_session *handle_ = nullptr;
  PDRuxalTez::EngineSession *session_ = nullptr;
  SDL_Window *window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  int width_ = 0, height_ = 0;
  std::vector<Colour> picture_;
};

TEST_F(FrameHook, PublishesEachChangedFrameAndDropsTheSameColours) {
  Open(9, 5);  // one vector step and one pixel more per row
  struct Step {
    const char *name;
    int x, y, w, h;
    Colour colour;
    bool published;
  };
  const Step steps[] = {
      {"first frame, drawn with alpha 0", 0, 0, 9, 5, {10, 20, 30, 0}, true},
      {"the same again", 0, 0, 9, 5, {10, 20, 30, 0}, false},
      {"only alpha differs", 0, 0, 9, 5, {10, 20, 30, 200}, false},
      {"top-right pixel (GL's last byte)", 8, 0, 1, 1, {200, 100, 50, 255}, true},
      {"bottom-left pixel (GL's first byte)", 0, 4, 1, 1, {1, 2, 3, 4}, true},
      {"a middle row", 0, 2, 9, 1, {90, 0, 250, 128}, true},
      {"that row again", 0, 2, 9, 1, {90, 0, 250, 128}, false},
  };
  std::uint64_t sequence = 0, read_back = 0;
  for (const Step &step : steps) {
    Paint(step.x, step.y, step.w, step.h, step.colour);
    ASSERT_TRUE(SDL_GL_SwapWindow(window_)) << step.name;
    if (step.published) ++sequence;
    EXPECT_EQ(session_->frames_read_back.load(), ++read_back) << step.name;
    EXPECT_EQ(session_->frames_published.load(), sequence) << step.name;
    int w = 0, h = 0, stride = 0;
    std::uint64_t got = 0;
    const auto *pixels = static_cast<const std::uint8_t *>(pdruxal_frame(handle_, &w, &h, &stride, &got));
    ASSERT_NE(pixels, nullptr) << step.name;
    EXPECT_EQ(got, sequence) << step.name;
    ASSERT_EQ(w, 9);
    ASSERT_EQ(h, 5);
    ASSERT_EQ(stride, 36);
    EXPECT_EQ(std::vector<std::uint8_t>(pixels, pixels + 9 * 5 * 4), Expected()) << step.name;
  }
}

TEST_F(FrameHook, AnotherShapeOfAsManyBytesIsComparedAsTheHostSeesIt) {
  Open(8, 2);
  Paint(0, 0, 4, 2, {255, 0, 0, 255});
  Paint(4, 0, 4, 2, {0, 0, 255, 255});
  ASSERT_TRUE(SDL_GL_SwapWindow(window_));
  // 4 x 4 with rows alternating from blue at the top: GL hands over the same bytes as before.
  Resize(4, 4);
  for (int row = 0; row < 4; ++row) Paint(0, row, 4, 1, row % 2 == 0 ? Colour{0, 0, 255, 255} : Colour{255, 0, 0, 255});
  ASSERT_TRUE(SDL_GL_SwapWindow(window_));
  int w = 0, h = 0;
  std::uint64_t sequence = 0;
  const auto *pixels = static_cast<const std::uint8_t *>(pdruxal_frame(handle_, &w, &h, nullptr, &sequence));
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(sequence, 2u);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(std::vector<std::uint8_t>(pixels, pixels + 64), Expected());
  // One plain colour is the same bytes in any shape: the resized frame is dropped.
  Paint(0, 0, 4, 4, {7, 7, 7, 255});
  ASSERT_TRUE(SDL_GL_SwapWindow(window_));
  Resize(2, 8);
  Paint(0, 0, 2, 8, {7, 7, 7, 255});
  ASSERT_TRUE(SDL_GL_SwapWindow(window_));
  EXPECT_EQ(session_->frames_published.load(), 3u);
  EXPECT_EQ(session_->frame_width.load(), 2);
  pdruxal_frame(handle_, &w, &h, nullptr, &sequence);
  EXPECT_EQ(sequence, 3u);
  EXPECT_EQ(w, 4) << "the host keeps the last published frame";
}

// Only the oldest visible OpenGL window is the game's screen: frames of a newer one, of a hidden
// one or of one without OpenGL are not read back, until the screen itself is hidden.
TEST_F(FrameHook, OnlyTheOldestVisibleGlWindowIsCaptured) {
  Open(4, 4);
  SDL_Window *newer = SDL_CreateWindow("newer", 4, 4, SDL_WINDOW_OPENGL);
  SDL_Window *hidden = SDL_CreateWindow("hidden", 4, 4, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_Window *plain = SDL_CreateWindow("plain", 4, 4, 0);
  ASSERT_TRUE(newer && hidden && plain) << SDL_GetError();
  ASSERT_TRUE(SDL_GL_MakeCurrent(window_, context_));
  for (SDL_Window *other : {newer, hidden, plain}) PDRuxalTez::OnFrameRendered(session_, other);
  EXPECT_EQ(session_->frames_read_back.load(), 0u);
  PDRuxalTez::OnFrameRendered(session_, window_);
  EXPECT_EQ(session_->frames_read_back.load(), 1u);

  ASSERT_TRUE(SDL_HideWindow(window_));
  PDRuxalTez::OnFrameRendered(session_, window_);
  EXPECT_EQ(session_->frames_read_back.load(), 1u) << "a hidden screen";
  ASSERT_TRUE(SDL_GL_MakeCurrent(newer, context_));
  PDRuxalTez::OnFrameRendered(session_, newer);
  EXPECT_EQ(session_->frames_read_back.load(), 2u) << "the next visible OpenGL window takes over";
  for (SDL_Window *w : {newer, hidden, plain}) SDL_DestroyWindow(w);
  ASSERT_TRUE(SDL_GL_MakeCurrent(window_, context_));
}

}  // namespace
