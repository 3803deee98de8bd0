// Stream conversion: sample formats, channel layouts, sample rates, gain, queueing and flushing.
#include <SDL3/SDL.h>
#include <SDL3/SDL_audio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Pushes samples through SDL audio streams and checks what comes out: exact values where the
// arithmetic is exact, frame counts where rates differ, and spectral power where a filter is
// involved. MakeStream returns an owning handle, ReadAll drains the converted output, and Tone and
// Power create and measure test signals. The cases share no state, since each builds its own
// streams. The usual order is put, flush, read; the flush matters when resampling, because the
// stream otherwise holds back its last input.
struct StreamDeleter {
  void operator()(SDL_AudioStream *s) const { SDL_DestroyAudioStream(s); }
};
using Stream = std::unique_ptr<SDL_AudioStream, StreamDeleter>;

// Uses EXPECT because gtest's ASSERT macros need a void function. After a failed creation the
// caller gets an empty handle, which the deleter is never run on.
Stream MakeStream(SDL_AudioSpec src, SDL_AudioSpec dst) {
  SDL_AudioStream *s = SDL_CreateAudioStream(&src, &dst);
  EXPECT_NE(s, nullptr) << SDL_GetError();
  return Stream(s);
}

// Collects what the stream can deliver now, which may be less than what is queued. T must match
// the stream's output format, as nothing here checks it.
template <typename T>
std::vector<T> ReadAll(SDL_AudioStream *s) {
  std::vector<T> out;
  T buf[1024];
  // A byte count, not a sample count: zero means nothing more is ready and ends the loop normally,
  // a negative value is an error that the check after the loop reports.
  int n;
  while ((n = SDL_GetAudioStreamData(s, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n / sizeof(T));
  EXPECT_GE(n, 0);
  return out;
}

std::vector<float> Tone(double hz, int rate, int frames, double amplitude) {
  std::vector<float> v(frames);
  // The phase comes from the index rather than from a running sum, so rounding errors do not build
  // up over long signals.
  for (int i = 0; i < frames; ++i) v[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * i / rate));
  return v;
}

// Power of one frequency in a Hann-windowed signal (Goertzel).
double Power(const std::vector<float> &x, size_t stride, size_t offset, double hz, int rate) {
  // Samples of one channel: stride is the channel count and offset picks the channel. 192,000
  // interleaved stereo samples with stride 2 and offset 0 give n = 96,000. At least two samples
  // are needed, because the window divides by n - 1.
  const size_t n = (x.size() - offset) / stride;
  const double w = 2 * M_PI * hz / rate, coeff = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (size_t i = 0; i < n; ++i) {
    // The window fades both ends to zero. Without it, a tone cut off mid-cycle would leak into
    // distant frequencies and hide the weak ones being looked for.
    const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * i / (n - 1));
    // The recurrence keeps just two past values, so one frequency costs one pass over the signal
    // and no full transform.
    const double s = x[offset + i * stride] * hann + coeff * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  // This is a squared magnitude, which is why callers turn ratios into decibels with 10 * log10
  // and not 20.
  return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

}  // namespace

TEST(AudioConversion, MonoToStereoDuplicatesEverySample) {
  Stream s = MakeStream({SDL_AUDIO_S16, 1, 48000}, {SDL_AUDIO_S16, 2, 48000});
  const Sint16 in[] = {100, -200, 32767, -32768};
  ASSERT_TRUE(SDL_PutAudioStreamData(s.get(), in, sizeof in));
  // Available is counted in output bytes: 4 frames * 2 channels * 2 bytes = 16, twice the 8 bytes
  // put in.
  EXPECT_EQ(SDL_GetAudioStreamAvailable(s.get()), 16);
  const std::vector<Sint16> out = ReadAll<Sint16>(s.get());
  EXPECT_EQ(out, (std::vector<Sint16>{100, 100, -200, -200, 32767, 32767, -32768, -32768}));
}

TEST(AudioConversion, StereoToMonoAverages) {
  Stream s = MakeStream({SDL_AUDIO_F32, 2, 44100}, {SDL_AUDIO_F32, 1, 44100});
  const float in[] = {0.5f, -0.25f, 1.0f, 1.0f};
  ASSERT_TRUE(SDL_PutAudioStreamData(s.get(), in, sizeof in));
  // (0.5 - 0.25) / 2 = 0.125 and (1 + 1) / 2 = 1. Averaging keeps two full-scale channels in range
  // where a plain sum would reach 2. The values are exact in binary, so they can be compared with
  // equality.
  EXPECT_EQ(ReadAll<float>(s.get()), (std::vector<float>{0.125f, 1.0f}));
}

TEST(AudioConversion, FloatToS16ClampsAndRounds) {
  // Samples are scaled by 32768, so 0.5 gives 16384 and 1.0 would give 32768, which clamps to
  // 32767. The last two rows land on ties: 1/65536 scales to 0.5 and goes to 0, 3/65536 scales to
  // 1.5 and goes to 2, so halves round to the even neighbour. NaN becomes silence.
  struct Row {
    float in;
    Sint16 out;
  } rows[] = {{0.0f, 0},         {0.5f, 16384},     {-0.5f, -16384},    {1.0f, 32767},
              {-1.0f, -32768},   {2.0f, 32767},     {-2.0f, -32768},    {1e30f, 32767},
              {-std::numeric_limits<float>::infinity(), -32768},          {std::nanf(""), 0},
              {1.0f / 65536, 0}, {3.0f / 65536, 2}};
  Stream s = MakeStream({SDL_AUDIO_F32, 1, 48000}, {SDL_AUDIO_S16, 1, 48000});
  std::vector<float> in;
  for (const Row &r : rows) in.push_back(r.in);
  ASSERT_TRUE(SDL_PutAudioStreamData(s.get(), in.data(), static_cast<int>(in.size() * sizeof(float))));
  const std::vector<Sint16> out = ReadAll<Sint16>(s.get());
  // Stops the test on a mismatch, since the loop below uses the output size to index rows.
  ASSERT_EQ(out.size(), std::size(rows));
  for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], rows[i].out) << "input " << rows[i].in;
}

