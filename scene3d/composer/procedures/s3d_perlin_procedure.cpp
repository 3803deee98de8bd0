/*
 * Fills a 32-bit ARGB image pixel by pixel from summed lattice noise. The setters store the
 * parameters, and BuildResource then derives the four colours with their alphas and the hash table
 * once and passes both to PixelAt for each pixel of each slice. PixelAt adds six octaves of Noise,
 * stretches the sum between the low and high levels and blends two neighbouring colours. The
 * pixels depend only on the stored parameters, so the same values give the same image again.
 */
#include "scene3d/composer/procedures/s3d_perlin_procedure.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/image/mgl_image.h"

namespace MovenaGL {

namespace {

// The new object is cast to ImageRsrcProcedure first, which fixes the base through which it
// becomes a BSLObject pointer.
BSLObject *CreatePerlin() { return static_cast<S3DSceneComposer::ImageRsrcProcedure *>(new S3DRsrcImagePerlinProc); }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DRsrcImagePerlinProc, "MovenaGL::S3DRsrcImagePerlinProc", CreatePerlin,
                              S3DImageProcedure)

namespace {

using C = S3DSceneComposer;

// Quintic ease curve: 0 stays 0, 0.5 stays 0.5 and 1 stays 1, with flat slopes at both ends so
// that neighbouring noise cells join without visible creases. PixelAt also uses it to raise the
// contrast of the finished sum.
float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// Dot product of the offset from a lattice corner with one of twelve edge directions. Sixteen hash
// values share twelve directions, so cases 12 to 15 repeat 0, 9, 1 and 11.
float Gradient(int32_t hash, float u, float v, float w) {
  switch (hash & 15) {
    case 0: return u + v;
    case 1: return -u + v;
    case 2: return u - v;
    case 3: return -u - v;
    case 4: return u + w;
    case 5: return -u + w;
    case 6: return u - w;
    case 7: return -u - w;
    case 8: return v + w;
    case 9: return -v + w;
    case 10: return v - w;
    case 11: return -v - w;
    case 12: return u + v;
    case 13: return -v + w;
    case 14: return v - u;
    default: return -v - w;
  }
}

float Lerp(float t, float a, float b) { return a + t * (b - a); }

// Blends the gradients of the eight corners around the point, first along x, then y, then z. T
// needs 512 entries, because an index is the sum of two values up to 255 and so reaches 510. The
// coordinates must not be negative, since trunc finds the lower corner only from zero upwards.
float Noise(float x, float y, float z, const int32_t period[3], const int32_t *T) {
  const float tx = std::trunc(x), ty = std::trunc(y), tz = std::trunc(z);
  const int32_t X = static_cast<int32_t>(tx) & 255, Y = static_cast<int32_t>(ty) & 255, Z = static_cast<int32_t>(tz) & 255;
  const float xf = x - tx, yf = y - ty, zf = z - tz;
  // The far corner wraps at the period, which makes opposite edges meet: with period 4, cell 3
  // takes corner 0 as its right neighbour. A period of zero would divide by zero, so the caller
  // passes at least 1.
  const int32_t X1 = ((X + 1) % period[0]) & 255, Y1 = ((Y + 1) % period[1]) & 255, Z1 = ((Z + 1) % period[2]) & 255;
  const auto hash = [T](int32_t a, int32_t b, int32_t c) { return T[T[T[a] + b] + c]; };
  const float u = Fade(xf), v = Fade(yf), w = Fade(zf);
  const float x1 = Lerp(u, Gradient(hash(X, Y, Z), xf, yf, zf), Gradient(hash(X1, Y, Z), xf - 1, yf, zf));
  const float x2 = Lerp(u, Gradient(hash(X, Y1, Z), xf, yf - 1, zf), Gradient(hash(X1, Y1, Z), xf - 1, yf - 1, zf));
  const float y1 = Lerp(v, x1, x2);
  const float x3 = Lerp(u, Gradient(hash(X, Y, Z1), xf, yf, zf - 1), Gradient(hash(X1, Y, Z1), xf - 1, yf, zf - 1));
  const float x4 =
      Lerp(u, Gradient(hash(X, Y1, Z1), xf, yf - 1, zf - 1), Gradient(hash(X1, Y1, Z1), xf - 1, yf - 1, zf - 1));
  const float y2 = Lerp(v, x3, x4);
  // Moves the signed noise so that it centres on 0.5 instead of 0.
  return Lerp(w, y1, y2) * 0.5f + 0.5f;
}

// NaN is turned into 0 before the clamp, because clamp would let it through and converting NaN to
// an integer is undefined.
uint32_t AlphaByte(double a) {
  const double r = std::round(a);
  return static_cast<uint32_t>(std::clamp(std::isnan(r) ? 0.0 : r, 0.0, 255.0));
}

}  // namespace

S3DRsrcImagePerlinProc::S3DRsrcImagePerlinProc() : S3DImageProcedure(L"perlin_image") {
  // The parameters are appended in the order of the Index enumerators, on which the value
  // accessors switch. A new parameter needs the same place in both.
  const uint32_t slider = C::attrConstant | C::attrUIScalarSlider;
  AppendParameter({L"width", C::typeInteger, C::attrConstant, L"幅", nullptr, 0, 1.0});
  AppendParameter({L"height", C::typeInteger, C::attrConstant, L"高さ", nullptr, 0, 1.0});
  AppendParameter({L"depth", C::typeInteger, C::attrConstant, L"奥行き", nullptr, 0, 1.0});
  AppendParameter({L"random_seek", C::typeInteger, C::attrConstant, L"乱数種", nullptr, 0, 1.0});
  AppendParameter({L"low_level", C::typeScalar, slider, L"カットオフ値", nullptr, 0, 1.0});
  AppendParameter({L"high_level", C::typeScalar, slider, L"飽和値", nullptr, 0, 1.0});
  AppendParameter({L"color_map0", C::typeColor, C::attrConstant, L"色[0]", nullptr, 0, 1.0});
  AppendParameter({L"alpha_fill0", C::typeScalar, slider, L"α値[0]", nullptr, 0, 1.0});
  AppendParameter({L"color_map1", C::typeColor, C::attrConstant, L"色[1]", nullptr, 0, 1.0});
  AppendParameter({L"color_pos1", C::typeScalar, slider, L"色[1]補完レベル", nullptr, 0, 1.0});
  AppendParameter({L"color_map2", C::typeColor, C::attrConstant, L"色[2]", nullptr, 0, 1.0});
  AppendParameter({L"color_pos2", C::typeScalar, slider, L"色[2]補完レベル", nullptr, 0, 1.0});
  AppendParameter({L"color_map3", C::typeColor, C::attrConstant, L"色[3]", nullptr, 0, 1.0});
  AppendParameter({L"alpha_fill3", C::typeScalar, slider, L"α値[3]", nullptr, 0, 1.0});
}

int32_t S3DRsrcImagePerlinProc::GetIntegerValue(int64_t index) {
  switch (index) {
    case indexWidth: return width_;
    case indexHeight: return height_;
    case indexDepth: return depth_;
    case indexRandomSeek: return seed_;
    default: return 0;
  }
}

// Sizes are clamped here, so the build never sees a zero or negative side: 0 becomes 1 and 20000
// becomes 16384. Any seed is accepted, and unknown indices are ignored.
void S3DRsrcImagePerlinProc::SetIntegerValue(int64_t index, int32_t value) {
  switch (index) {
    case indexWidth: width_ = std::clamp(value, 1, kMaxSide); break;
    case indexHeight: height_ = std::clamp(value, 1, kMaxSide); break;
    case indexDepth: depth_ = std::clamp(value, 1, kMaxDepth); break;
    case indexRandomSeek: seed_ = value; break;
    default: break;
  }
}

double S3DRsrcImagePerlinProc::GetRealValue(int64_t index) {
  switch (index) {
    case indexLowLevel: return low_;
    case indexHighLevel: return high_;
    case indexAlphaFill0: return alpha0_;
    case indexAlphaFill3: return alpha3_;
    case indexColorPos1: return pos1_;
    case indexColorPos2: return pos2_;
    default: return 0;
  }
}

// Values are stored without a range check; PixelAt and AlphaByte limit what comes out of them. The
// two colour positions are narrowed to float, so reading them back can differ slightly from what
// was set.
void S3DRsrcImagePerlinProc::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexLowLevel: low_ = value; break;
    case indexHighLevel: high_ = value; break;
    case indexAlphaFill0: alpha0_ = value; break;
    case indexAlphaFill3: alpha3_ = value; break;
    case indexColorPos1: pos1_ = static_cast<float>(value); break;
    case indexColorPos2: pos2_ = static_cast<float>(value); break;
    default: break;
  }
}

