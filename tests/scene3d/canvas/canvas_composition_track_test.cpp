// The composition track: another composition of the scene file played on the canvas, its
// length and frame rate, the item events around the frames it applies, compositions that name
// themselves, and the off-screen picture rendered only after a frame was applied.
#include <gtest/gtest.h>

#include <SDL3/SDL_log.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "scene3d/sprites/mglx3d_scene_sprite.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/canvas/s3d_canvas_composition_track_controller.h"
#include "scene3d/items/canvas/s3d_canvas_serializer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/scene_test_support.h"

namespace {

using MovenaGL::MGLDrawImageParamList;
using MovenaGL::S3DCanvasCompositionTrackController;
using MovenaGL::S3DCanvasSerializer;
using MovenaGL::S3DSceneComposer;
using T = S3DCanvasCompositionTrackController;

// Ignores the requested kind and returns a new software renderer each time, so that the off-screen
// pictures end up in memory where the tests can read single pixels.
MovenaGL::S3DRenderContextInterface *SoftwareContext(int32_t) { return new MovenaGL::S3DSoftwareBufferedRenderer; }

// The item events and the frames applied to the composition it is attached to.
class EventLogger : public S3DSceneComposer::Controller {
 public:
  // Only a reference to the log is kept, so the logger must not outlive the fixture's list.
  // TearDown destroys the compositions before the fixture's members go.
  explicit EventLogger(std::vector<std::string> &log) : Controller(L"event_logger"), log_(log) {}
  void OnExtendNotify(const wchar_t *notification, void *, void *, void *) override {
    std::string text;
    // Each wide character is simply narrowed, which is enough for the plain ASCII event names. A
    // null notification is logged as an empty text.
    for (const wchar_t *c = notification; c != nullptr && *c != 0; ++c) text.push_back(static_cast<char>(*c));
    log_.push_back(text);
  }
  void ProgressFrame(S3DSceneComposer::ItemSerializer *, int32_t mode, double position) override {
    char text[48];
    // Two decimals hide rounding noise in the position, so the expected texts can be exact, such
    // as "apply 3 120.00".
    std::snprintf(text, sizeof(text), "apply %d %.2f", mode, position);
    log_.push_back(text);
  }