TEST(AudioConversion, IntegerFormatsRoundTripThroughFloat) {
  struct Row {
    SDL_AudioFormat format;
    // Bytes in memory order, so the little- and big-endian rows hold the same two values with
    // their bytes swapped.
    std::vector<Uint8> bytes;
    // Values are chosen to be exact in both forms. For U8 the midpoint 0x80 is zero and the scale
    // is 128, so 0xFF gives (255 - 128) / 128 = 127/128.
    std::vector<float> floats;
  } rows[] = {
      {SDL_AUDIO_U8, {0x00, 0x80, 0xFF}, {-1.0f, 0.0f, 127.0f / 128}},
      {SDL_AUDIO_S8, {0x80, 0x00, 0x40}, {-1.0f, 0.0f, 0.5f}},
      {SDL_AUDIO_S16LE, {0x00, 0x80, 0x00, 0x40}, {-1.0f, 0.5f}},
      {SDL_AUDIO_S16BE, {0x80, 0x00, 0x40, 0x00}, {-1.0f, 0.5f}},
      {SDL_AUDIO_S32LE, {0x00, 0x00, 0x00, 0xC0}, {-0.5f}},
      {SDL_AUDIO_F32BE, {0x3F, 0x00, 0x00, 0x00}, {0.5f}},
  };
  for (const Row &r : rows) {
    Stream to_float = MakeStream({r.format, 1, 8000}, {SDL_AUDIO_F32, 1, 8000});
    ASSERT_TRUE(SDL_PutAudioStreamData(to_float.get(), r.bytes.data(), static_cast<int>(r.bytes.size())));
    EXPECT_EQ(ReadAll<float>(to_float.get()), r.floats) << "format " << std::hex << r.format;
    // The way back starts from the table's floats, not from the first stream's output, so an error
    // in one direction cannot cancel an error in the other.
    Stream back = MakeStream({SDL_AUDIO_F32, 1, 8000}, {r.format, 1, 8000});
    ASSERT_TRUE(SDL_PutAudioStreamData(back.get(), r.floats.data(), static_cast<int>(r.floats.size() * 4)));
    EXPECT_EQ(ReadAll<Uint8>(back.get()), r.bytes) << "format " << std::hex << r.format;
  }
}

