// The scene composer: the in-memory form of one scene file (imports, resource assets, styles
// and composition descriptors), read from and written to XML, and the names nested in it that
// the parameter, track and resource classes share. The nested classes have their own headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "system/object/s_object.h"
#include "system/string/s_string.h"

class BSLObject;
struct BSLClassRecord;

namespace Calmeth {
class CMContext;
}  // namespace Calmeth

namespace SSystem {
class SFileInterface;
class SStringArray;
class SXMLDocument;
}  // namespace SSystem

namespace MovenaGL {

class S3DCompositionManager;
struct MGLImageMemory;
class S3DMaterialLibrary;
class S3DModelPose;
class S3DModelPoseLibrary;
class S3DTextureLibrary;

class S3DSceneComposer : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DSceneComposer)

 public:
  enum ParameterType : int32_t {
    typeInvalid = -1,
    typeMatrix = 0,
    typePosition = 1,
    typeDirection = 2,
    typeZoom = 3,
    typeRotation = 4,
    typeColor = 5,
    typeScalar = 6,
    typeInteger = 7,
    typeBoolean = 8,
    typeSelector = 9,
    typeCommand = 10,
    typePose = 11,
    typeBinary = 12,
    typeMatrix4 = 13,
    typeVector4 = 14,
    typeVector2 = 15,
  };

  // The byte form of a pose parameter: pose A at time A, then pose B at time B blended over it
  // by the weight. The poses are not owned: a parameter that keeps a value keeps it as an
  // S3DHeldPoseValue, which lets go of a pose its library removes.
  struct PoseValue {
    S3DModelPose *poseA = nullptr;
    S3DModelPose *poseB = nullptr;
    double timeA = 0;
    double timeB = 0;
    double weight = 0;
  };

  // Attribute bits of a parameter descriptor (the script constants of the same values).
  enum ParameterAttribute : uint32_t {
    attrConstant = 0x1,
    attrNoLocalTransform = 0x2,
    attrStringEnumeration = 0x4,
    attrUIOnlyEnumeration = 0x8,
    attrDynamicValidation = 0x10,
    attrFlagSetInteger = 0x20,
    attrUIScalarSlider = 0x40,
    attrEditUpdateFrame = 0x80,
    attrEditorCommand = 0x100,
    attrGlobalTransform = 0x200,
    attrReadOnlyParam = 0x400,
    attrNoSerializeFlags = 0x500,
    attrCategoryMask = 0xF000,
    attrCategory1 = 0x1000,
    attrCategory2 = 0x2000,
    attrCategory3 = 0x3000,
    attrCategory4 = 0x4000,
    attrCategory5 = 0x5000,
    attrCategory6 = 0x6000,
    attrCategory7 = 0x7000,
    attrConstant1 = 0x1001,
    attrConstant2 = 0x2001,
    attrConstant3 = 0x3001,
    attrConstant4 = 0x4001,
    attrConstant5 = 0x5001,
    attrConstant6 = 0x6001,
    attrConstant7 = 0x7001,
    attrAppExtension1 = 0x1000000,
    attrAppExtension2 = 0x2000000,
    attrAppExtension3 = 0x4000000,
    attrAppExtension4 = 0x8000000,
    attrAppExtension5 = 0x10000000,
    attrAppExtension6 = 0x20000000,
    attrAppExtension7 = 0x40000000,
    attrAppExtension8 = 0x80000000,
  };
  static constexpr uint32_t attrCategoryShift = 12;

  struct Matrix3 {
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  };
  struct Vector3 {
    double v[3] = {0, 0, 0};
  };

  class Parameter;
  class ParameterProperty;
  struct ParameterDescriptor;
  struct ParameterDescriptorTable;
  class ParameterDescriptorArray;
  class ParameterDescriptorChain;
  class Controller;
  class ItemSerializer;
  class CommonSerializer;
  class ItemCommonSerializer;
  class ItemBasicSerializer;
  class SpaceSerializer;
  class LightSerializer;
  class CameraSerializer;
  class ModelSerializer;
  class ColliderController;
  class Sequencer;
  class MatrixSequencer;
  class RotationSequencer;
  class VectorSequencer;
  class ScalarSequencer;
  class IntegerSequencer;
  class BooleanSequencer;
  class VectorXSequencer;
  class CommandSequencer;
  class PoseSequencer;
  class ResourceContainer;
  class ResourceAssets;
  class NGLSubManager;
  class ResourceProcedure;
  class UserShader;
  class ImageRsrcProcedure;
  class CompositionInfo;
  class ItemCreator;
  class BSLItemCreator;
  class ImportEntry;
  class ObjectIDIndex;
  class CompositionClock;
  class Composition;
  // What an editing application installs on a composition (undoable writes, messages).
  class EditHost;
  class CompositionHolder;
  class ExportFileList;

  // The archive entry that holds the scene document.
  static constexpr const wchar_t *kArchiveSceneEntry = L"__default.xmlprs";
  // Imports nest at most this deep; a deeper one gets its entry without composer.
  static constexpr uint32_t kMaxImportDepth = 256;
  // A scene document is read only when its file holds at most this many bytes and its parsed
  // tree takes at most this much memory (SSystem::ParsedBytesOf); a larger one is no scene.
  static constexpr uint64_t kMaxSceneFileBytes = uint64_t{32} << 20;
  static constexpr uint64_t kMaxSceneParsedBytes = uint64_t{256} << 20;

  explicit S3DSceneComposer(S3DCompositionManager *manager);
  S3DSceneComposer(const S3DSceneComposer &) = delete;
  S3DSceneComposer &operator=(const S3DSceneComposer &) = delete;
  ~S3DSceneComposer() override;

  // Results: 0 success, 1 not opened, no scene document or nothing written, else the XML
  // reader's code.
  virtual uint32_t LoadFile(const wchar_t *path);
  virtual uint32_t LoadStream(SSystem::SFileInterface *file, const wchar_t *folder);
  virtual uint32_t ReadSceneXML(const SSystem::SXMLDocument &node, const wchar_t *folder);
  // Saves replace the file only once it is written whole; 1 when anything failed.
  virtual uint32_t SaveFile(const wchar_t *path);
  // The scene as an archive with the asset files it refers to.
  virtual uint32_t SaveArchiveFile(const wchar_t *path);
  // The same into a file opened for writing (positionable).
  virtual uint32_t SaveArchiveStream(SSystem::SFileInterface *file);
  virtual uint32_t SaveStream(SSystem::SFileInterface *file, const wchar_t *folder);
  virtual uint32_t WriteSceneXML(SSystem::SXMLDocument &element, const wchar_t *folder,
                                 ExportFileList *exports);
  virtual void ClearScene();
  // A new composition built from the descriptor (none: an empty one) inside the parent, owned
  // by the caller; null when the parent or one of its ancestors was built from the same
  // descriptor, or when compositions would nest too deep. The value decides whether child ids
  // beginning with "@" are skipped.
  virtual Composition *CreateComposition(CompositionInfo *descriptor, Composition *parent, int32_t value);
  virtual uint32_t RegisterOwnResource(const wchar_t *id, BSLObject *object, const wchar_t *kind,
                                       const wchar_t *source, const wchar_t *path,
                                       const SSystem::SXMLDocument *options);

  // Assets.
  virtual uint32_t AddProcedureResource(const wchar_t *id, ResourceProcedure *procedure,
                                        const wchar_t *kind, const wchar_t *path,
                                        const SSystem::SXMLDocument *options);
  virtual void WriteAssetRecord(SSystem::SXMLDocument &element, const wchar_t *id,
                                ResourceContainer &container, ExportFileList *exports);
  virtual uint32_t ReadAssetsElement(ResourceAssets &table, const SSystem::SXMLDocument &element,
                                     const wchar_t *assetFilePath);
  virtual uint32_t LoadAssetsFile(ResourceAssets &table, const wchar_t *path);
  virtual uint32_t ReadAssetRecord(ResourceAssets &table, const SSystem::SXMLDocument &record,
                                   const wchar_t *assetFilePath);
  virtual uint32_t LoadAndRegisterResource(ResourceAssets &table, const wchar_t *kind,
                                           const wchar_t *id, const wchar_t *file,
                                           const wchar_t *path, const SSystem::SXMLDocument *options);
  // Takes the object (also when it registers nothing else).
  virtual uint32_t RegisterResource(ResourceAssets &table, const wchar_t *id, BSLObject *object,
                                    const wchar_t *kind, const wchar_t *source, const wchar_t *path,
                                    const SSystem::SXMLDocument *options);
  virtual BSLObject *LoadResourceByKind(ResourceAssets &table, const wchar_t *kind,
                                        const wchar_t *id, const wchar_t *file,
                                        const SSystem::SXMLDocument *options);

  // Loaders by kind: the object to store, or null. Kinds whose loaders live with their
  // libraries answer null here until those are installed.
  virtual BSLObject *LoadModelResource(ResourceAssets &table, const wchar_t *kind,
                                       const wchar_t *file, const SSystem::SXMLDocument *options);
  virtual BSLObject *LoadImageResource(ResourceAssets &table, const wchar_t *kind,
                                       const wchar_t *id, const wchar_t *file,
                                       const SSystem::SXMLDocument *options);
  virtual BSLObject *LoadAudioResource(ResourceAssets &table, const wchar_t *kind,
                                       const wchar_t *file, const SSystem::SXMLDocument *options);
  virtual BSLObject *LoadMovieResource(ResourceAssets &table, const wchar_t *kind,
                                       const wchar_t *file, const SSystem::SXMLDocument *options);
  virtual BSLObject *LoadPoseLibraryResource(ResourceAssets &table, const wchar_t *kind,
                                             const wchar_t *file,
                                             const SSystem::SXMLDocument *options);
  virtual BSLObject *LoadMaterialLibraryResource(ResourceAssets &table, const wchar_t *kind,
                                                 const wchar_t *file,
                                                 const SSystem::SXMLDocument *options);
  virtual BSLObject *LoadShaderResource(ResourceAssets &table, const wchar_t *kind,
                                        const wchar_t *id, const wchar_t *file,
                                        const SSystem::SXMLDocument *options);
  virtual BSLObject *LoadFormResource(ResourceAssets &table, const wchar_t *kind,
                                           const wchar_t *file, const SSystem::SXMLDocument *options);
  virtual BSLObject *LoadCalmethScript(ResourceAssets &table, const wchar_t *kind,
                                       const wchar_t *file, const SSystem::SXMLDocument *options);
  virtual BSLObject *LoadScenarioModule(ResourceAssets &table, const wchar_t *kind,
                                        const wchar_t *file, const SSystem::SXMLDocument *options);
  virtual BSLObject *LoadBinaryResource(ResourceAssets &table, const wchar_t *kind,
                                        const wchar_t *file, const SSystem::SXMLDocument *options);
  virtual BSLObject *LoadSorvathScript(ResourceAssets &table, const wchar_t *kind,
                                       const wchar_t *file, const SSystem::SXMLDocument *options);
  virtual BSLObject *LoadUnknownResource(ResourceAssets &table, const wchar_t *kind,
                                         const wchar_t *file, const SSystem::SXMLDocument *options);

  // The options of an "image" asset record; all 0 without options.
  struct ImageOptions {
    uint32_t textureFlags = 0;
    uint32_t normalizeFlags = 0;
    uint32_t format = 0;
    uint32_t depth = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t backColor = 0;
  };
  static ImageOptions ReadImageOptions(const SSystem::SXMLDocument *options);
  // The text after the last "." of the path, or the whole path without one.
  static std::wstring ImageFileExtension(const wchar_t *path);

  // The load mode and volume line of an "audio" or "movie" asset record.
  struct PlayerOptions {
    int64_t loadMode = 0;
    int64_t volumeLine = 0;
  };
  static PlayerOptions ReadPlayerOptions(const SSystem::SXMLDocument *options, bool movie);
  // Lines 0 and 1 and the named one (taken mod 32).
  static uint32_t SoundVolumeLineMask(int64_t volumeLine);

  // Files, factories and messages.
  virtual S3DSceneComposer *NewComposer();
  // The current file source, the base folder, the path as given, then the file name alone;
  // owned by the caller, or null.
  virtual SSystem::SFileInterface *OpenFile(const wchar_t *path);
  // New objects of a registered tag, owned by the caller, or null; this composer is the
  // thread's current one meanwhile.
  virtual ItemSerializer *CreateItemSerializer(const wchar_t *classId);
  virtual Controller *CreateController(const wchar_t *classId);
  // The error sink; the plain composer writes nothing.
  virtual void ReportError(const wchar_t *message, const wchar_t *source, int64_t line,
                           const wchar_t *detail);
  virtual void TraceMessage(const wchar_t *message);
  // Reports the context's pending Calmeth exception with its position and clears it.
  virtual void ReportScriptException(Calmeth::CMContext *context);

  // A descriptor by id; with the flag, then each directly imported scene's.
  CompositionInfo *FindCompositionInfo(const wchar_t *id, bool searchImports);
  void ListCompositionIDs(SSystem::SStringArray &list, bool includeImports);
  // The stored style element of the id, or null.
  const SSystem::SXMLDocument *FindStyle(const wchar_t *id) const;

  S3DCompositionManager *GetManager() const { return manager_; }
  ResourceAssets &GetResourceAssets() { return *resources_; }
  const SSystem::SString &GetBaseDirectory() const { return baseDirectory_; }
  void SetBaseDirectory(const wchar_t *directory);
  SSystem::SFileInterface *GetCurrentFileSource() const { return fileSource_; }
  void SetCurrentFileSource(SSystem::SFileInterface *source) { fileSource_ = source; }
  uint64_t GetImportCount() const { return imports_.size(); }
  const ImportEntry *GetImportAt(uint64_t index) const {
    return index < imports_.size() ? imports_[index].get() : nullptr;
  }
  uint64_t GetStyleCount() const { return styles_.size(); }
  uint64_t GetCompositionCount() const { return compositions_.size(); }
  // Import entries count the scenes that use a cached composer.
  int32_t GetUseCount() const { return useCount_; }
  void AddUse() { ++useCount_; }
  // One use fewer; true when none is left.
  bool ReleaseUse() { return --useCount_ <= 0; }

  // The track made for a parameter type with its starting interpolation, or null (binary and
  // unknown types).
  static Sequencer *CreateSequencerOfType(int32_t type);
  // Whether the object is of the track class that the type gets.
  static bool IsSequencerOfType(int32_t type, const BSLObject *object);

  // Lists over resource tables and libraries; each appends and never clears.
  static void ListResourceIDsOfClass(ResourceAssets &table, SSystem::SStringArray &list,
                                     const BSLClassRecord *cls, bool recurse);
  static void ListResourceIDsOfKind(ResourceAssets &table, SSystem::SStringArray &list,
                                    uint32_t kind, bool recurse);
  static void ListObjectEntryNames(SSystem::SStringArray &list, S3DTextureLibrary &library);
  static void ListMaterialNames(SSystem::SStringArray &list, S3DMaterialLibrary &library);
  static void ListPoseIDs(SSystem::SStringArray &list, const S3DModelPoseLibrary &library);
  // The table's texture names, sorted; duplicates stay.
  static void ListSortedTextureNames(ResourceAssets &table, SSystem::SStringArray &list);
  // Sorted, each text once.
  static void SortStringList(SSystem::SStringArray &list);
  // The memories of every frame of the id's image; 5 while the id's procedure is pending.
  static uint32_t CollectImageFrames(ResourceAssets &table, std::vector<MGLImageMemory *> &list,
                                     const wchar_t *id);

 private:
  struct StyleRecord;
  struct CompositionRecord;

  void ReadImports(const SSystem::SXMLDocument &imports);
  void ReadStyles(const SSystem::SXMLDocument &styles);
  void ReadCompositions(const SSystem::SXMLDocument &compositions);
  S3DSceneComposer *LoadImport(SSystem::SFileInterface *file, const SSystem::SString &path,
                               const SSystem::SString &key);
  void RunPendingProcedures(ResourceAssets &table);
  SSystem::SFileInterface *OpenThroughSystem(const wchar_t *path);

  S3DCompositionManager *manager_;
  int32_t useCount_ = 1;
  std::vector<std::unique_ptr<ImportEntry>> imports_;
  std::unique_ptr<ResourceAssets> resources_;
  SSystem::SFileInterface *fileSource_ = nullptr;  // not owned
  SSystem::SString baseDirectory_;
  std::vector<std::unique_ptr<StyleRecord>> styles_;              // sorted by id, each once
  std::vector<std::unique_ptr<CompositionRecord>> compositions_;  // sorted by id
};

// The composer creating objects on this thread, or null.
S3DSceneComposer *GetCurrentSceneComposer();

static_assert(sizeof(S3DSceneComposer::PoseValue) == 40);
static_assert(offsetof(S3DSceneComposer::PoseValue, timeA) == 16);
static_assert(offsetof(S3DSceneComposer::PoseValue, weight) == 32);

}  // namespace MovenaGL
