// The media stream classes over recording engine sources and sinks: formats and optional
// information copied in and out, sample counts held to the bytes a pointer reaches, image
// buffers locked around each frame, and values without an engine stream.
#include <cstring>
#include <string>
#include <vector>

#include "bindings_fixture.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "common/movenagl/audio/mgl_audio_streams.h"
#include "common/movenagl/audio/mgl_media_output_streams.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/movie/mgl_media_player_interface.h"

namespace CalmethBindingsTest {
namespace {

using MovenaGL::MGLImageBufferInfo;
using MovenaGL::MGLMediaOptionalInfo;
using MovenaGL::MGLSoundFormat;

// 44100 Hz 16-bit stereo: sample frame i holds the bytes 4i to 4i + 3 (mod 256).
class RecordingAudioSource : public MovenaGL::MGLAudioInputStream {
 public:
  // Two channels of 16 bits make the four-byte sample frame on which the byte counts in the tests
  // rest. As in the other methods here that return an int32_t, 0 is success.
  int32_t GetAudioFormat(MGLSoundFormat &format) override {
    format = {0, 44100, 2, 16};
    return 0;
  }
  // Untagged, it succeeds without touching info, so cleared members seen by a script cannot have
  // been set here.
  int32_t GetAudioOptinalInfo(MGLMediaOptionalInfo &info) override {
    if (!tagged) return 0;
    info.m_nFlags = MGLMediaOptionalInfo::flagLoopStart | MGLMediaOptionalInfo::flagTitle;
    info.m_nLoopStart = 1234;
    info.m_strTitle.AssignUTF8("夜想曲");
    return 0;
  }
  int64_t GetAudioLength() override { return kFrames; }
  // Records the count as asked before limiting it, so a test can tell a limit set by the caller
  // from the one set here. The destination's size is not known here; the caller must ask for no
  // more than it holds.
  uint64_t ReadAudio(void *destination, uint64_t samples, uint64_t *) override {
    ++reads;
    asked = samples;
    // position stays at or below kFrames, because seeking refuses more and reading adds at most
    // the rest, so this unsigned subtraction cannot wrap.
    const uint64_t n = samples < kFrames - position ? samples : kFrames - position;
    auto *out = static_cast<uint8_t *>(destination);
    for (uint64_t i = 0; i < n * 4; ++i) out[i] = static_cast<uint8_t>(position * 4 + i);
    position += n;
    return n;
  }
  int32_t SeekAudio(uint64_t sample) override {
    // Frame 10, the end, is accepted and leaves nothing to read. A negative number converted to
    // uint64_t becomes huge and is refused as well.
    if (sample > kFrames) return 1;
    position = sample;
    return 0;
  }

  static constexpr uint64_t kFrames = 10;
  bool tagged = false;
  uint64_t position = 0, asked = 0;
  int reads = 0;
};

// Keeps what it is given so that tests can compare it later. PrepareAudio has to come first, as
// the stored format gives WriteAudio its frame size.
class RecordingAudioSink : public MovenaGL::MGLAudioOutputStream {
 public:
  int32_t PrepareAudio(const MGLSoundFormat &f, int64_t samples, const MGLMediaOptionalInfo *info) override {
    format = f;
    announced = samples;
    hadInfo = info != nullptr;
    if (info != nullptr) {
      flags = info->m_nFlags;
      SSystem::SByteArray bytes;
      const char *utf8 = info->m_strTitle.GetUTF8(bytes);
      // A copy, because the conversion buffer ends with this block.
      title = utf8 != nullptr ? utf8 : "";
    }
    prepared = true;
    return 0;
  }
  // Fails until a format has been prepared.
  int32_t GetPreparedFormat(MGLSoundFormat &f) override {
    if (!prepared) return 1;
    f = format;
    return 0;
  }
  uint64_t WriteAudio(const void *source, uint64_t samples) override {
    const auto *bytes = static_cast<const uint8_t *>(source);
    // Two frames of 16-bit stereo add 2 * (2 * 16 / 8) = 8 bytes. With the zeroed format from
    // before preparation, nothing would be added.
    written.insert(written.end(), bytes, bytes + samples * (format.channels * format.bitsPerSample / 8));
    return samples;
  }

