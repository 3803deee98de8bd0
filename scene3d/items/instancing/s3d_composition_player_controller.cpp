#include "scene3d/items/instancing/s3d_composition_player_controller.h"

#include <cmath>
#include <cwchar>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/s3d_scene_debug_tracer.h"
#include "scene3d/composer/s3d_script_condition_hooks.h"
#include "scene3d/composer/sequencer/s3d_command_sequencer.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "system/string/s_string_array.h"
#include "system/string/s_string_parser.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Self = S3DCompositionPlayerController;
using Hooks = S3DScriptConditionHooks;

BSLObject *CreatePlayer() { return static_cast<C::Controller *>(new Self); }

const wchar_t *const kLanguages[] = {L"calmeth", L"sorvath"};

const C::ParameterDescriptor kEntries[] = {
    {L"time_label", C::typeCommand, 0, L"時間ラベル", L"タイムライン上に名前を付けます", 0, 1},
    {L"expr_lang", C::typeSelector, C::attrConstant | C::attrStringEnumeration | C::attrUIOnlyEnumeration,
     L"式の言語タイプ", nullptr, 0, 1},
    {L"player_command", C::typeCommand, C::attrStringEnumeration, L"制御コマンド",
     L"pause [if <条件式>]\njump {<フレーム数> | <ラベル名>} [if <条件式>]\nlet <式>", 0, 1},
};

bool IsBlank(wchar_t c) { return c <= 0x20 || c == 0xA0 || c == 0xFEFF; }

// Skips blanks from `at`, then returns the word up to the next blank, `at` past it.
std::wstring NextWord(const std::wstring &line, size_t &at) {
  while (at < line.size() && IsBlank(line[at])) ++at;
  const size_t start = at;
  while (at < line.size() && !IsBlank(line[at])) ++at;
  return line.substr(start, at - start);
}

// After the command's own words: the token "if" and the condition text, or nothing. "if" is
// read as a token, so "if(ready)" has the condition "(ready)".
bool ConditionText(const std::wstring &line, size_t at, std::wstring &condition) {
  SSystem::SStringParser parser(line.c_str() + at);
  if (!parser.HasNextToken(L"if")) return false;
  SSystem::SString rest = parser.GetSubString(parser.GetPosition(), -1);
  const wchar_t *text = rest.GetWideCharArray();
  condition = text != nullptr ? text : L"";
  return true;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DCompositionPlayerController, "MovenaGL::S3DCompositionPlayerController",
                              CreatePlayer, S3DSceneComposer::Controller)

S3DCompositionPlayerController::S3DCompositionPlayerController() : Controller(L"timeline_controller") {
  for (const C::ParameterDescriptor &entry : kEntries) AppendParameter(entry);
}

S3DCompositionPlayerController::~S3DCompositionPlayerController() = default;

const wchar_t *Self::GetStringValue(int64_t index) {
  switch (index) {
    case indexTimeLabel: return label_.GetWideCharArray();
    case indexExprLang: return language_ == 0 || language_ == 1 ? kLanguages[language_] : nullptr;
    case indexPlayerCommand:
      bufferText_ = SSystem::SString(buffer_.c_str());
      return bufferText_.GetWideCharArray();
    default: return nullptr;
  }
}

void Self::SetStringValue(int64_t index, const wchar_t *text) {
  switch (index) {
    case indexTimeLabel: label_ = SSystem::SString(text != nullptr ? text : L""); return;
    case indexExprLang:
      if (text == nullptr) return;
      for (int32_t i = 0; i < 2; ++i)
        if (std::wcscmp(text, kLanguages[i]) == 0) language_ = i;
      return;
    case indexPlayerCommand:
      if (text == nullptr || *text == 0) return;
      // Commands still pending go first, the new ones on a line of their own.
      buffer_ = cursor_ < buffer_.size() ? buffer_.substr(cursor_) + L"\n" + text : std::wstring(text);
      cursor_ = 0;
      return;
    default: return;
  }
}

bool Self::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index == indexExprLang) {
    for (const wchar_t *name : kLanguages) choices.AddCopy(SSystem::SString(name));
    return true;
  }
  if (index != indexPlayerCommand) return false;
  choices.AddCopy(SSystem::SString(L"pause"));
  if (auto *labels = BSLCast<C::CommandSequencer>(static_cast<BSLObject *>(GetParameterSequencer(indexTimeLabel)))) {
    for (uint32_t i = 0; i < labels->GetKeyFrameCount(); ++i) {
      SSystem::SString entry(L"jump ");
      const wchar_t *name = labels->GetStringValue(i);
      entry += name != nullptr ? name : L"";
      choices.AddCopy(entry);
    }
  }
  return true;
}

