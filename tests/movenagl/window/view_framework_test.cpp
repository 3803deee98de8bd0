// The window view framework: the order in which a frame is produced through recording
// producers and listeners, and the exterior frame drawn around the view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/window/mgl_abstract_window.h"
#include "common/movenagl/window/mgl_window_view_framework.h"
#include "system/thread/s_thread.h"
#include "tests/support/golden_png.h"

namespace {

using MovenaGL::MGLPaintContextInterface;
using MovenaGL::MGLSecondaryViewProducer;
using MovenaGL::MGLWindowViewFramework;

// Shared by the window, listeners, contexts and producers below, so that their calls land in one
// sequence and a test can compare the order across objects. FrameworkScene empties it when it is
// built.
std::vector<std::string> frameworkLog;

void LogFrameworkEvent(const std::string &event) { frameworkLog.push_back(event); }

// Declared ahead because the listener logs the current producer, while the lookup needs the
// secondary producer class defined further down.
std::string FrameworkCurrentName();

// A paint buffer that records what the framework asks of it.
class FrameworkRecordingContext : public MovenaGL::MGLPaintBuffer {
 public:
  explicit FrameworkRecordingContext(std::string contextName) : name(std::move(contextName)) {}
  // Like the overrides below, this records first and then calls the base, so the buffer still
  // works as a real one and can draw into an attached image.
  int32_t ResetTransformation() override {
    LogFrameworkEvent(name + " reset");
    return MGLPaintBuffer::ResetTransformation();
  }
  int32_t FillRectangle(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t argb, uint32_t flags,
                        double z) override {
    fills.push_back({x, y, w, h});
    return MGLPaintBuffer::FillRectangle(x, y, w, h, argb, flags, z);
  }
  // Keeps only the offset and the two scale factors of the affine matrix, so a rotation or skew
  // would go unnoticed here. The parameter must carry a matrix, as it is read without a null
  // check.
  int32_t DrawImage(const MovenaGL::MGLPaintParam *param, MovenaGL::MGLImageObject *image,
                    const MovenaGL::MGLRect *clip) override {
    tiles.push_back({param->pAffine->a13, param->pAffine->a23, param->pAffine->a11, param->pAffine->a22});
    return MGLPaintBuffer::DrawImage(param, image, clip);
  }
  // Contexts travel through the framework as untyped pointers. Converting to the interface first
  // matters, because the address of a base may differ from that of the whole object, and
  // FrameworkContextName goes back by the same two steps.
  void *AsContext() { return static_cast<MGLPaintContextInterface *>(this); }