  bool prepared = false, hadInfo = false;
  MGLSoundFormat format{};
  int64_t announced = 0;
  uint64_t flags = 0;
  std::string title;
  std::vector<uint8_t> written;
};

// Pictures of 2 by 2 pixels at 32 bits; frame n paints every byte with n.
class RecordingVideoSource : public MovenaGL::MGLVideoInputStream {
 public:
  int32_t GetImageFormat(MGLImageBufferInfo &info) override {
    ++formatCalls;
    info = {};
    info.width = 2;
    info.height = 2;
    info.depth = 32;
    return 0;
  }
  // Fails, unlike the audio source, which succeeds even when it has nothing to tell.
  int32_t GetVideoOptinalInfo(MGLMediaOptionalInfo &) override { return 1; }
  int64_t GetVideoLength() override { return 300; }
  int64_t GetVideoDuration() override { return 10000; }
  int32_t ReadFrame(const MGLImageBufferInfo &info, void *pixels) override {
    ++frameCalls;
    auto *out = static_cast<uint8_t *>(pixels);
    // Two pixels of four bytes make 8 painted bytes, while the step is pitchLine because a line
    // may be longer than its pixels. memset uses the low byte of the frame number.
    for (uint32_t y = 0; y < info.height; ++y) std::memset(out + y * info.pitchLine, static_cast<int>(frame), 8);
    ++frame;
    return 0;
  }
  int32_t SeekFrame(int64_t f) override {
    // The valid frames are 0 to 299; a refused seek leaves the current frame as it was.
    if (f < 0 || f >= 300) return 1;
    frame = f;
    return 0;
  }

  int64_t frame = 0;
  int formatCalls = 0, frameCalls = 0;
};

// Keeps the announced numbers and one byte of each frame, enough to recognise a picture painted in
// a single value.
class RecordingVideoSink : public MovenaGL::MGLVideoOutputStream {
 public:
  int32_t PrepareVideo(const MGLImageBufferInfo &format, int64_t frames, int64_t duration,
                       const MGLMediaOptionalInfo *info) override {
    width = format.width;
    // The parameters hide the members of the same name, so this-> is needed here.
    this->frames = frames;
    this->duration = duration;
    hadInfo = info != nullptr;
    return 0;
  }
  int32_t WriteFrame(const MGLImageBufferInfo &, const void *pixels) override {
    firstBytes.push_back(*static_cast<const uint8_t *>(pixels));
    return 0;
  }

  uint32_t width = 0;
  // Starting at -1 lets a duration of 0 passed by a program be told apart from no call.
  int64_t frames = -1, duration = -1;
  bool hadInfo = false;
  std::vector<uint8_t> firstBytes;
};

// An image that records the flags of its locks, and can refuse them.
class LockRecordingImage : public MovenaGL::MGLImage {
 public:
  void *LockBuffer(MGLImageBufferInfo *info, uint32_t flags, const MovenaGL::MGLRect *rect) override {
    // Refusing comes before recording, so a refused lock leaves no entry in locks.
    if (refuse) return nullptr;
    locks.push_back(flags);
    return MovenaGL::MGLImage::LockBuffer(info, flags, rect);
  }
  int32_t UnlockBuffer(uint32_t flags) override {
    unlocks.push_back(flags);
    return MovenaGL::MGLImage::UnlockBuffer(flags);
  }
  bool refuse = false;
  std::vector<uint32_t> locks, unlocks;
};

// Places the recording objects behind script globals, so that a program drives the bindings and
// the test then reads what reached the engine side.
class MediaStreams : public ProgramTest {
 protected:
  // Both images get a real buffer, so that the second one fails to lock purely because of its
  // flag. Prepare is called here because a base class constructor cannot reach this class's
  // override.
  MediaStreams() {
    for (LockRecordingImage *image : {&image_, &refusing_}) {
      MGLImageBufferInfo info{};
      info.width = 2;
      info.height = 2;
      info.depth = 32;
      EXPECT_EQ(image->CreateBuffer(&info, 0, 1, 0), 0);
    }
    refusing_.refuse = true;
    Prepare();
  }
  // The machine ends in the destructor's body, before the members are destroyed, since its globals
  // still refer to them.
  ~MediaStreams() override { EndMachine(); }

