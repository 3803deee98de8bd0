// A program that draws one lit triangle through a render context and prints two pixels: its
// screen corners (2, 2), (14, 2), (2, 14) at depth 8, facing the camera, in a material lit by
// one directional light along +z or -z. The render context is made by the expression given.
#pragma once

#include <cstdint>
#include <string>

namespace sorvath_render_test {

// What the vertex buffer programs start with: a buffer, a primitive-buffer object and helpers.
inline std::string Program(const std::string &body) {
  return "void out(String s) { Console.print(s + \" \"); }"
         "String name(Exception e) { return e.getClass().toString(); }"
         "RuxalTez4.VertexBuffer vb = new RuxalTez4.VertexBuffer();"
         "RuxalTez4.VertexBuffer.PrimitiveBuffer pb = new RuxalTez4.VertexBuffer.PrimitiveBuffer();" +
         body;
}

// draw: the call that records the buffer into rc.
// colours: the statement giving vertex i its colour pair in c (multiplier, then addend).
inline std::string LitTriangle(const char *lightZ, const char *draw, const char *renderer = "dev.newRenderer()",
                               const char *colours = "c[i * 2] = 0; c[i * 2 + 1] = 0xFF00FF00;") {
  return std::string(
             "RuxalTez4.SoftwareRenderDevice dev = new RuxalTez4.SoftwareRenderDevice();"
             "RuxalTez4.RenderContext rc = " + std::string(renderer) + ";"
             "RuxalTez4.Image img = new RuxalTez4.Image(); img.createImage(16, 16, RuxalTez4.Image.formatARGB, 32);"
             "rc.attachTargetImage(img); rc.fillClearTarget(0xFF000000);"
             "float* scr = new float[3]; scr[0] = 8; scr[1] = 8; scr[2] = 8; rc.setProjectionScreen(scr, 1.0, 1.0);"
             "double* m = new double[9]; m[0] = 1; m[4] = 1; m[8] = 1; rc.setCamera(m, new double[3]);"
             "RuxalTez4.RenderContext.Light* lights = new RuxalTez4.RenderContext.Light[1];"
             "lights[0].typeLight = RuxalTez4.RenderContext.lightTypeVector; lights[0].rgbColor = 0xFFFFFF;"
             "lights[0].fpBrightness = 1.0; lights[0].vecDirection.z = ") +
         lightZ +
         "; rc.setLightEntries(lights, 1);"
         // Gouraud shading, full diffusion.
         "RuxalTez4.Material mat = new RuxalTez4.Material(); ulong* flags = (ulong*) mat.faceAttr(); flags[0] = 2;"
         "int* levels = (int*) mat.faceAttr(); levels[7] = 256; mat.updateBuffer();"
         "out(\"\" + vb.allocatePrimitiveBuffer(pb, RuxalTez4.RenderBuffer.primitiveTriangle, 3, 3));"
         "float* p = (float*) pb.pvVertex; float* n = (float*) pb.pvNormal; uint* c = (uint*) pb.pColor;"
         "uint* ix = (uint*) pb.pIndexedList;"
         "p[0] = -6.0; p[1] = -6.0; p[4] = 6; p[5] = -6.0; p[8] = -6.0; p[9] = 6;"
         "for (int i = 0; i < 3; i++) { p[i * 4 + 2] = 8; n[i * 4 + 2] = -1.0; ix[i] = i; " + colours + " }"
         "out(\"\" + vb.addPrimitiveBuffer(mat, 0, RuxalTez4.RenderBuffer.primitiveTriangle, pb, 3, 3));"
         // The context draws the buffer when the pass ends: the script's reference may be gone by then.
         "out(\"\" + rc.begin3DRenderer() + " + std::string(draw) + "); vb = null; out(\"\" + rc.end3DRenderer() + rc.finish());"
         "uint* px = new uint[1]; img.getPixelARGB(px, 4, 4); out(\"\" + px[0]);"
         "img.getPixelARGB(px, 13, 13); out(\"\" + px[0]);";
}

struct Pixels {
  uint32_t inside = 0, outside = 0;
};

// The two pixels after the program's checks "1 1 11 11 "; false when those differ.
inline bool ReadPixels(const std::string &out, Pixels &pixels) {
  const std::string prefix = "1 1 11 11 ";
  if (out.rfind(prefix, 0) != 0) return false;
  size_t used = 0;
  const std::string rest = out.substr(prefix.size());
  pixels.inside = static_cast<uint32_t>(std::stoul(rest, &used));
  pixels.outside = static_cast<uint32_t>(std::stoul(rest.substr(used)));
  return true;
}

inline uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

}  // namespace sorvath_render_test
