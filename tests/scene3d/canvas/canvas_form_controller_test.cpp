// The canvas form controller: the basic form it builds from the composer's form resource, the
// read-only size parameters, and the pointer events that reach the form's items.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/movenaglx/sprite/form/mglx_basic_form.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_item.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_parser.h"
#include "scene3d/items/canvas/s3d_canvas_form_controller.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_parser_error_interface.h"
#include "tests/scene3d/canvas/canvas_test_support.h"

namespace {

using MovenaGL::MGLBasicForm;
using MovenaGL::S3DCanvasBasicFormController;
using MovenaGL::S3DCanvasSerializer;
using MovenaGL::S3DSceneComposer;
using F = S3DCanvasBasicFormController;

// Hands the parser one image for the button's states.
class FormImages : public MovenaGL::MGLResourceProducer {
 public:
  FormImages() { scene_test::MakeImage(green, 32, 16); }
  SSystem::SObject *GetResource(const wchar_t *name) override {
    // Names other than "green" give null. The image stays a member of this object, so the producer
    // has to live as long as the forms that use it.
    return std::wcscmp(name, L"green") == 0 ? static_cast<SSystem::SObject *>(&green) : nullptr;
  }
  MovenaGL::MGLImage green;
};

// The button's set has a picture for the normal state only. The second, empty form is there so
// that the list of form ids has more than one entry.
const char kFormDocument[] =
    "<tez4_basic_form><resources><image id='green'/></resources>"
    "<image_sets><image_set id='button'><image ref_id='green' frame_id='normal'/></image_set></image_sets>"
    "<forms><form id='main' x='7' y='9' width='64' height='40'>"
    "<button id='ok' imgset='button' x='8' y='4'/></form><form id='other'/></forms></tez4_basic_form>";

class CanvasForm : public canvas_test::CanvasTest {
 protected:
  void SetUp() override {
    CanvasTest::SetUp();
    // Registered before any canvas is built, so forms that name "ui" in their XML find it at once.
    AddFormResource(L"ui");
  }

  // Registers a "basic_form" resource of that name holding the forms of kFormDocument.
  void AddFormResource(const wchar_t *name) {
    SSystem::SXMLDocument document;
    std::string bytes = kFormDocument;
    SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
    SSystem::SParserErrorInterface quiet;
    // The assertions leave this helper early on failure, which is why it returns nothing. A
    // document that couldn't be read never gets registered.
    ASSERT_EQ(document.ReadDocument(&file, &quiet, -1), 0);
    auto *parser = new MovenaGL::MGLBasicFormParser;
    ASSERT_EQ(parser->LoadDocument(&document, &images), 0);
    composer->GetResourceAssets().SetResource(
        name, new S3DSceneComposer::ResourceContainer(
                   new SSystem::SSmartObject(static_cast<BSLObject *>(parser->DynamicCast(&BSLObject::kClassRecord))),
                   L"basic_form", nullptr, nullptr, nullptr));
  }

  // Expects the form controller to be the canvas's first one, as in the XML of these tests, and
  // answers null for a missing canvas or another kind of controller.
  S3DCanvasBasicFormController *FormOf(S3DCanvasSerializer *canvas) {
    if (canvas == nullptr || canvas->GetControllerCount() == 0) return nullptr;
    return BSLCast<S3DCanvasBasicFormController>(static_cast<BSLObject *>(canvas->GetControllerAt(0)));
  }

