// Screen-space illumination, sampling pass: ambient occlusion and indirect light around each
// pixel from the first pass's depth, normal, emission, diffusion and specular images, and
// optionally from a second view mapped three ways. Output: indirect light in rgb, the visible
// fraction in alpha. Sample counts are capped at 256 (they come from scripts).
uniform sampler2D u_samplerDepth;
uniform sampler2D u_samplerNormal;
uniform sampler2D u_samplerEmission;
uniform sampler2D u_samplerDiffusion;
uniform sampler2D u_samplerSpecular;
uniform sampler2D u_sampler3WayComposed;
uniform sampler2D u_sampler3WayEmission;
uniform sampler2D u_sampler3WayDepth;
uniform highp mat4 u_mat4SamplePers;
uniform highp mat4 u_mat4Sample3WayPers;
uniform bool u_bWith3WayMapping;
uniform highp float u_fpReachAO;
uniform highp float u_fpReachAObyZ;
uniform int u_nAOSamplingCount;
uniform int u_nGISamplingCount;
uniform float u_fpDiffusionLuminousness;

highp float ssgiState;
highp vec3 ssgiP;
vec3 ssgiN;
vec3 ssgiR;
float ssgiSpecularPower;
highp float ssgiReach;
float ssgiOcclusion;
float ssgiVisible;
float ssgiDiffuseCount;
vec3 ssgiDiffuseSum;
float ssgiSpecularWeight;
vec3 ssgiSpecularSum;
vec3 ssgiReflectionSum;

void ssgiSeed(vec2 uv) {
  highp float a = fract(dot(uv, vec2(2.067390879775102, 12.451168662908249))) - 0.5;
  highp float a2 = a * a;
  highp float t = a * (6.182785114200511 + a2 * (-38.026512460676566 + a2 * 53.392573080032137));
  ssgiState = fract(t * 43758.5453);
}

float ssgiNext() {
  ssgiState = fract(ssgiState * 15.6875 + 9.23670482635498046875);
  return ssgiState;
}

float ssgiAttenuated(float q) { return (2.0 - 2.0 * sqrt(1.0 - ssgiNext())) * (q * 0.5); }

// The view-space position stored in a depth image at uv (xy taken from `at`).
highp vec3 ssgiPosition(sampler2D depth, highp mat4 m, vec2 uv, vec2 at) {
  highp float zd = TEX2D(depth, uv).r * 2.0 - 1.0;
  highp float z = (m[3][2] - m[3][3] * zd) / (m[2][3] * zd - m[2][2]);
  highp float w = m[2][3] * z + m[3][3];
  highp float x = ((at.x * 2.0 - 1.0) * w - m[3][0]) / m[0][0];
  highp float y = ((at.y * 2.0 - 1.0) * w - m[3][1]) / m[1][1];
  return vec3(x, y, z);
}

void ssgiAccumulate(vec3 dir, vec3 drawn, vec3 emission) {
  vec3 light = emission + (drawn - emission) * u_fpDiffusionLuminousness;
  float cd = dot(dir, ssgiN);
  float cr = dot(dir, ssgiR);
  if (cd > 0.01) {
    ssgiDiffuseCount += 1.0;
    ssgiDiffuseSum += light * cd;
    if (cr > 0.01) {
      float f = pow(cr, ssgiSpecularPower);
      ssgiSpecularWeight += f;
      ssgiSpecularSum += light * f;
      ssgiReflectionSum += drawn * f;
    }
  }
}

void ssgiScreenSample(highp vec3 s, vec2 p) {
  vec3 emission = TEX2D(u_samplerEmission, p).rgb;
  vec3 drawn = TEX2D(u_samplerMaterialTexture, p).rgb;
  ssgiAccumulate(normalize(s - ssgiP), drawn, emission);
}

void ssgiThreeWaySample(highp vec3 q) {
  highp float r = q.x * q.x + q.z * q.z;
  float way = 1.0;
  highp float c = r > 0.0 ? q.z / sqrt(r) : 1.0;
  highp float s = 0.0;
  highp vec3 t = q;
  if (c < 0.5) {
    way = q.x < 0.0 ? 0.0 : 2.0;
    c = -0.5;
    s = (way - 1.0) * 0.86602540378444;
    t.x = c * q.x - s * q.z;
    t.z = c * q.z + s * q.x;
  }
  highp vec4 h = u_mat4Sample3WayPers * vec4(t, 1.0);
  highp vec3 p = h.xyz * (0.5 / h.w) + 0.5;
  vec2 uv3 = vec2((way + clamp(p.x, 0.0, 1.0)) / 3.0, p.y);
  highp vec3 xs = ssgiPosition(u_sampler3WayDepth, u_mat4Sample3WayPers, uv3, p.xy);
  highp vec3 s3 = vec3(c * xs.x + s * xs.z, xs.y, c * xs.z - s * xs.x);
  highp vec3 delta = q - ssgiP;
  highp float len = length(delta);
  vec3 dir = len > 0.0 ? delta / len : vec3(0.0);
  if (len < ssgiReach) {
    float ao = (1.0 - len / ssgiReach) * dot(dir, ssgiN);
    ssgiOcclusion += ao;
    if (length(q) <= length(s3) * 1.001) {
      ssgiVisible += ao;
    } else {
      ssgiVisible += ao * min(1.0, abs(length(q) - length(s3)) * 0.25 / u_fpReachAO);
    }
  }
  ssgiAccumulate(dir, TEX2D(u_sampler3WayComposed, uv3).rgb, TEX2D(u_sampler3WayEmission, uv3).rgb);
}

