// A skin: an archive holding the document "system.inf" and the image and sound files it
// names. The skin manager keeps the skin's resources (images and audio players by id, built
// while loading or on first request), its style elements and its page and window elements,
// and builds sprite trees of its pages and windows on request.
//
// Loading, removing, the style and page look-ups and the page builders take no lock: a skin
// is loaded or removed while no other thread uses the manager. The resource table runs under
// the manager's own recursive lock, deferred builds included.
#pragma once

#include <cstdint>

#include "common/movenagl/resource/mgl_resource_manager.h"
#include "common/movenaglx/sprite/widget/mglx_skin_image_slot.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_progress_bar.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_scroll_bar.h"
#include "system/file/s_byte_buffer.h"
#include "system/thread/s_critical_section.h"
#include "system/xml/s_xml_document.h"

namespace SSystem {
class SFileInterface;
}

namespace MovenaGL {

class MGLSkinManager;
class MGLSprite;
class MGLSpriteFormed;

// How one item element of a page becomes a sprite. The page builder knows the element names
// of the skin format; the sprite classes behind most of them register their builder here
// (one static MGLSkinItemRegistration each), so a class adds its element by itself.
struct MGLSkinItemBuilder {
  // One of the item element names: "rectangle", "static_frame", "static_text",
  // "smart_text", "edit_text", "progress_bar", "button", "scroll_bar".
  const wchar_t *element = nullptr;
  // A new sprite for the item element (owned by the caller), or null.
  MGLSprite *(*build)(MGLSkinManager &skin, SSystem::SXMLDocument &element) = nullptr;
  // Buttons: a new button from a style element alone (CreateButton), or null.
  MGLSprite *(*buildFromStyle)(MGLSkinManager &skin, SSystem::SXMLDocument &style) = nullptr;
  // Buttons: fills up to `capacity` status images in status order (null where a status has
  // none) and gives how many it filled; the page builder's image-origin step reads them.
  uint32_t (*statusImages)(MGLSprite *item, MGLImageObject **images, uint32_t capacity) = nullptr;
  // Scroll bars: makes `listener` the listener of `bar` when `bar` is a scroll bar.
  void (*linkScrollListener)(MGLSprite *bar, MGLSprite *listener) = nullptr;
};

// Installs the builder of its element name (a later one replaces an earlier one). False for
// a name that is not an item element the registry serves; `previous` gets what was there.
bool mglxSetSkinItemBuilder(const MGLSkinItemBuilder &builder, MGLSkinItemBuilder *previous = nullptr);
// The builder record of an item element name (its functions null until a class registers
// them), or null for a name the registry does not serve.
const MGLSkinItemBuilder *mglxFindSkinItemBuilder(const wchar_t *element);

class MGLSkinItemRegistration {
 public:
  explicit MGLSkinItemRegistration(const MGLSkinItemBuilder &builder) { mglxSetSkinItemBuilder(builder); }
  MGLSkinItemRegistration(const MGLSkinItemRegistration &) = delete;
  MGLSkinItemRegistration &operator=(const MGLSkinItemRegistration &) = delete;
};

// The kinds of text item whose box the page builder places.
enum class MGLSkinTextBoxKind { staticText, smartText, editText };

class MGLSkinManager : public MGLResourceManager {
  BSL_DECLARE_RUNTIME_CLASS(MGLSkinManager)

 public:
  // Archive entries are opened with these flags.
  static constexpr uint64_t kSkinOpenFlags = 18;
  // Pages hold pages through "object" items at most this deep.
  static constexpr uint32_t kPageNestingLimit = 256;
  // One page build (nested pages included) makes at most this many items; pages that name
  // other pages many times over would otherwise multiply without end.
  static constexpr uint64_t kPageItemLimit = 16384;
  // A page's own buffer (and a smart or edit text's) is at most this wide and high unless
  // SetPageBufferSizeLimit says otherwise.
  static constexpr int64_t kPageBufferSizeLimit = 16384;
  // Process-wide; tools and fuzzers lower it to keep their memory small.
  static void SetPageBufferSizeLimit(int64_t side);
  static int64_t GetPageBufferSizeLimit();
  // Whether a page, window or text-item buffer of this size may be made: positive sides within
  // the limit above and at most 16 M pixels in all (sizes come from skin documents).
  static bool PageBufferSizeAllowed(int64_t width, int64_t height);

  MGLSkinManager() = default;
  MGLSkinManager(const MGLSkinManager &) = delete;
  MGLSkinManager &operator=(const MGLSkinManager &) = delete;
  ~MGLSkinManager() override;

  // The resource table, under the lock.
  int32_t SetResource(const wchar_t *name, SSystem::SObject *object) override;
  int32_t RemoveResource(const wchar_t *name) override;
  void RemoveAllResources() override;
  void CleanupResource() override;
  // Builds a deferred resource on its first request (and again after it was removed).
  SSystem::SObject *GetResource(const wchar_t *name) override;

