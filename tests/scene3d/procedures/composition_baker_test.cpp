// The composition baker procedure: the options it hands the installed baker, its attempts,
// and what it answers for a composition it cannot find.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scene3d/composer/procedures/s3d_composition_baker_procedure.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/file/s_memory_reference_file.h"

namespace {

using MovenaGL::S3DResourceCompositionBakerProc;
using MovenaGL::S3DSceneComposer;

// What the recording baker saw, and the status it is to return. The default of 5 is a failure that
// counts as an attempt, unlike 1.
struct BakerLog {
  std::vector<uint32_t> flags;
  std::vector<std::wstring> ids;
  S3DResourceCompositionBakerProc::BakeOptions last{};
  uint32_t answer = 5;
};
// The baker is installed as a plain function pointer with no room for user data, so it finds the
// current test's log through this global.
BakerLog *g_log = nullptr;

uint32_t RecordingBaker(MovenaGL::S3DModelBuffer *model, S3DSceneComposer *, S3DSceneComposer::CompositionInfo *,
                        const S3DResourceCompositionBakerProc::BakeOptions &options) {
  EXPECT_NE(model, nullptr);
  g_log->flags.push_back(options.flags);
  // The text is copied into a string of its own, with null kept as empty. The options saved below
  // are a plain copy, so their composition pointer should not be relied on after the call.
  g_log->ids.emplace_back(options.composition != nullptr ? options.composition : L"");
  g_log->last = options;
  return g_log->answer;
}

class CompositionBaker : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log = &log;
    // Read before the recording baker is installed; the other way round, TearDown would put the
    // recording one back.
    installed = S3DResourceCompositionBakerProc::GetBaker();
    S3DResourceCompositionBakerProc::InstallBaker(&RecordingBaker);
    std::string text = "<scene><compositions><composition id=\"body\"><space id=\"root\"/></composition>"
                       "</compositions></scene>";
    // The text is a local that lives until SetUp ends, which covers the load, the only use of the
    // file.
    SSystem::SMemoryReferenceFile file(text.data(), text.size());
    ASSERT_EQ(composer.LoadStream(&file, nullptr), 0u);
    baker.AttachComposer(&composer);
    baker.SetStringValue(S3DResourceCompositionBakerProc::indexRefComposition, L"body");
  }
  // The library's own baker goes back in place for the cases that run after these.
  void TearDown() override {
    S3DResourceCompositionBakerProc::InstallBaker(installed);
    g_log = nullptr;
  }
  S3DResourceCompositionBakerProc::BakeFunction installed = nullptr;
  // Runs one build and takes ownership of its result. Each call drops the previous object, so
  // after a failure that yields nothing built is null rather than a leftover.
  uint32_t Build() {
    BSLObject *result = nullptr;
    const uint32_t status = baker.BuildResource(result, composer.GetResourceAssets());
    built.reset(result);
    return status;
  }

  BakerLog log;
  // Declaration order matters: the composer takes the manager's address and the baker is attached
  // to the composer. Destruction runs backwards, so the built object and the baker go before what
  // they were made with.
  MovenaGL::S3DCompositionManager manager;
  S3DSceneComposer composer{&manager};
  S3DResourceCompositionBakerProc baker;
  std::unique_ptr<BSLObject> built;
};

// The flags are chosen before the outcome is known. Builds one and two fail, so two and three come
// without 0x1000; the third succeeds, which starts the count afresh, and the fourth carries 0x12D4
// again.
TEST_F(CompositionBaker, TheFirstAttemptFlagComesUntilASuccess) {
  EXPECT_EQ(Build(), 5u);
  EXPECT_EQ(Build(), 5u);
  log.answer = 0;
  EXPECT_EQ(Build(), 0u);
  EXPECT_NE(BSLCast<MovenaGL::S3DModelBuffer>(built.get()), nullptr);
  EXPECT_EQ(Build(), 0u);
  EXPECT_EQ(log.flags, (std::vector<uint32_t>{0x12D4, 0x2D4, 0x2D4, 0x12D4}));
  EXPECT_EQ(log.ids.front(), L"body");
}