void main() {
  vec2 uv = v_vTextureCoord * u_vMaterialTextureScale + u_vMaterialTextureBase;
  ssgiSeed(uv);
  ssgiP = ssgiPosition(u_samplerDepth, u_mat4SamplePers, uv, uv);
  ssgiN = normalize(TEX2D(u_samplerNormal, uv).rgb * 2.0 - 1.0);
  vec3 v = normalize(ssgiP);
  if (dot(ssgiN, v) > 0.0) ssgiN = -ssgiN;
  ssgiReach = min(ssgiP.z * u_fpReachAObyZ, u_fpReachAO + ssgiP.z * 0.05);
  ssgiR = v - ssgiN * (dot(v, ssgiN) * 2.0);
  vec3 diffusion = TEX2D(u_samplerDiffusion, uv).rgb;
  vec3 emission = TEX2D(u_samplerEmission, uv).rgb;
  vec3 specular = TEX2D(u_samplerSpecular, uv).rgb;
  ssgiSpecularPower = 1.0 / max(specular.z, 0.00390625);
  ssgiOcclusion = 0.0;
  ssgiVisible = 0.0;
  ssgiDiffuseCount = 0.0;
  ssgiDiffuseSum = vec3(0.0);
  ssgiSpecularWeight = 0.0;
  ssgiSpecularSum = vec3(0.0);
  ssgiReflectionSum = vec3(0.0);
  vec3 x = abs(ssgiN.x) < abs(ssgiN.y) ? cross(ssgiN, vec3(1.0, 0.0, 0.0)) : cross(ssgiN, vec3(0.0, 1.0, 0.0));
  vec3 y = cross(ssgiN, x);

  int aoCount = min(u_nAOSamplingCount, 256);
  for (int i = 0; i < aoCount; i++) {
    float r = ssgiAttenuated(0.99) + 0.01;
    float c = ssgiAttenuated(1.0);
    float s = sqrt(max(1.0 - c * c, 0.0));
    float px = ssgiNext() * 2.0 - 1.0;
    float py = ssgiNext() * 2.0 - 1.0;
    float d = ssgiReach * r * c / max(sqrt(px * px + py * py), 1.0e-6);
    float ao = (1.0 - r) * s;
    highp vec3 q = ssgiP + ssgiN * (ssgiReach * r * s) + x * (px * d) + y * (py * d);
    highp vec4 h = u_mat4SamplePers * vec4(q, 1.0);
    highp vec3 p = h.xyz * (0.5 / h.w) + 0.5;
    if (!u_bWith3WayMapping || (q.z > 0.0 && abs(p.x - 0.5) <= 0.5 && abs(p.y - 0.5) <= 0.5)) {
      highp vec3 sp = ssgiPosition(u_samplerDepth, u_mat4SamplePers, p.xy, p.xy);
      ssgiOcclusion += ao;
      if (q.z <= 0.0 || q.z <= sp.z * 1.001) {
        ssgiVisible += ao;
      } else {
        ssgiVisible += ao * min(1.0, abs(q.z - sp.z) * 0.25 / u_fpReachAO);
      }
      ssgiScreenSample(sp, p.xy);
    } else {
      ssgiThreeWaySample(q);
    }
  }

  highp float g = u_bWith3WayMapping ? ssgiP.z * 2.0 : ssgiP.z;
  int giCount = min(u_nGISamplingCount, 256);
  for (int i = 0; i < giCount; i++) {
    float r = ssgiNext() * 0.99 + 0.01;
    float c = ssgiAttenuated(0.5);
    float s = sqrt(max(1.0 - c * c, 0.0));
    float px = (ssgiNext() * 2.0 - 1.0) * 0.99;
    float d = g * r * c;
    highp vec3 q = ssgiP + ssgiR * (g * r * s) + ssgiN * (px * d);
    highp vec4 h = u_mat4SamplePers * vec4(q, 1.0);
    highp vec3 p = h.xyz * (0.5 / h.w) + 0.5;
    if (!u_bWith3WayMapping) {
      ssgiScreenSample(ssgiPosition(u_samplerDepth, u_mat4SamplePers, p.xy, p.xy), p.xy);
    } else {
      ssgiThreeWaySample(q);
    }
  }

  float occlusion = max(ssgiOcclusion, 0.001);
  float count = max(ssgiDiffuseCount, 0.001);
  float weight = max(ssgiSpecularWeight, 0.001);
  float ao = ssgiVisible / occlusion;
  vec3 light = ssgiDiffuseSum * diffusion / count + ssgiSpecularSum * (specular.x / weight) +
               ssgiReflectionSum * (specular.y / weight);
  light = max(light - emission, vec3(0.0));
  write_frag1(vec4(light, ao));
}