 private:
  std::vector<std::string> &log_;
};

// The attributes and children are pasted in as they are, so callers have to pass well-formed XML
// with its quotes already in place.
std::string Composition(const std::string &id, const std::string &attributes, const std::string &children) {
  return "<composition id=\"" + id + "\" " + attributes + "><space id=\"\"><children>" + children +
         "</children></space></composition>";
}

// The canvas id "c" and the track's place as the first controller are what TrackOf looks for, so
// they have to change together. The extra text lands inside the track element, after its source.
std::string CanvasWithTrack(const std::string &source, const std::string &extra = "") {
  return "<canvas id=\"c\"><controllers><comp_track id=\"t\"><media_source value=\"" + source + "\"/>" + extra +
         "</comp_track></controllers></canvas>";
}

class CompositionTrack : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // Installed before any composition is built, so that a track asking for a renderer gets the
    // software one.
    MovenaGL::mglxSetSpriteRenderContextFactory(&SoftwareContext);
  }
  void TearDown() override {
    // The compositions go before the composer that created them, and the factory is withdrawn only
    // once both are gone.
    compositions.clear();
    composer.reset();
    MovenaGL::mglxSetSpriteRenderContextFactory(nullptr);
    SceneTest::TearDown();
  }

  // Loads the scene text's compositions and builds the one named.
  S3DSceneComposer::Composition *Load(const std::string &compositionsText, const wchar_t *id) {
    // The text is a member because the memory file is given its address and size, not a string of
    // its own.
    text = "<scene><compositions>" + compositionsText + "</compositions></scene>";
    composer.reset(manager.CreateComposer());
    SSystem::SMemoryReferenceFile file(text.data(), text.size());
    // A failed load comes back as null, which TrackOf passes on, so a test sees one null track
    // whichever step went wrong.
    if (composer->LoadStream(&file, nullptr) != 0) return nullptr;
    return Build(id);
  }
  S3DSceneComposer::Composition *Build(const wchar_t *id) {
    S3DSceneComposer::CompositionInfo *info = composer->FindCompositionInfo(id, false);
    if (info == nullptr) return nullptr;
    // Earlier compositions stay alive in the list, so a test can build a second one and still use
    // the track of the first.
    compositions.emplace_back(composer->CreateComposition(info, nullptr, 0));
    return compositions.back().get();
  }
  T *TrackOf(S3DSceneComposer::Composition *composition) {
    if (composition == nullptr) return nullptr;
    // Finding a track also makes its canvas the current one. Progress and DrawnCount work on that
    // canvas, so they follow the most recent call of this method.
    canvas = BSLCast<S3DCanvasSerializer>(composition->FindItemByPath(L"c"));
    if (canvas == nullptr || canvas->GetControllerCount() == 0) return nullptr;
    return BSLCast<T>(static_cast<BSLObject *>(canvas->GetControllerAt(0)));
  }
  // The canvas of "main" playing "clip" (120 frames at 30 a second, 16 x 8).
  T *MainTrack(const std::string &extra = "", const std::string &clipAttributes = "") {
    // The extra attributes come last. The tests of unusual screen sizes repeat screen_width and
    // screen_height there and count on the later value being used.
    const std::string clip = Composition("clip",
                                         "frames_per_sec=\"30\" frame_scale=\"1\" total_frames=\"120\" screen_width=\"16\" "
                                         "screen_height=\"8\" back_color=\"FF204060\" fill_back_color=\"true\" " +
                                             clipAttributes,
                                         "<camera id=\"eye\"><position value=\"0 0 -100\"/></camera>");
    // The main timeline runs at 60 frames a second and the clip at 30, so at normal speed two
    // timeline frames advance the clip by one. The expected positions in the tests rest on this
    // ratio.
    const std::string main =
        Composition("main", "frames_per_sec=\"60\" frame_scale=\"1\"", CanvasWithTrack("clip", extra));
    return TrackOf(Load(main + clip, L"main"));
  }
  // Follows the played composition's events and frames from now on.
  void Listen(T *track) {
    ASSERT_NE(track->GetPlayedComposition(), nullptr);
    // Attached after the composition was built, so the log starts empty and holds nothing from
    // loading.
    track->GetPlayedComposition()->AddController(new EventLogger(log));
  }
  void Progress(T *track, int32_t kind, double frame) { track->ProgressFrame(canvas, kind, frame); }
  size_t DrawnCount() {
    MGLDrawImageParamList list;
    // This is more than a query: building the list is also what renders the off-screen picture
    // when a new frame is waiting. Tests that read the picture therefore call it first.
    canvas->BuildFormDrawList(&list);
    return list.GetCount();
  }
  static uint32_t PixelAt(MovenaGL::MGLImage &image, uint32_t x, uint32_t y) {
    MovenaGL::MGLImageBufferInfo info{};
    const auto *bytes = static_cast<const uint8_t *>(image.LockBuffer(&info, MovenaGL::lockRead, nullptr));
    // A marker that matches no expected colour, so a failed lock shows up as a wrong pixel.
    uint32_t pixel = 0xDEADBEEF;
    // Rows are a pitch apart and pixels are four bytes wide, so pixel (3, 3) lies at 3 * pitch +
    // 12. The pitch is widened to 64 bits before the multiplication, which keeps its sign and
    // avoids overflow.
    if (bytes != nullptr) std::memcpy(&pixel, bytes + static_cast<int64_t>(info.pitchLine) * y + 4 * x, 4);
    image.UnlockBuffer(MovenaGL::lockRead);
    return pixel;
  }
  static void SetPixel(MovenaGL::MGLImage &image, uint32_t x, uint32_t y, uint32_t value) {
    MovenaGL::MGLImageBufferInfo info{};
    auto *bytes = static_cast<uint8_t *>(image.LockBuffer(&info, MovenaGL::lockWrite, nullptr));
    if (bytes != nullptr) std::memcpy(bytes + static_cast<int64_t>(info.pitchLine) * y + 4 * x, &value, 4);
    image.UnlockBuffer(MovenaGL::lockWrite);
  }

  MovenaGL::S3DCompositionManager manager;
  std::unique_ptr<S3DSceneComposer> composer;
  std::string text;
  std::vector<std::unique_ptr<S3DSceneComposer::Composition>> compositions;
  // Not owned: it points into one of the compositions above and is set by TrackOf.
  S3DCanvasSerializer *canvas = nullptr;
  std::vector<std::string> log;
};

