/*
 * Holds the name tables that turn flag words and layer types into text and back. The material
 * reader looks names up in them, and the writer walks them from the top until the null name, so
 * both row order and the closing row matter.
 */
#include "common/movenagl/render/material/s3d_material_flags.h"

namespace MovenaGL {

using MaterialFlagName = SSystem::SXMLDocument::NameValueEntry;

// The first zero-valued row is the one written for 0, so no_shading must stay ahead of
// hint_of_unknown. The hint rows share two bits: 0x300000 is 0x100000 and 0x200000 together. Some
// rows, such as ray_shadowing, have no enumerator in S3DShadingFlag, so their number stands only
// here.
const MaterialFlagName kShadingFlagNames[] = {
    {L"no_shading", 0},
    {L"gouraud_shading", 0x2},
    {L"phong_shading", 0x4},
    {L"toon_shading", 0x8},
    {L"ray_shadowing", 0x10},
    {L"ray_reflecting", 0x20},
    {L"ray_refracting", 0x40},
    {L"texture_tiling", 0x100},
    {L"texture_triming", 0x200},
    {L"texture_smoothing", 0x400},
    {L"texture_dithering", 0x800},
    {L"texture_mapping", 0x1000},
    {L"environment_mapping", 0x2000},
    {L"global_environment_mapping", 0x4000},
    {L"normal_texture", 0x8000},
    {L"luminous_texture", 0x400000},
    {L"alpha_texture", 0x800000},
    {L"height_texture", 0x40000000},
    {L"refract_env_mapping", 0x4000000000},
    {L"specular_mapping", 0x8000000000},
    {L"global_ao_lightmap", 0x100000000000},
    {L"normalized_uv", 0x10000000000},
    {L"single_side", 0x10000},
    {L"no_zbuffer", 0x20000},
    {L"no_write_zbuffer", 0x40000},
    {L"offset_border", 0x80000},
    {L"surface_offset", 0x400000000},
    {L"hint_of_unknown", 0},
    {L"hint_of_full_alpha", 0x100000},
    {L"hint_of_alpha", 0x200000},
    {L"hint_of_half_alpha", 0x300000},
    {L"hint_no_z_soft", 0x200000000},
    {L"no_shadow_object", 0x1000000},
    {L"no_drop_shadow", 0x2000000},
    {L"no_reflect_object", 0x4000000},
    {L"global_reflect_object", 0x8000000},
    {L"no_fog_effect", 0x10000000},
    {L"vertex_alpha", 0x20000000},
    {L"blend_add", 0x800000000},
    {L"emisive_target", 0x1000000000},
    {L"no_offset_border", 0x2000000000},
    {L"no_color_effect", 0x20000000000},
    {L"app_extension1", 0x1000000000000},
    {L"app_extension2", 0x2000000000000},
    {L"app_extension3", 0x4000000000000},
    {L"app_extension4", 0x8000000000000},
    {nullptr, 0},
};

// No row has the value 0, so an empty set of these flags is written as empty text.
const MaterialFlagName kShadingExFlagNames[] = {
    {L"variety_shade", 1}, {L"back_diffusion", 2}, {L"specular_color", 4},
    {L"border_param", 8},  {L"back_light", 16},    {L"rim_light", 32},
    {nullptr, 0},
};

// Both diffusion and main stand for 0; the writer takes the first match, so main is understood
// only on reading.
const MaterialFlagName kTextureLayerTypeNames[] = {
    {L"diffusion", 0}, {L"main", 0},     {L"normal", 2},   {L"luminous", 3},
    {L"environment", 4}, {L"alpha", 5},  {L"height", 6},   {L"specular", 7},
    {L"global_ao", 8}, {nullptr, 0},
};

}  // namespace MovenaGL