TEST(AudioConversion, ResampledFrameCountsAfterFlush) {
  struct Row {
    // Expected is frames * 48000 / src_rate: 441 * 48000 / 44100 = 480, and 3 * 48000 / 8000 = 18.
    // The last shows that even a three-frame input comes out at full length.
    int src_rate, frames, expected;
  } rows[] = {{22050, 22050, 48000}, {44100, 44100, 48000}, {44100, 441, 480}, {48000, 48000, 48000},
              {96000, 96000, 48000}, {8000, 3, 18}};
  for (const Row &r : rows) {
    Stream s = MakeStream({SDL_AUDIO_F32, 2, r.src_rate}, {SDL_AUDIO_S16, 2, 48000});
    std::vector<float> in(static_cast<size_t>(r.frames) * 2, 0.25f);
    ASSERT_TRUE(SDL_PutAudioStreamData(s.get(), in.data(), static_cast<int>(in.size() * sizeof(float))));
    ASSERT_TRUE(SDL_FlushAudioStream(s.get()));
    // Must be asked before ReadAll empties the stream. A stereo S16 frame takes 4 bytes.
    EXPECT_EQ(SDL_GetAudioStreamAvailable(s.get()), r.expected * 4) << r.src_rate;
    const std::vector<Sint16> out = ReadAll<Sint16>(s.get());
    EXPECT_EQ(out.size(), static_cast<size_t>(r.expected) * 2) << r.src_rate << " Hz, " << r.frames << " frames";
    EXPECT_EQ(SDL_GetAudioStreamQueued(s.get()), 0);
    // A constant signal stays constant away from the edges (unity gain at DC).
    if (out.size() > 400) {
      // 0.25 * 32768 = 8192, with a little room for filter and rounding error. The middle sample
      // is far from the edges, and the size test leaves out the 18-frame row.
      EXPECT_NEAR(out[out.size() / 2], 8192, 2) << r.src_rate;
    }
  }
}

TEST(AudioConversion, QueuedReachesZeroOnlyAfterFlush) {
  Stream s = MakeStream({SDL_AUDIO_F32, 1, 44100}, {SDL_AUDIO_F32, 2, 48000});
  std::vector<float> in(4410, 0.1f);
  ASSERT_TRUE(SDL_PutAudioStreamData(s.get(), in.data(), static_cast<int>(in.size() * 4)));
  // Queued is counted in source bytes, mono floats here, while Available counts converted output.
  EXPECT_EQ(SDL_GetAudioStreamQueued(s.get()), 4410 * 4);
  const size_t before_flush = ReadAll<float>(s.get()).size() / 2;
  EXPECT_GT(before_flush, 4000u);
  EXPECT_LT(before_flush, 4800u);
  // The resampler still holds back the look-ahead it needs.
  EXPECT_GT(SDL_GetAudioStreamQueued(s.get()), 0);
  // Input is still queued, yet none of it can be converted until more data or a flush arrives.
  EXPECT_EQ(SDL_GetAudioStreamAvailable(s.get()), 0);
  ASSERT_TRUE(SDL_FlushAudioStream(s.get()));
  const size_t after_flush = ReadAll<float>(s.get()).size() / 2;
  // 4410 * 48000 / 44100 = 4800 frames: reading part of the output before the flush neither loses
  // nor repeats any.
  EXPECT_EQ(before_flush + after_flush, 4800u);
  EXPECT_EQ(SDL_GetAudioStreamQueued(s.get()), 0);

  // More data after the drain continues the stream; clear drops everything.
  ASSERT_TRUE(SDL_PutAudioStreamData(s.get(), in.data(), 400));
  EXPECT_EQ(SDL_GetAudioStreamQueued(s.get()), 400);
  ASSERT_TRUE(SDL_ClearAudioStream(s.get()));
  EXPECT_EQ(SDL_GetAudioStreamQueued(s.get()), 0);
  EXPECT_EQ(SDL_GetAudioStreamAvailable(s.get()), 0);
}

TEST(AudioConversion, GainScalesTheOutput) {
  Stream s = MakeStream({SDL_AUDIO_F32, 1, 48000}, {SDL_AUDIO_F32, 1, 48000});
  EXPECT_EQ(SDL_GetAudioStreamGain(s.get()), 1.0f);
  ASSERT_TRUE(SDL_SetAudioStreamGain(s.get(), 0.5f));
  EXPECT_EQ(SDL_GetAudioStreamGain(s.get()), 0.5f);
  const float in[] = {0.5f, -1.0f, 0.25f};
  ASSERT_TRUE(SDL_PutAudioStreamData(s.get(), in, sizeof in));
  EXPECT_EQ(ReadAll<float>(s.get()), (std::vector<float>{0.25f, -0.5f, 0.125f}));
  EXPECT_FALSE(SDL_SetAudioStreamGain(s.get(), -0.5f));
  EXPECT_FALSE(SDL_SetAudioStreamGain(s.get(), std::nanf("")));
  // The two refused values, negative and NaN, leave the earlier gain in place.
  EXPECT_EQ(SDL_GetAudioStreamGain(s.get()), 0.5f);
  // A null stream reports -1, which cannot be mistaken for a real gain because negative gains are
  // refused.
  EXPECT_EQ(SDL_GetAudioStreamGain(nullptr), -1.0f);
}

