// The loaders of "audio" and "movie" assets: a player over the opened file, else opened by
// path, put on the volume line the record's options name.
#include <memory>
#include <string>

#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/movie/mgl_media_player.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "system/file/s_file.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

namespace {

const SSystem::SXMLDocument::NameValueEntry kSoundLoadModes[] = {
    {L"static", 1}, {L"auto_static", 2}, {L"dynamic", 3}, {nullptr, 0}};
const SSystem::SXMLDocument::NameValueEntry kMovieLoadModes[] = {
    {L"static", 1}, {L"auto_static", 2}, {L"dynamic", 4}, {nullptr, 0}};

void ReportPath(S3DSceneComposer &composer, const wchar_t *path, const wchar_t *text) {
  SSystem::SString message(path != nullptr ? path : L"");
  message += text;
  composer.ReportError(message.GetWideCharArray(), nullptr, 0, nullptr);
}

// The path a plain file was opened with, else the asset's path.
std::wstring FallbackPath(SSystem::SFileInterface *file, const wchar_t *path) {
  auto *object = static_cast<BSLObject *>(file->DynamicCast(&BSLObject::kClassRecord));
  if (auto *plain = BSLCast<SSystem::SFile>(object)) {
    SSystem::SString opened(plain->GetPath());
    const wchar_t *wide = opened.GetWideCharArray();
    return wide != nullptr ? wide : L"";
  }
  return path != nullptr ? path : L"";
}

}  // namespace

S3DSceneComposer::PlayerOptions S3DSceneComposer::ReadPlayerOptions(const SSystem::SXMLDocument *options,
                                                                     bool movie) {
  PlayerOptions o;
  o.loadMode = movie ? 4 : 2;
  o.volumeLine = 0;
  if (options == nullptr) return o;
  o.loadMode = options->GetAttrEnum(L"load", movie ? kMovieLoadModes : kSoundLoadModes, o.loadMode);
  o.volumeLine = options->GetAttrInteger(L"volume_line", movie ? 2 : 4);
  return o;
}

uint32_t S3DSceneComposer::SoundVolumeLineMask(int64_t volumeLine) {
  // Unsigned before the shift: a negative line must not shift by a negative count.
  return (1u << (static_cast<uint64_t>(volumeLine) % 32u)) | 3u;
}

BSLObject *S3DSceneComposer::LoadAudioResource(ResourceAssets &, const wchar_t *, const wchar_t *file,
                                               const SSystem::SXMLDocument *options) {
  SSystem::SFileInterface *stream = OpenFile(file);
  if (stream == nullptr) {
    ReportPath(*this, file, L" : 開けませんでした");
    return nullptr;
  }
  const std::wstring fallback = FallbackPath(stream, file);
  const PlayerOptions o = ReadPlayerOptions(options, false);
  auto player = std::make_unique<MGLAudioPlayer>();
  // The player takes the file in either case.
  if (player->Create(stream, true, o.loadMode) != 0 &&
      (fallback.empty() || player->Open(fallback.c_str(), o.loadMode, nullptr) != 0)) {
    ReportPath(*this, file, L" : 読み込みに失敗しました");
    return nullptr;
  }
  player->SetVolumeLineMask(SoundVolumeLineMask(o.volumeLine));
  return player.release();
}

BSLObject *S3DSceneComposer::LoadMovieResource(ResourceAssets &, const wchar_t *, const wchar_t *file,
                                               const SSystem::SXMLDocument *options) {
  SSystem::SFileInterface *stream = OpenFile(file);
  if (stream == nullptr) {
    ReportPath(*this, file, L" : 開けませんでした");
    return nullptr;
  }
  const std::wstring fallback = FallbackPath(stream, file);
  const PlayerOptions o = ReadPlayerOptions(options, true);
  auto player = std::make_unique<MGLMediaPlayer>();
  if (player->Create(stream, true, o.loadMode) != 0 &&
      (fallback.empty() || player->Open(fallback.c_str(), o.loadMode, nullptr) != 0)) {
    ReportPath(*this, file, L" : 読み込みに失敗しました");
    return nullptr;
  }
  // Reduced like the sounds' lines, so that a negative number names a line that exists.
  player->SetVolumeLine(static_cast<uint32_t>(static_cast<uint64_t>(o.volumeLine) % 32u));
  return player.release();
}

}  // namespace MovenaGL