  FormImages images;
};

TEST_F(CanvasForm, TheFormIsBuiltOnceBothTheResourceAndTheFormIdAreSet) {
  S3DCanvasSerializer *canvas =
      BuildCanvas("<canvas id=\"c\"><controllers><canvas_form id=\"f\"/></controllers></canvas>");
  S3DCanvasBasicFormController *form = FormOf(canvas);
  ASSERT_NE(form, nullptr);
  EXPECT_NE(form->GetFlags() & 0x20, 0u);
  form->SetStringValue(F::indexFormId, L"main");
  // The id alone builds nothing, and the size reads 0 while there is no form. Setting the resource
  // name completes the pair and builds the form within that call.
  EXPECT_EQ(form->GetForm(), nullptr);
  EXPECT_EQ(form->GetIntegerValue(F::indexFormWidth), 0);
  form->SetStringValue(F::indexFormResource, L"ui");
  ASSERT_NE(form->GetForm(), nullptr);
  EXPECT_EQ(form->GetForm()->GetItemCount(), 1u);
  EXPECT_EQ(form->GetIntegerValue(F::indexFormX), 7);
  EXPECT_EQ(form->GetIntegerValue(F::indexFormY), 9);
  EXPECT_EQ(form->GetIntegerValue(F::indexFormWidth), 64);
  EXPECT_EQ(form->GetIntegerValue(F::indexFormHeight), 40);
  // The write is accepted without effect, because the value comes from the form itself.
  form->SetIntegerValue(F::indexFormWidth, 3);
  EXPECT_EQ(form->GetIntegerValue(F::indexFormWidth), 64);

  SSystem::SStringArray ids;
  // The choices are read from the chosen resource, which holds "main" and "other".
  ASSERT_TRUE(form->ListValueChoices(F::indexFormId, ids));
  EXPECT_EQ(ids.count, 2u);

  // The editor command moves the controller to the form's own place.
  form->SetBooleanValue(F::indexRefPosition, false);
  EXPECT_EQ(form->GetPosition()[0], 7);
  EXPECT_EQ(form->GetPosition()[1], 9);

  // The scene file holds the two names and none of the read-only values.
  SSystem::SXMLDocument element;
  // Only what is needed to build the form again is written. Saved sizes would merely repeat the
  // resource, and the command has no state to keep.
  ASSERT_EQ(canvas->WriteXML(nullptr, element, false), 0u);
  const std::string text = composer_test::XmlText(element);
  EXPECT_NE(text.find("form_rsrc"), std::string::npos) << text;
  for (const char *absent : {"form_width", "form_x", "form_height", "cmd_ref_pos"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in " << text;

  // An unknown resource leaves it without a form.
  form->SetStringValue(F::indexFormResource, L"none");
  EXPECT_EQ(form->GetForm(), nullptr);
  EXPECT_FALSE(form->HitTest(10, 6));
}

// A resource that arrives after the names were set is found when the composer asks for
// re-resolution (request bit 0), not on an ordinary collection.
TEST_F(CanvasForm, ReResolutionBuildsAFormWhoseResourceCameLater) {
  S3DCanvasSerializer *canvas = BuildCanvas(
      "<canvas id=\"c\"><controllers><canvas_form id=\"f\"><form_rsrc value=\"late\"/><form_id value=\"main\"/>"
      "</canvas_form></controllers></canvas>");
  S3DCanvasBasicFormController *form = FormOf(canvas);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetForm(), nullptr);
  // Registering the resource doesn't inform the controller; its form stays missing until it is
  // asked to look again.
  AddFormResource(L"late");
  // The value 2 sets bit 1 only, so the lookup is skipped. The call with 1 sets bit 0 and builds
  // the form from the names kept since loading.
  form->CollectSequenceFlags(0, nullptr, 2);
  EXPECT_EQ(form->GetForm(), nullptr) << "without bit 0 nothing is looked up again";
  form->CollectSequenceFlags(0, nullptr, 1);
  ASSERT_NE(form->GetForm(), nullptr);
  EXPECT_EQ(form->GetIntegerValue(F::indexFormWidth), 64);
}

TEST_F(CanvasForm, AnAlmostTransparentFormIsNotDrawnButStillTakesThePointer) {
  S3DCanvasSerializer *canvas = BuildCanvas(
      "<canvas id=\"c\"><controllers><canvas_form id=\"f\"><form_rsrc value=\"ui\"/><form_id value=\"main\"/>"
      "</canvas_form></controllers></canvas>");
  S3DCanvasBasicFormController *form = FormOf(canvas);
  ASSERT_NE(form, nullptr);
  ASSERT_NE(form->GetForm(), nullptr);
  const struct {
    double transparency;
    uint32_t drawn;
    // Drawing and hit testing have separate limits. 0.9985 * 256 is 255.6, which comes out as
    // fully transparent and isn't drawn, but the pointer is turned away only from 0.999 on.
    bool hit;
  } rows[] = {{0, 1, true}, {0.9985, 0, true}, {0.999, 0, false}};
  for (const auto &row : rows) {
    form->SetRealValue(F::indexTransparency, row.transparency);
    MovenaGL::MGLDrawImageParamList list;
    canvas->BuildFormDrawList(&list);
    EXPECT_EQ(list.GetCount(), row.drawn) << row.transparency;
    // The button starts at (8, 4), so (10, 6) lies on it. The form's own place (7, 9) isn't added;
    // otherwise the point would be above the form.
    EXPECT_EQ(form->HitTest(10, 6), row.hit) << row.transparency;
    EXPECT_EQ(canvas->IsHitSprite(10, 6), row.hit) << row.transparency;
  }
  EXPECT_FALSE(form->HitTest(100, 6));

  // A press and a release through the canvas reach the button in turn.
  form->SetRealValue(F::indexTransparency, 0);
  // The cast relies on "ok" being declared as a button in the document.
  auto *button = static_cast<MGLBasicForm::Button *>(form->GetForm()->FindItem(L"ok"));
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(canvas->OnButtonDown(10, 6, 0));
  EXPECT_TRUE(button->pushing);
  // The click is counted on the press already, before the release.
  EXPECT_EQ(button->clickCount, 1u);
  EXPECT_TRUE(canvas->OnButtonUp(10, 6, 0));
  EXPECT_FALSE(button->pushing);
  // Nothing is checked afterwards: the call only has to return with null arguments while a form is
  // present.
  form->PrepareFrame(nullptr, nullptr, 16);
}

}  // namespace