  // The engine objects as the globals of every program; the values borrow them.
  void Prepare() override {
    Calmeth::CMContext *ctx = machine_->GetMainContext();
    auto define = [&](const wchar_t *name, Calmeth::CMObject *value) {
      // DefineMember's result is not needed, so it is released straight away.
      ctx->ReleaseObject(machine_->DefineMember(ctx, name, value));
    };
    define(L"src", Calmeth::NewWrappedResult(ctx, L"AudioInputStream", &audioSource_, false));
    define(L"sink", Calmeth::NewWrappedResult(ctx, L"AudioOutputStream", &audioSink_, false));
    define(L"video", Calmeth::NewWrappedResult(ctx, L"VideoInputStream", &videoSource_, false));
    define(L"recorder", Calmeth::NewWrappedResult(ctx, L"VideoOutputStream", &videoSink_, false));
    define(L"img", Calmeth::NewWrappedResult(ctx, L"Image", &image_, false));
    define(L"locked", Calmeth::NewWrappedResult(ctx, L"Image", &refusing_, false));
  }

  // These live for the whole test, so positions, counters and pictures carry over from one Run to
  // the next.
  RecordingAudioSource audioSource_;
  RecordingAudioSink audioSink_;
  RecordingVideoSource videoSource_;
  RecordingVideoSink videoSink_;
  LockRecordingImage image_, refusing_;
};

TEST_F(MediaStreams, AudioSourcesFillFormatsAndInformation) {
  // Null targets give false and raise nothing. The three flags print as 1, 4 and 32, joined to
  // 1432. The third row fills members beforehand, so that zeros and empty texts prove they were
  // overwritten.
  const Row rows[] = {
      {"SoundPlayer.Format f = new SoundPlayer.Format(); boolean ok = src.getAudioFormat(f); "
       "return \"\" + ok + f.format + \" \" + f.frequency + \" \" + f.channels + \" \" + f.bitsPerSample;",
       "true0 44100 2 16"},
      {"return \"\" + src.getAudioFormat(null) + src.getAudioOptinalInfo(null) + src.getAudioLength();", "falsefalse10"},
      // Nothing tagged: every member is set, to nothing.
      {"MediaOptionalInfo i = new MediaOptionalInfo(); i.m_nFlags = 9; i.m_nLoopEnd = 5; i.m_strTitle = \"old\"; "
       "boolean ok = src.getAudioOptinalInfo(i); "
       "return \"\" + ok + i.m_nFlags + i.m_nLoopStart + i.m_nLoopEnd + \"[\" + i.m_strTitle + i.m_strArranger + \"]\";",
       "true000[]"},
      {"return \"\" + MediaOptionalInfo.flagLoopStart + MediaOptionalInfo.flagTitle + MediaOptionalInfo.flagArranger;",
       "1432"},
  };
  RunRows(rows, std::size(rows));
  // Set after the rows above, which need the untagged source. The flags then read 1 + 4 = 5.
  audioSource_.tagged = true;
  EXPECT_EQ(Run("MediaOptionalInfo i = new MediaOptionalInfo(); src.getAudioOptinalInfo(i); "
                "return \"\" + i.m_nFlags + \" \" + i.m_nLoopStart + \" \" + i.m_strTitle;"),
            "5 1234 夜想曲");
}

TEST_F(MediaStreams, ReadsStayInsideTheBuffer) {
  // Ten bytes hold two whole frames: a larger count reads only those.
  EXPECT_EQ(Run("ArrayBuffer b = new ArrayBuffer(10); Uint8Pointer p = new Uint8Pointer(b); int n = src.readAudio(p, 100); "
                "return \"\" + n + \" \" + p[0] + \" \" + p[7] + \" \" + p[8];"),
            "2 0 7 0");
  // The source was asked for 2 and not 100, so the limit was applied before the call reached it.
  // Byte 8 above stays 0 because two frames end at byte 7.
  EXPECT_EQ(audioSource_.asked, 2u);
  // Taken before the refused reads, so that the comparison covers just those three.
  const int reads = audioSource_.reads;
  EXPECT_EQ(Run("return \"\" + src.readAudio(null, 4) + src.readAudio(new Uint8Pointer(new ArrayBuffer(3)), 1) + "
                "src.readAudio(new Uint8Pointer(new ArrayBuffer(8)), -1);"),
            "000");
  EXPECT_EQ(audioSource_.reads, reads) << "no buffer, no whole frame, no count: nothing read";
  // Here the buffer has room for 100 frames and the source sets the limit: from frame 8 two of ten
  // are left, the first byte is 8 * 4 = 32, and the next read gives 0. The two refused seeks run
  // in the return statement, after both reads.
  EXPECT_EQ(Run("ArrayBuffer b = new ArrayBuffer(400); Uint8Pointer p = new Uint8Pointer(b); "
                "boolean sought = src.seekAudio(8); int n = src.readAudio(p, 100); int after = src.readAudio(p, 100); "
                "return \"\" + sought + src.seekAudio(-1) + src.seekAudio(11) + \" \" + n + \" \" + p[0] + \" \" + after;"),
            "truefalsefalse 2 32 0");
}

TEST_F(MediaStreams, AudioSinksGetFormatsCountsAndInformation) {
  // Runs before any format is given, as the sink keeps its format for the rest of the test.
  EXPECT_EQ(Run("return \"\" + sink.prepareAudio(null) + sink.writeAudio(new Uint8Pointer(new ArrayBuffer(8)), 2);"),
            "false0");
  EXPECT_FALSE(audioSink_.prepared) << "no format, nothing called";
  EXPECT_TRUE(audioSink_.written.empty()) << "before a format, no frame size: nothing written";
  EXPECT_EQ(Run("SoundPlayer.Format f = new SoundPlayer.Format(); f.frequency = 8000; f.channels = 2; "
                "f.bitsPerSample = 16; return sink.prepareAudio(f);"),
            "true");
  // A program that gives no sample count announces -1.
  EXPECT_EQ(audioSink_.announced, -1);
  EXPECT_FALSE(audioSink_.hadInfo);
  EXPECT_EQ(audioSink_.format.frequency, 8000u);
  // The announced count of 100 is passed on as it is, without regard to the buffer. The write asks
  // for 3 frames, but 10 bytes hold 2 whole ones, so bytes 0 to 7 arrive and the program gets 2.
  EXPECT_EQ(Run("SoundPlayer.Format f = new SoundPlayer.Format(); f.frequency = 8000; f.channels = 2; "
                "f.bitsPerSample = 16; MediaOptionalInfo i = new MediaOptionalInfo(); i.m_nFlags = MediaOptionalInfo.flagTitle; "
                "i.m_strTitle = \"序曲\"; sink.prepareAudio(f, 100, i); ArrayBuffer b = new ArrayBuffer(10); "
                "Uint8Pointer p = new Uint8Pointer(b); for (int k = 0; k < 10; k++) p[k] = k; return sink.writeAudio(p, 3);"),
            "2");
  EXPECT_EQ(audioSink_.announced, 100);
  EXPECT_TRUE(audioSink_.hadInfo);
  EXPECT_EQ(audioSink_.flags, 4u);
  EXPECT_EQ(audioSink_.title, "序曲");
  EXPECT_EQ(audioSink_.written, std::vector<uint8_t>({0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(MediaStreams, FramesAreReadIntoAndWrittenFromLockedImages) {
  // The order matters: the seek to 7 succeeds and the one to 300 fails without moving, so the
  // frame read into img is number 7. The later checks and the recorder rely on that picture.
  const Row rows[] = {
      {"return \"\" + video.getVideoLength() + \" \" + video.getVideoDuration();", "300 10000"},
      {"Image.BufferInfo r = new Image.BufferInfo(); boolean ok = video.getImageFormat(r); return \"\" + ok + r.width;",
       "true2"},
      // A record pointer moved past its one element covers no bytes.
      {"Image.BufferInfo r = new Image.BufferInfo(); Image.BufferInfo past = r + 1; return video.getImageFormat(past);",
       "false"},
      {"return \"\" + video.seekFrame(7) + video.seekFrame(300) + video.readFrame(img) + video.readFrame(null);",
       "truefalsetruefalse"},
      {"return video.readFrame(locked);", "false"},
  };
  RunRows(rows, std::size(rows));
  EXPECT_EQ(videoSource_.formatCalls, 1) << "a record under 40 bytes reaches no stream";
  EXPECT_EQ(videoSource_.frameCalls, 1) << "an image that does not lock reaches no stream";
  // Reading a frame into an image locks it with flag 2, and the unlock passes the same flag. The
  // null and refusing images add nothing.
  EXPECT_EQ(image_.locks, std::vector<uint32_t>({2}));
  EXPECT_EQ(image_.unlocks, std::vector<uint32_t>({2}));
  MGLImageBufferInfo info{};
  // The qualified call goes past the recording override, so this look at the pixels adds no entry
  // to locks or unlocks.
  const auto *pixels = static_cast<const uint8_t *>(image_.MovenaGL::MGLImage::LockBuffer(&info, 1, nullptr));
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels[0], 7);
  // The last byte of the second line, which shows that the painting followed the image's pitch.
  EXPECT_EQ(pixels[info.pitchLine + 7], 7);
  image_.MovenaGL::MGLImage::UnlockBuffer(1);

  // img still holds the picture of frame 7, so the sink's first byte is 7. The record moved past
  // its element is refused, so width, frames and duration come from the second prepareVideo call.
  EXPECT_EQ(Run("Image.BufferInfo r = new Image.BufferInfo(); r.width = 2; Image.BufferInfo past = r + 1; "
                "return \"\" + recorder.prepareVideo(past, 1, 1) + recorder.prepareVideo(r, 300, 0) + "
                "recorder.writeFrame(img) + recorder.writeFrame(locked);"),
            "falsetruetruefalse");
  EXPECT_EQ(videoSink_.width, 2u);
  EXPECT_EQ(videoSink_.frames, 300);
  EXPECT_EQ(videoSink_.duration, 0);
  EXPECT_FALSE(videoSink_.hadInfo);
  EXPECT_EQ(videoSink_.firstBytes, std::vector<uint8_t>({7}));
  // Writing a frame out locks the image with flag 1, where reading one in used 2.
  EXPECT_EQ(image_.locks.back(), 1u);
  EXPECT_EQ(image_.unlocks.back(), 1u);
}

TEST_F(MediaStreams, ValuesWithoutAnEngineStreamRaiseTheirThisMessage) {
  // The check of this comes before the arguments: prepareAudio(null) raises here, while on a value
  // with a sink it returns false.
  const Row rows[] = {
      {"AudioInputStream s = new AudioInputStream(); return s.getAudioLength();", "!this が AudioInputStream ではありません"},
      {"AudioOutputStream s = new AudioOutputStream(); return s.prepareAudio(null);",
       "!this が AudioOutputStream ではありません"},
      {"VideoInputStream s = new VideoInputStream(); return s.getVideoLength();", "!this が VideoInputStream ではありません"},
      {"VideoOutputStream s = new VideoOutputStream(); return s.writeFrame(null);",
       "!this が VideoOutputStream ではありません"},
  };
  RunRows(rows, std::size(rows));
}

}  // namespace
}  // namespace CalmethBindingsTest
