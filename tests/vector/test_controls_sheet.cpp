// A sheet of every vector control in the states a user sees, written as a picture for a person
// to look at; the probes check that each control drew where it belongs.
#include "SVGPresetMenu.h"
#include "controls_test_support.h"

namespace controls_test {
namespace {

const IChannelBlend kNoBlend(BLEND_NONE, 1.0f);

IRECTResize Scaled(int x, int y, int w, int h) {
  return IRECTResize(IRECTp(x, RESIZE_SCALE), IRECTp(y, RESIZE_SCALE), IRECTp(w, RESIZE_SCALE),
                     IRECTp(h, RESIZE_SCALE));
}

SVG_NAtom* RoundRect(SVG_Layer* layer, IColor color, double radius) {
  SVG_NAtom* atom = new SVG_NAtom;
  atom->mKind = SVG_KIND_ROUND_RECT;
  atom->mColor = color;
  atom->mCornerRadius = radius;
  atom->mShadow = true;
  atom->mShadowY = 8;
  atom->mShadowOpacity = 25;
  layer->AddAtom(atom);
  return atom;
}

// No AddAtom here: CreateTextCairo already puts the atom into the layer, while RoundRect has to
// add its own.
SVG_NAtom* Text(SVG_Layer* layer, const char* text, int size, IColor color) {
  SVG_NAtom* atom = layer->CreateTextCairo(WDL_String(text), "", size, SVG_NAtom_Text::SVG_WEIGHT_BOLD,
                                           SVG_NAtom_Text::SVG_SLANT_NORMAL, SVG_NAtom_Text::SVG_HALIGN_CENTER,
                                           SVG_NAtom_Text::SVG_VALIGN_MIDDLE, SVG_NAtom_Text::SVG_QUALITY_DEFAULT);
  atom->mColor = color;
  return atom;
}

// A field: a rounded rectangle under a text, each frame its own text.
SVG_Element* Field(SVG_Element_List* scene, IColor fill, IColor ink, std::vector<const char*> texts, int size = 10) {
  SVG_Element* element = new SVG_Element;
  SVG_Layer* shape = new SVG_Layer;
  RoundRect(shape, fill, 30);
  element->AddLayer(shape);
  SVG_Layer* text = new SVG_Layer;
  // The shape layer has one atom, this one has one per text. Each layer clamps the frame to its
  // own atoms, so frame 1 of {"OFF", "ON"} draws the single rectangle under "ON".
  for (const char* t : texts) Text(text, t, size, ink);
  element->AddLayer(text);
  scene->Add(element);
  return element;
}

// A meter bar: a green-to-red gradient and a dark cover that shrinks upwards with the value,
// and its value text.
SVG_Element* Bar(SVG_Element_List* scene) {
  SVG_Element* element = new SVG_Element;
  SVG_Layer* back = new SVG_Layer;
  SVG_NAtom* gradient = new SVG_NAtom;
  gradient->mKind = SVG_KIND_ROUND_RECT;
  gradient->mGradient = true;
  gradient->mGradientHorizontal = false;
  gradient->mGradientStops.Add(new SVG_GradientStop{IColor(255, 40, 200, 60), 0.0});
  gradient->mGradientStops.Add(new SVG_GradientStop{IColor(255, 240, 220, 40), 0.75});
  gradient->mGradientStops.Add(new SVG_GradientStop{IColor(255, 230, 40, 30), 1.0});
  back->AddAtom(gradient);
  element->AddLayer(back);
  SVG_Layer* cover = new SVG_Layer;
  SVG_NAtom* shade = new SVG_NAtom;
  shade->mKind = SVG_KIND_ROUND_RECT;
  shade->mColor = IColor(255, 36, 36, 36);
  shade->mShapeScale = true;
  shade->mShapeScaleAnimate = true;
  shade->mShapeScalePivotY = -50;  // the top edge stays
  // The height falls from 100 to 0 percent as the value rises: at 0.2 the cover still hides the
  // upper 80 percent.
  shade->mShapeScaleY = 100;
  shade->mShapeScaleToY = 0;
  cover->AddAtom(shade);
  element->AddLayer(cover);
  // Added last to lie over the cover; the test fills in its text for each bar.
  SVG_Layer* label = new SVG_Layer;
  Text(label, "", 9, COLOR_WHITE);
  element->AddLayer(label);
  scene->Add(element);
  return element;
}

class ControlsSheet : public ControlsTest {};

TEST_F(ControlsSheet, EveryControlDrawsInItsPlace) {
  const IColor panel(255, 240, 145, 53), dark(255, 91, 88, 81), light(255, 239, 239, 239), ink(255, 96, 93, 86);
  Attach(new IPanelControlSVG(plug.get(), IRECTResize(0, 0, 616, 352), panel));

  IExtPresetMenu_SVG1* presets = Attach(new IExtPresetMenu_SVG1(
      plug.get(), Scaled(180, 4, 235, 23), Field(&scene, IColor(255, 33, 34, 35), IColor(255, 181, 185, 188), {""}, 16),
      Field(&scene, light, dark, {"<", "<"}, 20), Field(&scene, light, dark, {">", ">"}, 20), Scaled(208, 4, 179, 23),
      Scaled(180, 4, 23, 23), Scaled(392, 4, 23, 23), kFactoryPresets, kRescanCommand, kSaveDefaultCommand,
      plug->mProductFolder.Get(), "fxp", 20, &plug->mDefaultPreset));
  // Also restores gain -6 and mode 2, but not sync, which presets leave alone.
  plug->RestorePreset(2, true);  // a name that is shortened

  IMyPopupMenu_SVG1* mode =
      Attach(new IMyPopupMenu_SVG1(plug.get(), Scaled(12, 65, 46, 18), kMode, Field(&scene, light, ink, {""})));
  ISwitchControl_SVG1* sync = Attach(new ISwitchControl_SVG1(plug.get(), Scaled(64, 65, 34, 18), kSync, kNoBlend,
                                                             Field(&scene, light, ink, {"OFF", "ON"})));
  IParameterButton_SVG1* gain =
      Attach(new IParameterButton_SVG1(plug.get(), Scaled(104, 65, 46, 18), kGain, kNoBlend,
                                       Field(&scene, dark, IColor(255, 255, 255, 228), {""}, 11), kGain, 0, 4.0));
  ISVGClickControl* reset = Attach(new ISVGClickControl(plug.get(), Scaled(160, 60, 50, 28),
                                                        Field(&scene, light, dark, {"RESET", "RESET"}, 12), 30));
  std::vector<ISVGKnobControl*> bars;
  for (int c = 0; c < 6; ++c) {
    // Each bar needs an element of its own, because its value text is written into that element's
    // atom.
    bars.push_back(Attach(
        new ISVGKnobControl(plug.get(), Scaled(408 + 32 * c, 112, 16, 216), -1, kNoBlend, Bar(&scene), -1, 0, 4.0)));
  }
  ITextControl_SVG1* caption = Attach(new ITextControl_SVG1(
      plug.get(), Scaled(12, 100, 180, 30), Field(&scene, panel, COLOR_WHITE, {""}, 18), "Größe: -23.0 LUFS"));
  SVG_Element* led = FramesElement(&scene, {IColor(255, 80, 20, 20), IColor(255, 255, 40, 30)}, false);
  IBitmapControl_SVG1* over = Attach(new IBitmapControl_SVG1(plug.get(), Scaled(220, 65, 16, 16), led));
  ISVGResizeControl* grip =
      Attach(new ISVGResizeControl(plug.get(), Scaled(600, 336, 16, 16), Field(&scene, dark, dark, {""}), 40));
  graphics->ResizeUpdateControls(616, 352, 1.0, 1.0);

  mode->SetValueFromPlug(plug->GetParam(kMode)->GetNormalized());
  sync->SetValueFromPlug(1.0);
  // Replaces the preset's -6 without telling any control; the gain button has to take its text
  // from the parameter.
  plug->GetParam(kGain)->mValue = -6.5;
  // The LED is second from last because only the grip is attached after it; another control
  // attached behind it would shift this index. Value 1 selects the lit frame.
  graphics->SetControlFromPlug(graphics->GetNControls() - 2, 1.0);
  // The centre of the button. No release follows, so it is still pressed when drawn and checked.
  graphics->OnMouseDown(185, 74, &left);  // RESET held
  for (int c = 0; c < 6; ++c) {
    const double level = 0.2 + 0.15 * c;
    bars[c]->SetValueFromPlug(level);
    char text[16];
    // Spreads 0..1 over -60..12: the first bar's 0.2 reads -45.6, the last one's 0.95 reads 8.4.
    std::snprintf(text, sizeof(text), "%.1f", -60 + 72 * level);
    SVGTextAtom(bars[c]->mElement)->mText.Set(text);
  }
  Redraw();
  graphics->WritePNG("controls-sheet");

  EXPECT_EQ(At(300, 300), panel);
  // The 25 characters are shortened to the first 16 and three dots.
  EXPECT_STREQ(presets->mNameText.Get(), "A name of twenty...");
  EXPECT_STREQ(TextOf(mode->mElement), "EBU");
  EXPECT_STREQ(TextOf(gain->mElement), "-6.5");
  EXPECT_TRUE(reset->mPressed);
  EXPECT_STREQ(caption->mStr.Get(), "Größe: -23.0 LUFS");
  EXPECT_EQ(At(228, 73), IColor(255, 255, 40, 30));  // the lit LED
  EXPECT_EQ(At(608, 344), dark);
  // The first bar is covered down to 80 % of its height, the last to 5 %.
  EXPECT_EQ(At(416, 113 + 216 * 7 / 10), IColor(255, 36, 36, 36));
  // The bars span y 112 to 328. The first cover ends near 285, so 307 shows the gradient; the last
  // ends near 123, so 134 does too. The probes keep clear of the value text in the middle, near
  // 220.
  EXPECT_NE(At(416, 113 + 216 * 9 / 10), IColor(255, 36, 36, 36));
  EXPECT_NE(At(576, 113 + 216 / 10), IColor(255, 36, 36, 36));
  EXPECT_EQ(over->GetValue(), 1.0);
  EXPECT_EQ(grip->mDX, 0);
}

}  // namespace
}  // namespace controls_test