namespace {

// Colour indices are interleaved with alphas and positions, so each is mapped by hand; -1 marks an
// index that is no colour.
int ColourSlot(int64_t index) {
  switch (index) {
    case S3DRsrcImagePerlinProc::indexColorMap0: return 0;
    case S3DRsrcImagePerlinProc::indexColorMap1: return 1;
    case S3DRsrcImagePerlinProc::indexColorMap2: return 2;
    case S3DRsrcImagePerlinProc::indexColorMap3: return 3;
    default: return -1;
  }
}

uint32_t ColourByte(double component) {
  const double r = std::round(component);
  return static_cast<uint32_t>(std::clamp(std::isnan(r) ? 0.0 : r, 0.0, 255.0));
}

}  // namespace

S3DSceneComposer::Vector3 S3DRsrcImagePerlinProc::GetVectorValue(int64_t index) {
  Vector3 v;
  const int slot = ColourSlot(index);
  if (slot < 0) return v;
  v.v[0] = (colors_[slot] >> 16) & 0xFF;
  v.v[1] = (colors_[slot] >> 8) & 0xFF;
  v.v[2] = colors_[slot] & 0xFF;
  return v;
}

// Components run from 0 to 255 with red first: (255, 128, 0) is stored as 0xFF8000. The top byte
// stays zero, as the alpha is added only by GetBuiltColors.
void S3DRsrcImagePerlinProc::SetVectorValue(int64_t index, const Vector3 &value) {
  const int slot = ColourSlot(index);
  if (slot < 0) return;
  colors_[slot] = ColourByte(value.v[0]) << 16 | ColourByte(value.v[1]) << 8 | ColourByte(value.v[2]);
}