TEST(AudioConversion, ToneKeepsItsFrequencyWithoutAliasing) {
  // 2 s of a 1 kHz tone at 22,050 Hz mono, converted to 48 kHz stereo.
  Stream s = MakeStream({SDL_AUDIO_F32, 1, 22050}, {SDL_AUDIO_F32, 2, 48000});
  const std::vector<float> tone = Tone(1000, 22050, 44100, 0.5);
  ASSERT_TRUE(SDL_PutAudioStreamData(s.get(), tone.data(), static_cast<int>(tone.size() * 4)));
  ASSERT_TRUE(SDL_FlushAudioStream(s.get()));
  const std::vector<float> out = ReadAll<float>(s.get());
  ASSERT_EQ(out.size(), 96000u * 2);
  // With both channels identical, measuring the left one alone covers the whole output.
  for (size_t i = 0; i < out.size(); i += 2) ASSERT_EQ(out[i], out[i + 1]);

  const double peak = Power(out, 2, 0, 1000, 48000);
  double worst = 0, worst_hz = 0;
  // Two seconds of signal resolve 0.5 Hz, so each 50 Hz step falls on a whole number of cycles.
  // The scan stops below 24 kHz, half the output rate.
  for (double hz = 50; hz < 24000; hz += 50) {
    if (hz > 800 && hz < 1200) continue;  // the tone's own window lobe
    const double p = Power(out, 2, 0, hz, 48000);
    if (p > worst) worst = p, worst_hz = hz;
  }
  // -40 dB means the strongest stray frequency has less than a ten-thousandth of the tone's power.
  EXPECT_LT(10 * std::log10(worst / peak), -40.0) << "strongest stray frequency " << worst_hz << " Hz";
  // The images of an up-sampler sit at 22,050 +- 1,000 Hz.
  EXPECT_LT(10 * std::log10(Power(out, 2, 0, 21050, 48000) / peak), -60.0);
  EXPECT_LT(10 * std::log10(Power(out, 2, 0, 23050, 48000) / peak), -60.0);
  // The amplitude is kept: a Hann-windowed sine of amplitude A over N samples has power (A N / 4)^2.
  const double expected = std::pow(0.5 * 96000 / 4, 2);
  // 0.5 * 96000 / 4 = 12,000, squared. A tolerance of 0.1 dB allows about 1.2% error in amplitude.
  EXPECT_NEAR(10 * std::log10(peak / expected), 0.0, 0.1);
}

TEST(AudioConversion, DownsamplingSuppressesWhatCannotBeRepresented) {
  // A 30 kHz tone at 96 kHz would alias to 18 kHz at 48 kHz; the filter must remove it.
  Stream s = MakeStream({SDL_AUDIO_F32, 1, 96000}, {SDL_AUDIO_F32, 1, 48000});
  std::vector<float> in = Tone(30000, 96000, 96000, 0.5);
  // A tone that must survive the conversion, giving a reference level for the alias measurement.
  const std::vector<float> keep = Tone(1000, 96000, 96000, 0.5);
  for (size_t i = 0; i < in.size(); ++i) in[i] += keep[i];
  ASSERT_TRUE(SDL_PutAudioStreamData(s.get(), in.data(), static_cast<int>(in.size() * 4)));
  ASSERT_TRUE(SDL_FlushAudioStream(s.get()));
  const std::vector<float> out = ReadAll<float>(s.get());
  ASSERT_EQ(out.size(), 48000u);
  const double peak = Power(out, 1, 0, 1000, 48000);
  EXPECT_LT(10 * std::log10(Power(out, 1, 0, 18000, 48000) / peak), -60.0);
}