TEST_F(CompositionTrack, TheLengthAndTheFrameRateFollowTheComposition) {
  T *track = MainTrack();
  ASSERT_NE(track, nullptr);
  ASSERT_NE(track->GetPlayedComposition(), nullptr);
  S3DSceneComposer::CompositionInfo *info = composer->FindCompositionInfo(L"clip", false);
  ASSERT_NE(info, nullptr);
  const struct {
    uint32_t rate, scale;
    // The length is total frames * scale / rate. At 30/1 the 120 frames last 4 s; at 30000/1001
    // they last 4.004 s, at about 29.97 frames a second. A zero rate or a zero scale has to give 0
    // for both values instead of a division by zero.
    double length, framesInASecond;
  } rows[] = {{30, 1, 4.0, 30}, {30000, 1001, 120 * 1001 / 30000.0, 30000 / 1001.0}, {0, 1, 0, 0}, {30, 0, 0, 0}};
  for (const auto &row : rows) {
    // Changed in place without rebuilding anything, so the track has to read the rate and scale
    // anew on each call.
    info->framesPerSecond = row.rate;
    info->frameScale = row.scale;
    EXPECT_DOUBLE_EQ(track->GetMediaLength(), row.length) << row.rate << "/" << row.scale;
    EXPECT_DOUBLE_EQ(track->FrameAt(1.0), row.framesInASecond) << row.rate << "/" << row.scale;
  }
  // Back to 30/1, since the playing part below counts on a length of 4 s.
  info->framesPerSecond = 30;
  info->frameScale = 1;

  // At twice the speed the 4 s composition ends after 2 s of the 60-a-second timeline.
  track->SetRealValue(T::indexPlaySpeed, 2);
  // Timeline frame 119 is 119 / 60 s; at double speed and 30 frames a second that is clip frame
  // 119, just short of the end. Frame 120 reaches exactly 4 s and ends it.
  for (int frame = 0; frame < 120; ++frame) Progress(track, T::seekStream, frame);
  EXPECT_FALSE(track->IsEnded());
  EXPECT_NEAR(track->GetCurrentFrame(), 119, 1e-9);
  Progress(track, T::seekStream, 120);
  EXPECT_TRUE(track->IsEnded());

  // The speed is kept within its range.
  const struct {
    // Values are held between 0.125 and 8, so zero and negative speeds become 0.125. A NaN can't
    // be ordered against the limits and becomes the normal speed, 1.
    double set, stored;
  } speeds[] = {{0, 0.125}, {std::nan(""), 1}, {1e9, 8}, {-3, 0.125}, {0.5, 0.5}};
  for (const auto &row : speeds) {
    track->SetRealValue(T::indexPlaySpeed, row.set);
    EXPECT_DOUBLE_EQ(track->GetRealValue(T::indexPlaySpeed), row.stored) << row.set;
  }
}

TEST_F(CompositionTrack, StartPauseAndStopSendItemEventsAroundTheFramesApplied) {
  T *track = MainTrack();
  ASSERT_NE(track, nullptr);
  Listen(track);
  Progress(track, T::seekStream, 0);
  Progress(track, T::seekStream, 2);
  // The first call applies clip frame 0 before the start event, so the items are in place when
  // they hear of it. Timeline frame 2 is then clip frame 1.
  EXPECT_EQ(log, (std::vector<std::string>{"apply 3 0.00", "StartItem", "apply 0 1.00"}));

  // A pause applies the frame again before "StopItem"; the clock then stands still.
  log.clear();
  // Setting the flag sends nothing by itself; the next call acts on it. That call re-applies clip
  // frame 1.00, although timeline frame 4 would otherwise be 2.00, and the call at frame 6 logs
  // nothing.
  track->SetBooleanValue(T::indexPause, true);
  Progress(track, T::seekStream, 4);
  Progress(track, T::seekStream, 6);
  track->SetBooleanValue(T::indexPause, false);
  // Playing resumes from where it stood: the time since the call at frame 6 is one clip frame, so
  // 1.00 goes on to 2.00. The paused stretch is not caught up.
  Progress(track, T::seekStream, 8);
  EXPECT_EQ(log, (std::vector<std::string>{"apply 3 1.00", "StopItem", "StartItem", "apply 0 2.00"}));

  // "playing" off stops it; a new source closes it.
  log.clear();
  track->SetBooleanValue(T::indexPlaying, false);
  Progress(track, T::seekStream, 10);
  EXPECT_EQ(log.front(), "StopItem");
  log.clear();
  // Changing the source acts at once, without a call to Progress: the old composition gets its
  // last event and is let go, and length and drawing follow.
  track->SetStringValue(T::indexMediaSource, L"");
  EXPECT_EQ(log, (std::vector<std::string>{"FinishItem"}));
  EXPECT_EQ(track->GetPlayedComposition(), nullptr);
  EXPECT_EQ(track->GetMediaLength(), 0);
  EXPECT_EQ(DrawnCount(), 0u);
}

