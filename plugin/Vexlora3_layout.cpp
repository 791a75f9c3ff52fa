// The editor's 177 controls on the unscaled 616 x 352 editor, attached in a fixed order so that
// each keeps its index. The tables below are the layout; the code only walks them.
#include <iterator>

#include "IGraphics.h"
#include "SVGControls.h"
#include "SVGPresetMenu.h"
#include "Vexlora3.h"

namespace {

// Decides which index list a control joins when attached. ApplyGUI hides and shows the kRMS and
// kEBU lists; kAlways controls join neither and are left alone.
enum EGroup { kAlways, kRMS, kEBU };

// Resize can move the buffer, so the new element is written through the pointer it returns, not
// through one fetched earlier.
void Append(WDL_TypedBuf<int>* list, int value) {
  const int n = list->GetSize();
  list->Resize(n + 1)[n] = value;
}

// Every value scales with the editor unless the row anchors it otherwise.
IRECTResize Scaled(int x, int y, int w, int h) {
  // All four values follow the scale: at 2.0 a tile at 10, 98 sized 130 x 106 lies at 20, 196 and
  // measures 260 x 212.
  return IRECTResize(IRECTp(x, RESIZE_SCALE), IRECTp(y, RESIZE_SCALE), IRECTp(w, RESIZE_SCALE),
                     IRECTp(h, RESIZE_SCALE));
}

// The branding: the product title, the tagline and the maker's name in two colours.
const char* const kProductTitle = "Vexlora3";
const char* const kTagline[] = {"LEVEL &", "LOUDNESS", "METER"};
const char* const kMakerFirst = "Ke";
// Drawn at a fixed x of 32 that is not measured from the first part, so a longer first part would
// run into it.
const char* const kMakerSecond = "stravond";

const int kFactoryPresets = 17;
const int kMaxShownPresetName = 20;

// One column of a settings row: its labels (one or two lines) and the control they name.
enum ESettingKind { kPopup, kSwitch, kButton };
// Label and control have their own x and width because they can differ: the RMS window label spans
// 371 to 429 and its button 377 to 423, both centred on 400.
struct SettingColumn {
  EGroup group;
  const char* upper;
  const char* lower;  // null for a one-line label
  int labelX, labelW;
  ESettingKind kind;
  int controlX, controlW;
  int element;
  int param;
};

// clang-format off
const SettingColumn kTopRow[] = {
  {kAlways, "MODE",   nullptr,  12, 34, kPopup,  12, 34, 23, PARAM_METER_TYPE},
  {kAlways, "SYNC",   nullptr,  52, 34, kSwitch, 52, 34, 21, PARAM_SYNC},
  {kAlways, "WRITE",  "AUTO.",  91, 34, kSwitch, 91, 34, 21, PARAM_WRITE_AUTOMATION},
};
// The two groups reuse the same places, for example x 130 for both channel configurations. That
// works because ApplyGUI shows at most one group at a time.
const SettingColumn kSettingRows[] = {
  {kRMS, "CH.",    "CONFIG", 130, 46, kPopup,  130, 46, 24, PARAM_RMS_CHANNEL_CONFIG},
  {kRMS, "GAIN",   nullptr,  181, 46, kButton, 181, 46, 22, PARAM_RMS_GAIN},
  {kRMS, "REF",    "LEVEL",  232, 46, kButton, 232, 46, 22, PARAM_RMS_REF_LEVEL},
  {kRMS, "OFF",    "SET",    283, 34, kSwitch, 283, 34, 21, PARAM_RMS_OFFSET},
  {kRMS, "RMS",    "MODE",   322, 46, kPopup,  322, 46, 25, PARAM_RMS_METER_MODE},
  {kRMS, "RMS",    "WINDOW", 371, 58, kButton, 377, 46, 22, PARAM_RMS_WINDOW},
  {kRMS, "WEIGHT", "FILTER", 429, 64, kPopup,  429, 64, 26, PARAM_RMS_WEIGHTING},
  {kEBU, "CH.",    "CONFIG", 130, 46, kPopup,  130, 46, 24, PARAM_EBU_CHANNEL_CONFIG},
  {kEBU, "GAIN",   nullptr,  181, 46, kButton, 181, 46, 22, PARAM_EBU_GAIN},
  {kEBU, "REF",    "LEVEL",  232, 46, kButton, 232, 46, 22, PARAM_EBU_REF_LEVEL},
  {kEBU, "OFF",    "SET",    283, 34, kSwitch, 283, 34, 21, PARAM_EBU_OFFSET},
};
// clang-format on
const int kSettingLabelElement = 20;

// One readout tile: a panel, two title lines, the value, its unit and, where the reading can
// calibrate a gain, a click spot.
struct Tile {
  // The member pointers at the end of a row name the fields that receive the indices of its value
  // and unit controls, so a new tile needs its own pair of fields in the class.
  EGroup group;
  int x, y, w;
  int panelElement;
  const char* title1;
  const char* title2;
  const char* unit;
  int command;  // -1: no click spot
  int Vexlora3::*value;
  int Vexlora3::*unitControl;
};

// clang-format off
const Tile kTiles[] = {
  {kRMS, 10,  98,  130, 30, "RMS",        "Integrated",    "dBFS", CMD_MATCH_RMS_IL,       &Vexlora3::mRMSILControl,      &Vexlora3::mRMSILUnitControl},
  {kRMS, 130, 98,  130, 34, "RMS",        "Momentary",     "dBFS", -1,                     &Vexlora3::mRMSMLControl,      &Vexlora3::mRMSMLUnitControl},
  {kRMS, 250, 98,  130, 30, "RMS",        "Momentary Max", "dBFS", CMD_MATCH_RMS_ML_MAX,   &Vexlora3::mRMSMLMaxControl,   &Vexlora3::mRMSMLMaxUnitControl},
  {kRMS, 10,  208, 130, 34, "Peak",       "Max",           "dBFS", CMD_MATCH_RMS_PEAK_MAX, &Vexlora3::mRMSPeakMaxControl, &Vexlora3::mRMSPeakMaxUnitControl},
  {kRMS, 130, 208, 130, 30, "True Peak",  "Max",           "dBTP", CMD_MATCH_RMS_TP_MAX,   &Vexlora3::mRMSTPMaxControl,   &Vexlora3::mRMSTPMaxUnitControl},
  {kRMS, 250, 208, 130, 34, " ",          "PILR",          "dB",   -1,                     &Vexlora3::mRMSCrestControl,   &Vexlora3::mRMSCrestUnitControl},
  {kEBU, 10,  98,  130, 30, "Integrated", "Loudness",      "LUFS", CMD_MATCH_EBU_IL,       &Vexlora3::mEBUILControl,      &Vexlora3::mEBUILUnitControl},
  {kEBU, 130, 98,  130, 34, "Short-Term", "Loudness",      "LUFS", -1,                     &Vexlora3::mEBUSLControl,      &Vexlora3::mEBUSLUnitControl},
  {kEBU, 250, 98,  130, 30, "Short-Term", "Loudness Max",  "LUFS", CMD_MATCH_EBU_SL_MAX,   &Vexlora3::mEBUSLMaxControl,   &Vexlora3::mEBUSLMaxUnitControl},
  {kEBU, 10,  208, 98,  34, "Momentary",  "Loudness",      "LUFS", -1,                     &Vexlora3::mEBUMLControl,      &Vexlora3::mEBUMLUnitControl},
  {kEBU, 100, 208, 98,  30, "Momentary",  "Loudness Max",  "LUFS", CMD_MATCH_EBU_ML_MAX,   &Vexlora3::mEBUMLMaxControl,   &Vexlora3::mEBUMLMaxUnitControl},
  {kEBU, 190, 208, 98,  34, "True Peak",  "Max",           "dBTP", CMD_MATCH_EBU_TP_MAX,   &Vexlora3::mEBUTPMaxControl,   &Vexlora3::mEBUTPMaxUnitControl},
  {kEBU, 280, 208, 98,  30, "Loudness",   "Range",         "LU",   -1,                     &Vexlora3::mEBULRAControl,     &Vexlora3::mEBULRAUnitControl},
};
// clang-format on
const int kWideTile = 130;

// The readouts start at the floor.
const char* const kInitialValue = "-144.0";

// The bar area: scale marks from +12 down to -48 dB (written without sign), channel labels.
const char* const kScaleMarks[] = {"12", "0", "12", "24", "36", "48"};
// Starting labels only; ApplyGUI replaces them to suit the meter type and, for EBU, the channel
// configuration.
const char* const kChannelLabels[] = {"L", "R", "3", "4", "5", "6"};

}  // namespace

