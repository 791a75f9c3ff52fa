// The vector controls that send commands (click button, click area, resize grip) and those
// that only draw (text, picture, panel), driven through the headless engine.
#include "controls_test_support.h"

namespace controls_test {
namespace {

// Gives the controls the mouse events and values they would get in use, then checks the commands
// that reached the plug-in, read from its log, and the pixels in the back buffer. Reading the log
// empties it, so each check of the commands covers only what happened since the log was last read.
// Colours are checked only after a Redraw() or a Tick(), because an action by itself draws
// nothing.
const int kResetCommand = 30;
const int kScaleResetCommand = 39;
// The three codes lie above the six parameter indices and miss 41 and 42, on which the plug-in
// rescans presets or writes the default, so sending them only adds to the log.
const int kResizeCommand = 40;

class CommandTest : public ControlsTest {
 protected:
  // Drains the whole log and keeps the command and grip entries in order; begin, inform and end
  // entries are dropped and cannot be read afterwards.
  std::vector<std::string> Commands() {
    std::vector<std::string> commands;
    for (const std::string& entry : plug->TakeLog()) {
      if (entry.rfind("change ", 0) == 0 || entry.rfind("grip ", 0) == 0) commands.push_back(entry);
    }
    return commands;
  }
};

TEST_F(CommandTest, AClickButtonSendsItsCodeOncePerPressAndShowsFrameOneUntilTheRelease) {
  SVG_Element* element = FramesElement(&scene, {COLOR_GRAY, COLOR_ORANGE}, false);
  ISVGClickControl* button =
      Attach(new ISVGClickControl(plug.get(), IRECTResize(10, 10, 40, 40), element, kResetCommand));
  Redraw();
  EXPECT_EQ(At(30, 30), COLOR_GRAY);

  graphics->OnMouseDown(30, 30, &left);
  EXPECT_TRUE(button->mPressed);
  EXPECT_EQ(Commands(), std::vector<std::string>{"change 30"});
  ASSERT_TRUE(graphics->Tick());
  EXPECT_EQ(At(30, 30), COLOR_ORANGE);
  graphics->OnMouseUp(30, 30, &left);
  EXPECT_FALSE(button->mPressed);
  ASSERT_TRUE(graphics->Tick());
  EXPECT_EQ(At(30, 30), COLOR_GRAY);

  // The second press of a double click sends nothing.
  graphics->OnMouseDown(30, 30, &left);
  graphics->OnMouseUp(30, 30, &left);
  graphics->OnMouseDblClick(30, 30, &left);
  graphics->OnMouseUp(30, 30, &left);
  EXPECT_EQ(Commands(), std::vector<std::string>{"change 30"});
  EXPECT_EQ(button->GetValue(), 0.0);

  // Action -1 means no command. This button can share the first one's element because the pressed
  // state lives in the control.
  ISVGClickControl* silent = Attach(new ISVGClickControl(plug.get(), IRECTResize(60, 10, 40, 40), element, -1));
  Click(IRECT(60, 10, 100, 50));
  EXPECT_TRUE(Commands().empty());
  EXPECT_FALSE(silent->mPressed);
}

TEST_F(CommandTest, TheClickAreaSendsItsCodeOnAPressOnlyAndDrawsNothing) {
  Attach(new IPanelControlSVG(plug.get(), IRECTResize(0, 0, 200, 100), COLOR_BLUE));
  IInvisibleClickControl_SVG1* area =
      Attach(new IInvisibleClickControl_SVG1(plug.get(), IRECTResize(6, 5, 94, 22), kScaleResetCommand));
  Redraw();
  EXPECT_EQ(At(50, 15), COLOR_BLUE);

  // The area has to be clean after the redraw, or the check after the click would prove nothing.
  ASSERT_FALSE(area->IsDirty());
  graphics->OnMouseDown(50, 15, &left);
  graphics->OnMouseUp(50, 15, &left);
  EXPECT_FALSE(area->IsDirty());
  graphics->OnMouseDown(50, 15, &left);
  graphics->OnMouseUp(50, 15, &left);
  graphics->OnMouseDblClick(50, 15, &left);
  graphics->OnMouseUp(50, 15, &left);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"change 39", "change 39"}));
  EXPECT_EQ(area->GetValue(), 0.0);

  // Covers the first area exactly: were the click to fall through to that one, the log would hold
  // "change 39".
  IInvisibleClickControl_SVG1* none =
      Attach(new IInvisibleClickControl_SVG1(plug.get(), IRECTResize(6, 5, 94, 22), -1));
  Click(IRECT(6, 5, 100, 27));
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(none->GetValue(), 0.0);
}