  std::string name;
  std::vector<std::vector<int32_t>> fills;
  std::vector<std::vector<float>> tiles;  // x, y, scale x, scale y
};

// Valid only for a pointer made by AsContext: the casts undo its conversion and check nothing.
std::string FrameworkContextName(void *context) {
  return static_cast<FrameworkRecordingContext *>(static_cast<MGLPaintContextInterface *>(context))->name;
}

class FrameworkTestWindow : public MovenaGL::MGLAbstractWindow {
 public:
  int32_t CaptureMouse(int32_t) override { return 0; }
  int32_t ReleaseMouse(int32_t) override { return 0; }
  void *GetRenderContext(int32_t) override { return nullptr; }
  void ReleaseRenderContext(void *) override {}
  MovenaGL::S3DRenderDevice *GetRenderDevice() override { return nullptr; }
  // Lock, LockAt and Unlock all only record: a Lock left to the base takes the system lock,
  // which this Unlock would never give back (the setters lock and unlock around each change).
  int32_t Lock(int64_t) override { return 0; }
  // File, line and timeout go into the log, so the expected sequences below also pin the place the
  // framework locks from and its endless wait of -1.
  int32_t LockAt(const char *file, int32_t line, int64_t timeout) override {
    LogFrameworkEvent("lock " + std::string(file) + " " + std::to_string(line) + " " + std::to_string(timeout));
    return 0;
  }
  int32_t Unlock() override {
    LogFrameworkEvent("unlock");
    return 0;
  }
  // With placed off it reports failure and leaves both rectangles untouched, so a caller has to
  // look at the result before using them.
  MovenaGL::MGLError GetInternalDisplayPosition(MovenaGL::WindowRect *render, MovenaGL::WindowRect *display) override {
    if (!placed) return 1;
    *render = window;
    *display = view;
    return 0;
  }
  bool placed = true;
  MovenaGL::WindowRect window{0, 0, 640, 480};
  // Rectangles are x, y, width and height. By default the view covers the whole window, which
  // leaves no bars around it.
  MovenaGL::WindowRect view{0, 0, 640, 480};
};

class FrameworkRecordingListener : public MovenaGL::MGLPaintInterface {
 public:
  explicit FrameworkRecordingListener(std::string listenerName) : name(std::move(listenerName)) {}
  void OnPrepareFrame(MovenaGL::MGLAbstractWindow *) override { LogFrameworkEvent(name + " begin"); }
  // Logs the context it was handed together with the producer that is current at that very moment,
  // which shows that the current one is set for secondary views and gone again for the primary.
  void OnPaint(MovenaGL::MGLAbstractWindow *, void *context) override {
    LogFrameworkEvent(name + " paint " + FrameworkContextName(context) + " current=" + FrameworkCurrentName());
  }
  void OnFinishFrame(MovenaGL::MGLAbstractWindow *) override { LogFrameworkEvent(name + " end"); }
  std::string name;
};

class FrameworkRecordingSecondary : public MGLSecondaryViewProducer {
 public:
  FrameworkRecordingSecondary(std::string producerName, bool isStereo, bool isEnabled, bool takesOver = false)
      : name(std::move(producerName)), context(name), stereo(isStereo), enabled(isEnabled), over(takesOver) {}
  void *GetViewRenderContext(MovenaGL::MGLAbstractWindow *) override { return context.AsContext(); }
  void PresentView(MovenaGL::MGLAbstractWindow *, void *c) override {
    LogFrameworkEvent("present " + FrameworkContextName(c));
  }
  bool IsStereoView() override { return stereo; }
  bool TakesOverView() override { return over; }
  bool IsViewEnabled() override { return enabled; }
  // Must stay declared before context: members are built in declaration order, and context takes
  // its own name from this one.
  std::string name;
  FrameworkRecordingContext context;
  bool stereo;
  bool enabled;
  bool over;
};

// The producers FrameworkCurrentName can put a name to. A test fills it itself, besides adding the
// producers to the framework, and the scene's destructor empties it.
std::vector<FrameworkRecordingSecondary *> frameworkSecondaries;

// Reads the thread's local storage, so it tells the truth only on the thread that paints. A null
// entry gives "none", and a pointer that is not in the list gives "?" instead of being followed.
std::string FrameworkCurrentName() {
  void *current = SSystem::SThread::GetLocalStorage(L"MGLSecondaryViewProducer::Current");
  for (FrameworkRecordingSecondary *s : frameworkSecondaries) {
    // The stored value is compared as a pointer to the base class, hence the conversion before
    // comparing addresses.
    if (current == static_cast<MGLSecondaryViewProducer *>(s)) return s->name;
  }
  return current == nullptr ? "none" : "?";
}

// Stands for the window's own view: V is the context for the view and W the one for the overlay
// over the whole window. Both log their begin and end, so a context that is fetched but not given
// back shows up in the sequence.
class FrameworkRecordingProducer : public MovenaGL::MGLWindowViewProducer {
 public:
  int32_t AttachGLCurrent(SSystem::SObject *) override { return 0; }
  int32_t DetachGLCurrent(SSystem::SObject *) override { return 0; }
  int32_t AttachWindow(SSystem::SObject *) override { return 0; }
  void DetachWindow(SSystem::SObject *) override {}
  bool CanAttachGLCurrent() override { return true; }
  MovenaGL::S3DRenderDevice *GetRenderDevice() override { return nullptr; }
  void *GetRenderContext(SSystem::SObject *, bool onScreen) override {
    LogFrameworkEvent(std::string("begin view ") + (onScreen ? "on" : "off"));
    return view.AsContext();
  }
  void ReleaseRenderContext(SSystem::SObject *, void *c, bool) override {
    LogFrameworkEvent("end " + FrameworkContextName(c));
  }
  void *GetOverlayRenderContext(SSystem::SObject *, bool) override {
    LogFrameworkEvent("begin window");
    return surface.AsContext();
  }
  void ReleaseOverlayRenderContext(SSystem::SObject *, void *c, bool) override {
    LogFrameworkEvent("end " + FrameworkContextName(c));
  }
  bool IsStereoView() override { return stereo; }
  FrameworkRecordingContext view{"V"};
  FrameworkRecordingContext surface{"W"};
  bool stereo = false;
};

// Installed as the parallax selector. The framework calls it before each painting pass, with -1
// for a plain view and with 0 and then 1 for the two halves of a stereo one.
void FrameworkSelectView(void *context, int32_t view) {
  LogFrameworkEvent(FrameworkContextName(context) + " view " + std::to_string(view));
}

// A window with both listeners attached and a framework over a recording producer. The listeners
// are attached through setters that log a lock and an unlock, so a test that compares the whole
// log has to clear it once its own setup is done.
struct FrameworkScene {
  FrameworkScene() : first("first"), second("second"), producer(new FrameworkRecordingProducer()),
                     framework(&window, producer) {
    frameworkLog.clear();
    MGLWindowViewFramework::SetParallaxViewSelector(FrameworkSelectView);
    window.SetPaintInterface(&first);
    window.SetOverlayPaintInterface(&second);
  }
  ~FrameworkScene() {
    // The selector is static and would outlive the scene, so it is taken back here. The window
    // also lets go of both listeners before they are destroyed.
    MGLWindowViewFramework::SetParallaxViewSelector(nullptr);
    frameworkSecondaries.clear();
    window.SetPaintInterface(nullptr);
    window.SetOverlayPaintInterface(nullptr);
  }
  FrameworkTestWindow window;
  FrameworkRecordingListener first;
  FrameworkRecordingListener second;
  FrameworkRecordingProducer *producer;  // owned by the framework
  // Declared last, so it is built after the window and the producer it is given and destroyed
  // before the window.
  MGLWindowViewFramework framework;
};

// The window's setters take the window lock; the test window's lock only records.
TEST(ViewFramework, FrameOrderWithSecondaryViews) {
  FrameworkScene scene;
  FrameworkRecordingSecondary stereo("A", true, true);
  FrameworkRecordingSecondary disabled("B", false, false);
  FrameworkRecordingSecondary mono("C", false, true);
  frameworkSecondaries = {&stereo, &disabled, &mono};
  for (auto *s : frameworkSecondaries) scene.framework.AddSecondaryProducer(s);
  // Drops what the setup logged, so that the comparison starts at the frame's own lock.
  frameworkLog.clear();

  scene.framework.ProduceFrame(&scene.window, true, nullptr);
  // The secondaries come first, in the order they were added, and the disabled B leaves no trace.
  // The stereo A is painted twice but presented once. Then follow the primary view and the
  // overlay, both with no current producer, and the lock is held until both listeners have been
  // told the frame is over.
  const std::vector<std::string> expected = {
      "lock common/movenagl/window/mgl_window_producer 244 -1",
      "first begin", "second begin",
      "A view 0", "A reset", "first paint A current=A",
      "A view 1", "A reset", "first paint A current=A",
      "present A",
      "C view -1", "C reset", "first paint C current=C",
      "present C",
      "begin view on", "V view -1", "V reset", "first paint V current=none", "end V",
      "begin window", "W view -1", "W reset", "second paint W current=none", "end W",
      "first end", "second end", "unlock"};
  EXPECT_EQ(frameworkLog, expected);
  // A pointer left behind here would make later painting on this thread look like part of a
  // secondary view.
  EXPECT_EQ(SSystem::SThread::GetLocalStorage(L"MGLSecondaryViewProducer::Current"), nullptr);
  // The word is set by the frame and stays set until it is cleared explicitly.
  EXPECT_EQ(scene.framework.GetFrameWord(), 1u);
  scene.framework.ClearFrameWord();
  EXPECT_EQ(scene.framework.GetFrameWord(), 0u);
}

TEST(ViewFramework, ExclusiveViewAndStereoPrimary) {
  FrameworkScene scene;
  FrameworkRecordingSecondary exclusive("X", false, true, true);
  frameworkSecondaries = {&exclusive};
  scene.framework.AddSecondaryProducer(&exclusive);
  scene.framework.SetExclusiveProducer(&exclusive);
  frameworkLog.clear();
  scene.framework.ProduceFrame(&scene.window, false, nullptr);
  // The exclusive view takes the frame over: the primary producer is not asked.
  for (const std::string &event : frameworkLog) EXPECT_EQ(event.find("begin view"), std::string::npos) << event;
  EXPECT_NE(std::find(frameworkLog.begin(), frameworkLog.end(), "present X"), frameworkLog.end());

  // Disabled, it neither paints nor takes over; the stereo primary paints both views.
  exclusive.enabled = false;
  scene.producer->stereo = true;
  frameworkLog.clear();
  scene.framework.ProduceFrame(&scene.window, false, nullptr);
  // The overlay follows the primary's stereo setting, so W is painted for views 0 and 1 as well.
  // Each context is fetched once and serves both passes.
  const std::vector<std::string> expected = {
      "lock common/movenagl/window/mgl_window_producer 244 -1",
      "first begin", "second begin",
      "begin view off", "V view 0", "V reset", "first paint V current=none",
      "V view 1", "V reset", "first paint V current=none", "end V",
      "begin window", "W view 0", "W reset", "second paint W current=none",
      "W view 1", "W reset", "second paint W current=none", "end W",
      "first end", "second end", "unlock"};
  EXPECT_EQ(frameworkLog, expected);
}

struct FrameworkTileImage {
  FrameworkTileImage(uint32_t width, uint32_t height, uint32_t argb)
      : FrameworkTileImage(width, height, [argb](uint32_t, uint32_t) { return argb; }) {}
  // Fills the picture by calling the pattern for every pixel, row by row. Rows are found by the
  // buffer's pitch in bytes, which need not be 4 * width.
  FrameworkTileImage(uint32_t width, uint32_t height, const std::function<uint32_t(uint32_t, uint32_t)> &pattern) {
    MovenaGL::MGLImageBufferInfo info{};
    info.format = MovenaGL::formatARGB;
    info.depth = 32;
    info.width = width;
    info.height = height;
    image.CreateBuffer(&info, 0, 1, 0);
    MovenaGL::MGLImageMemory *memory = image.GetImageMemory();
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t argb = pattern(x, y);
        std::memcpy(memory->pixels + y * memory->info.pitchLine + 4 * x, &argb, 4);
      }
    }
  }
  uint32_t At(uint32_t x, uint32_t y) {
    MovenaGL::MGLImageMemory *memory = image.GetImageMemory();
    uint32_t v;
    std::memcpy(&v, memory->pixels + y * memory->info.pitchLine + 4 * x, 4);
    return v;
  }
  MovenaGL::MGLImage image;
};

