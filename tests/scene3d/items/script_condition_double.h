// A stand-in for the script languages behind the condition hooks: integer variables by name.
// "name" reads a variable (true when not 0), "name = 5" assigns, "(name)" reads it too, other
// text with "(" does not compile; a reference keeps the name and reads the variable's present value.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "scene3d/composer/s3d_scene_debug_tracer.h"
#include "scene3d/composer/s3d_script_condition_hooks.h"
#include "system/string/s_parser_error_interface.h"
#include "system/string/s_string_parser.h"

namespace items_test {

// Keeps integer variables in a map and turns condition text into small objects that name one of
// them. Compile makes such an object, Evaluate runs it at once, and EvaluateReference hands one
// out that ReadTruth can read later without a new evaluation. Tests change the variables between
// those calls and compare the counters.
class ScriptDouble : public MovenaGL::S3DScriptConditionHooks {
 public:
  using S3DScriptCondition = MovenaGL::S3DScriptCondition;

  // What Compile hands out. The other calls cast a condition back to this type, so they accept
  // only objects made by this double.
  struct Code : MovenaGL::S3DScriptCondition {
    std::wstring name;
    bool assigns = false;
    long value = 0;
    int32_t language = 0;
  };

  S3DScriptCondition *Compile(MovenaGL::S3DSceneComposer::Composition *, int32_t language, const wchar_t *text,
                              SSystem::SParserErrorInterface *tracer) override {
    // Also grows through EvaluateReference, which compiles its text here.
    ++compiles;
    lastLanguage = language;
    std::wstring t = Trim(text);
    // One pair of brackets around the whole text is read through.
    if (t.size() >= 2 && t.front() == L'(' && t.back() == L')') t = Trim(t.substr(1, t.size() - 2).c_str());
    // One pair of brackets is gone by now, so "(a)" reads a, while "((a))" and "f(a)" still hold a
    // bracket and fail.
    if (t.empty() || t.find(L'(') != std::wstring::npos) {
      if (tracer != nullptr) {
        SSystem::SStringParser parser(text);
        // Puts the error at the end of the text.
        parser.SetPosition(parser.GetLength());
        tracer->ReportError(&parser, L"式が不正です");
      }
      return nullptr;
    }
    auto code = std::make_unique<Code>();
    code->language = language;
    const size_t eq = t.find(L'=');
    // The first "=" splits the text: "a = 5" gives the name "a" and the value 5. The number is
    // read in base ten, and leading blanks are skipped.
    if (eq != std::wstring::npos) {
      code->assigns = true;
      code->name = Trim(t.substr(0, eq).c_str());
      code->value = std::wcstol(t.c_str() + eq + 1, nullptr, 10);
    } else {
      code->name = t;
    }
    // Ownership goes to the caller.
    return code.release();
  }

  int32_t Evaluate(S3DScriptCondition &condition, SSystem::SParserErrorInterface *) override {
    ++evaluations;
    auto &code = static_cast<Code &>(condition);
    if (code.assigns) {
      variables[code.name] = code.value;
      return truthNone;
    }
    // Indexing the map adds a missing variable as 0, so an unknown name is false here, while
    // ReadTruth leaves the map alone and answers none for it.
    return variables[code.name] != 0 ? truthTrue : truthFalse;
  }

  S3DScriptCondition *EvaluateReference(MovenaGL::S3DSceneComposer::Composition *composition, int32_t language,
                                        const wchar_t *text, SSystem::SParserErrorInterface *tracer) override {
    ++evaluations;
    return Compile(composition, language, text, tracer);
  }

  int32_t ReadTruth(S3DScriptCondition &held) override {
    auto &code = static_cast<Code &>(held);
    auto found = variables.find(code.name);
    if (found == variables.end()) return truthNone;
    return found->second != 0 ? truthTrue : truthFalse;
  }

  std::map<std::wstring, long> variables;
  int compiles = 0;
  int evaluations = 0;
  int32_t lastLanguage = -1;

 private:
  static std::wstring Trim(const wchar_t *text) {
    std::wstring t = text != nullptr ? text : L"";
    const size_t a = t.find_first_not_of(L" \t");
    if (a == std::wstring::npos) return L"";
    const size_t b = t.find_last_not_of(L" \t");
    return t.substr(a, b - a + 1);
  }
};

// Collects what a composition's tracer prints.
class DebugCapture : public MovenaGL::S3DSceneDebugOutput {
 public:
  void ReportSceneError(const wchar_t *, const wchar_t *, int64_t, const wchar_t *) override { ++errors; }
  void OutputText(const wchar_t *text) override { printed += text; }
  std::wstring printed;
  int errors = 0;
};

}  // namespace items_test