// The matrix is the rotation with column j scaled by zoom j: the quarter turn's rows (0, -1, 0)
// and (1, 0, 0) with zoom (2, 3, 4) become (0, -3, 0) and (2, 0, 0). The translation is minus the
// matrix times the centre, so the centre lands on the origin: 2 x 1 - 2 = 0 in the first row.
TEST_F(CompositionBaker, ZoomRotationAndCentreMakeTheTransformation) {
  struct Row {
    const char *name;
    double rotation[9];
    double zoom[3];
    double centre[3];
    double matrix[9];
    double translation[3];
  } rows[] = {
      {"zoomed about a centre", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {2, 1, 1}, {1, 0, 0}, {2, 0, 0, 0, 1, 0, 0, 0, 1}, {-2, 0, 0}},
      {"quarter turn", {0, -1, 0, 1, 0, 0, 0, 0, 1}, {2, 3, 4}, {0, 0, 0}, {0, -3, 0, 2, 0, 0, 0, 0, 4}, {0, 0, 0}},
  };
  for (const Row &row : rows) {
    S3DSceneComposer::Matrix3 m;
    std::copy(row.rotation, row.rotation + 9, m.m);
    baker.SetMatrixValue(S3DResourceCompositionBakerProc::indexRotation, m);
    S3DSceneComposer::Vector3 zoom, centre;
    std::copy(row.zoom, row.zoom + 3, zoom.v);
    std::copy(row.centre, row.centre + 3, centre.v);
    baker.SetVectorValue(S3DResourceCompositionBakerProc::indexZoom, zoom);
    baker.SetVectorValue(S3DResourceCompositionBakerProc::indexCenter, centre);
    // The status is ignored: the recording baker answers 5 here, but it has already logged the
    // options the checks below read.
    Build();
    for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(log.last.matrix[i], row.matrix[i]) << row.name << " " << i;
    // Negating a zero gives -0.0, and adding 0.0 turns it into +0.0.
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(log.last.translation[i] + 0.0, row.translation[i]) << row.name;
  }
  EXPECT_EQ(baker.GetMatrixValue(0).m[4], 1);  // the identity for another index
}

// Status 1 means the composition could not be had and leaves the counter alone, whether the
// procedure finds that out itself or the baker reports it. For the unknown id the baker is not
// even called, which is why the log still has one entry.
TEST_F(CompositionBaker, AnUnknownCompositionAnswersOneAndKeepsTheCounter) {
  EXPECT_EQ(Build(), 5u);
  ASSERT_EQ(baker.GetAttemptCount(), 1u);
  baker.SetStringValue(S3DResourceCompositionBakerProc::indexRefComposition, L"nowhere");
  EXPECT_EQ(Build(), 1u);
  EXPECT_EQ(baker.GetAttemptCount(), 1u);
  EXPECT_EQ(log.flags.size(), 1u);
  // A composition that cannot be instantiated cannot be built either: no retry is counted.
  baker.SetStringValue(S3DResourceCompositionBakerProc::indexRefComposition, L"body");
  log.answer = 1;
  EXPECT_EQ(Build(), 1u);
  EXPECT_EQ(baker.GetAttemptCount(), 1u);
  EXPECT_EQ(built, nullptr);
  // Without a composer, or before the mesh editor installs its baker.
  S3DResourceCompositionBakerProc loose;
  BSLObject *result = nullptr;
  EXPECT_EQ(loose.BuildResource(result, composer.GetResourceAssets()), 1u);
  baker.SetStringValue(S3DResourceCompositionBakerProc::indexRefComposition, L"body");
  // The log's answer is still 1 at this point, so the 5 below comes from the procedure itself and
  // not from the recording baker.
  S3DResourceCompositionBakerProc::InstallBaker(nullptr);
  EXPECT_EQ(Build(), 5u);
  EXPECT_EQ(built, nullptr);
}

}  // namespace