// The left bar shows the tile's columns from 41.8 on, the right bar the right image's first
// 22.2: each has a transparent band where the fill colour shows, a half-transparent or opaque
// band, and the tile a yellow top stripe that must come out 72 rows high.
uint32_t ExteriorTilePixel(uint32_t x, uint32_t y) {
  // Tested before the columns, so the stripe also runs across the transparent and half-transparent
  // bands.
  if (y < 10) return 0xFFFFFF00;
  if (x >= 42 && x < 49) return 0x00000000;
  if (x >= 49 && x < 56) return 0x80808080;  // half-transparent white, premultiplied
  return 0xFF00A000;
}

uint32_t ExteriorRightPixel(uint32_t x, uint32_t y) {
  if (x < 8) return 0x00000000;
  if (x < 16) return 0xFFE00000;
  // Cells of 8 x 10 pixels. Column 19, row 45 gives 2 + 4, an even sum and orange; row 55 gives 2
  // + 5, odd and purple.
  return ((x / 8 + y / 10) % 2) != 0 ? 0xFF8000C0 : 0xFFFF8000;
}

// RUXAL_WRITE_EXTERIOR_GOLDEN=1 rewrites the golden picture.
TEST(ViewFramework, ExteriorFrameScaledSideBarsIntoPixels) {
  FrameworkScene scene;
  scene.window.window = {0, 0, 1280, 720};
  // The view covers columns 160 to 1119, which leaves a bar 160 wide on each side. A tile 100 high
  // is stretched to the bar's 720, a factor of 7.2.
  scene.window.view = {160, 0, 960, 720};
  FrameworkTileImage tile(64, 100, ExteriorTilePixel);
  FrameworkTileImage right(64, 100, ExteriorRightPixel);
  // The first image serves bars that have none of their own: the left bar falls back to it, while
  // the right bar takes the third entry.
  SSystem::SObject *images[5] = {&tile.image, nullptr, &right.image, nullptr, nullptr};
  scene.framework.SetExteriorBackgroundFrame(0x3, 0xFF0000FF, images);
  FrameworkTileImage target(1280, 720, 0xFF202020);
  FrameworkRecordingContext &surface = scene.producer->surface;
  // With a target attached, the overlay's recorded calls also draw real pixels, which the picture
  // comparison below relies on.
  ASSERT_EQ(surface.AttachTargetImage(&target.image, nullptr, nullptr), 0);
  scene.framework.ProduceFrame(&scene.window, true, nullptr);

  EXPECT_EQ(surface.fills, (std::vector<std::vector<int32_t>>{{0, 0, 160, 720}, {1120, 0, 160, 720}}));
  ASSERT_EQ(surface.tiles.size(), 2u);
  // Left: one tile 460.8 wide ending at x = 160; right: one from x = 1120; both 7.2 times larger.
  EXPECT_NEAR(surface.tiles[0][0], 160 - 64 * 7.2, 1e-3);
  EXPECT_NEAR(surface.tiles[1][0], 1120, 1e-3);
  for (const auto &t : surface.tiles) {
    EXPECT_NEAR(t[1], 0, 1e-3);
    EXPECT_NEAR(t[2], 7.2, 1e-5);
    EXPECT_NEAR(t[3], 7.2, 1e-5);
  }
  surface.Finish();
  surface.DetachTargetImage();

  std::vector<uint32_t> drawn(1280 * 720);
  for (uint32_t y = 0; y < 720; ++y) {
    for (uint32_t x = 0; x < 1280; ++x) drawn[y * 1280 + x] = target.At(x, y);
  }
  const std::string golden_path = std::string(RUXAL_FIXTURE_DIR) + "/images/exterior_frame_1280x720.png";
  // After a rewrite the comparison still runs against the file just written, so it then proves
  // only that the file reads back the same. The spots worked out by hand further down still check
  // the drawing itself.
  if (golden_png::RewriteRequested("RUXAL_WRITE_EXTERIOR_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteARGB(golden_path, 1280, 720, drawn)) << golden_path;
  }
  const std::vector<uint32_t> golden = golden_png::ReadARGB(golden_path, 1280, 720);
  // The loop below indexes both pictures by the same position, so a missing or differently sized
  // golden has to stop the test here.
  ASSERT_EQ(golden.size(), drawn.size()) << golden_path;
  int differing = 0;
  for (size_t i = 0; i < drawn.size(); ++i) {
    for (int shift = 0; shift < 32; shift += 8) {
      const int d = static_cast<int>((drawn[i] >> shift) & 0xFF) - static_cast<int>((golden[i] >> shift) & 0xFF);
      // Each channel may be off by one. The break counts a pixel once however many channels
      // differ, and only the first four are printed in full.
      if (std::abs(d) > 1) {
        if (++differing <= 4) {
          ADD_FAILURE() << "pixel (" << i % 1280 << ", " << i / 1280 << "): " << std::hex << drawn[i] << " against "
                        << golden[i];
        }
        break;
      }
    }
  }
  EXPECT_EQ(differing, 0);

  // What the picture shows, worked out by hand (points away from sampled edges).
  struct ExteriorSpot {
    uint32_t x, y;
    uint32_t argb;
  };
  // A point maps back to its tile column by the factor 7.2: x = 80 is 80 pixels left of the view,
  // so 64 - 80 / 7.2 = 52.9, and x = 1190 is 70 / 7.2 = 9.7 into the right image. At (80, 360) the
  // premultiplied 0x80 is added to about half of the blue fill, which gives 0xFF8080FF.
  const ExteriorSpot spots[] = {
      {10, 360, 0xFF0000FF},    // tile column 43: transparent, the fill shows
      {80, 360, 0xFF8080FF},    // column 52.9: half white over the fill
      {130, 360, 0xFF00A000},   // column 59.9: opaque green
      {130, 30, 0xFFFFFF00},    // the stripe, 72 rows high
      {130, 80, 0xFF00A000},
      {1130, 360, 0xFF0000FF},  // right image column 1.4: the fill
      {1190, 360, 0xFFE00000},  // column 9.7: red
      {1260, 330, 0xFFFF8000},  // column 19.4, row 45.8: an orange cell of the check
      {1260, 400, 0xFF8000C0},  // row 55.6: a purple one
      {160, 360, 0xFF202020},   // the view is left as it was
      {640, 360, 0xFF202020},
      {1119, 360, 0xFF202020},
  };
  for (const ExteriorSpot &spot : spots) {
    const uint32_t got = drawn[spot.y * 1280 + spot.x];
    for (int shift = 0; shift < 32; shift += 8) {
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((spot.argb >> shift) & 0xFF), 2)
          << spot.x << "," << spot.y << ": " << std::hex << got;
    }
  }
}