TEST_F(CommandTest, EachGripDragSendsItsCommandWithTheMovementSinceTheLastDragEvent) {
  // The grip in the bottom-right corner at every size.
  SVG_Element* element = FramesElement(&scene, {COLOR_GRAY}, false);
  plug->mGrip = Attach(new ISVGResizeControl(
      plug.get(), IRECTResize(IRECTp(-16, RESIZE_FROM_WIDTH), IRECTp(-16, RESIZE_FROM_HEIGHT), IRECTp(16), IRECTp(16)),
      element, kResizeCommand));
  graphics->ResizeUpdateControls(616, 352, 1.0, 1.0);
  EXPECT_EQ(*plug->mGrip->GetRECT(), IRECT(600, 336, 616, 352));

  graphics->OnMouseDown(608, 344, &left);
  EXPECT_TRUE(Commands().empty());
  graphics->OnMouseDrag(613, 347, &left);
  graphics->OnMouseDrag(613, 347, &left);  // no movement: not passed on
  graphics->OnMouseDrag(618, 350, &left);
  graphics->OnMouseUp(618, 350, &left);
  // Each step counts from the previous event: 613 - 608 = 5, then 618 - 613 = 5, where counting
  // from the press would give 10. The plug-in reads mDX and mDY while it handles the command, so
  // the grip has to store the movement before sending.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"change 40", "grip 5,3", "change 40", "grip 5,3"}));

  // A new press starts from no movement.
  graphics->OnMouseDown(608, 344, &left);
  EXPECT_EQ(plug->mGrip->mDX, 0);
  EXPECT_EQ(plug->mGrip->mDY, 0);
  graphics->OnMouseDrag(600, 346, &left);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"change 40", "grip -8,2"}));

  // Without a command it only records.
  plug->mGrip->mActionIdx = -1;
  // Counted from the last drag at x = 600, so 604 gives 4 although nothing is sent.
  graphics->OnMouseDrag(604, 346, &left);
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(plug->mGrip->mDX, 4);
}

TEST_F(CommandTest, AnEmptyTextDrawsNothingAndAWrittenOneGoesIntoTheTextAtom) {
  Attach(new IPanelControlSVG(plug.get(), IRECTResize(0, 0, 200, 100), COLOR_BLUE));
  SVG_Element* element = FramesElement(&scene, {COLOR_GRAY});
  ITextControl_SVG1* text = Attach(new ITextControl_SVG1(plug.get(), IRECTResize(10, 10, 80, 30), element));
  Redraw();
  // With no text the whole element is skipped: its grey rectangle is missing too, and the atom
  // keeps its old text.
  EXPECT_EQ(At(15, 15), COLOR_BLUE);
  EXPECT_STREQ(TextOf(element), "scene");

  // Writing mStr directly tells the control nothing, so SetDirty has to follow for the Tick to
  // draw it.
  text->mStr.Set("-144.0");
  text->SetDirty(true);
  ASSERT_TRUE(graphics->Tick());
  EXPECT_EQ(At(15, 15), COLOR_GRAY);
  EXPECT_STREQ(TextOf(element), "-144.0");
  // The whole log is checked, not just Commands(), so a begin, inform or end entry would fail here
  // as well.
  EXPECT_TRUE(plug->TakeLog().empty());
}

