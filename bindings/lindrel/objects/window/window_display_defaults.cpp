/*
 * Turns the launch configuration into the values used for omitted display arguments.
 * CurrentWindowDisplayDefaults fetches the configuration and caption from the environment and
 * hands them to ReadWindowDisplayDefaults, which starts from the structure's initial values and
 * overrides them from the "display" element. Each missing piece on the way, be it environment,
 * configuration or element, ends the search early with what has been gathered so far.
 */
#include "bindings/lindrel/objects/window/window_display_defaults.h"

#include "system/environment/s_environment.h"
#include "system/environment/s_environment_interface.h"
#include "system/xml/s_xml_document.h"

namespace {

// A null text or a word not listed, such as the "window" passed as fallback below, gives 0.
int32_t DisplayModeOf(SSystem::SString level) {
  const wchar_t *text = level.GetWideCharArray();
  if (text == nullptr) return 0;
  const std::wstring word(text);
  if (word == L"normal") return 1;
  if (word == L"fullscreen") return 3;
  if (word == L"exclusive") return 7;
  return 0;
}

int32_t DisplayInteger(const SSystem::SXMLDocument &display, const wchar_t *name, int32_t fallback) {
  return static_cast<int32_t>(display.GetAttrInteger(name, fallback));
}

}  // namespace

WindowDisplayDefaults ReadWindowDisplayDefaults(const SSystem::SXMLDocument *configuration, const wchar_t *caption) {
  WindowDisplayDefaults defaults;
  if (caption != nullptr) defaults.caption = caption;
  if (configuration == nullptr) return defaults;
  const SSystem::SXMLDocument *root = configuration->FindElement(SSystem::SXMLDocument::xmlTag, L"script");
  // Tried only when there is no "script" element; a "script" without "display" does not lead here.
  if (root == nullptr) root = configuration->FindElement(SSystem::SXMLDocument::xmlTag, L"lindrel");
  const SSystem::SXMLDocument *display =
      root != nullptr ? root->FindElement(SSystem::SXMLDocument::xmlTag, L"display") : nullptr;
  if (display == nullptr) return defaults;
  SSystem::SString given = display->GetAttrString(L"caption", nullptr);
  // A null text keeps the caption the caller passed in.
  if (given.GetWideCharArray() != nullptr) defaults.caption = given.GetWideCharArray();
  defaults.mode = DisplayModeOf(display->GetAttrString(L"CooperationLevel", L"window"));
  defaults.width = DisplayInteger(*display, L"width", defaults.width);
  defaults.height = DisplayInteger(*display, L"height", defaults.height);
  defaults.depth = DisplayInteger(*display, L"depth", defaults.depth);
  defaults.frequency = DisplayInteger(*display, L"frequency", defaults.frequency);
  return defaults;
}

WindowDisplayDefaults CurrentWindowDisplayDefaults() {
  auto *environment = dynamic_cast<SSystem::SEnvironment *>(SSystem::CurrentEnvironment.load());
  if (environment == nullptr) return ReadWindowDisplayDefaults(nullptr, L"");
  SSystem::SString caption;
  environment->GetApplicationName(caption);
  return ReadWindowDisplayDefaults(&environment->GetConfiguration(), caption.GetWideCharArray());
}