TEST(AudioConversion, RefusesBadSpecsAndPartialFrames) {
  const SDL_AudioSpec good = {SDL_AUDIO_S16, 2, 44100};
  // Each row spoils a single field of an otherwise valid spec, so a refusal points to that field.
  // 384001 is one above the highest rate accepted below.
  const SDL_AudioSpec bad[] = {{SDL_AUDIO_UNKNOWN, 2, 44100}, {static_cast<SDL_AudioFormat>(0x8018), 2, 44100},
                               {SDL_AUDIO_S16, 0, 44100},      {SDL_AUDIO_S16, 9, 44100},
                               {SDL_AUDIO_S16, 2, 0},          {SDL_AUDIO_S16, 2, 384001}};
  for (const SDL_AudioSpec &b : bad) {
    EXPECT_EQ(SDL_CreateAudioStream(&b, &good), nullptr) << b.format << " " << b.channels << " " << b.freq;
    // The same spec is tried as the destination too, as both ends must be validated.
    EXPECT_EQ(SDL_CreateAudioStream(&good, &b), nullptr);
  }
  EXPECT_EQ(SDL_CreateAudioStream(nullptr, &good), nullptr);
  const SDL_AudioSpec extreme = {SDL_AUDIO_F32, 1, 384000};
  // The rate limits 1 and 384000 are accepted in either direction; MakeStream itself reports a
  // failure.
  Stream s = MakeStream(extreme, {SDL_AUDIO_F32, 1, 1});
  Stream t = MakeStream({SDL_AUDIO_F32, 1, 1}, extreme);

  Stream u = MakeStream(good, good);
  const Uint8 three[3] = {};
  EXPECT_FALSE(SDL_PutAudioStreamData(u.get(), three, 3));
  EXPECT_STREQ(SDL_GetError(), "Can't add partial sample frames");
  // -4 is a whole number of 4-byte frames, so it has to be refused for its sign, not by the
  // partial-frame check.
  EXPECT_FALSE(SDL_PutAudioStreamData(u.get(), three, -4));
  EXPECT_EQ(SDL_GetAudioStreamQueued(u.get()), 0);
}

TEST(AudioConversion, ExtremeRatiosStayBoundedAndProduceTheRightLength) {
  struct Row {
    // The rows cover a 48:1 reduction, a 1:48000 expansion from just two frames, and 44101, which
    // shares no factor with 48000, so that ratio cannot be reduced.
    int src, dst, frames, expected;
  } rows[] = {{384000, 8000, 38400, 800}, {1, 48000, 2, 96000}, {44101, 48000, 44101, 48000}};
  for (const Row &r : rows) {
    Stream s = MakeStream({SDL_AUDIO_F32, 1, r.src}, {SDL_AUDIO_F32, 1, r.dst});
    std::vector<float> in(r.frames, 0.5f);
    ASSERT_TRUE(SDL_PutAudioStreamData(s.get(), in.data(), static_cast<int>(in.size() * 4)));
    ASSERT_TRUE(SDL_FlushAudioStream(s.get()));
    const std::vector<float> out = ReadAll<float>(s.get());
    EXPECT_EQ(out.size(), static_cast<size_t>(r.expected)) << r.src << " -> " << r.dst;
    EXPECT_NEAR(out[out.size() / 2], 0.5f, 0.01f) << r.src << " -> " << r.dst;
  }
}

TEST(AudioConversion, NewSourceLayoutKeepsWhatWasQueued) {
  Stream s = MakeStream({SDL_AUDIO_F32, 1, 24000}, {SDL_AUDIO_F32, 1, 48000});
  const std::vector<float> first(2400, 0.5f);
  ASSERT_TRUE(SDL_PutAudioStreamData(s.get(), first.data(), static_cast<int>(first.size() * 4)));
  const SDL_AudioSpec stereo48 = {SDL_AUDIO_S16, 2, 48000};
  // A null destination leaves the output format as it was; only data put from here on is read as
  // S16 stereo.
  ASSERT_TRUE(SDL_SetAudioStreamFormat(s.get(), &stereo48, nullptr));
  const Sint16 second[] = {-16384, -16384, -16384, -16384};
  ASSERT_TRUE(SDL_PutAudioStreamData(s.get(), second, sizeof second));
  const std::vector<float> out = ReadAll<float>(s.get());
  // 2400 frames at 24 kHz become 4800, then two stereo frames at 48 kHz become two mono ones. No
  // flush is called, so the format change itself must release the old layout's held-back tail.
  ASSERT_EQ(out.size(), 4800u + 2);
  EXPECT_NEAR(out[2400], 0.5f, 1e-3f);
  // -16384 / 32768 = -0.5 in both channels averages to -0.5. It is exact because this part is not
  // resampled, unlike the first.
  EXPECT_EQ(out[4800], -0.5f);
  EXPECT_EQ(out[4801], -0.5f);
}