TEST_F(CommandTest, APictureShowsTheFrameNearestItsValue) {
  SVG_Element* two = FramesElement(&scene, {COLOR_GRAY, COLOR_RED}, false);
  SVG_Element* three = FramesElement(&scene, {COLOR_GRAY, COLOR_RED, COLOR_GREEN}, false);
  SVG_Element* one = FramesElement(&scene, {COLOR_BLUE}, false);
  Attach(new IBitmapControl_SVG1(plug.get(), IRECTResize(0, 0, 10, 10), two));
  Attach(new IBitmapControl_SVG1(plug.get(), IRECTResize(20, 0, 10, 10), three));
  Attach(new IBitmapControl_SVG1(plug.get(), IRECTResize(40, 0, 10, 10), one));
  struct Case {
    double value;
    IColor two, three;
  };
  // The frame is the value times the last index, rounded with halves upwards: for three frames
  // 0.24 gives 0.48 and frame 0, 0.25 gives 0.5 and frame 1, 0.75 gives 1.5 and frame 2. A single
  // frame is shown at each of these values.
  const Case cases[] = {{0.0, COLOR_GRAY, COLOR_GRAY},  {0.24, COLOR_GRAY, COLOR_GRAY}, {0.25, COLOR_GRAY, COLOR_RED},
                        {0.49, COLOR_GRAY, COLOR_RED},  {0.5, COLOR_RED, COLOR_RED},    {0.74, COLOR_RED, COLOR_RED},
                        {0.75, COLOR_RED, COLOR_GREEN}, {1.0, COLOR_RED, COLOR_GREEN}};
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) graphics->SetControlFromPlug(i, c.value);
    Redraw();
    EXPECT_EQ(At(5, 5), c.two) << c.value;
    EXPECT_EQ(At(25, 5), c.three) << c.value;
    EXPECT_EQ(At(45, 5), COLOR_BLUE) << c.value;
  }
  EXPECT_EQ(SVGFrameForValue(three, -0.5), 0);
  EXPECT_EQ(SVGFrameForValue(three, 7.0), 2);
}

TEST_F(CommandTest, APanelFillsExactlyItsRectangleWithItsColourAndBlend) {
  Attach(new IPanelControlSVG(plug.get(), IRECTResize(0, 0, 100, 100), COLOR_WHITE));
  Attach(new IPanelControlSVG(plug.get(), IRECTResize(10, 20, 30, 40), COLOR_BLUE));
  Attach(new IPanelControlSVG(plug.get(), IRECTResize(50, 20, 30, 40), COLOR_BLACK, IChannelBlend(BLEND_NONE, 0.5f)));
  Redraw();
  // Right and bottom edges are exclusive: 10 + 30 = 40 and 20 + 40 = 60, so (39, 59) is the last
  // blue pixel.
  EXPECT_EQ(At(10, 20), COLOR_BLUE);
  EXPECT_EQ(At(39, 59), COLOR_BLUE);
  EXPECT_EQ(At(40, 59), COLOR_WHITE);
  EXPECT_EQ(At(39, 60), COLOR_WHITE);
  EXPECT_EQ(At(9, 20), COLOR_WHITE);
  EXPECT_EQ(At(10, 19), COLOR_WHITE);
  // Black at half weight over white gives 127.5; the tolerance allows either rounding.
  EXPECT_NEAR(At(60, 30).R, 127, 1);
  EXPECT_EQ(At(80, 30), COLOR_WHITE);
}

// A text atom's text that is not UTF-8 shows its unreadable bytes as U+FFFD, and the face and
// size it is drawn in keep drawing later texts.
TEST_F(CommandTest, ATextThatIsNotUTF8ShowsReplacementCharactersAndLeavesTheFontWhole) {
  Attach(new IPanelControlSVG(plug.get(), IRECTResize(0, 0, 300, 100), COLOR_BLUE));
  SVG_Element* element = FramesElement(&scene, {COLOR_GRAY});
  ITextControl_SVG1* text = Attach(new ITextControl_SVG1(plug.get(), IRECTResize(10, 10, 200, 30), element));
  // Draws a text and returns the pixels of its 200 x 30 rectangle row by row, so that two texts
  // can be compared exactly. The ink count, pixels unlike the grey ground, keeps two blank
  // drawings from passing as equal.
  auto shown = [&](const char* str) {
    text->mStr.Set(str);
    Redraw();
    std::vector<IColor> pixels;
    int ink = 0;
    for (int y = 10; y < 40; ++y) {
      for (int x = 10; x < 210; ++x) {
        pixels.push_back(At(x, y));
        ink += pixels.back() != COLOR_GRAY;
      }
    }
    EXPECT_GT(ink, 20) << str;
    return pixels;
  };
  // clang-format off
  const struct { const char* text; const char* shown; } cases[] = {
    {"Pr\xE9sence",        "Pr\xEF\xBF\xBDsence"},  // Latin-1
    {"Stereo \xF0\x9F\x8E", "Stereo \xEF\xBF\xBD"},   // a 4-byte character cut short
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_TRUE(shown(c.text) == shown(c.shown)) << c.text;
  shown("6 Ch.");
  graphics->WritePNG("text-atom-after-text-that-is-not-utf8");
}

}  // namespace
}  // namespace controls_test
