// Pages and windows of a skin built into sprite trees.
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <vector>

#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "common/movenaglx/sprite/image/mglx_sprite_animator.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_scroll_listener.h"

namespace MovenaGL {

namespace {

constexpr const char *kSkinPageLockSource = "common/movenaglx/sprite/skin/mglx_skin_page_builder";
// BuildPageItems hands out priorities of 256 + 16 * index, so no item is given a value as high as
// the background's.
constexpr int32_t kSkinBackgroundPriority = INT32_MAX;
// One limit serves the whole process and may be read and set from different threads, hence the
// atomic.
std::atomic<int64_t> skinPageBufferSizeLimit{MGLSkinManager::kPageBufferSizeLimit};

// Buttons have eight statuses.
constexpr uint32_t kSkinButtonStatusCount = 8;

// The page and window elements this thread is building, outermost first: an "object" item
// naming one of them would build it inside itself without end.
thread_local std::vector<const SSystem::SXMLDocument *> skinPagesInBuild;
// The items the outermost page build on this thread has made so far.
thread_local uint64_t skinItemsInBuild = 0;

// Keeps the element on the thread's build list for exactly as long as its build runs, whichever
// way the build ends. Copying is deleted because a copy would pop the list a second time.
class SkinPageBuildScope {
 public:
  explicit SkinPageBuildScope(const SSystem::SXMLDocument *element) { skinPagesInBuild.push_back(element); }
  ~SkinPageBuildScope() { skinPagesInBuild.pop_back(); }
  SkinPageBuildScope(const SkinPageBuildScope &) = delete;
  SkinPageBuildScope &operator=(const SkinPageBuildScope &) = delete;
};

// Elements are compared by address, so two pages with the same content still count as different
// pages.
bool SkinPageIsInBuild(const SSystem::SXMLDocument *element) {
  for (const SSystem::SXMLDocument *building : skinPagesInBuild) {
    if (building == element) return true;
  }
  return false;
}

// Only a missing attribute falls back to defaultText. One that is present but empty equals nothing
// but an empty expected text, so buffered="" is not "true" even where the default is "true".
bool SkinAttrIs(const SSystem::SXMLDocument &element, const wchar_t *name, const wchar_t *defaultText,
                const wchar_t *expected) {
  const SSystem::SString *text = element.FindAttrText(name);
  if (text == nullptr) return std::wcscmp(defaultText, expected) == 0;
  return text->GetLength() != 0 ? text->Compare(expected) == 0 : expected[0] == 0;
}

// Integers cut to 32 bits the way the sprite fields hold them.
int32_t SkinAttrInt32(const SSystem::SXMLDocument &element, const wchar_t *name, int64_t defaultValue) {
  return static_cast<int32_t>(element.GetAttrIntegerLiteral(name, defaultValue));
}

// Converting a double outside the int64_t range is undefined in C++, so such values, infinities
// and NaN give 0. Others lose their fraction towards zero: -3.7 becomes -3.
int64_t SkinTruncatedPosition(double value) {
  if (!std::isfinite(value) || std::fabs(value) >= 9.0e18) return 0;
  return static_cast<int64_t>(value);
}

// The attribute's text as the wide text sprites take, or null when it is missing.
const wchar_t *SkinAttrWideText(SSystem::SXMLDocument &element, const wchar_t *name) {
  SSystem::SXMLDocument::AttributeValue *value = element.FindAttribute(name);
  if (value == nullptr) return nullptr;
  const wchar_t *wide = value->text.GetWideCharArray();
  // Null is kept for a missing attribute; callers such as SetupPage rely on telling it from an
  // empty one.
  return wide != nullptr ? wide : L"";
}

// Shows the slot's image on the sprite through an animator installed as its imager.
void AttachSkinSlotImage(MGLSprite *sprite, const MGLSkinImageSlot &slot, int32_t line) {
  auto *animator = new MGLSpriteAnimator();
  // The image and the imager change under one lock, so other users of the sprite's lock never meet
  // one without the other.
  sprite->LockAt(kSkinPageLockSource, line, -1);
  animator->AttachImage(slot.image.Get(), slot.clip);
  // The sprite takes its images from the animator, so the slot's image and clip have to be
  // attached to the animator first.
  sprite->AttachImage(animator->GetImage(), animator->GetLeftImage());
  sprite->SetImager(animator);
  sprite->Unlock();
}

// Looks the builder up by element name on each call; the text items, for example, enter themselves
// through MGLSkinItemRegistration objects. A null result, for an unknown name or a builder that
// declines, makes BuildPageItems leave the item out.
MGLSprite *BuildRegisteredSkinItem(MGLSkinManager &skin, const wchar_t *name, SSystem::SXMLDocument *element) {
  const MGLSkinItemBuilder *builder = mglxFindSkinItemBuilder(name);
  if (builder == nullptr || builder->build == nullptr || element == nullptr) return nullptr;
  return builder->build(skin, *element);
}

// A button placed at minus the origin of one of its status images shows its image at its own
// top left corner.
void AlignSkinButtonOrigin(MGLSprite *item) {
  const MGLSkinItemBuilder *builder = mglxFindSkinItemBuilder(L"button");
  if (builder == nullptr || builder->statusImages == nullptr) return;
  MGLImageObject *images[kSkinButtonStatusCount] = {};
  const uint32_t count = builder->statusImages(item, images, kSkinButtonStatusCount);
  // The position is read from the sprite, so BuildPageItems must have placed the button before it
  // calls this.
  const int64_t x = SkinTruncatedPosition(item->GetParameter().vDst[0]);
  const int64_t y = SkinTruncatedPosition(item->GetParameter().vDst[1]);
  // The second bound keeps the loop inside the array should the builder report more images than
  // fit.
  for (uint32_t i = 0; i < count && i < kSkinButtonStatusCount; ++i) {
    MGLImageBufferInfo info{};
    if (images[i] == nullptr || images[i]->GetImageInfo(&info) != 0) continue;
    // A button at (-40, -20) whose image has its origin at (40, 20) matches. A button at (0, 0) is
    // passed over, since every image with a zero origin would match it.
    if ((x != 0 || y != 0) && x + info.ptOriginX == 0 && y + info.ptOriginY == 0) {
      item->SetIgnoreImageOrigin(true);
      // The current image is attached again after the flag is set, so that it goes in with its
      // origin ignored.
      item->AttachImage(item->GetImage(), item->GetLeftImage());
      return;
    }
  }
}

}  // namespace

// Zero and negative sides are stored as 0, and with a limit of 0 PageBufferSizeAllowed refuses
// every size.
void MGLSkinManager::SetPageBufferSizeLimit(int64_t side) { skinPageBufferSizeLimit.store(side > 0 ? side : 0); }

int64_t MGLSkinManager::GetPageBufferSizeLimit() { return skinPageBufferSizeLimit.load(); }

bool MGLSkinManager::PageBufferSizeAllowed(int64_t width, int64_t height) {
  constexpr int64_t kPageBufferPixelLimit = int64_t{1} << 24;
  // Read once, so that both sides are held to the same value even if another thread changes the
  // limit meanwhile.
  const int64_t limit = GetPageBufferSizeLimit();
  // Each side and the area are limited separately: where the side limit admits it, 4096 x 4096 is
  // exactly 2^24 pixels and passes, while 4096 x 4097 does not.
  return width > 0 && height > 0 && width <= limit && height <= limit && width * height <= kPageBufferPixelLimit;
}

// Turns the item's size into a box with inclusive edges, keeping the box's left and top. When it
// returns false, box and size are unchanged.
bool MGLSkinManager::PlaceTextBox(const SSystem::SXMLDocument &element, MGLSkinTextBoxKind kind, int32_t box[4],
                                  int32_t size[2]) {
  const int64_t left = box[0], top = box[1];
  int64_t width = 0, height = 0;
  if (kind == MGLSkinTextBoxKind::staticText) {
    // Only static text falls back to the style's box: edges 0 to 99 give a width of 100. The other
    // kinds must name both sizes, because their default of 0 is refused below.
    width = element.GetAttrIntegerLiteral(L"width", static_cast<int64_t>(box[2]) - left + 1);
    height = element.GetAttrIntegerLiteral(L"height", static_cast<int64_t>(box[3]) - top + 1);
  } else {
    width = element.GetAttrIntegerLiteral(L"width", 0);
    height = element.GetAttrIntegerLiteral(L"height", 0);
  }
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return false;
  // Static text is spared the buffer limit; the edit and smart text items create a buffer of this
  // size.
  if (kind != MGLSkinTextBoxKind::staticText && !PageBufferSizeAllowed(width, height)) return false;
  // Both edges belong to the box, so a left of 10 and a width of 100 give a right of 109.
  box[2] = static_cast<int32_t>(left + width - 1);
  // Smart text gets 32,767 rows whatever its height, which is passed on only through size as the
  // height of the view.
  box[3] = static_cast<int32_t>(kind == MGLSkinTextBoxKind::smartText ? top + 32766 : top + height - 1);
  size[0] = static_cast<int32_t>(width);
  size[1] = static_cast<int32_t>(height);
  return true;
}

// The caller owns the returned page. Null means that the id is unknown or the setup failed, and
// then nothing is left behind.
MGLSpriteFormed *MGLSkinManager::CreateFormedPage(const wchar_t *id) {
  SSystem::SXMLDocument *element = FindPage(id);
  if (element == nullptr) return nullptr;
  auto *sprite = new MGLSpriteFormed();
  // SetupPage has to run first: it removes all children, so it would take the new items away
  // again.
  if (SetupPage(sprite, element) != 0 || BuildPageItems(sprite, element) != 0) {
    delete sprite;
    return nullptr;
  }
  return sprite;
}

// Fills a sprite that the caller keeps, also on failure. An unknown id leaves the sprite as it
// was, but a failed setup has already removed its children.
int32_t MGLSkinManager::BuildFormedPage(MGLSpriteFormed *sprite, const wchar_t *id) {
  SSystem::SXMLDocument *element = FindPage(id);
  if (element == nullptr || sprite == nullptr) return 1;
  if (SetupPage(sprite, element) != 0) return 1;
  return BuildPageItems(sprite, element) != 0 ? 1 : 0;
}

int32_t MGLSkinManager::SetupPage(MGLSpriteFormed *sprite, SSystem::SXMLDocument *element) {
  if (sprite == nullptr || element == nullptr) return 1;
  // A page built again replaces its items: the ones an earlier build made (held owned) go with
  // their entries; children someone else holds are only let go.
  sprite->RemoveAllChildren();
  // A window is sized by its background image and cannot be built without one; any other element
  // is sized by its own attributes.
  if (SSystem::IsXmlTag(element, L"window")) {
    const wchar_t *background = SkinAttrWideText(*element, L"bg");
    if (background == nullptr) return 1;
    MGLSkinImageSlot slot;
    if (ResolveImageSource(&slot, background) != 0 || slot.image.Get() == nullptr) return 1;
    MGLImageBufferInfo info{};
    // Only the pixel format is used from this; the size comes from the slot's rectangle, which may
    // be a clip of the image.
    if (slot.image->GetImageInfo(&info) != 0) return 1;
    // A clip may name any size: the buffer is held to the page buffer limit.
    if (!PageBufferSizeAllowed(slot.rect.width, slot.rect.height) ||
        sprite->CreateBuffer(static_cast<uint32_t>(slot.rect.width), static_cast<uint32_t>(slot.rect.height),
                             info.format, 32, 0, false, false, 1) != 0) {
      return 1;
    }
    auto *back = new MGLSprite();
    back->SetId(SSystem::SString(L"ID_BG"));
    back->ChangePriority(kSkinBackgroundPriority);
    AttachSkinSlotImage(back, slot, __LINE__);
    // The background is an owned child like the items, so the next SetupPage removes it with them.
    sprite->AddOwnedChild(back);
  } else {
    if (SkinAttrIs(*element, L"buffered", L"true", L"true")) {
      const int64_t width = element->GetAttrIntegerLiteral(L"width", 0);
      const int64_t height = element->GetAttrIntegerLiteral(L"height", 0);
      // A page is buffered unless it says otherwise, so one with neither "buffered" nor a width
      // and height has size 0 and fails here.
      if (!PageBufferSizeAllowed(width, height)) return 1;
      if (sprite->CreateBuffer(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0, 32, 0, false, false,
                               1) != 0) {
        return 1;
      }
    } else {
      // The sprite may still hold a buffer from an earlier build.
      sprite->ReleaseBuffer();
    }
    sprite->SetPosition(static_cast<double>(SkinAttrInt32(*element, L"x", 0)),
                        static_cast<double>(SkinAttrInt32(*element, L"y", 0)));
  }
  // The page finds its skin again (image names of its children); the reference does not keep
  // the skin alive and reads null once the skin is gone.
  sprite->SetSkinManager(this);
  return 0;
}

int32_t MGLSkinManager::BuildPageItems(MGLSprite *parent, SSystem::SXMLDocument *element) {
  if (parent == nullptr || element == nullptr) return 0;
  // An empty list marks the outermost build, the only one that may restart the count. The test
  // must come before the scope adds this element, or the count would never restart.
  if (skinPagesInBuild.empty()) skinItemsInBuild = 0;
  SkinPageBuildScope building(element);
  for (uint32_t i = 0; i < element->GetChildCount(); ++i) {
    SSystem::SXMLDocument *node = element->GetChildAt(i);
    if (node == nullptr || node->type != SSystem::SXMLDocument::xmlTag) continue;
    // At the limit the rest of the page is left out, but the build still succeeds with the items
    // made so far.
    if (skinItemsInBuild >= kPageItemLimit) break;
    // The item's place is taken before it is built, so a nested page counts inside it.
    ++skinItemsInBuild;

    MGLSprite *item = nullptr;
    bool isButton = false;
    if (SSystem::IsXmlTag(node, L"image")) {
      item = CreateImageItem(node);
    } else if (SSystem::IsXmlTag(node, L"rectangle")) {
      item = CreateRectangleItem(node);
    } else if (SSystem::IsXmlTag(node, L"static_frame")) {
      item = CreateStaticFrameItem(node);
    } else if (SSystem::IsXmlTag(node, L"static_text")) {
      item = CreateStaticTextItem(node);
    } else if (SSystem::IsXmlTag(node, L"smart_text")) {
      item = CreateSmartTextItem(node);
    } else if (SSystem::IsXmlTag(node, L"edit_text")) {
      item = CreateEditTextItem(node);
    } else if (SSystem::IsXmlTag(node, L"progress_bar")) {
      item = CreateProgressBarItem(node);
    } else if (SSystem::IsXmlTag(node, L"button")) {
      item = CreateButtonItem(node);
      isButton = true;
    } else if (SSystem::IsXmlTag(node, L"scroll_bar")) {
      item = CreateScrollBarItem(node);
    } else if (SSystem::IsXmlTag(node, L"object")) {
      // A page holding itself (directly or through others) is left out of itself, and so is
      // anything nested too deep.
      const wchar_t *style = SkinAttrWideText(*node, L"style");
      SSystem::SXMLDocument *page = FindPage(style);
      // The list already holds this page and those around it, so both tests cover the whole chain
      // of nested builds.
      if (page != nullptr && !SkinPageIsInBuild(page) && skinPagesInBuild.size() < kPageNestingLimit) {
        auto *formed = new MGLSpriteFormed();
        // Calls back into BuildPageItems with the nested sprite as parent; its items are added to
        // the same running count.
        if (BuildFormedPage(formed, style) == 0) {
          // The nested page's items are found by id from the page around it.
          formed->idPassThrough = true;
          item = formed;
        } else {
          delete formed;
        }
      }
    }
    if (item == nullptr) {
      // No item was made, so its place is given back.
      --skinItemsInBuild;
      continue;
    }

    // Without "x" or "y" the item stays where its builder put it. A nested page whose own element
    // says x="30" stays at 30 unless the "object" node overrides it.
    const int64_t x = node->GetAttrIntegerLiteral(L"x", SkinTruncatedPosition(item->GetParameter().vDst[0]));
    const int64_t y = node->GetAttrIntegerLiteral(L"y", SkinTruncatedPosition(item->GetParameter().vDst[1]));
    item->SetPosition(static_cast<double>(x), static_cast<double>(y));
    if (isButton) AlignSkinButtonOrigin(item);
    // The index counts every child node, skipped ones too, so gaps can be wider than 16: nodes 0,
    // 1 and 3 get 256, 272 and 304.
    item->ChangePriority(static_cast<int32_t>(256 + 16 * static_cast<int64_t>(i)));
    const SSystem::SString *id = node->FindAttrText(L"id");
    item->SetId(id != nullptr ? *id : SSystem::SString());
    // A missing "group" counts as "true"; any other text sets uiGroupContinued.
    if (!SkinAttrIs(*node, L"group", L"true", L"true")) item->ModifyUIFlags(MGLSprite::uiGroupContinued, 0);
    if (SkinAttrIs(*node, L"tab_stop", L"", L"true")) item->ModifyUIFlags(MGLSprite::uiFocusable, 0);
    parent->AddOwnedChild(item);
    // Passed up one level at a time: a nested page has the flag from its own items before it is
    // added here, and so hands it on to the page around it.
    if ((item->GetUIFlags() & MGLSprite::uiFocusable) != 0) parent->ModifyUIFlags(MGLSprite::uiFocusable, 0);

    if (const wchar_t *barPath = SkinAttrWideText(*node, L"scroll_bar")) {
      // The bar is looked up among what the parent holds so far, so the "scroll_bar" node has to
      // come before the item that names it.
      if (MGLSprite *bar = parent->FindSprite(barPath)) {
        item->AttachScrollBar(bar);
        const MGLSkinItemBuilder *bars = mglxFindSkinItemBuilder(L"scroll_bar");
        // AttachScrollBar tells the item about the bar; this tells the bar about the item, which
        // works only for sprites that listen to scrolling, such as the smart text view.
        if (bars != nullptr && bars->linkScrollListener != nullptr && BSLCast<MGLSpriteScrollListener>(item) != nullptr) {
          bars->linkScrollListener(bar, item);
        }
      }
    }
    // Commands run last, on an item that already has its position, id and parent.
    if (SSystem::SXMLDocument *commands = node->FindElement(SSystem::SXMLDocument::xmlTag, L"command")) {
      for (uint32_t c = 0; c < commands->GetChildCount(); ++c) {
        SSystem::SXMLDocument *command = commands->GetChildAt(c);
        if (command != nullptr && command->type == SSystem::SXMLDocument::xmlTag) item->LoadXMLAttributes(command, nullptr);
      }
    }
  }
  return 0;
}

// Built here without the registry. An image that is missing or cannot be resolved still gives an
// empty sprite, so the item keeps its id and place on the page.
MGLSprite *MGLSkinManager::CreateImageItem(SSystem::SXMLDocument *element) {
  if (element == nullptr) return nullptr;
  auto *sprite = new MGLSprite();
  MGLSkinImageSlot slot;
  const wchar_t *source = SkinAttrWideText(*element, L"rsrc");
  if (source != nullptr && ResolveImageSource(&slot, source) == 0) AttachSkinSlotImage(sprite, slot, __LINE__);
  return sprite;
}

MGLSprite *MGLSkinManager::CreateRectangleItem(SSystem::SXMLDocument *element) {
  return BuildRegisteredSkinItem(*this, L"rectangle", element);
}

MGLSprite *MGLSkinManager::CreateStaticFrameItem(SSystem::SXMLDocument *element) {
  return BuildRegisteredSkinItem(*this, L"static_frame", element);
}

MGLSprite *MGLSkinManager::CreateStaticTextItem(SSystem::SXMLDocument *element) {
  return BuildRegisteredSkinItem(*this, L"static_text", element);
}

MGLSprite *MGLSkinManager::CreateSmartTextItem(SSystem::SXMLDocument *element) {
  return BuildRegisteredSkinItem(*this, L"smart_text", element);
}

MGLSprite *MGLSkinManager::CreateEditTextItem(SSystem::SXMLDocument *element) {
  return BuildRegisteredSkinItem(*this, L"edit_text", element);
}

MGLSprite *MGLSkinManager::CreateProgressBarItem(SSystem::SXMLDocument *element) {
  return BuildRegisteredSkinItem(*this, L"progress_bar", element);
}

MGLSprite *MGLSkinManager::CreateButtonItem(SSystem::SXMLDocument *element) {
  return BuildRegisteredSkinItem(*this, L"button", element);
}

MGLSprite *MGLSkinManager::CreateScrollBarItem(SSystem::SXMLDocument *element) {
  return BuildRegisteredSkinItem(*this, L"scroll_bar", element);
}

// Builds a button straight from a style, with no page element. The result has no parent, and the
// position, id and flags that BuildPageItems gives its items are left to the caller.
MGLSprite *MGLSkinManager::CreateButton(const wchar_t *styleId) {
  SSystem::SXMLDocument *style = FindStyle(styleId);
  if (style == nullptr) return nullptr;
  const MGLSkinItemBuilder *builder = mglxFindSkinItemBuilder(L"button");
  if (builder == nullptr || builder->buildFromStyle == nullptr) return nullptr;
  return builder->buildFromStyle(*this, *style);
}

}  // namespace MovenaGL
