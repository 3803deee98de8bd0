// The message processor's configuration: the character definitions and the message rules.
#include <algorithm>
#include <cstdint>

#include "scenario/message/ngl_message_voice.h"
#include "system/environment/localized_text.h"
#include "system/string/s_parser_error_tracer.h"
#include "system/xml/s_xml_document.h"

namespace SellundraGL {

namespace {

void ReadFlag(const SSystem::SXMLDocument *element, const wchar_t *name, uint32_t bit, uint32_t &flags) {
  const int64_t value = element->GetAttrInteger(name, (flags & bit) != 0 ? 1 : 0);
  flags = value != 0 ? (flags | bit) : (flags & ~bit);
}

std::unique_ptr<NGLMessageProcessor::Character> ReadCharacter(SSystem::SXMLDocument *element) {
  auto character = std::make_unique<NGLMessageProcessor::Character>();
  character->index = element->GetAttrInteger(L"index", 0);
  character->id = element->GetAttrString(L"id", L"");
  character->name = element->GetAttrString(L"name", L"");
  for (int32_t language = 0; language < 2; ++language) {
    // "name_" and each of the process's two language codes.
    SSystem::SString attribute(L"name_");
    attribute += SSystem::CurrentLanguageCode(static_cast<uint32_t>(language)).c_str();
    const SSystem::SString *text = element->FindAttrText(NGLWide(attribute));
    if (text == nullptr) continue;
    auto &names = character->namesByLanguage;
    auto place = std::lower_bound(names.begin(), names.end(), language,
                                  [](const auto &entry, int32_t key) { return entry.first < key; });
    if (place != names.end() && place->first == language) place->second = *text;
    else names.insert(place, {language, *text});
  }
  character->faceFileLead = element->GetAttrString(L"face_file_lead", L"");
  character->bustFileLead = element->GetAttrString(L"bs_file_lead", L"");
  character->voiceFileLead = element->GetAttrString(L"voice_file_lead", L"");
  character->volumeLine = element->GetAttrInteger(L"volume_line", 0);
  character->textColor = static_cast<uint32_t>(element->GetAttrHexInteger(L"text_color", 0xFFFFFFFFu));
  character->borderColor = static_cast<uint32_t>(element->GetAttrHexInteger(L"border_color", 0xFF000000u));
  character->shadowColor = static_cast<uint32_t>(element->GetAttrHexInteger(L"shadow_color", 0x80000000u));
  return character;
}

}  // namespace

void NGLMessageProcessor::ReadFilterList(std::vector<std::unique_ptr<SSystem::SUsageMatcher>> &list,
                                         SSystem::SXMLDocument *element) {
  if (element == nullptr) return;
  SSystem::SParserErrorTracer tracer;
  for (uint32_t i = 0; i < element->GetChildCount(); ++i) {
    SSystem::SXMLDocument *filter = element->GetChildAt(i);
    if (!SSystem::IsXmlTag(filter, L"filter")) continue;
    SSystem::SString usage = filter->GetAttrString(L"usage", L"");
    auto matcher = std::make_unique<SSystem::SUsageMatcher>();
    if (matcher->SetUsage(NGLWide(usage), &tracer) == 0) list.push_back(std::move(matcher));
  }
}

void NGLMessageProcessor::LoadConfiguration(SSystem::SXMLDocument *configuration) {
  if (configuration == nullptr) return;
  if (SSystem::SXMLDocument *definitions = configuration->FindElement(SSystem::SXMLDocument::xmlTag, L"character_definition")) {
    ForgetCharacters();
    characters_.clear();
    for (uint32_t i = 0; i < definitions->GetChildCount(); ++i) {
      SSystem::SXMLDocument *element = definitions->GetChildAt(i);
      if (!SSystem::IsXmlTag(element, L"character")) continue;
      std::unique_ptr<Character> character = ReadCharacter(element);
      ReadFilterList(character->bustFileFilters, element->FindElement(SSystem::SXMLDocument::xmlTag, L"bs_file_filter"));
      ReadFilterList(character->voiceFileFilters,
                     element->FindElement(SSystem::SXMLDocument::xmlTag, L"voice_file_filter"));
      ReadFilterList(character->voiceFileExceptions,
                     element->FindElement(SSystem::SXMLDocument::xmlTag, L"voice_file_exception"));
      characters_.push_back(std::move(character));
    }
  }
  SSystem::SXMLDocument *rules = configuration->FindElement(SSystem::SXMLDocument::xmlTag, L"message");
  if (rules == nullptr) return;
  ReadFlag(rules, L"stop_skip_no_read", flagStopSkipNoRead, messageFlags_);
  ReadFlag(rules, L"stop_fast_skip_no_read", flagStopFastSkipNoRead, messageFlags_);
  // "stop_skip_selector" shares its bit with "nosave_in_skip", which is read after it.
  ReadFlag(rules, L"stop_skip_selector", flagNoSaveInSkip, messageFlags_);
  ReadFlag(rules, L"save_in_log", flagSaveInLog, messageFlags_);
  ReadFlag(rules, L"nosave_in_skip", flagNoSaveInSkip, messageFlags_);
  ReadFlag(rules, L"nosave_in_fast_skip", flagNoSaveInFastSkip, messageFlags_);
  ReadFlag(rules, L"click_cancel_auto", flagClickCancelAuto, messageFlags_);
  ReadFlag(rules, L"click_cancel_skip", flagClickCancelSkip, messageFlags_);
  ReadFlag(rules, L"click_cancel_fast_skip", flagClickCancelFastSkip, messageFlags_);
  const int64_t speed = rules->GetAttrInteger(L"skip_effect_speed", skipEffectSpeed_);
  skipEffectSpeed_ = static_cast<int32_t>(speed < 1 ? 0 : std::min<int64_t>(speed, 100));
  windowFadeTime_ = static_cast<int32_t>(
      std::clamp<int64_t>(rules->GetAttrInteger(L"msg_window_fade_time", windowFadeTime_), INT32_MIN, INT32_MAX));
  logLimit_ = rules->GetAttrInteger(L"msg_log_limit", logLimit_);
  if (rules->FindAttribute(L"base_char_vol_line") != nullptr) {
    const int64_t line = rules->GetAttrInteger(L"base_char_vol_line", 0);
    baseCharacterVolumeLine_ = line > INT64_MAX - 7 ? INT64_MAX : line + 7;
  }
}

}  // namespace SellundraGL
