// The device's notification list and frame statistics (no GL needed).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/gl_rig/gl_rig.h"
#include "tests/system/log_capture.h"

namespace {

using namespace MovenaGL;

// Checks a device through what the objects and callers around it can see. Nodes link into its
// notification list and write to one shared log, so the tests can compare the order of a walk,
// even when a node deletes itself inside its callback. Frame counters go in between BeginFrameLog
// and EndFrameLog and come out of ReportFrameLog, which also starts them afresh. The last test
// needs a rig with a window: it hands work to a context first from the test's own thread, then
// from the render thread.
struct Node : S3DRenderDevice::Notify {
  Node(std::vector<std::string> *log, std::string name, bool leaves) : log(log), name(std::move(name)), leaves(leaves) {}
  void OnReleaseDevice(S3DRenderDevice *) override {
    log->push_back(name);
    // The name is logged before this, since no member may be touched once the node has deleted
    // itself.
    if (leaves) delete this;  // unlinks itself during the walk
  }
  void OnInitializeDevice(S3DRenderDevice *) override { log->push_back("init " + name); }
  std::vector<std::string> *log;
  std::string name;
  bool leaves;
};

TEST(RenderDeviceNotify, WalkNewestFirstSurvivesSelfRemoval) {
  gltest::EnsureSystemLocks();
  std::vector<std::string> log;
  auto device = std::make_unique<MGLOpenGLWindowProducer>();
  Node *a = new Node(&log, "a", false);
  Node *b = new Node(&log, "b", true);
  Node *c = new Node(&log, "c", false);
  for (Node *node : {a, b, c}) node->LinkNotify(device.get());
  device->NotifyReleaseDevice();
  EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a"}));
  log.clear();
  device->NotifyInitializeDevice();
  EXPECT_EQ(log, (std::vector<std::string>{"init c", "init a"}));
  // A device destroyed with nodes still listed notifies none; they unlink among themselves.
  log.clear();
  device.reset();
  EXPECT_TRUE(log.empty());
  // The test owns the nodes that stayed. Deleting them after the device shows that their unlinking
  // needs no live device.
  delete a;
  delete c;
}

TEST(RenderDeviceFrameLog, RecordAndLogLines) {
  gltest::EnsureSystemLocks();
  MGLOpenGLWindowProducer device;
  for (int frame = 0; frame < 2; ++frame) {
    device.BeginFrameLog();
    device.AddCounter(counterDrawCalls, frame == 0 ? 3 : 5);
    device.AddCounter(counterShaderChanges, 2);
    device.EndFrameLog();
  }
  FrameLogRecord record{};
  device.ReportFrameLog(&record);
  EXPECT_EQ(record.frameCount, 2u);
  // Draw calls were 3 and then 5, so the maximum is 5 and the sum 8; shader changes add up to 2 +
  // 2 = 4.
  EXPECT_EQ(record.maxima[counterDrawCalls].count, 5);
  EXPECT_EQ(record.sums[counterDrawCalls].count, 8);
  EXPECT_EQ(record.sums[counterShaderChanges].count, 4);
  EXPECT_GE(record.maxima[counterFrameTime].milliseconds, 0.0);

  // The report starts a new period; without frames the averages are the sums.
  device.AddCounter(counterDrawCalls, 7);
  ruxal_test::LogCapture log;
  // The 7 was added with no frame around it, so it reaches neither the average nor the maximum.
  device.ReportFrameLog(nullptr);
  const std::vector<std::string> lines = log.Texts();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("OpenGL log during 0 frames;\n  draw call:              0.0 (max 0) [count/frame]", 0),
            0u);
  FrameLogRecord after{};
  device.ReportFrameLog(&after);
  EXPECT_EQ(after.frameCount, 0u);
  EXPECT_EQ(after.sums[counterDrawCalls].count, 0);
}

TEST(RenderDeviceContexts, RunOnAnyContextPrefersARenderThread) {
  gltest::Rig rig;
  bool ran = false, onRender = false;
  gltest::Lambda work([&] {
    ran = true;
    onRender = rig.window->IsRenderThread();
  });
  // The synchronous call returns after the work has run, so both flags can be read right away.
  EXPECT_EQ(MGLOpenGLContext::RunProcedureOnAnyContext(&work, procedureSync), 0);  // through the first context
  EXPECT_TRUE(ran && onRender);
  rig.RunGL([&] {
    EXPECT_EQ(MGLOpenGLContext::FindCurrentContext(), rig.producer);
    ran = false;
    gltest::Lambda inline_([&] { ran = true; });
    EXPECT_EQ(MGLOpenGLContext::RunProcedureOnAnyContext(&inline_, procedureDelayable), 0);
    EXPECT_TRUE(ran);  // at once on this render thread
  });
  EXPECT_EQ(MGLOpenGLContext::FindCurrentContext(), nullptr);
}

}  // namespace