TEST(ViewFramework, ExteriorFrameTiling) {
  struct ExteriorCase {
    const char *what;
    MovenaGL::WindowRect window;
    MovenaGL::WindowRect view;
    uint32_t flags;
    size_t fills;
    size_t tiles;
  };
  // A tile that is cut off still counts as one drawn. In the first case 160 / 64 = 2.5 and 720 /
  // 100 = 7.2 round up to 3 columns and 8 rows, and two bars make 48. In the second 200 / 64
  // rounds up to 4 columns, one row in each of two bars.
  const ExteriorCase cases[] = {
      // 64 x 100 at its own size: three columns of eight rows on each side, nothing filled.
      {"side bars unscaled", {0, 0, 1280, 720}, {160, 0, 960, 720}, 0x0, 0, 48},
      // 64 x 100 over 200 x 300 around a view (0, 50, 200, 200): four columns; rows ending at
      // y = 50 (100 high: one) and from y = 250 (one).
      {"upper and under bars", {0, 0, 200, 300}, {0, 50, 200, 200}, 0x1, 2, 8},
      {"view fills the window", {0, 0, 640, 480}, {0, 0, 640, 480}, 0x3, 0, 0},
  };
  for (const ExteriorCase &c : cases) {
    FrameworkScene scene;
    scene.window.window = c.window;
    scene.window.view = c.view;
    FrameworkTileImage tile(64, 100, 0xFFFFFFFF);
    SSystem::SObject *images[5] = {&tile.image, nullptr, nullptr, nullptr, nullptr};
    scene.framework.SetExteriorBackgroundFrame(c.flags, 0xFF000000, images);
    FrameworkRecordingContext &surface = scene.producer->surface;
    // Called directly, with no frame around it and no target image attached: only the recorded
    // calls matter here.
    scene.framework.DrawExteriorFrame(&scene.window, &surface);
    EXPECT_EQ(surface.fills.size(), c.fills) << c.what;
    EXPECT_EQ(surface.tiles.size(), c.tiles) << c.what;
    for (const auto &t : surface.tiles) EXPECT_EQ(t[2], 1.0f) << c.what;
  }
  {
    // Scaled to a 120-high bar, a 1 x 7 tile is 17.142... wide: seven fill the 120-wide right
    // bar, and the sum's rounding error opens no eighth column.
    FrameworkScene scaled;
    scaled.window.window = {0, 0, 120, 120};
    // A view of no width at the left edge turns the whole window into the right bar.
    scaled.window.view = {0, 0, 0, 120};
    FrameworkTileImage narrow(1, 7, 0xFFFFFFFF);
    SSystem::SObject *narrowImages[5] = {&narrow.image, nullptr, nullptr, nullptr, nullptr};
    scaled.framework.SetExteriorBackgroundFrame(0x2, 0, narrowImages);
    scaled.framework.DrawExteriorFrame(&scaled.window, &scaled.producer->surface);
    EXPECT_EQ(scaled.producer->surface.tiles.size(), 7u);
  }
  // Upper bar tiles end exactly at the view's top edge.
  FrameworkScene scene;
  scene.window.window = {0, 0, 200, 300};
  scene.window.view = {0, 50, 200, 200};
  FrameworkTileImage tile(64, 20, 0xFFFFFFFF);
  // Two rows of 25 fill the 50-high upper bar exactly, so a tile that started anywhere but at the
  // view's edge would show in the recorded positions.
  FrameworkTileImage upper(50, 25, 0xFFFFFFFF);
  SSystem::SObject *images[5] = {&tile.image, nullptr, nullptr, &upper.image, nullptr};
  scene.framework.SetExteriorBackgroundFrame(0, 0, images);
  scene.framework.DrawExteriorFrame(&scene.window, &scene.producer->surface);
  std::vector<float> upperRows;
  for (const auto &t : scene.producer->surface.tiles) {
    // Keeps the first column of the upper bar; the under bar's tiles start at y = 250. The
    // expected order, 25 and then 0, shows that rows are laid from the view's edge outwards.
    if (t[1] < 50 && t[0] == 0) upperRows.push_back(t[1]);
  }
  EXPECT_EQ(upperRows, (std::vector<float>{25, 0}));
  // A window that cannot tell its display position gets nothing drawn.
  scene.window.placed = false;
  // The tiles of the earlier call have to go first, or the check for emptiness would see those.
  scene.producer->surface.tiles.clear();
  scene.framework.DrawExteriorFrame(&scene.window, &scene.producer->surface);
  EXPECT_TRUE(scene.producer->surface.tiles.empty());
}

}  // namespace