// Runs a 32-bit linear congruential generator that wraps on overflow and keeps bits 8 to 15 of
// each step. Entries may repeat, so this is no permutation. The second half copies the first,
// which lets Noise add two bytes and index without masking.
void S3DRsrcImagePerlinProc::MakeHashTable(int32_t table[512], uint32_t seed) {
  uint32_t r = (seed * 15813251u + 0xA394A567u) ^ seed;
  for (int i = 0; i < 256; ++i) {
    r = r * 251u + 9685387u;
    table[i] = table[i + 256] = static_cast<int32_t>((r >> 8) & 255);
  }
}

void S3DRsrcImagePerlinProc::GetBuiltColors(uint32_t colors[4]) const {
  // Only the outer alphas are parameters; the inner two lie at thirds between them. With 0 and 1
  // the four bytes become 0, 85, 170 and 255.
  const double a0 = alpha0_ * 255, a3 = alpha3_ * 255, d = (a3 - a0) / 3;
  const uint32_t alphas[4] = {AlphaByte(a0), AlphaByte(a0 + d), AlphaByte(a3 - d), AlphaByte(a3)};
  for (int k = 0; k < 4; ++k) colors[k] = (colors_[k] & 0xFFFFFF) | alphas[k] << 24;
}

uint32_t S3DRsrcImagePerlinProc::PixelAt(int32_t i, int32_t j, int32_t k, const int32_t table[512],
                                         const uint32_t colors[4]) const {
  float sum = 0;
  for (int o = 0; o < 6; ++o) {
    // Octave 0 has cells of 64 pixels and weight 1/2, octave 5 cells of 2 pixels and weight 1/64.
    // Each period is the image side counted in cells, so a width of 256 gives 4 cells in octave 0
    // and 128 in octave 5.
    const float f = 1.0f / static_cast<float>(64 >> o);
    const float w = 1.0f / static_cast<float>(2 << o);
    const int32_t shift = 6 - o;
    const int32_t period[3] = {std::max(1, width_ >> shift), std::max(1, height_ >> shift),
                               std::max(1, depth_ >> shift)};
    sum += w * Noise((i + 0.5f) * f, (j + 0.5f) * f, (k + 0.5f) * f, period, table);
  }
  // The six weights add up to 63/64 = 0.984375, and dividing by that brings the sum back to full
  // scale.
  const float v = sum / 0.984375f;
  const float q = Fade(v);
  const float low = static_cast<float>(low_);
  // Equal levels make the scale infinite, which turns the gradient into a hard threshold: noise
  // below the level gets colour 0 and noise above it colour 3.
  const float scale = static_cast<float>(1.0 / (high_ - low_));
  const float l = (q - low) * scale;
  // Picks the two colours around the level. A level exactly at pos1_ falls into the second band
  // with t = 0 and so gives colour 1 itself.
  int pair = 2;
  float t;
  if (l < pos1_) {
    pair = 0;
    t = l / pos1_;
  } else if (l < pos2_) {
    pair = 1;
    t = (l - pos1_) / (pos2_ - pos1_);
  } else {
    t = (l - pos2_) / (1 - pos2_);
  }
  // Equal levels or band positions give no fraction: clamped into [0, 1], NaN to 0.
  if (!(t > 0)) t = 0;
  if (t > 1) t = 1;
  // Weights are in 1/256 steps, so t = 0 and t = 1 reproduce a colour exactly. With t = 0.25, b is
  // 64 and a is 192, and a channel going from 0 to 128 becomes 32.
  const int32_t b = static_cast<int32_t>(static_cast<double>(t) * 256);
  const int32_t a = static_cast<int32_t>((1.0 - static_cast<double>(t)) * 256);
  const uint32_t c1 = colors[pair], c2 = colors[pair + 1];
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t x = (((c1 >> shift) & 0xFF) * a >> 8) + (((c2 >> shift) & 0xFF) * b >> 8);
    out |= std::min<uint32_t>(x, 255) << shift;
  }
  return out;
}

