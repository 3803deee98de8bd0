/*
 * Checks the text and the structured report a debug tracer hands to its output, with and without a
 * parser that supplies source, line and column.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene3d/composer/s3d_scene_debug_tracer.h"
#include "system/string/s_string.h"
#include "system/string/s_string_parser.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::Utf8;

struct RecordingOutput : MovenaGL::S3DSceneDebugOutput {
  std::vector<std::string> reports, texts;
  // Joins the four values with bars so that one comparison covers them all.
  void ReportSceneError(const wchar_t *message, const wchar_t *source, int64_t line,
                        const wchar_t *lineText) override {
    reports.push_back(Utf8(SSystem::SString(message)) + "|" + Utf8(SSystem::SString(source)) + "|" +
                      std::to_string(line) + "|" + Utf8(SSystem::SString(lineText)));
  }
  void OutputText(const wchar_t *text) override { texts.push_back(Utf8(SSystem::SString(text))); }
};

TEST(SceneDebugTracer, ErrorsUseTheLongFormOnlyWithALineText) {
  RecordingOutput output;
  MovenaGL::S3DSceneDebugTracer tracer(&output);
  tracer.ReportError(nullptr, L"bad %s token");  // a percent sign reaches the text as is
  SSystem::SStringParser parser(L"a = 1\nb = ?\n");
  parser.SetSourcePath(L"cond.svs");
  // "a = 1" and its line break fill positions 0 to 5, so "b" is at 6 and "?" at 10: second line,
  // fifth column.
  parser.SetPosition(10);  // the '?'
  tracer.ReportError(&parser, L"unexpected");
  tracer.ReportWarning(&parser, L"odd");
  EXPECT_EQ(output.texts, (std::vector<std::string>{"error:bad %s token\n",
                                                    "error:unexpected\ncond.svs(2行 5桁):b = ?\n\n",
                                                    "odd\ncond.svs(2行 5桁):b = ?\n\n"}));
  // The error without a parser counts as well, which is why the parser's report is at index 1.
  ASSERT_EQ(output.reports.size(), 2u);  // warnings give text only
  EXPECT_EQ(output.reports[1], "unexpected|cond.svs|2|b = ?\n");

  MovenaGL::S3DSceneDebugTracer silent(nullptr);
  // A tracer without an output has to accept the call and drop the message.
  silent.ReportError(&parser, L"dropped");
}

}  // namespace
