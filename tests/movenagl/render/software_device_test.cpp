/*
 * Checks the software render device: the features it reports, how it runs procedures, how devices
 * are linked in a list, and what it answers for shaders and frame logs. Procedures run inside the
 * call that hands them over, whatever mode is tested. Renderers report the head of the device list
 * as their device, so creating and destroying devices changes their answer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/movenagl/render/software/mgl_software_render_device.h"
#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "tests/movenagl/render/software_test_support.h"

namespace {

using MovenaGL::MGLSoftwareRenderDevice;

// Appends one word for each callback to a single string, so one comparison checks that all three
// ran, once each and in order.
class DeviceRecordingProcedure : public SSystem::SProcedure {
 public:
  void OnBegin() override { steps += "begin,"; }
  void Execute() override { steps += "body,"; }
  void OnEnd() override { steps += "end"; }
  std::string steps;
};

TEST(SoftwareRenderDevice, FeaturesOnAGarbageRecordLeaveExactlyThreeMembers) {
  software_test::EnsureSoftwareLocks();
  MGLSoftwareRenderDevice device;
  MovenaGL::DeviceFeatures record;
  // The garbage fill reveals any byte that the call leaves unwritten, which a zeroed record would
  // hide.
  std::memset(&record, 0xA5, sizeof(record));
  ASSERT_EQ(device.GetDeviceFeatures(&record), 0);
  MovenaGL::DeviceFeatures expected;
  std::memset(&expected, 0, sizeof(expected));
  expected.features = 3;
  expected.maxTextureSize = 32767;
  expected.textureImageUnits = 1;
  // The comparison is bytewise over the whole record, padding included, so the call has to clear
  // the record and not just assign its members.
  EXPECT_EQ(std::memcmp(&record, &expected, sizeof(record)), 0);
}

TEST(SoftwareRenderDevice, ProceduresRunWholeBeforeTheCallReturns) {
  software_test::EnsureSoftwareLocks();
  MGLSoftwareRenderDevice device;
  for (int32_t mode : {MovenaGL::procedureAsync, MovenaGL::procedureLater, MovenaGL::procedureNoRender}) {
    // A new procedure on the stack for each mode: it is gone after the round, so the device must
    // not keep the pointer for later.
    DeviceRecordingProcedure procedure;
    EXPECT_EQ(device.Procedure(&procedure, mode), 0);
    EXPECT_EQ(procedure.steps, "begin,body,end") << "mode " << mode;
  }
  EXPECT_EQ(device.WaitUntilAsyncAllProcedures(0), 0);
  EXPECT_EQ(device.Procedure(nullptr, MovenaGL::procedureSync), 1);
  EXPECT_TRUE(device.IsOnRenderThread());
}

TEST(SoftwareRenderDevice, RenderersNameTheFirstDeviceAndTheListFollowsDestruction) {
  software_test::EnsureSoftwareLocks();
  auto first = std::make_unique<MGLSoftwareRenderDevice>();
  MGLSoftwareRenderDevice second;
  std::unique_ptr<MovenaGL::S3DRenderContextInterface> fromSecond(second.NewRenderer());
  ASSERT_NE(fromSecond, nullptr);
  EXPECT_STREQ(fromSecond->GetClassName(), "MovenaGL::S3DSoftwareBufferedRenderer");
  MovenaGL::S3DSoftwareBufferedRenderer plain;
  // The renderer was made by the second device yet names the first, the head of the list.
  EXPECT_EQ(fromSecond->GetRenderDeviceObject(), first.get());
  EXPECT_EQ(plain.GetRenderDeviceObject(), first.get());
  EXPECT_EQ(plain.Renderer().GetRenderDeviceObject(), first.get());
  first.reset();
  EXPECT_EQ(MGLSoftwareRenderDevice::GetHead(), &second);
  // The same renderer named the first device before, so the head is looked up at each call and no
  // pointer to a destroyed device is left behind.
  EXPECT_EQ(plain.GetRenderDeviceObject(), &second);
  EXPECT_EQ(second.Next(), nullptr);
}

TEST(SoftwareRenderDevice, ShadersAndStatisticsAreUnavailable) {
  software_test::EnsureSoftwareLocks();
  MGLSoftwareRenderDevice device;
  EXPECT_EQ(device.CreateCustomShader(0), nullptr);
  EXPECT_EQ(device.CreateEffectShader(L"blur"), nullptr);
  EXPECT_EQ(device.CompileCustomShader(nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(device.LoadCustomShader(nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(device.SaveCustomShaderBinary(nullptr, nullptr), 1);
  MovenaGL::FrameLogRecord log;
  // A recognisable fill shows whether ReportFrameLog writes anything: the counter must still hold
  // the same bytes afterwards.
  std::memset(&log, 0x5A, sizeof(log));
  device.BeginFrameLog();
  device.EndFrameLog();
  device.ReportFrameLog(&log);
  EXPECT_EQ(log.frameCount, 0x5A5A5A5A5A5A5A5Aull) << "the record is left as given";
  EXPECT_STREQ(device.GetClassName(), "MovenaGL::MGLSoftwareRenderDevice");
  EXPECT_TRUE(device.IsKindOf(&MovenaGL::S3DRenderDevice::kClassRecord));
}

}  // namespace