uint32_t S3DRsrcImagePerlinProc::BuildResource(BSLObject *&result, ResourceAssets &assets) {
  (void)assets;
  uint64_t flags = 0x20000;
  if (depth_ >= 2) flags |= 0x1000;
  // Stored before the image is created, so GetLastBufferFlags also tells the flags of a build that
  // failed.
  lastFlags_ = flags;
  MGLImage *image = NewImage(formatARGB, 32, static_cast<uint64_t>(width_), static_cast<uint64_t>(height_),
                             static_cast<uint64_t>(depth_), flags, static_cast<uint32_t>(depth_) * 33);
  if (image == nullptr) return 1;  // past the pixel budget
  uint32_t colors[4];
  GetBuiltColors(colors);
  int32_t table[512];
  MakeHashTable(table, static_cast<uint32_t>(seed_));
  for (int32_t k = 0; k < depth_; ++k) {
    image->SelectFrame(k, 0);
    MGLImageBufferInfo locked{};
    auto *bytes = static_cast<uint8_t *>(image->LockBuffer(&locked, lockWrite, nullptr));
    if (bytes == nullptr) continue;
    for (int32_t j = 0; j < height_; ++j) {
      // Rows are found through the pitch of the locked buffer, which need not equal width times 4.
      // The 64-bit product keeps large offsets from overflowing.
      uint8_t *row = bytes + static_cast<int64_t>(locked.pitchLine) * j;
      for (int32_t i = 0; i < width_; ++i) {
        const uint32_t pixel = PixelAt(i, j, k, table, colors);
        std::memcpy(row + static_cast<int64_t>(i) * 4, &pixel, 4);
      }
    }
    image->UnlockBuffer(lockWrite);
  }
  // The loop leaves the last slice selected; whoever receives the image starts at the first one.
  image->SelectFrame(0, 0);
  result = image;
  return 0;
}

}  // namespace MovenaGL