void Self::ProgressFrame(ItemSerializer *item, int32_t mode, double /*position*/) {
  if (mode == 2 || mode == 3) paused_ = false;
  if (cursor_ >= buffer_.size() || paused_) return;
  C::Composition *composition = item != nullptr ? item->GetComposition() : nullptr;
  if (composition == nullptr || composition->IsCommandSuppressed()) {
    cursor_ = buffer_.size();
    return;
  }
  ExecuteCommands(*composition);
}

void Self::PrepareFrame(S3DScene * /*scene*/, ItemSerializer *item, double /*elapsedMs*/) {
  if (paused_) {
    C::Composition *composition = item != nullptr ? item->GetComposition() : nullptr;
    if (composition == nullptr) {
      paused_ = false;
    } else {
      if (EvaluateCondition(*composition)) return;
      composition->Restart();
      paused_ = false;
      ExecuteCommands(*composition);
      if (paused_) return;
    }
  }
  flags_ &= ~static_cast<uint64_t>(0x20);
}

void Self::ExecuteCommands(C::Composition &composition) {
  while (cursor_ < buffer_.size()) {
    size_t end = cursor_;
    while (end < buffer_.size() && buffer_[end] != L'\r' && buffer_[end] != L'\n') ++end;
    const std::wstring line = buffer_.substr(cursor_, end - cursor_);
    if (end < buffer_.size() && buffer_[end] == L'\r' && end + 1 < buffer_.size() && buffer_[end + 1] == L'\n') ++end;
    cursor_ = end < buffer_.size() ? end + 1 : end;

    size_t at = 0;
    const std::wstring word = NextWord(line, at);
    std::wstring condition;
    if (word == L"pause") {
      const bool wasPaused = paused_;
      if (ConditionText(line, at, condition)) {
        CompileCondition(composition, condition);
        if (!EvaluateCondition(composition)) continue;
        paused_ = true;
        flags_ |= 0x20;
      }
      if (!wasPaused) composition.Pause();
      return;
    }
    if (word == L"jump") {
      const double frame = TargetFrame(NextWord(line, at));
      if (ConditionText(line, at, condition)) {
        CompileCondition(composition, condition);
        if (!EvaluateCondition(composition)) continue;
      }
      // A target the number conversion makes infinite or not a number goes nowhere.
      if (!std::isfinite(frame)) continue;
      cursor_ = buffer_.size();
      composition.PostTimelineFrame(frame);
      return;
    }
    if (word == L"let") {
      if (CompileCondition(composition, line.substr(at))) EvaluateCondition(composition);
      continue;
    }
  }
}

bool Self::CompileCondition(C::Composition &composition, const std::wstring &text) {
  condition_.reset();
  Hooks *hooks = GetScriptConditionHooks();
  S3DSceneDebugTracer tracer(composition.GetDebugOutput());
  if (hooks != nullptr) condition_.reset(hooks->Compile(&composition, language_, text.c_str(), &tracer));
  // A Sorvath text that does not compile leaves no condition, which then holds; a Calmeth text
  // is run all the same, and one that did not compile gives no value, as does any text while
  // no language is installed.
  conditionReady_ = condition_ != nullptr || language_ == Hooks::languageCalmeth || hooks == nullptr;
  return condition_ != nullptr;
}

bool Self::EvaluateCondition(C::Composition &composition) {
  if (!conditionReady_) return true;
  Hooks *hooks = GetScriptConditionHooks();
  if (condition_ == nullptr || hooks == nullptr) return false;
  S3DSceneDebugTracer tracer(composition.GetDebugOutput());
  return hooks->Evaluate(*condition_, &tracer) == Hooks::truthTrue;
}

double Self::TargetFrame(const std::wstring &target) {
  if (auto *labels = BSLCast<C::CommandSequencer>(static_cast<BSLObject *>(GetParameterSequencer(indexTimeLabel)))) {
    for (uint32_t i = 0; i < labels->GetKeyFrameCount(); ++i) {
      const wchar_t *name = labels->GetStringValue(i);
      C::Sequencer::KeyFrame keyframe;
      if (target == (name != nullptr ? name : L"") && labels->GetKeyFrame(i, keyframe)) return keyframe.frame;
    }
  }
  return SSystem::SString(target.c_str()).AsReal(10);
}

}  // namespace MovenaGL