TEST_F(CompositionTrack, AStartPastTheEndStillAppliesItsFrameAndStarts) {
  T *track = MainTrack("<seek_pos value=\"10\"/>");
  ASSERT_NE(track, nullptr);
  Listen(track);
  Progress(track, T::seekStream, 0);
  // The media rests at its end, 4 s: frame 120 of 120.
  EXPECT_TRUE(track->IsEnded());
  // The start of 10 s is held at the media's length: 4 s * 30 is frame 120. It is applied once
  // before the start event, even though the track already counts as ended.
  EXPECT_EQ(log, (std::vector<std::string>{"apply 3 120.00", "StartItem"}));
  // Past the end nothing more is applied, and only "keep_visible" keeps the picture.
  Progress(track, T::seekStream, 1);
  EXPECT_EQ(log.size(), 2u);
  EXPECT_EQ(DrawnCount(), 0u);
  track->SetBooleanValue(T::indexKeepVisible, true);
  EXPECT_EQ(DrawnCount(), 1u);
  // A non-finite start names no frame.
  track->StartMedia(std::nan(""));
  EXPECT_TRUE(track->IsEnded());
  EXPECT_EQ(log, (std::vector<std::string>{"apply 3 120.00", "StartItem", "StartItem"}));
}

TEST_F(CompositionTrack, ACompositionNamingItselfOrClosingACycleStaysEmpty) {
  const std::string self = Composition("self", "frames_per_sec=\"60\" total_frames=\"60\"", CanvasWithTrack("self"));
  const std::string a = Composition("a", "frames_per_sec=\"60\" total_frames=\"60\"", CanvasWithTrack("b"));
  const std::string b = Composition("b", "frames_per_sec=\"60\" total_frames=\"60\"", CanvasWithTrack("a"));
  T *track = TrackOf(Load(self + a + b, L"self"));
  ASSERT_NE(track, nullptr);
  // The track itself is still created; only its composition is refused, so length and drawing
  // answer as for a track with no media.
  EXPECT_EQ(track->GetPlayedComposition(), nullptr);
  EXPECT_EQ(track->GetMediaLength(), 0);
  EXPECT_EQ(DrawnCount(), 0u);

  // a plays b, whose track would play a again: that one is refused.
  T *outer = TrackOf(Build(L"a"));
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(outer->GetPlayedComposition(), nullptr);
  // The inner track belongs to the played copy of "b", so it has to be reached through the outer
  // track and not by building "b" separately.
  auto *inner = BSLCast<S3DCanvasSerializer>(outer->GetPlayedComposition()->FindItemByPath(L"c"));
  ASSERT_NE(inner, nullptr);
  T *innerTrack = BSLCast<T>(static_cast<BSLObject *>(inner->GetControllerAt(0)));
  ASSERT_NE(innerTrack, nullptr);
  EXPECT_EQ(innerTrack->GetPlayedComposition(), nullptr);

  SSystem::SStringArray choices;
  EXPECT_TRUE(track->ListValueChoices(T::indexMediaSource, choices));
  // The choices list all three compositions, the track's own included. A cycle is refused when the
  // composition is opened, not in this list.
  EXPECT_EQ(choices.count, 3u);
}

