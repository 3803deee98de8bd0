// The script's "AudioPlayer": a Resource whose loaded sound can have marked runs of frames
// replaced by other sounds. The base sound is decoded whole, each marked run is cut out and a
// replacement put in its place, and the result plays from memory. The object remembers how
// the spliced sound was made (the replacement record) so a saved game rebuilds it from the
// files it was made of.
//
// Integer results of the replacement: 0 done, 1 a file or decode failed, 3 bad marks, counts
// or state, 5 the sound is playing or paused, -1 an unusable or mismatched format.
#pragma once

#include <cstdint>
#include <vector>

#include "base/e_wide_string.h"
#include "bindings/lindrel/objects/media/audio_pcm.h"
#include "bindings/lindrel/objects/resources/bvs_resource.h"

class BVSAudioPlayer : public BVSResource {
  BSL_DECLARE_RUNTIME_CLASS(BVSAudioPlayer)

 public:
  static constexpr int32_t kReplaceMarkPortion = 4096;
  static constexpr int32_t kReplaceMarkPortionArray = 4097;
  // Names and marks a save holds at most.
  static constexpr uint32_t kMaxSavedReplacements = 65536;

  static const char kUnknownMethod[];         // "Unknown AudioPlayer method"
  static const char kNeedsNameArray[];        // "AudioPlayer replacement requires a file-name array"
  static const char kNoOriginalAudio[];       // "Saved AudioPlayer replacement has no original audio filename"

  using Mark = BVSMediaObjects::AudioMark;

  BVSAudioPlayer();
  ~BVSAudioPlayer() override;

  static int32_t FindMethod(const wchar_t *name);

  // Reads the marks file at path and replaces its marks' portions with the named sounds: an
  // integer result, or the parser's message for a document it refuses.
  const char *ReadMarkFile(BVSContextServices *context, const wchar_t *path, const std::vector<EWideString> &names);
  // An integer result.
  int32_t ReplaceMarkPortions(BVSContextServices *context, const std::vector<Mark> &marks,
                              const std::vector<EWideString> &names);
  // Makes the buffer the sound this object plays; an integer result. The record and the file
  // name are emptied.
  int32_t InstallGeneratedSound(const BVSMediaObjects::PCMBuffer &buffer);

  const EWideString &GetMarksFileName() const { return marksFileName_; }
  const std::vector<EWideString> &GetReplacementNames() const { return names_; }
  const std::vector<Mark> &GetMarks() const { return marks_; }

  // ---- BVSObject ----
  const wchar_t *GetTypeName() const override;
  BVSObject *IsTypeOf(const wchar_t *name) override;
  BVSObject *Duplicate() override;
  const char *Assign(BVSContextServices *context, BVSObject *source) override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  // The Resource's record, then the replacement record (audio_player_saving.cpp).
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;

  // ---- BVSResource ----
  const char *ReleaseMedia() override;

 private:
  void ClearRecord();
  const char *ReplaceFromScript(BVSContextServices *context, int32_t functionIndex, ObjectList &arguments);

  EWideString marksFileName_;
  std::vector<EWideString> names_;
  std::vector<Mark> marks_;
};
