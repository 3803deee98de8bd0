// The basic-form parser: reads basic-form documents (root "tez4_basic_form") into its tables of
// rectangles, resources, image sets, styles and form definitions, serves its resources to
// others as a resource producer, and builds forms with their items on request.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/movenaglx/sprite/form/mglx_basic_form.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_image_set.h"
#include "common/movenagl/resource/mgl_resource_producer.h"
#include "system/string/s_string_array.h"

namespace SSystem {
class SFileInterface;
class SXMLDocument;
}  // namespace SSystem

namespace MovenaGL {

class MGLImageObject;
class MGLAudioPlayer;

class MGLBasicFormParser : public MGLResourceProducer {
  BSL_DECLARE_RUNTIME_CLASS(MGLBasicFormParser)

 public:
  // Forms nest at most this deep; a form element naming a form already being built, or one
  // past this depth, builds nothing.
  static constexpr uint32_t kMaxFormNesting = 256;
  // One build makes at most this many items: forms naming the same form several times over
  // would otherwise multiply without end.
  static constexpr uint64_t kMaxBuiltItems = 16384;
  // The images one build may create for its items (buffers, masks, character atlases), in
  // bytes at 32 bits per pixel: their sizes come from the document.
  static constexpr uint64_t kMaxBuiltImageBytes = uint64_t{256} << 20;
  // Counts a width x height image of 32 bits per pixel against the build under way; false
  // (nothing counted) when it would pass what is left, and the item goes without the image.
  bool ReserveItemImage(uint64_t width, uint64_t height);

  // Builds the item of an element whose tag the parser does not build itself (the sprite
  // items "text", "message" and "rich_text" come from the sprite classes that own them).
  // style: the element whose tag and attributes define the item (the style element or the
  // item element itself); element: the item element. Null builds nothing.
  using ItemBuilder = MGLBasicForm::Item *(*)(MGLBasicFormParser *parser, MGLBasicForm *form,
                                              const SSystem::SXMLDocument *style,
                                              const SSystem::SXMLDocument *element,
                                              MGLResourceProducer *fallback);
  // Registers (or with null removes) the builder of a tag, process-wide.
  static void RegisterItemBuilder(const wchar_t *tag, ItemBuilder builder);
  static ItemBuilder FindItemBuilder(const wchar_t *tag);

  struct Rectangle {
    int32_t x = 0, y = 0, width = 0, height = 0;
  };

  MGLBasicFormParser() = default;
  ~MGLBasicFormParser() override;
  MGLBasicFormParser(const MGLBasicFormParser &) = delete;
  MGLBasicFormParser &operator=(const MGLBasicFormParser &) = delete;

  SSystem::SObject *GetResource(const wchar_t *id) override;
  virtual SSystem::SObject *CreateResource(const SSystem::SString &type, const SSystem::SString &source);
  virtual SSystem::SObject *QueryResource(const wchar_t *id, MGLResourceProducer *fallback);
  virtual MGLImageObject *FindImage(const wchar_t *id, MGLResourceProducer *fallback);
  virtual MGLAudioPlayer *FindSound(const wchar_t *id, MGLResourceProducer *fallback);

  int32_t OpenPackage(const wchar_t *path);
  void ClosePackage();
  int32_t LoadForm(const wchar_t *path, MGLResourceProducer *fallback);
  int32_t LoadDocument(const SSystem::SXMLDocument *document, MGLResourceProducer *fallback);
  int32_t ResolveResources(MGLResourceProducer *fallback);
  uint32_t BuildImageAtlas(int32_t maxSize, uint32_t requestedCount);
  void ListForms(SSystem::SStringArray &ids) const;
  int32_t BuildForm(MGLBasicForm *form, const wchar_t *formId, MGLResourceProducer *fallback);
  int32_t BuildFormItems(MGLBasicForm *form, const SSystem::SXMLDocument *element,
                         MGLResourceProducer *fallback);

  void SetParentProducer(MGLResourceProducer *parent) { parent_ = parent; }
  MGLResourceProducer *GetParentProducer() const { return parent_.Get(); }
  bool IsPackageOpen() const { return opener_ != nullptr; }

  // Look-ups by id (null when missing).
  const Rectangle *FindRectangle(const wchar_t *id) const;
  MGLBasicFormImageSet *FindImageSet(const wchar_t *id) const;
  const SSystem::SXMLDocument *FindStyle(const wchar_t *id) const;
  const SSystem::SXMLDocument *FindFormDefinition(const wchar_t *id) const;

  // The character-atlas side for a style extent: the next power of two (at least 1).
  static uint32_t AtlasSide(int64_t extent);
  // The character atlas of an unbuffered message item: the style's text rectangle, each side
  // raised to a power of two. The message builder sizes its sprite's atlas with it.
  static void MessageAtlasSize(const SSystem::SXMLDocument *style, uint32_t size[2]);

 private:
  struct ResourceRecord {
    std::wstring id;
    SSystem::SString type;
    SSystem::SString source;
    SSystem::SSmartReference<SSystem::SObject> object;
    bool ownHolder = false;  // the object was made here and is held through our holder
  };
  struct NamedRectangle {
    std::wstring id;
    Rectangle rect;
  };
  struct NamedImageSet {
    std::wstring id;
    MGLBasicFormImageSet *set = nullptr;  // owned
  };
  struct NamedElement {
    std::wstring id;
    SSystem::SXMLDocument *element = nullptr;  // owned copy
  };

  static constexpr uint32_t kMaxLookupDepth = 64;

  ResourceRecord *FindResource(const wchar_t *id) const;
  uint64_t ResourceLowerBound(const wchar_t *id) const;
  SSystem::SObject *LookUpResource(const wchar_t *id, MGLResourceProducer *fallback, bool withFallback);
  MGLBasicForm::Item *BuildItem(MGLBasicForm *form, const SSystem::SXMLDocument *style,
                                const SSystem::SXMLDocument *element, MGLResourceProducer *fallback);
  MGLBasicForm::Item *BuildSubForm(MGLBasicForm *form, const SSystem::SXMLDocument *style,
                                   MGLResourceProducer *fallback);
  SSystem::SFileInterface *OpenSource(const SSystem::SString &source);

  std::vector<NamedRectangle> rectangles_;
  std::vector<std::unique_ptr<ResourceRecord>> resources_;
  std::vector<NamedImageSet> imageSets_;
  std::vector<NamedElement> styles_;
  std::vector<NamedElement> forms_;
  SSystem::SSmartReference<MGLResourceProducer> parent_;
  SSystem::SFileInterface *opener_ = nullptr;  // owned archive while a package is open
  // Ids of the forms being built, outermost first.
  std::vector<std::wstring> building_;
  uint64_t builtItems_ = 0;  // items made by the build under way
  uint64_t builtImageBytes_ = 0;  // what its item images hold
  // Enters a form unless it is being built already or nesting is too deep.
  bool EnterForm(const std::wstring &formId);
  uint32_t lookupDepth_ = 0;
};

}  // namespace MovenaGL
