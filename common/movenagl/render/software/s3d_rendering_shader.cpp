/*
 * Computes a pair of packed colours for each vertex, one multiplying what lies below and one added
 * to it. SetLights and SetFog first reduce the scene settings to sums, tables and a scale, which
 * later calls only read. ComputeVertexColors then builds the starting pairs from the material and
 * any vertex colours and passes them to LightVertices, which applies light, opacity and fog in
 * that order, in place. Lights, normals and positions must share camera space, with the eye at the
 * origin.
 */
#include "common/movenagl/render/software/s3d_rendering_shader.h"

#include <algorithm>
#include <cmath>

#include "common/movenagl/render/material/s3d_material_flags.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DRenderingShader, "MovenaGL::S3DRenderingShader", BSLObject)

namespace {

// lroundf for the values the shader rounds: halves away from zero; a value that is not finite
// counts as 0 and a huge one is limited, so the integer sums below never overflow.
int64_t ShaderRound(float value) {
  if (!std::isfinite(value)) return 0;
  const double limited = std::clamp(static_cast<double>(value), -1073741824.0, 1073741824.0);
  // Adding a half with the value's own sign before cutting gives 2.5 to 3 and -2.5 to -3.
  return static_cast<int64_t>(std::trunc(limited + std::copysign(0.5, limited)));
}

float ShaderFinite(float value) { return std::isfinite(value) ? value : 0.0f; }

int32_t ShaderByte(uint32_t colour, int channel) { return static_cast<int32_t>((colour >> (8 * channel)) & 0xFF); }

uint32_t ShaderWithByte(uint32_t colour, int channel, int64_t value) {
  // Clamping keeps a sum or product that leaves the range from spilling into the neighbouring
  // channel.
  const uint32_t byte = static_cast<uint32_t>(std::clamp<int64_t>(value, 0, 255));
  return (colour & ~(0xFFu << (8 * channel))) | (byte << (8 * channel));
}

struct ShaderVector {
  float x, y, z;
};

ShaderVector ShaderUnit(float x, float y, float z) {
  const float length = std::sqrt(x * x + y * y + z * z);
  // A zero vector is returned as it is, since dividing by its length would give NaN.
  if (length == 0.0f || !std::isfinite(length)) return {x, y, z};
  return {x / length, y / length, z / length};
}

float ShaderDot(const ShaderVector &a, const ShaderVector &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The light colours in byte order of a pixel: blue, green, red.
void ShaderLightColour(const S3DRenderingShader::LightRecord &light, int32_t out[3]) {
  out[0] = light.blue;
  out[1] = light.green;
  out[2] = light.red;
}

bool ShaderLightingOn(const SurfaceAttribute &surface) { return (surface.flagsShading & 0xFF) != 0; }

}  // namespace

void S3DRenderingShader::SetFog(uint32_t colour, float fogNear, float fogFar) {
  // The top byte is dropped, so a fully fogged vertex gets 0 there.
  fogColour_ = colour & 0x00FFFFFF;
  fogNear_ = ShaderFinite(fogNear);
  // Uses fogNear_ after it has been cleaned of non-finite values. Near 100 and far 300 give 0.005,
  // so depth 200 is half fogged; equal distances give infinity, which becomes 0 and leaves the fog
  // without effect.
  fogScale_ = ShaderFinite(1.0f / (ShaderFinite(fogFar) - fogNear_));
}

void S3DRenderingShader::SetLights(const Light *entries, uint32_t count) {
  // Everything is emptied before the null test, so passing null entries switches all lights off.
  ambient_[0] = ambient_[1] = ambient_[2] = 0;
  vectorTable_.clear();
  positionalTable_.clear();
  if (entries == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) {
    const Light &entry = entries[i];
    const uint32_t kind = entry.typeLight & lightTypeMask;
    const int32_t red = ShaderByte(entry.rgbColor, 2), green = ShaderByte(entry.rgbColor, 1),
                  blue = ShaderByte(entry.rgbColor, 0);
    if (kind == lightTypeAmbient) {
      // The sums are not limited here and may pass 255 with several ambient lights.
      ambient_[0] += red;
      ambient_[1] += green;
      ambient_[2] += blue;
      continue;
    }
    // Lights of other kinds are dropped, so the two tables hold only kinds that LightVertices can
    // handle.
    if (kind != lightTypeVector && kind != lightTypePoint && kind != lightTypeSpot && kind != lightTypeFog) continue;
    LightRecord record{};
    for (int k = 0; k < 3; ++k) record.position[k] = ShaderFinite(entry.vecPosition[k]);
    const ShaderVector direction = ShaderUnit(ShaderFinite(entry.vecDirection[0]), ShaderFinite(entry.vecDirection[1]),
                                              ShaderFinite(entry.vecDirection[2]));
    record.direction[0] = direction.x;
    record.direction[1] = direction.y;
    record.direction[2] = direction.z;
    record.kind = static_cast<int32_t>(kind);
    const float brightness = ShaderFinite(entry.fpBrightness);
    if (kind == lightTypeVector) {
      record.brightness = brightness;
      // The brightness is worked into the colour here, and LightVertices does not apply it again
      // for this table. Red 200 at brightness 1.5 gives 300 and is limited to 256; only the upper
      // end is limited.
      record.red = static_cast<int32_t>(std::min<int64_t>(ShaderRound(static_cast<float>(red) * brightness), 256));
      record.green = static_cast<int32_t>(std::min<int64_t>(ShaderRound(static_cast<float>(green) * brightness), 256));
      record.blue = static_cast<int32_t>(std::min<int64_t>(ShaderRound(static_cast<float>(blue) * brightness), 256));
      vectorTable_.push_back(record);
      continue;
    }
    // A fog light keeps its own attenuation, angle and gradation; brightness 0 adds nothing.
    record.brightness = kind == lightTypeFog ? (brightness == 0.0f ? 0.0f : ShaderFinite(1.0f / brightness)) : brightness;
    record.attenuationPower = ShaderFinite(entry.fpAttenuationPower);
    record.angle = ShaderFinite(entry.fpAngle);
    record.gradation = ShaderFinite(entry.fpGradation);
    // The colour stays unscaled because the brightness is applied together with the distance,
    // which differs for each vertex.
    record.red = red;
    record.green = green;
    record.blue = blue;
    positionalTable_.push_back(record);
  }
}

void S3DRenderingShader::ComputeVertexColors(uint32_t *pairs, const SurfaceAttribute &surface,
                                             const MGLVector4 *normals, const MGLVector4 *positions,
                                             const uint32_t *vertexColours, uint32_t count) {
  if (pairs == nullptr) return;
  uint32_t base = 0, add = 0;
  for (int c = 0; c < 3; ++c) {
    // The shade colour is taken off here and added back by LightVertices, so the light level
    // blends between the two. With base 200 and shade 50 the stored 150 gives 150 + 50 = 200 at
    // level 256, and 50 at level 0.
    base = ShaderWithByte(base, c, ShaderByte(surface.colorBase.rgbMul, c) - ShaderByte(surface.colorShade.rgbMul, c));
    add = ShaderWithByte(add, c, ShaderByte(surface.colorBase.rgbAdd, c) - ShaderByte(surface.colorShade.rgbAdd, c));
  }
  // Given vertex colours combine with the material's colours whether or not the surface is lit,
  // as OpenGL draws them: an unlit mesh of white vertices in a coloured material shows the
  // material's colour (with the material's defaults the vertex colours come through unchanged,
  // and an unlit surface keeps their alpha bytes).
  const uint32_t keptAlpha = ShaderLightingOn(surface) ? 0 : 0xFF000000u;
  for (uint32_t i = 0; i < count; ++i) {
    if (vertexColours == nullptr) {
      pairs[2 * i] = base;
      pairs[2 * i + 1] = add;
      continue;
    }
    uint32_t b = vertexColours[2 * i] & keptAlpha, a = vertexColours[2 * i + 1] & keptAlpha;
    for (int c = 0; c < 3; ++c) {
      // Adding 1 makes a full channel exact: 255 becomes 256, and (256 * v) >> 8 is v. A channel
      // of 0 still gives 0, as (1 * v) >> 8 is 0 for a byte.
      const int64_t scale = ShaderByte(base, c) + 1;
      b = ShaderWithByte(b, c, (scale * ShaderByte(vertexColours[2 * i], c)) >> 8);
      a = ShaderWithByte(a, c, ((scale * ShaderByte(vertexColours[2 * i + 1], c)) >> 8) + ShaderByte(add, c));
    }
    // Both words are complete before either is stored, so the vertex colours may lie in the same
    // array as the pairs.
    pairs[2 * i] = b;
    pairs[2 * i + 1] = a;
  }
  LightVertices(surface, normals, positions, pairs, count);
}

void S3DRenderingShader::LightVertices(const SurfaceAttribute &surface, const MGLVector4 *normals,
                                       const MGLVector4 *positions, uint32_t *pairs, uint32_t count) {
  // Leaving here skips opacity and fog as well as the lights.
  if (!ShaderLightingOn(surface) || normals == nullptr || positions == nullptr || pairs == nullptr) return;
  const bool singleSided = (surface.flagsShading & shadingSingleSidePlane) != 0;
  const float kd = static_cast<float>(surface.nDiffusion) / 256.0f;
  const float ks = static_cast<float>(surface.nSpecular) / 256.0f;
  const uint32_t e0 = surface.colorShade.rgbMul, e1 = surface.colorShade.rgbAdd;
  const bool textured = (surface.flagsShading & shadingTextureMapping) != 0;
  const int32_t transparency = surface.nTransparency, edge = surface.nDeepness;
  // Without an edge value, a textured surface does not get its transparency through these colours.
  const bool opacity = (transparency != 0 && !textured) || edge != 0;
  for (uint32_t i = 0; i < count; ++i) {
    const ShaderVector n = ShaderUnit(normals[i].x, normals[i].y, normals[i].z);
    const ShaderVector p{positions[i].x, positions[i].y, positions[i].z};
    // The view vector runs from the eye to the vertex, so nv is negative when the normal turns
    // towards the viewer.
    const ShaderVector v = ShaderUnit(p.x, p.y, p.z);
    const float nv = ShaderDot(n, v);
    // Light directions point away from the light, so x < 0 means the light falls on the side of
    // the normal. Otherwise a single-sided surface gets nothing, while a two-sided one still
    // counts the light if the viewer sees its back (nv >= 0).
    auto facing = [&](float x) -> float {
      if (singleSided) return x < 0 ? -x : 0.0f;
      return (x < 0 || nv >= 0) ? std::fabs(x) : 0.0f;
    };
    // acc is a multiplier in which 256 leaves a colour unchanged, while spec is added to the
    // colour directly.
    int64_t acc[3], spec[3] = {0, 0, 0};
    // The scene's ambient light times the surface's ambient level, as OpenGL draws it; ambient_
    // is red, green, blue and the channels here are blue, green, red.
    for (int c = 0; c < 3; ++c) acc[c] = (int64_t{surface.nAmbient} * ambient_[2 - c] + 127) / 255;
    for (const LightRecord &light : vectorTable_) {
      const ShaderVector l{light.direction[0], light.direction[1], light.direction[2]};
      const float x = ShaderDot(n, l);
      const float f = facing(x);
      // A light that does not reach the visible side gives no highlight either.
      if (f == 0.0f) continue;
      int32_t colour[3];
      ShaderLightColour(light, colour);
      for (int c = 0; c < 3; ++c) acc[c] += ShaderRound(f * kd * static_cast<float>(colour[c]));
      if (ks == 0.0f) continue;
      // Mirrors the light direction at the surface. A negative product with the view vector means
      // the reflection heads back to the eye; its square shapes the highlight, so colour 200, y =
      // -0.5 and ks = 0.5 add 25.
      const ShaderVector r{l.x - 2 * x * n.x, l.y - 2 * x * n.y, l.z - 2 * x * n.z};
      const float y = ShaderDot(r, v);
      if (y < 0) {
        for (int c = 0; c < 3; ++c) spec[c] += ShaderRound(static_cast<float>(colour[c]) * y * y * ks);
      }
    }
    for (const LightRecord &light : positionalTable_) {
      ShaderVector d{p.x - light.position[0], p.y - light.position[1], p.z - light.position[2]};
      const float distance = std::sqrt(ShaderDot(d, d));
      // Skips a light sitting on the vertex, which would mean dividing by nearly zero. Written as
      // a negated test, it also skips a NaN distance.
      if (!(distance >= 1e-5f)) continue;
      d = {d.x / distance, d.y / distance, d.z / distance};
      // At distance 2, power 2 and brightness 4 this is 0.25 * 4 = 1.
      float att = std::pow(1.0f / distance, light.attenuationPower) * light.brightness;
      if (light.kind == lightTypeSpot) {
        const float c = light.direction[0] * d.x + light.direction[1] * d.y + light.direction[2] * d.z;
        // The angle is compared as a cosine: a larger c lies nearer the axis of the cone.
        if (!(c > light.angle)) continue;
        const float g = c - light.angle;
        // Fades in from the cone's edge: with angle 0.8 and gradation 0.1, c = 0.85 gives half
        // strength. g is above 0 here, so a gradation of 0 takes the branch without the division
        // and makes a hard edge.
        att = std::min(att, 1.0f) * (g <= light.gradation ? g / light.gradation : 1.0f);
      } else if (att > 1.0f) {
        // Tames strong light near the source: 2.25 becomes 1.5, and from 4 upwards it stays at 2.
        att = std::min(std::sqrt(att), 2.0f);
      }
      const float x = ShaderDot(n, d);
      const float f = facing(x);
      if (f == 0.0f) continue;
      int32_t colour[3];
      ShaderLightColour(light, colour);
      int64_t lit[3];
      for (int c = 0; c < 3; ++c) {
        lit[c] = ShaderRound(static_cast<float>(colour[c]) * att);
        acc[c] += ShaderRound(f * kd * static_cast<float>(lit[c]));
      }
      if (ks == 0.0f) continue;
      const ShaderVector r{d.x - 2 * x * n.x, d.y - 2 * x * n.y, d.z - 2 * x * n.z};
      const float y = ShaderDot(r, v);
      if (y < 0) {
        for (int c = 0; c < 3; ++c) spec[c] += ShaderRound(static_cast<float>(lit[c]) * y * y * ks);
      }
    }
    uint32_t base = pairs[2 * i], add = pairs[2 * i + 1];
    for (int c = 0; c < 3; ++c) {
      // The limit keeps the product with a colour byte well inside 64 bits, however many lights
      // were summed.
      const int64_t level = std::clamp<int64_t>(acc[c], -(int64_t{1} << 40), int64_t{1} << 40);
      const int64_t sp = std::clamp<int64_t>(spec[c], -(int64_t{1} << 40), int64_t{1} << 40);
      add = ShaderWithByte(add, c, ((ShaderByte(add, c) * level) >> 8) + sp + ShaderByte(e1, c));
      base = ShaderWithByte(base, c, ((ShaderByte(base, c) * level) >> 8) + ShaderByte(e0, c));
    }
    if (opacity) {
      // k is the opacity, 256 being solid. As it falls, add goes to 0 and base to 255, which lets
      // through what lies below: transparency 64 gives k = 192, add 200 becomes 150 and base 0
      // becomes 64.
      int64_t k = transparency < 0 ? 256 : (transparency > 256 ? 0 : 256 - transparency);
      if (edge != 0) {
        // Takes away most where the surface faces the viewer and nothing at its rim, where nv is
        // 0. With transparency 0 and edge 128, k is 129 face on and 256 at the rim; the final + 1
        // restores the full 256.
        k = std::min<int64_t>(std::max<int64_t>(k - ShaderRound(std::fabs(nv) * static_cast<float>(edge)), 0), 255) + 1;
      }
      for (int c = 0; c < 4; ++c) {
        add = ShaderWithByte(add, c, (ShaderByte(add, c) * k) >> 8);
        base = ShaderWithByte(base, c, 255 - (((255 - ShaderByte(base, c)) * k) >> 8));
      }
    }
    const float zFog = p.z - fogNear_;
    // Fog starts beyond fogNear_. Coming after opacity, full fog replaces even a transparent
    // surface's pair with the plain fog colour.
    if (fogEnabled_ && zFog > 0) {
      const float t = zFog * fogScale_;
      if (t >= 1.0f) {
        base = 0;
        add = fogColour_;
      } else {
        // w is the fog's share of 256. At t = 0.5 it is 128: base 200 drops to 100, and add 100
        // under fog 80 becomes 40 + 50 = 90.
        const int64_t w = std::clamp<int64_t>(ShaderRound(t * 256.0f), 0, 256);
        for (int c = 0; c < 4; ++c) {
          const int64_t b = ShaderByte(base, c), a = ShaderByte(add, c);
          base = ShaderWithByte(base, c, (b * (256 - w)) >> 8);
          add = ShaderWithByte(add, c, ((ShaderByte(fogColour_, c) * w) >> 8) + ((a * (256 - w)) >> 8));
        }
      }
    }
    pairs[2 * i] = base;
    pairs[2 * i + 1] = add;
  }
}

}  // namespace MovenaGL
