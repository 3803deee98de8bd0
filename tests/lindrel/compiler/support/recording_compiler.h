// A compiler whose error and warning sinks keep (file, line, message), and helpers that run
// source text through it.
#pragma once

#include <string>
#include <vector>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/objects/bvs_object.h"

namespace compilertest {

struct Report {
  std::string file;
  int line;
  std::string message;
};

class RecordingCompiler : public BVSCompiler {
 public:
  const char* ReportError(const char* message, const char* fileName, std::int32_t line) override {
    BVSCompiler::ReportError(message, fileName, line);
    errors.push_back({fileName != nullptr ? fileName : "", line, message != nullptr ? message : ""});
    return nullptr;
  }
  const char* ReportWarning(const char* message, const char* fileName, std::int32_t line) override {
    BVSCompiler::ReportWarning(message, fileName, line);
    warnings.push_back({fileName != nullptr ? fileName : "", line, message != nullptr ? message : ""});
    return nullptr;
  }

  // Compiles the text as a source file named "test".
  void Compile(const wchar_t* text) {
    BVSSourceStream source(text);
    CompileSource(source, "test");
  }
  // Adds an Integer symbol.
  void Define(const wchar_t* name, std::int64_t value) {
    auto* integer = new BVSInteger;
    integer->Set(value, BVSInteger::kFull);
    Symbols.InsertElement(name, integer);
  }
  std::int64_t IntegerSymbol(const wchar_t* name) {
    std::int64_t value = -999;
    BVSObject* symbol = Symbols.FindValue(name);
    if (symbol != nullptr) symbol->ToInteger(&value);
    return value;
  }
  std::string FirstError() const { return errors.empty() ? "" : errors.front().message; }

  std::vector<Report> errors;
  std::vector<Report> warnings;
};

}  // namespace compilertest