  // Opens the file through the process's open chain and loads it; 0, or 1.
  virtual int32_t LoadSkinFile(const wchar_t *path, bool fStaticRsrc);
  // Empties the manager, then loads the skin archive of the stream: resources built now
  // (fStaticRsrc) or kept as bytes and built on request. 0, or 1 (the manager stays empty).
  virtual int32_t LoadSkin(SSystem::SFileInterface *stream, bool fStaticRsrc);
  // Forgets every resource, style and page.
  virtual void RemoveSkinResource();

  // Pages and windows (owned by the caller, or built into the caller's sprite).
  virtual MGLSpriteFormed *CreateFormedPage(const wchar_t *id);
  // 0, or 1 when the id names no page or the page cannot be set up.
  virtual int32_t BuildFormedPage(MGLSpriteFormed *sprite, const wchar_t *id);
  // Prepares the formed sprite for a page or window element; 0, or 1.
  virtual int32_t SetupPage(MGLSpriteFormed *sprite, SSystem::SXMLDocument *element);
  // A new button of a button style, or null.
  virtual MGLSprite *CreateButton(const wchar_t *styleId);
  // Builds the item elements' sprites into the parent; items that cannot be built are left
  // out. 0.
  virtual int32_t BuildPageItems(MGLSprite *parent, SSystem::SXMLDocument *element);

  // The item builders: a new sprite owned by the caller, or null.
  virtual MGLSprite *CreateRectangleItem(SSystem::SXMLDocument *element);
  virtual MGLSprite *CreateImageItem(SSystem::SXMLDocument *element);
  virtual MGLSprite *CreateStaticFrameItem(SSystem::SXMLDocument *element);
  virtual MGLSprite *CreateStaticTextItem(SSystem::SXMLDocument *element);
  virtual MGLSprite *CreateSmartTextItem(SSystem::SXMLDocument *element);
  virtual MGLSprite *CreateEditTextItem(SSystem::SXMLDocument *element);
  virtual MGLSprite *CreateProgressBarItem(SSystem::SXMLDocument *element);
  virtual MGLSprite *CreateButtonItem(SSystem::SXMLDocument *element);
  virtual MGLSprite *CreateScrollBarItem(SSystem::SXMLDocument *element);

  // A new resource of a resource element ("image" or "sound") read from the stream, or null.
  // A sound keeps a memory copy of the stream's rest, so the stream may close afterwards.
  virtual SSystem::SObject *CreateResource(SSystem::SXMLDocument *element, SSystem::SFileInterface *stream);
  // The style element, or the page or window element, of an id; null when there is none.
  virtual SSystem::SXMLDocument *FindStyle(const wchar_t *id);
  virtual SSystem::SXMLDocument *FindPage(const wchar_t *id);
  // The ids of the page table in order (pages and windows alike).
  uint32_t GetPageCount() const { return pages_.GetCount(); }
  const SSystem::SString *GetPageIdAt(uint32_t index) const {
    const auto *entry = pages_.GetEntryAt(index);
    return entry != nullptr ? &entry->name : nullptr;
  }

  // Fills the slot from an image source text: a resource name, optionally followed by
  // ":RECT(x,y,width,height)". 0 when the image was found (the clip set only when all four
  // numbers were read and the size is positive); 1 when not (the slot is left empty).
  int32_t ResolveImageSource(MGLSkinImageSlot *slot, const wchar_t *text);
  // Bar style elements read into a bar's skin record; what a style leaves out keeps the
  // record's value (widget/mglx_widget_skin_items.cpp).
  void ReadScrollBarStyle(MGLSpriteScrollBar::Skin *skin, const SSystem::SXMLDocument *style);
  void ReadProgressBarStyle(MGLSpriteProgressBar::Skin *skin, const SSystem::SXMLDocument *style);
  // The audio player of the name moved into the system volume line (the buttons' sounds),
  // or null.
  MGLAudioPlayer *GetSystemSound(const wchar_t *name);
  // The playing mode of a sound element's "way": "static" 1, "auto" 2, anything else 0.
  static int64_t GetSoundPlayingMode(const SSystem::SXMLDocument *element);
  // Places a text item's box from its "width" and "height": `box` holds the style's text
  // rectangle (left, top, right, bottom, inclusive) and gets the item's; `size` gets the
  // width and height. A static text's size defaults to its style rectangle's, the others'
  // to 0; a smart text's box runs 32,767 rows down. False when the size is not positive or
  // (for the buffered kinds) larger than the page buffer size limit: no sprite is built.
  static bool PlaceTextBox(const SSystem::SXMLDocument &element, MGLSkinTextBoxKind kind, int32_t box[4],
                           int32_t size[2]);

 private:
  SSystem::SCriticalSection lock_;
  MGLResourceNameTable<SSystem::SXMLDocument> elements_;
  MGLResourceNameTable<SSystem::SByteBuffer> data_;
  MGLResourceNameTable<SSystem::SXMLDocument> styles_;
  MGLResourceNameTable<SSystem::SXMLDocument> pages_;
};

}  // namespace MovenaGL
