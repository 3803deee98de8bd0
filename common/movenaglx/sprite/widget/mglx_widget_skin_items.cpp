// The skin's item elements of the widget sprites ("rectangle", "static_frame",
// "progress_bar", "scroll_bar") and the two bar style readers of the skin manager. Each
// builder registers itself with the skin's item registry.
#include <cstdint>

#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_frame.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_progress_bar.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_rectangle.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_scroll_bar.h"
#include "common/movenaglx/sprite/widget/mglx_widget_support.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

namespace {

const SSystem::SXMLDocument *WidgetSkinChild(const SSystem::SXMLDocument *element, const wchar_t *tag) {
  return element != nullptr ? element->FindElement(SSystem::SXMLDocument::xmlTag, tag) : nullptr;
}

// The integer attribute (sign and radix prefix allowed), or the value kept.
void WidgetSkinInteger(const SSystem::SXMLDocument *element, const wchar_t *name, int32_t *value) {
  *value = WidgetClamp32(element->GetAttrIntegerLiteral(name, *value));
}

void WidgetSkinRectangle(const SSystem::SXMLDocument *element, int32_t rect[4]) {
  WidgetSkinInteger(element, L"x", &rect[0]);
  WidgetSkinInteger(element, L"y", &rect[1]);
  WidgetSkinInteger(element, L"width", &rect[2]);
  WidgetSkinInteger(element, L"height", &rect[3]);
}

bool WidgetSkinTypeIs(const SSystem::SXMLDocument *element, const wchar_t *value) {
  const SSystem::SString *text = element->FindAttrText(L"type");
  return text != nullptr && text->Compare(value) == 0;
}

// A present attribute resolved into the slot; an absent one leaves or clears it.
void WidgetSkinImage(MGLSkinManager &skin, const SSystem::SXMLDocument *element, const wchar_t *name,
                     MGLSkinImageSlot *slot, bool clearWhenAbsent) {
  const SSystem::SString *text = element->FindAttrText(name);
  if (text == nullptr) {
    if (clearWhenAbsent) slot->Reset();
    return;
  }
  SSystem::SString copy = *text;
  skin.ResolveImageSource(slot, copy.GetWideCharArray());
}

const wchar_t *WidgetSkinStyleName(const SSystem::SXMLDocument &element) {
  const SSystem::SString *text = element.FindAttrText(L"style");
  return text != nullptr ? const_cast<SSystem::SString *>(text)->GetWideCharArray() : nullptr;
}

// The named style, then the element's own first "style" child, through the reader.
template <class ReadFn>
void WidgetSkinReadStyles(MGLSkinManager &skin, SSystem::SXMLDocument &element, ReadFn read) {
  if (const wchar_t *name = WidgetSkinStyleName(element)) {
    if (SSystem::SXMLDocument *style = skin.FindStyle(name)) read(style);
  }
  if (const SSystem::SXMLDocument *own = WidgetSkinChild(&element, L"style")) read(own);
}

MGLSprite *BuildSkinRectangle(MGLSkinManager &, SSystem::SXMLDocument &element) {
  auto *sprite = new MGLSpriteRectangle();
  sprite->SetRectangleSize(WidgetClamp32(element.GetAttrIntegerLiteral(L"width", 0)),
                           WidgetClamp32(element.GetAttrIntegerLiteral(L"height", 0)));
  sprite->SetRectangleColor(static_cast<uint32_t>(element.GetAttrIntegerLiteral(L"color", 0)));
  return sprite;
}

MGLSprite *BuildSkinFrame(MGLSkinManager &skin, SSystem::SXMLDocument &element) {
  MGLSpriteFrame::FrameSource source;
  auto resolve = [&skin](MGLSkinImageSlot *slot, const wchar_t *text) { skin.ResolveImageSource(slot, text); };
  WidgetSkinReadStyles(skin, element, [&](const SSystem::SXMLDocument *style) {
    MGLSpriteFrame::ReadFrameImages(resolve, &source, style);
  });
  const int32_t width = WidgetClamp32(element.GetAttrIntegerLiteral(L"width", 0));
  const int32_t height = WidgetClamp32(element.GetAttrIntegerLiteral(L"height", 0));
  if (width == 0 || height == 0) return nullptr;
  auto *frame = new MGLSpriteFrame();
  frame->SetFrameImages(source);
  frame->SetFrameSize(width, height);
  return frame;
}

MGLSprite *BuildSkinProgressBar(MGLSkinManager &skin, SSystem::SXMLDocument &element) {
  MGLSpriteProgressBar::Skin record;
  WidgetSkinReadStyles(skin, element, [&](const SSystem::SXMLDocument *style) { skin.ReadProgressBarStyle(&record, style); });
  auto *bar = new MGLSpriteProgressBar();
  bar->ApplySkin(record);
  bar->SetBarLength(WidgetClamp32(element.GetAttrIntegerLiteral(L"width", 0)));
  return bar;
}

MGLSprite *BuildSkinScrollBar(MGLSkinManager &skin, SSystem::SXMLDocument &element) {
  MGLSpriteScrollBar::Skin record;
  WidgetSkinReadStyles(skin, element, [&](const SSystem::SXMLDocument *style) { skin.ReadScrollBarStyle(&record, style); });
  auto *bar = new MGLSpriteScrollBar();
  bar->ApplySkin(record);
  bar->SetBarLength(WidgetClamp32(element.GetAttrIntegerLiteral(L"width", 0)));
  return bar;
}

void LinkSkinScrollListener(MGLSprite *bar, MGLSprite *listener) {
  auto *scrollBar = BSLCast<MGLSpriteScrollBar>(bar);
  auto *scrollListener = BSLCast<MGLSpriteScrollListener>(listener);
  if (scrollBar != nullptr && scrollListener != nullptr) scrollBar->SetScrollListener(scrollListener);
}

MGLSkinItemBuilder WidgetSkinBuilder(const wchar_t *element, MGLSprite *(*build)(MGLSkinManager &, SSystem::SXMLDocument &)) {
  MGLSkinItemBuilder builder;
  builder.element = element;
  builder.build = build;
  return builder;
}

MGLSkinItemBuilder ScrollBarSkinBuilder() {
  MGLSkinItemBuilder builder = WidgetSkinBuilder(L"scroll_bar", BuildSkinScrollBar);
  builder.linkScrollListener = LinkSkinScrollListener;
  return builder;
}

const MGLSkinItemRegistration kRectangleSkinItem(WidgetSkinBuilder(L"rectangle", BuildSkinRectangle));
const MGLSkinItemRegistration kFrameSkinItem(WidgetSkinBuilder(L"static_frame", BuildSkinFrame));
const MGLSkinItemRegistration kProgressBarSkinItem(WidgetSkinBuilder(L"progress_bar", BuildSkinProgressBar));
const MGLSkinItemRegistration kScrollBarSkinItem(ScrollBarSkinBuilder());

}  // namespace

