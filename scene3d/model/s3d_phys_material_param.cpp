/*
 * Moves the fields between the struct and the attributes of one element. Reading and writing walk
 * the same table for the real values, so both use the same attribute names; the two flag words are
 * handled apart, as hexadecimal integers.
 */
#include "scene3d/model/s3d_phys_material_param.h"

#include "system/xml/s_xml_document.h"

namespace MovenaGL {

namespace {

struct RealField {
  const wchar_t *name;
  double S3DPhysMaterialParam::*field;
};

// A real field needs a row here to be read and written at all. The names are the stored form:
// after renaming one, elements written earlier no longer supply that field, and it keeps its
// present value.
constexpr RealField kReals[] = {
    {L"attenuation", &S3DPhysMaterialParam::attenuation},
    {L"shrinkable", &S3DPhysMaterialParam::shrinkable},
    {L"elasticity", &S3DPhysMaterialParam::elasticity},
    {L"min_stretch", &S3DPhysMaterialParam::min_stretch},
    {L"max_stretch", &S3DPhysMaterialParam::max_stretch},
    {L"hardness", &S3DPhysMaterialParam::hardness},
    {L"effect", &S3DPhysMaterialParam::effect},
    {L"limited_angle", &S3DPhysMaterialParam::limited_angle},
    {L"collision_radius", &S3DPhysMaterialParam::collision_radius},
    {L"frictional_resistance", &S3DPhysMaterialParam::frictional_resistance},
};

}  // namespace

void S3DPhysMaterialParam::ReadXML(const SSystem::SXMLDocument &element) {
  for (const RealField &real : kReals) this->*real.field = element.GetAttrReal(real.name, this->*real.field);
  // Flag words are 32 bits; wider text keeps its low bits.
  ex_flags1 = static_cast<uint32_t>(element.GetAttrHexInteger(L"ex_flags1", ex_flags1));
  ex_flags2 = static_cast<uint32_t>(element.GetAttrHexInteger(L"ex_flags2", ex_flags2));
}

void S3DPhysMaterialParam::WriteXML(SSystem::SXMLDocument &element) const {
  for (const RealField &real : kReals) element.SetAttrReal(real.name, this->*real.field);
  element.SetAttrHexInteger(L"ex_flags1", ex_flags1);
  element.SetAttrHexInteger(L"ex_flags2", ex_flags2);
}

}  // namespace MovenaGL