// Status 0 builds the scene's controls and then sizes them; status 1 only sizes them. Indices
// handed out while building are stored in members and lists that the refresh code later passes to
// GetControl, so a new control shifts the index of each one attached after it.
void Vexlora3::InitControls(IGraphics* graphics, int status) {
  if (status != 0 && status != 1) return;
  if (status == 0 && graphics) {
    SVG_Element_List& scene = mSVGScene;
    // The one path by which controls reach the engine here. It files the new index under its group
    // and returns it for callers that need to address the control later.
    auto attach = [&](IControl* control, EGroup group) {
      const int idx = graphics->AttachControl(control);
      if (group == kRMS) Append(&mRMSControls, idx);
      if (group == kEBU) Append(&mEBUControls, idx);
      return idx;
    };
    auto text = [&](int x, int y, int w, int h, int element, const char* str, EGroup group) {
      return attach(new ITextControl_SVG1(this, Scaled(x, y, w, h), scene.Get(element), str), group);
    };
    auto picture = [&](int x, int y, int w, int h, int element, EGroup group) {
      return attach(new IBitmapControl_SVG1(this, Scaled(x, y, w, h), scene.Get(element)), group);
    };
    // The command travels where a parameter index would, through OnParamChange, so it must be one
    // of the EGUICommand codes.
    auto click = [&](int x, int y, int w, int h, int element, int command, EGroup group) {
      return attach(new ISVGClickControl(this, Scaled(x, y, w, h), scene.Get(element), command), group);
    };
    auto setting = [&](const SettingColumn& c) {
      // Two-line labels sit at y 35 and 47; a single line goes at 41, midway between them, so both
      // kinds share a centre.
      if (c.lower) {
        text(c.labelX, 35, c.labelW, 18, kSettingLabelElement, c.upper, c.group);
        text(c.labelX, 47, c.labelW, 18, kSettingLabelElement, c.lower, c.group);
      } else {
        text(c.labelX, 41, c.labelW, 18, kSettingLabelElement, c.upper, c.group);
      }
      const IRECTResize rect = Scaled(c.controlX, 65, c.controlW, 18);
      SVG_Element* element = scene.Get(c.element);
      // Each kind must have a case below: a new one without it would leave this null and attach a
      // null control.
      IControl* control = nullptr;
      switch (c.kind) {
        case kPopup:
          control = new IMyPopupMenu_SVG1(this, rect, c.param, element);
          break;
        case kSwitch:
          control = new ISwitchControl_SVG1(this, rect, c.param, IChannelBlend(BLEND_NONE, 1.0f), element);
          break;
        case kButton:
          control =
              new IParameterButton_SVG1(this, rect, c.param, IChannelBlend(BLEND_NONE, 1.0f), element, c.param, 0, 4.0);
          // False leaves the prompt enabled, so a value can be typed into the field; the next call
          // limits the entry to eight characters.
          control->DisablePrompt(false);
          control->SetTextEntryLength(8);
          break;
      }
      attach(control, c.group);
    };

    // View backgrounds, bands, logo and the maker's name.
    const IRECTResize window(IRECTp(0, RESIZE_FIXED), IRECTp(0, RESIZE_FIXED), IRECTp(0, RESIZE_FROM_WIDTH),
                             IRECTp(0, RESIZE_FROM_HEIGHT));
    // These panels fill the window and are attached first because controls are drawn in order of
    // attachment; attached later, they would cover the rest. Their width and height follow the
    // window with an offset of 0, so no edge stays bare at other sizes.
    attach(new IPanelControlSVG(this, window, SVG_NAtom_Color::ConvertStr2Color("#f09135", 255)), kRMS);
    attach(new IPanelControlSVG(this, window, SVG_NAtom_Color::ConvertStr2Color("#4e79a3", 255)), kEBU);
    picture(0, 32, 616, 56, 2, kRMS);
    picture(384, 88, 232, 236, 54, kRMS);
    picture(0, 32, 616, 56, 51, kEBU);
    picture(384, 88, 232, 236, 55, kEBU);
    picture(506, 38, 40, 40, 11, kAlways);
    text(542, 38, 68, 16, 10, kProductTitle, kAlways);
    // The lines are 8 units apart, at y 48, 56 and 64.
    for (int k = 0; k < 3; ++k) text(542, 48 + 8 * k, 68, 16, 12, kTagline[k], kAlways);
    text(6, 5, 94, 22, 7, kMakerFirst, kAlways);
    text(32, 5, 94, 22, 8, kMakerSecond, kAlways);
    // Has the same rectangle as the first part of the name and comes after both parts, so it lies
    // on top and receives the click.
    attach(new IInvisibleClickControl_SVG1(this, Scaled(6, 5, 94, 22), CMD_SCALE_RESET), kAlways);

    // Preset selector and the version captions.
    attach(new IExtPresetMenu_SVG1(this, Scaled(180, 4, 235, 23), scene.Get(4), scene.Get(5), scene.Get(6),
                                   Scaled(208, 4, 179, 23), Scaled(180, 4, 23, 23), Scaled(392, 4, 23, 23),
                                   kFactoryPresets, CMD_RESCAN_PRESETS, CMD_SAVE_DEFAULT_PRESET, mProductFolder.Get(),
                                   "fxp", kMaxShownPresetName, &mDefaultPreset),
           kAlways);
    text(474, 8, 200, 16, 9, mVersionCaption.Get(), kAlways);
    text(509, 8, 200, 16, 9, mBuildCaption.Get(), kAlways);

    // Settings rows, with the reset button between the top row and the meter rows.
    for (const SettingColumn& c : kTopRow) setting(c);
    // Attached here although it sits at the bottom of the editor. Moving the call would change the
    // index of the controls between its old and new place.
    click(333, 317, 40, 40, 13, CMD_RESET_METERS, kAlways);
    for (const SettingColumn& c : kSettingRows) setting(c);

    // Readout tiles.
    for (const Tile& t : kTiles) {
      // Width alone picks the text styles: 130 takes elements 31 and 32, any other width the
      // narrow pair 52 and 53.
      const bool wide = t.w == kWideTile;
      // The panel goes first so that the texts and the click spot lie on top of it.
      picture(t.x, t.y, t.w, 106, t.panelElement, t.group);
      text(t.x + 5, t.y - 2, t.w - 5, 35, wide ? 31 : 52, t.title1, t.group);
      text(t.x + 5, t.y + 12, t.w - 5, 35, wide ? 31 : 52, t.title2, t.group);
      // The index lands in the member the row names, where ProcessDoubleReplacing_GUI1 finds it
      // through kReadoutControls. The initial text stays until a refresh replaces it.
      this->*t.value = text(t.x + 3, t.y + 37, t.w - 6, 50, wide ? 32 : 53, kInitialValue, t.group);
      // The unit index is kept because ApplyGUI rewrites the captions of readouts that can be
      // relative; the others keep the table's text.
      this->*t.unitControl = text(t.x - 4, t.y + 85, t.w - 5, 17, 33, t.unit, t.group);
      // A row with command -1 gets no click spot, so tiles attach either five or six controls.
      if (t.command >= 0) click(t.x + 8, t.y + 87, 12, 12, 35, t.command, t.group);
    }

    // Bar area: backgrounds, captions, scale marks, then per channel label, bar, value and LED.
    for (int j = 0; j < 3; ++j) picture(400 + 64 * j, 92, 62, 280, 40, kAlways);
    // This caption and the unit below are placeholders until ApplyGUI sets "Peak" with "dBFS" or
    // "True Peak" with "dBTP".
    mBarCaptionControl = text(591, 245, 23, 126, 41, "Peak Meter", kAlways);
    mBarUnitControl = text(591, 101, 23, 66, 41, "DBFS", kAlways);
    for (int j = 0; j < 3; ++j) {
      // Each column of marks is centred between two bars: the first on x 432, with bars centred on
      // 416 and 448. A bar shows 72 dB, from -60 to 12, over 216 units, or 3 units per dB, so
      // marks 12 dB apart need a step of 36. The 0 dB row starts at 112 + 12 * 3 = 148. A change
      // to the bars' range or height must change this step too.
      for (int k = 0; k < 6; ++k) text(422 + 64 * j, 112 + 36 * k, 20, 18, 47, kScaleMarks[k], kAlways);
    }
    // Channels are 32 units apart, half the 64 of the backgrounds, so each background carries two.
    // The four stored indices must stay in step, since UpdateMeter receives bar, value and LED of
    // one channel together.
    for (int c = 0; c < 6; ++c) {
      mChannelLabelControls[c] = text(406 + 32 * c, 94, 20, 12, 48, kChannelLabels[c], kAlways);
      // Parameter -1 ties the bar to no parameter; its position comes from UpdateMeter, which
      // sends a value from 0.0 at -60 dB to 1.0 at 12 dB.
      ISVGKnobControl* bar =
          new ISVGKnobControl(this, Scaled(408 + 32 * c, 112, 16, 216), -1, IChannelBlend(BLEND_NONE, 1.0f),
                              scene.Get(45), -1, 0, 4.0, false, true);
      bar->DisablePrompt(false);
      mBarControls[c] = attach(bar, kAlways);
      mBarValueControls[c] = text(402 + 32 * c, 332, 26, 8, 46, kInitialValue, kAlways);
      // The LED ends at 107 + 5 = 112, exactly where the bar begins.
      mLEDControls[c] = picture(408 + 32 * c, 107, 16, 5, 43, kAlways);
    }

    // The grip: a 16 x 16 square in the bottom-right corner at every size.
    mResizeControl = new ISVGResizeControl(this,
                                           IRECTResize(IRECTp(-16, RESIZE_FROM_WIDTH), IRECTp(-16, RESIZE_FROM_HEIGHT),
                                                       IRECTp(16, RESIZE_FIXED), IRECTp(16, RESIZE_FIXED)),
                                           scene.Get(1), CMD_RESIZE_DRAG);
    // Attached last, so it lies above whatever reaches into its corner. The pointer is kept for
    // EditorGripMovement, and DestroyEditor clears it before the engine is deleted.
    attach(mResizeControl, kAlways);
  }
  // Runs for both statuses and takes the engine from GetGraphics, because with status 1 nothing
  // above has touched the argument. Size and scale are passed separately: the size must stay
  // unscaled, or the scale would be applied twice.
  if (IGraphics* attached = GetGraphics())
    attached->ResizeUpdateControls(static_cast<int>(mGUIWidth), static_cast<int>(mGUIHeight), mGUIScaleX, mGUIScaleY);
}