TEST_F(CompositionTrack, ThePictureIsRenderedOnlyAfterAFrameWasApplied) {
  T *track = MainTrack("<keep_visible value=\"true\"/>");
  ASSERT_NE(track, nullptr);
  Progress(track, T::seekStream, 0);
  // The count has to be taken before the picture is read, because it is what renders it.
  ASSERT_EQ(DrawnCount(), 1u);
  MovenaGL::MGLImage &picture = track->GetTarget(T::targetColour);
  MovenaGL::MGLImageBufferInfo info{};
  ASSERT_EQ(picture.GetImageInfo(&info), 0);
  EXPECT_EQ(info.width, 16u);
  EXPECT_EQ(info.height, 8u);
  // The clip holds only a camera, so the whole picture shows its background colour.
  EXPECT_EQ(PixelAt(picture, 3, 3), 0xFF204060u);
  EXPECT_FALSE(track->IsDirty());

  // Drawn again without a new frame, the picture is reused as it is.
  SetPixel(picture, 3, 3, 0xFF00FF00u);
  // The green pixel planted by hand would be painted over by any new rendering, so its survival
  // proves the picture was reused. Once another frame is applied, the next draw has to replace it.
  ASSERT_EQ(DrawnCount(), 1u);
  EXPECT_EQ(PixelAt(picture, 3, 3), 0xFF00FF00u);
  Progress(track, T::seekStream, 1);
  ASSERT_EQ(DrawnCount(), 1u);
  EXPECT_EQ(PixelAt(picture, 3, 3), 0xFF204060u);
}

TEST_F(CompositionTrack, AScreenReadAnewIsProjectedAtItsNewSize) {
  T *track = MainTrack("", "pars_center_x=\"8\" pars_center_y=\"4\"");
  ASSERT_NE(track, nullptr);
  Progress(track, T::seekStream, 0);
  ASSERT_EQ(DrawnCount(), 1u);
  MovenaGL::S3DScene::ProjectionScreen screen{};
  track->GetScene()->GetProjectionScreen(&screen);
  EXPECT_FLOAT_EQ(screen.centerX, 8);

  S3DSceneComposer::CompositionInfo *info = composer->FindCompositionInfo(L"clip", true);
  ASSERT_NE(info, nullptr);
  // Size and centre change directly in the composition's information, with no frame applied in
  // between. The next draw alone has to resize the target and set the projection again.
  info->screenWidth = 32;
  info->screenHeight = 16;
  info->parallaxCenterX = 16;
  info->parallaxCenterY = 8;
  ASSERT_EQ(DrawnCount(), 1u);
  MovenaGL::MGLImageBufferInfo image{};
  ASSERT_EQ(track->GetTarget(T::targetColour).GetImageInfo(&image), 0);
  EXPECT_EQ(image.width, 32u);
  track->GetScene()->GetProjectionScreen(&screen);
  EXPECT_FLOAT_EQ(screen.centerX, 16);
  EXPECT_FLOAT_EQ(screen.centerY, 8);
}

TEST_F(CompositionTrack, AScreenWithoutTargetsIsReportedAndNotRendered) {
  const struct {
    // A width of 8193, a negative height and a zero width: for each of them the composition still
    // loads and takes a frame, and only the rendering fails.
    const char *size;
  } rows[] = {{"screen_width=\"8193\" screen_height=\"8\""}, {"screen_width=\"16\" screen_height=\"-8\""},
              {"screen_width=\"0\" screen_height=\"8\""}};
  for (const auto &row : rows) {
    T *track = MainTrack("<keep_visible value=\"true\"/>", row.size);
    ASSERT_NE(track, nullptr) << row.size;
    ASSERT_NE(track->GetPlayedComposition(), nullptr) << row.size;
    // Done before the log is redirected, so the captured lines come from the drawing alone.
    Progress(track, T::seekStream, 0);
    std::vector<std::string> lines;
    SDL_LogOutputFunction previous = nullptr;
    void *previousData = nullptr;
    SDL_GetLogOutputFunction(&previous, &previousData);
    // The lambda captures nothing, since SDL takes a plain function pointer, and reaches the list
    // through the user data. The former output has to be restored before the list goes out of
    // scope, so the check in between is one that doesn't leave the test early.
    SDL_SetLogOutputFunction(
        [](void *out, int, SDL_LogPriority, const char *message) {
          static_cast<std::vector<std::string> *>(out)->push_back(message);
        },
        &lines);
    EXPECT_EQ(DrawnCount(), 0u) << row.size;
    SDL_SetLogOutputFunction(previous, previousData);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "failed to GetImageObject for target at S3DRenderContext::AttachTargetImage",
                         "failed to GetImageObject for z buffer at S3DRenderContext::AttachTargetImage"}))
        << row.size;
    // Nothing was rendered, so the picture must not pass for up to date.
    EXPECT_TRUE(track->IsDirty());
  }
}

}  // namespace