void MGLSkinManager::ReadScrollBarStyle(MGLSpriteScrollBar::Skin *skin, const SSystem::SXMLDocument *style) {
  if (skin == nullptr || style == nullptr) return;
  if (const SSystem::SXMLDocument *arrange = WidgetSkinChild(style, L"arrange")) {
    if (WidgetSkinTypeIs(arrange, L"vert")) skin->arrange = MGLSpriteScrollBar::arrangeVertical;
    if (WidgetSkinTypeIs(arrange, L"horz")) skin->arrange = MGLSpriteScrollBar::arrangeHorizontal;
  }
  if (const SSystem::SXMLDocument *track = WidgetSkinChild(style, L"track")) {
    WidgetSkinInteger(track, L"left", &skin->trackMargins[0]);
    WidgetSkinInteger(track, L"top", &skin->trackMargins[1]);
    WidgetSkinInteger(track, L"right", &skin->trackMargins[2]);
    WidgetSkinInteger(track, L"bottom", &skin->trackMargins[3]);
  }
  if (const SSystem::SXMLDocument *stretch = WidgetSkinChild(style, L"stretchable")) {
    WidgetSkinRectangle(stretch, skin->trackStretch);
  }
  if (const SSystem::SXMLDocument *bar = WidgetSkinChild(style, L"bar_stretchable")) {
    skin->proportionalThumb = 1;
    for (int i = 0; i < 4; ++i) skin->thumbStretch[i] = skin->trackStretch[i];
    WidgetSkinRectangle(bar, skin->thumbStretch);
  }
  if (const SSystem::SXMLDocument *progress = WidgetSkinChild(style, L"progress_stretchable")) {
    skin->stretchableProgress = 1;
    for (int i = 0; i < 4; ++i) skin->progressStretch[i] = skin->trackStretch[i];
    WidgetSkinRectangle(progress, skin->progressStretch);
  }
  const wchar_t *const states[] = {L"normal", L"focus", L"tracking", L"disabled"};
  for (uint32_t s = 0; s < 4; ++s) {
    const SSystem::SXMLDocument *state = WidgetSkinChild(style, states[s]);
    if (state == nullptr) continue;
    WidgetSkinImage(*this, state, L"bar", &skin->Image(MGLSpriteScrollBar::partThumb, s), false);
    WidgetSkinImage(*this, state, L"column", &skin->Image(MGLSpriteScrollBar::partTrack, s), false);
    WidgetSkinImage(*this, state, L"progress", &skin->Image(MGLSpriteScrollBar::partProgress, s), false);
  }
}

void MGLSkinManager::ReadProgressBarStyle(MGLSpriteProgressBar::Skin *skin, const SSystem::SXMLDocument *style) {
  if (skin == nullptr || style == nullptr) return;
  if (const SSystem::SXMLDocument *arrange = WidgetSkinChild(style, L"arrange")) {
    if (WidgetSkinTypeIs(arrange, L"horz")) skin->arrange = MGLSpriteProgressBar::arrangeHorizontal;
    if (WidgetSkinTypeIs(arrange, L"vert")) skin->arrange = MGLSpriteProgressBar::arrangeVertical;
    WidgetSkinInteger(arrange, L"bar_x", &skin->barX);
    WidgetSkinInteger(arrange, L"bar_y", &skin->barY);
  }
  if (const SSystem::SXMLDocument *frame = WidgetSkinChild(style, L"frame")) {
    WidgetSkinImage(*this, frame, L"left", &skin->frameLeft, true);
    WidgetSkinImage(*this, frame, L"way", &skin->frameWay, true);
    WidgetSkinImage(*this, frame, L"right", &skin->frameRight, true);
  }
  if (const SSystem::SXMLDocument *bar = WidgetSkinChild(style, L"bar")) {
    WidgetSkinImage(*this, bar, L"left", &skin->barLeft, true);
    WidgetSkinImage(*this, bar, L"way", &skin->barWay, true);
    WidgetSkinImage(*this, bar, L"right", &skin->barRight, true);
  }
}

}  // namespace MovenaGL
