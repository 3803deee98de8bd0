// Parser-error sinks: the tracer's line and the logger's records.
#include <gtest/gtest.h>

#include <filesystem>

#include "file_test_support.h"
#include "log_capture.h"
#include "system/string/s_parser_error_logger.h"
#include "system/string/s_string_parser.h"
#include "text_test_support.h"

using ruxal_test::U8;

class ParserErrorSink : public ruxal_test::TempFolderTest {};

TEST_F(ParserErrorSink, LoggerRecordsFileLineColumnAndLineText) {
  ruxal_test::WriteFileBytes(Path("source.txt"), "first\r\nsecond line\r\nthird");
  SSystem::SStringParser parser;
  ASSERT_EQ(parser.LoadTextFile(WPath("source.txt").c_str(), -1), 0);
  parser.SetPosition(9);  // the 'c' of "second"
  SSystem::SParserErrorLogger logger;
  logger.tag = 7;
  logger.traceErrors = true;
  ruxal_test::LogCapture log;
  logger.ReportError(&parser, L"bad thing");
  // A null message still makes a record, whose message stays null. This warning adds nothing to
  // the log, so both captured lines come from the error.
  logger.ReportWarning(&parser, nullptr);
  ASSERT_EQ(logger.errors.GetLength(), 1u);
  const auto *record = logger.errors[0];
  EXPECT_EQ(U8(record->file), Path("source.txt"));
  EXPECT_EQ(record->line, 2);
  EXPECT_EQ(record->column, 3);
  // The record keeps the CR LF of the line, while the traced copy checked below ends without it.
  EXPECT_EQ(U8(record->lineText), "second line\r\n");
  EXPECT_EQ(U8(record->message), "bad thing");
  EXPECT_EQ(record->tag, 7u);
  ASSERT_EQ(logger.warnings.GetLength(), 1u);
  EXPECT_TRUE(logger.warnings[0]->message.IsNull());
  const auto lines = log.Texts();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "parser error: bad thing");
  EXPECT_EQ(lines[1], "(2行 3桁):second line");
}

TEST_F(ParserErrorSink, LoggerTracesWarningsOnlyWhenAsked) {
  SSystem::SStringParser parser(L"one\ntwo");
  parser.SetPosition(5);
  SSystem::SParserErrorLogger logger;
  ruxal_test::LogCapture log;
  // Reported before the flag is set, so it is recorded but not traced. The flag affects the log
  // alone: both warnings end up in the list.
  logger.ReportWarning(&parser, L"first");
  logger.traceWarnings = true;
  logger.ReportWarning(&parser, L"second");
  ASSERT_EQ(logger.warnings.GetLength(), 2u);
  EXPECT_EQ(logger.errors.GetLength(), 0u);
  EXPECT_EQ(logger.warnings[1]->line, 2);
  EXPECT_EQ(logger.warnings[1]->column, 2);
  // One line, without the place: only errors get the second line.
  const auto lines = log.Texts();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "parser warning: second");
}

TEST_F(ParserErrorSink, TracerWritesErrorsOnly) {
  SSystem::SStringParser parser(L"x");
  SSystem::SParserErrorTracer tracer;
  ruxal_test::LogCapture log;
  tracer.ReportWarning(&parser, L"quiet");
  // U+3042 becomes the three UTF-8 bytes E3 81 82 in the captured line.
  tracer.ReportError(&parser, L"loud \u3042");
  const auto lines = log.Texts();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "parser error: loud \xE3\x81\x82");
}
