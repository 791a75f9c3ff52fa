// The engine's tick, drawing, value paths, resizing and drawing primitives.
#include <climits>
#include <cmath>
#include <functional>

#include "gui_test_support.h"

namespace {

// Gives the edges as "L,T,R,B", so one string comparison checks a whole rectangle and a failure
// prints all four edges.
std::string Str(const IRECT& r) {
  return std::to_string(r.L) + "," + std::to_string(r.T) + "," + std::to_string(r.R) + "," + std::to_string(r.B);
}

// Leaves every control with nothing to redraw. One SetClean may not be enough: a control that
// asked for one more redraw, as a hidden one does in the strict draw test, stays dirty through the
// first call, and the second clears it.
void CleanAll(IGraphics* g) {
  for (int i = 0; i < g->GetNControls(); ++i) {
    g->GetControl(i)->SetClean();
    g->GetControl(i)->SetClean();
  }
}

// A one-colour bitmap of w x h.
struct SolidBitmap {
  SolidBitmap(int w, int h, LICE_pixel color) : data(w, h), bitmap(&data, w, h) {
    LICE_FillRect(&data, 0, 0, w, h, color, 1.0f, LICE_BLIT_MODE_COPY);
  }
  // Must stay declared before bitmap. Members are built in declaration order, and bitmap is
  // constructed from the address of data and its size.
  LICE_MemBitmap data;
  IBitmap bitmap;
};

// Cuts one 8-bit channel out of a pixel. The frame test below reads red at shift 8; the blend test
// uses only black and white, whose colour channels are alike, so there the choice of colour
// channel does not matter.
int Channel(LICE_pixel p, int shift) { return static_cast<int>((p >> shift) & 0xff); }

}  // namespace

TEST_F(EditorTest, ConstructionDefaults) {
  EXPECT_EQ(graphics->FPS(), 30);
  // This engine is never attached to the plug-in, so the fixture's own engine stays the one that
  // plug.GetGraphics() returns further down.
  IGraphicsHeadless slow(&plug, 10, 10, 0);
  EXPECT_EQ(slow.FPS(), 25) << "a frame rate of 0 or less becomes 25";
  EXPECT_EQ(graphics->mMouseCapture, -1);
  EXPECT_EQ(graphics->mMouseOver, -1);
  EXPECT_FALSE(graphics->mHandleMouseOver);
  EXPECT_TRUE(graphics->mStrict);
  EXPECT_FALSE(graphics->mEnableTooltips);
  EXPECT_FALSE(graphics->mMouseDown);
  EXPECT_EQ(graphics->GetLastClickedParamForPTAutomation(), -1);
  ASSERT_NE(graphics->GetDrawBitmap(), nullptr) << "attaching the engine makes its back buffer";
  EXPECT_EQ(graphics->GetDrawBitmap()->getWidth(), 616);
  EXPECT_EQ(graphics->GetDrawBitmap()->getHeight(), 352);
  EXPECT_EQ(plug.GetGraphics(), graphics);
  // AttachControl returns the new control's index, counted from 0 in attach order. With two
  // attached, 2 and -1 lie just outside on either side and give a null pointer.
  EXPECT_EQ(graphics->AttachControl(new ProbeControl(&plug, "a", IRECT(0, 0, 1, 1))), 0);
  EXPECT_EQ(graphics->AttachControl(new ProbeControl(&plug, "b", IRECT(0, 0, 1, 1))), 1);
  EXPECT_EQ(graphics->GetControl(2), nullptr);
  EXPECT_EQ(graphics->GetControl(-1), nullptr);
}

// Every call of IsDirty is one tick. Clean ticks are counted from 1 to 20; the 21st calls the
// controls' idle methods and puts the count back to 0, while a tick that finds something dirty
// puts it back without idling them.
TEST_F(EditorTest, IsDirtyCountsCleanTicksAndIdlesControlsOnThe21st) {
  ProbeControl* a = Add("a", IRECT(0, 0, 10, 10));
  Add("b", IRECT(20, 0, 30, 10));
  plug.mLogIdle = true;
  IRECT r;
  // New controls start dirty. The rectangle handed back is the union of theirs, so it also covers
  // the gap from x 10 to 20 between the two.
  EXPECT_TRUE(graphics->IsDirty(&r));
  EXPECT_EQ(Str(r), "0,0,30,10");
  CleanAll(graphics);
  // The call of IsDirty above already logged the plug-in's idle call. Emptying the log here keeps
  // the count of 20 below exact.
  plug.TakeLog();

  for (int tick = 1; tick <= 20; ++tick) {
    IRECT clean;
    EXPECT_FALSE(graphics->IsDirty(&clean)) << tick;
    EXPECT_EQ(graphics->IdleTicks(), tick);
  }
  EXPECT_EQ(plug.TakeLog(), std::vector<std::string>(20, "plug idle")) << "no control idles before the 21st tick";
  IRECT clean;
  EXPECT_FALSE(graphics->IsDirty(&clean));
  EXPECT_EQ(plug.TakeLog(), (std::vector<std::string>{"plug idle", "a idle", "b idle"}))
      << "the plug-in's idle call first, then every control in attach order";
  EXPECT_EQ(graphics->IdleTicks(), 0);

  // Brings the count from 0 up to 5, so that the 0 expected below can only come from the dirty
  // control and not from the reset just before.
  for (int tick = 0; tick < 5; ++tick) graphics->IsDirty(&clean);
  // With false the control only asks to be redrawn; with true it would also push its value to the
  // plug-in, as the test of SetAllControlsDirty shows.
  a->SetDirty(false);
  IRECT dirty;
  EXPECT_TRUE(graphics->IsDirty(&dirty));
  EXPECT_EQ(graphics->IdleTicks(), 0) << "a dirty control starts the count again";
}

// IsDirty has to call the plug-in's idle method before it looks at the controls. The other way
// round, a value set in that method would be drawn a tick late.
TEST_F(EditorTest, ChangesMadeInThePlugInsIdleCountInTheSameTick) {
  struct RefreshingPlug : GuiPlug {
    IGraphics* g = nullptr;
    void OnGUIIdle() override { g->SetControlFromPlug(1, 0.5); }
  } refreshing;
  IGraphicsHeadless* g = new IGraphicsHeadless(&refreshing, 100, 100);
  refreshing.AttachGraphics(g);
  // Has to be set before the first IsDirty, because OnGUIIdle goes through this pointer.
  refreshing.g = g;
  g->AttachControl(new ProbeControl(&refreshing, "a", IRECT(0, 0, 10, 10)));
  g->AttachControl(new ProbeControl(&refreshing, "b", IRECT(40, 40, 50, 50)));
  CleanAll(g);
  g->GetControl(1)->SetValueFromPlug(0.1);  // the default, drawn once
  CleanAll(g);
  IRECT r;
  // Both controls are clean when the call begins, and b holds 0.1. Only the 0.5 set inside
  // OnGUIIdle can make it dirty, so b's rectangle alone must come back.
  EXPECT_TRUE(g->IsDirty(&r));
  EXPECT_EQ(Str(r), "40,40,50,50");
}

TEST_F(EditorTest, IsDirtyCountsADirtyControlWithoutRectangle) {
  Add("a", IRECT(5, 5, 10, 10));
  ProbeControl* empty = Add("e", IRECT());
  CleanAll(graphics);
  empty->SetDirty(false);
  IRECT r;
  // The answer comes from the controls' dirty state and not from the rectangle. A caller can
  // therefore get true together with an empty rectangle and must not take the one for the other.
  EXPECT_TRUE(graphics->IsDirty(&r));
  EXPECT_TRUE(r.Empty()) << "the union stays as it was";
}

TEST_F(EditorTest, StrictDrawDrawsWhatMeetsTheRectangleAndCleansEverything) {
  ProbeControl* background = Add("bg", IRECT(0, 0, 616, 352));
  ProbeControl* touchesLeft = Add("left", IRECT(90, 100, 100, 110));  // right edge on r's left
  ProbeControl* touchesTop = Add("top", IRECT(100, 90, 110, 100));    // bottom edge on r's top
  ProbeControl* touchesRight = Add("right", IRECT(200, 100, 210, 110));
  ProbeControl* inside = Add("inside", IRECT(120, 120, 130, 130));
  ProbeControl* hidden = Add("hidden", IRECT(120, 120, 130, 130));
  ProbeControl* outside = Add("outside", IRECT(300, 300, 310, 310));
  // hidden has the same rectangle as inside, which is drawn, so only its being hidden can keep it
  // from being drawn.
  hidden->Hide(true);
  // Meeting is not symmetrical. A control whose right or bottom edge is 100, equal to r's left or
  // top, counts as meeting r, but one whose left edge is 200, equal to r's right, does not.
  IRECT r(100, 100, 200, 200);
  EXPECT_TRUE(graphics->Draw(&r));
  EXPECT_EQ(background->mDraws, 1);
  EXPECT_EQ(touchesLeft->mDraws, 1);
  EXPECT_EQ(touchesTop->mDraws, 1);
  EXPECT_EQ(touchesRight->mDraws, 0) << "a rectangle starting at r's right edge does not meet it";
  EXPECT_EQ(inside->mDraws, 1);
  EXPECT_EQ(hidden->mDraws, 0);
  EXPECT_EQ(outside->mDraws, 0);
  EXPECT_FALSE(outside->IsDirty()) << "every control is cleaned";
  EXPECT_TRUE(hidden->IsDirty()) << "hiding asked for one more redraw, kept through the clean";
  EXPECT_FALSE(inside->IsDirty());
  // However many controls were drawn, the screen gets one blit, of the rectangle asked for.
  ASSERT_EQ(graphics->mScreenDraws.size(), 1u);
  EXPECT_EQ(Str(graphics->mScreenDraws[0]), "100,100,200,200");
  graphics->mDrawScreenResult = false;
  EXPECT_FALSE(graphics->Draw(&r)) << "Draw reports the platform's blit";
}

TEST_F(EditorTest, DrawWithoutControlsDoesNotTouchTheScreen) {
  IRECT r(0, 0, 10, 10);
  // True does not prove that anything reached the screen: without controls Draw reports success
  // and leaves out the platform's blit.
  EXPECT_TRUE(graphics->Draw(&r));
  EXPECT_TRUE(graphics->mScreenDraws.empty());
}

TEST_F(EditorTest, DrawRectangleIsClippedToTheBackBuffer) {
  // A control reaching past the editor: its fill ends at the edge, and the rectangle being
  // redrawn never names pixels outside the buffer.
  ProbeControl* wide = Add("wide", IRECT(600, 340, 700, 400));
  wide->mFill = COLOR_RED;
  IRECT r(600, 340, 700, 400);
  // Clipped to a buffer of 616 x 352, the rectangle 600,340,700,400 becomes 600,340,616,352, and
  // its last pixel is 615,351.
  graphics->Draw(&r);
  EXPECT_EQ(Str(*graphics->GetDrawRECT()), "600,340,616,352");
  EXPECT_EQ(graphics->Pixel(615, 351), LiceColor(&COLOR_RED));
  // Lies wholly above and to the left of the buffer, so clipping must leave an empty rectangle and
  // not one that still names pixels.
  IRECT off(-50, -50, -10, -10);
  graphics->Draw(&off);
  EXPECT_TRUE(graphics->GetDrawRECT()->Empty());
}

TEST_F(EditorTest, NonStrictDrawRedrawsAroundEachDirtyControl) {
  // In this mode Draw goes by the dirty controls: it redraws what meets each dirty one's
  // rectangle, not everything that meets r.
  graphics->mStrict = false;
  ProbeControl* bg = Add("bg", IRECT(0, 0, 100, 100));
  ProbeControl* a = Add("a", IRECT(10, 10, 20, 20));
  ProbeControl* overlap = Add("overlap", IRECT(15, 15, 30, 30));
  ProbeControl* far = Add("far", IRECT(60, 60, 70, 70));
  IRECT r(0, 0, 100, 100);
  graphics->Draw(&r);
  // All four controls are dirty and overlap the background, yet there are four draws in all: once
  // the background has caused a full redraw, the others do not each cause another.
  EXPECT_EQ(bg->mDraws + a->mDraws + overlap->mDraws + far->mDraws, 4) << "a dirty background draws everything";
  CleanAll(graphics);
  a->SetDirty(false);
  graphics->Draw(&r);
  // a reaches from 10 to 20. That meets the background and overlap, which starts at 15, but not
  // far, which starts at 60 and so stays at one draw.
  EXPECT_EQ(bg->mDraws, 2) << "the background meets a's rectangle";
  EXPECT_EQ(a->mDraws, 2);
  EXPECT_EQ(overlap->mDraws, 2);
  EXPECT_EQ(far->mDraws, 1);
  EXPECT_FALSE(a->IsDirty());
}

TEST_F(EditorTest, ParameterValuesReachTheBoundControls) {
  ProbeControl* gain = Add("gain", IRECT(0, 0, 10, 10), kGain);
  ProbeControl* gain2 = Add("gain2", IRECT(0, 0, 10, 10), kGain);
  ProbeControl* mode = Add("mode", IRECT(0, 0, 10, 10), kMode);
  // The last argument says whether the value is already normalized. Here it is not, and the plain
  // 0.0 lies in the middle of the gain's range, so both bound controls get 0.5.
  graphics->SetParameterFromPlug(kGain, 0.0, false);
  EXPECT_DOUBLE_EQ(gain->GetValue(), 0.5);
  EXPECT_DOUBLE_EQ(gain2->GetValue(), 0.5);
  EXPECT_EQ(mode->GetValue(), 0.0);
  // Passed as normalized, so 1.0 reaches the control unchanged.
  graphics->SetParameterFromPlug(kMode, 1.0, true);
  EXPECT_EQ(mode->GetValue(), 1.0);
  graphics->SetParameterFromPlug(99, 5.0, false);
  graphics->SetParameterFromPlug(-1, 5.0, false);  // no parameter: nothing, and no crash
  // A value that came from the plug-in is not sent back to it. If it were, the log would hold
  // inform and change lines, as it does for the change from the GUI below.
  EXPECT_TRUE(plug.TakeLog().empty());

  // The plain 12.0 is the top of the gain's range, so the controls show 1.0 while the parameter
  // itself holds 12.0.
  graphics->SetParameterFromGUI1(kGain, 12.0, false);
  EXPECT_EQ(gain->GetValue(), 1.0);
  EXPECT_EQ(gain2->GetValue(), 1.0);
  EXPECT_DOUBLE_EQ(plug.GetParam(kGain)->mValue, 12.0);
  EXPECT_EQ(plug.TakeLog(), (std::vector<std::string>{"inform 0", "change 0", "inform 0", "change 0"}))
      << "every bound control pushes its new value";
  graphics->SetParameterFromGUI1(77, 1.0, false);
  EXPECT_TRUE(plug.TakeLog().empty()) << "an index that names no parameter does nothing";
}

TEST_F(EditorTest, ControlValuesFromPlugByIndex) {
  ProbeControl* bar = Add("bar", IRECT(0, 0, 10, 10));
  graphics->SetControlFromPlug(0, 0.25);
  EXPECT_EQ(bar->GetValue(), 0.25);
  // With one control attached, -1 and 1 are the nearest indices that name none. Both calls must
  // leave the bar's value alone.
  graphics->SetControlFromPlug(-1, 0.5);
  graphics->SetControlFromPlug(1, 0.5);
  EXPECT_EQ(bar->GetValue(), 0.25);
}

TEST_F(EditorTest, AttachingTheEngineHandsItEveryParameter) {
  GuiPlug other;
  // Set before the engine is attached, so the control can only learn of it through what
  // AttachGraphics hands over.
  other.GetParam(kGain)->mValue = -6.0;
  IGraphicsHeadless* g = new IGraphicsHeadless(&other, 50, 50);
  ProbeControl* gain = new ProbeControl(&other, "gain", IRECT(0, 0, 10, 10), kGain);
  // A value that differs from the parameter's, which attaching must overwrite.
  gain->SetValueFromPlug(0.9);
  g->AttachControl(gain);
  other.AttachGraphics(g);
  // The gain runs from -12 to 12 here, so -6.0 gives (-6 + 12) / 24 = 0.25, and the 3.0 further
  // down gives 15 / 24 = 0.625.
  EXPECT_DOUBLE_EQ(gain->GetValue(), 0.25);
  other.GetParam(kGain)->mValue = 3.0;
  // Writing mValue directly tells no control about it; this call hands the parameters to the
  // controls again.
  other.RedrawParamControls();
  EXPECT_DOUBLE_EQ(gain->GetValue(), 0.625);
}

TEST_F(EditorTest, AllControlsDirty) {
  ProbeControl* gain = Add("gain", IRECT(0, 0, 10, 10), kGain);
  Add("plain", IRECT(0, 0, 10, 10));
  CleanAll(graphics);
  graphics->SetAllControlsDirty(false);
  EXPECT_TRUE(gain->IsDirty());
  EXPECT_TRUE(plug.TakeLog().empty());
  // With true the controls also push their values. The control bound to no parameter has nothing
  // to push, so the log holds one pair of lines and not two.
  graphics->SetAllControlsDirty(true);
  EXPECT_EQ(plug.TakeLog(), (std::vector<std::string>{"inform 0", "change 0"}));
}

TEST_F(EditorTest, ResizeUpdateControlsPlacesResizableControlsOnly) {
  ProbeControl* scaled = Add("scaled", IRECT(10, 20, 40, 60));
  ProbeControl* fixed = Add("fixed", IRECT(10, 20, 40, 60));
  scaled->mRect = IRECTResize({10, 3}, {20, 3}, {30, 3}, {40, 3});
  // The same layout as scaled, so that mResizable alone decides which of the two is moved.
  fixed->mRect = scaled->mRect;
  fixed->mResizable = false;
  // The layout is left 10, top 20, width 30 and height 40. Scaled by 1.5 the left edge is 15 and
  // the top 30, the right edge is (10 + 30) x 1.5 = 60 and the bottom (20 + 40) x 1.5 = 90.
  graphics->ResizeUpdateControls(616, 352, 1.5, 1.5);
  EXPECT_EQ(Str(*scaled->GetRECT()), "15,30,60,90");
  EXPECT_EQ(Str(*scaled->GetTargetRECT()), "15,30,60,90");
  EXPECT_EQ(scaled->mBaseWidth, 616);
  EXPECT_EQ(scaled->mScaleY, 1.5);
  EXPECT_EQ(Str(*fixed->GetRECT()), "10,20,40,60");
  // Still the value the probe started with: a control that is not resizable is not given the new
  // base size or scale either.
  EXPECT_EQ(fixed->mBaseWidth, 100);
}

TEST_F(EditorTest, ResizeKeepsOrDropsControls) {
  ProbeControl* a = Add("a", IRECT(0, 0, 10, 10));
  // A last argument other than 0 keeps the controls. The same object must still be at index 0
  // afterwards, and the plug-in is told the new size along with that argument.
  graphics->Resize(924, 528, 1);
  EXPECT_EQ(graphics->GetNControls(), 1);
  EXPECT_EQ(graphics->GetControl(0), a);
  EXPECT_EQ(graphics->GetWidth(), 924);
  EXPECT_EQ(graphics->GetDrawBitmap()->getWidth(), 924);
  EXPECT_EQ(graphics->GetDrawBitmap()->getHeight(), 528);
  EXPECT_EQ(plug.TakeLog(), (std::vector<std::string>{"resize 924x528 1"}));

  // With 0 the controls are deleted, so the pointer a must not be used from here on.
  graphics->Resize(616, 352, 0);
  EXPECT_EQ(graphics->GetNControls(), 0);
  EXPECT_EQ(plug.TakeLog(), (std::vector<std::string>{"resize 616x352 0"}));
}

TEST_F(EditorTest, DeletedControlsLeaveNothingPointingAtThem) {
  ProbeControl* a = Add("a", IRECT(0, 0, 100, 100), kGain);
  // The key catcher is set apart from the attached controls, which is why deleting those does not
  // take it along.
  graphics->SetKeyCatcher(new ProbeControl(&plug, "catcher", IRECT()));
  graphics->mHandleMouseOver = true;
  // This and the calls that follow make the engine refer to the control in three ways: as the one
  // under the mouse, as the one holding the mouse, and as the one with an open text entry. All
  // three must be gone once it is deleted.
  graphics->OnMouseOver(5, 5, &left);
  graphics->OnMouseDown(5, 5, &left);
  a->DisablePrompt(false);
  a->PromptUserInput();
  ASSERT_TRUE(graphics->TextEntryOpen());
  const int tooltipUpdates = graphics->mTooltipUpdates;

  graphics->Resize(616, 352, 0);
  EXPECT_EQ(graphics->mMouseCapture, -1);
  EXPECT_EQ(graphics->mMouseOver, -1);
  EXPECT_FALSE(graphics->TextEntryOpen()) << "the text entry for the deleted control is ended";
  EXPECT_GT(graphics->mTooltipUpdates, tooltipUpdates) << "the tooltips are registered again";
  EXPECT_NE(graphics->KeyCatcher(), nullptr) << "the key catcher stays";

  // Takes index 0 again, the index the deleted control had. A mouse index left over from before
  // would therefore silently point at this one.
  ProbeControl* b = Add("b", IRECT(0, 0, 100, 100));
  graphics->OnMouseOver(6, 6, &left);
  graphics->NewGraphics();
  EXPECT_EQ(graphics->GetNControls(), 0);
  EXPECT_EQ(graphics->mMouseOver, -1);
  (void)b;
  // Without controls and with no mouse capture, the release of the button must simply find
  // nothing.
  graphics->OnMouseUp(5, 5, &left);  // no control left to reach
  auto log = plug.TakeLog();
  EXPECT_EQ(log.back(), "new graphics");
}

TEST_F(EditorTest, DrawBitmapClipsToTheRedrawnRectangle) {
  Add("bg", IRECT(0, 0, 616, 352));
  SolidBitmap green(40, 40, LICE_ARGB(255, 0, 200, 0));
  IRECT area(100, 100, 120, 120);
  graphics->Draw(&area);  // sets the rectangle being redrawn

  IRECT outside(200, 200, 240, 240);
  // Drawing nothing is not a failure: the call returns true for a bitmap that lies wholly outside.
  EXPECT_TRUE(graphics->DrawBitmap(&green.bitmap, &outside, 0, 0, nullptr));
  EXPECT_EQ(graphics->Pixel(210, 210), 0u) << "outside the redrawn rectangle nothing is drawn";

  // Half covered: only the covered part, from the matching source offset.
  LICE_FillRect(green.bitmap.mData, 0, 0, 10, 40, LICE_ARGB(255, 255, 0, 0), 1.0f, LICE_BLIT_MODE_COPY);
  // Only 100 to 120 of this destination may be drawn. Buffer x 100 lies 10 to the right of the
  // destination's left edge, so it reads source x 10, the first green column after the red ones
  // from 0 to 9.
  IRECT partly(90, 90, 130, 130);
  graphics->DrawBitmap(&green.bitmap, &partly, 0, 0, nullptr);
  EXPECT_EQ(graphics->Pixel(99, 105), 0u);
  EXPECT_EQ(graphics->Pixel(100, 105), LICE_ARGB(255, 0, 200, 0)) << "source x 10 lands at 100";
  EXPECT_EQ(graphics->Pixel(119, 119), LICE_ARGB(255, 0, 200, 0));
  EXPECT_EQ(graphics->Pixel(120, 110), 0u);

  LICE_MemBitmap fresh(616, 352);
  // Overwrites what the previous step drew, because the next step reads pixels at the same place.
  LICE_Blit(graphics->GetDrawBitmap(), &fresh, 0, 0, 0, 0, 616, 352, 1.0f, LICE_BLIT_MODE_COPY);
  IRECT dest(95, 100, 135, 140);
  // Clipping adds to the offset the caller gave and does not replace it. The destination starts 5
  // before the redrawn rectangle, so buffer x 102 reads source x 3 + 7 = 10.
  graphics->DrawBitmap(&green.bitmap, &dest, 3, 0, nullptr);
  EXPECT_EQ(graphics->Pixel(100, 100), LICE_ARGB(255, 255, 0, 0)) << "source x 3 + 5 is still red";
  EXPECT_EQ(graphics->Pixel(102, 100), LICE_ARGB(255, 0, 200, 0)) << "source x 10 is green";
}

TEST_F(EditorTest, DrawBitmapFramesStartAtTheirOffsets) {
  Add("bg", IRECT(0, 0, 616, 352));
  IRECT all(0, 0, 616, 352);
  graphics->Draw(&all);
  // Three frames side by side, 10 pixels wide in all, each in its own colour.
  LICE_MemBitmap strip(10, 4);
  LICE_FillRect(&strip, 0, 0, 3, 4, LICE_ARGB(255, 10, 0, 0), 1.0f, 0);
  LICE_FillRect(&strip, 3, 0, 4, 4, LICE_ARGB(255, 20, 0, 0), 1.0f, 0);
  LICE_FillRect(&strip, 7, 0, 3, 4, LICE_ARGB(255, 30, 0, 0), 1.0f, 0);
  // Frames count from 1 and start at rounded thirds of the width: frame 2 at int(10 / 3 + 0.5) = 3
  // and frame 3 at int(20 / 3 + 0.5) = 7. A fixed frame width of 10 / 3 = 3 would start frame 3 at
  // 6, still in the second colour. Frame 0 is drawn as frame 1.
  IBitmap frames(&strip, 10, 4, 3, true);
  // clang-format off
  struct Case { int frame; int red; } cases[] = {{0, 10}, {1, 10}, {2, 20}, {3, 30}};
  // clang-format on
  for (const Case& c : cases) {
    IRECT dest(0, 0, 3, 4);
    graphics->DrawBitmap(&frames, &dest, c.frame, nullptr);
    EXPECT_EQ(Channel(graphics->Pixel(0, 0), 8), c.red) << "frame " << c.frame;
  }
  IBitmap single(&strip, 10, 4, 1, true);
  IRECT dest(0, 0, 3, 4);
  graphics->DrawBitmap(&single, &dest, 3, nullptr);
  EXPECT_EQ(Channel(graphics->Pixel(0, 0), 8), 10) << "a one-frame bitmap always starts at 0";
  // Frames one below the other: frame 2 of 3 on a height of 10 starts at int(10 / 3 + 0.5) = 3.
  LICE_MemBitmap column(1, 10);
  // Only row 3 gets the colour, so a start one row too high or too low would not read 99.
  LICE_FillRect(&column, 0, 3, 1, 1, LICE_ARGB(255, 99, 0, 0), 1.0f, 0);
  IBitmap vertical(&column, 1, 10, 3, false);
  graphics->DrawBitmap(&vertical, &dest, 2, nullptr);
  EXPECT_EQ(Channel(graphics->Pixel(0, 0), 8), 99);
}

TEST_F(EditorTest, BlendsAsTheControlsUseThem) {
  Add("bg", IRECT(0, 0, 616, 352));
  IRECT all(0, 0, 616, 352);
  graphics->Draw(&all);
  IRECT base(0, 0, 20, 20);
  graphics->FillIRect(&COLOR_BLACK, &base, nullptr);
  SolidBitmap white(10, 10, LICE_ARGB(255, 255, 255, 255));
  // clang-format off
  struct Case { IChannelBlend blend; int expected; const char* what; } cases[] = {
      {{BLEND_NONE, 1.0f}, 255, "source alpha, full weight"},
      {{BLEND_NONE, 0.25f}, 64, "source alpha, grayed weight"},
      {{BLEND_COPY, 0.25f}, 64, "copy, weighed"},
      {{BLEND_ADD, 0.5f}, 128, "add onto black"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Black again before each case, since adding or blending onto the previous case's result would
    // change the expected number. On black the result is 255 times the weight: 255 x 0.25 = 63.75,
    // about 64, and 255 x 0.5 = 127.5, about 128.
    graphics->FillIRect(&COLOR_BLACK, &base, nullptr);
    IRECT dest(0, 0, 10, 10);
    graphics->DrawBitmap(&white.bitmap, &dest, 0, 0, &c.blend);
    EXPECT_NEAR(Channel(graphics->Pixel(5, 5), 8), c.expected, 1) << c.what;
    // Lies on the black base but outside the destination, so it shows that the blend stays within
    // the rectangle.
    EXPECT_EQ(graphics->Pixel(15, 15), LiceColor(&COLOR_BLACK)) << c.what;
  }

  // A grayed control draws with the weight 0.25 through its blend.
  ProbeControl* grayed = Add("grayed", IRECT(30, 0, 40, 10));
  grayed->mFill = COLOR_WHITE;
  IRECT under(30, 0, 40, 10);
  graphics->FillIRect(&COLOR_BLACK, &under, nullptr);
  grayed->GrayOut(true);
  // Called on the control itself and not through the engine's Draw, so nothing else is redrawn
  // over the black laid down for it.
  grayed->Draw(graphics);
  EXPECT_NEAR(Channel(graphics->Pixel(35, 5), 16), 64, 1);
}

TEST_F(EditorTest, FillIRectIsNotClippedToTheRedrawnRectangle) {
  Add("bg", IRECT(0, 0, 616, 352));
  IRECT small(0, 0, 5, 5);
  graphics->Draw(&small);
  // Starts beyond the redrawn rectangle of 5 x 5 and ends past the buffer. DrawBitmap would draw
  // nothing here, but a fill is limited by the buffer alone.
  IRECT fill(10, 10, 700, 400);
  EXPECT_TRUE(graphics->FillIRect(&COLOR_BLUE, &fill, nullptr));
  EXPECT_EQ(graphics->Pixel(10, 10), LiceColor(&COLOR_BLUE));
  EXPECT_EQ(graphics->Pixel(615, 351), LiceColor(&COLOR_BLUE)) << "up to the buffer's edge";
  EXPECT_EQ(graphics->Pixel(9, 10), 0u);
}

// A background filled over the whole back buffer at every redraw gives the pixels it always gave,
// whatever was drawn, filled or written into the buffer in between, however often: each step of
// a run is done by an engine and, with nothing known of its back buffer beforehand, by another.
TEST(BackBufferFill, EveryFillGivesThePixelsOfAFillFromNothing) {
  struct Engine : IGraphicsHeadless {
    // There is no plug-in to attach this engine to, so it makes its back buffer itself. mDrawRECT
    // is made public to let a step choose the redrawn rectangle without going through Draw.
    Engine() : IGraphicsHeadless(nullptr, 60, 40) { PrepDraw(); }
    using IGraphics::mDrawRECT;
  };
  Engine engine, reference;
  LICE_MemBitmap picture(12, 10);
  // The alpha runs from 0 in the left column to 11 x 20 = 220 in the right one. Each blit thus
  // mixes with the pixels below it, and a wrong background would show through the picture.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) *LICE_PixelAt(&picture, x, y) = LICE_ARGB(x * 20, 200, y * 25, 40);
  IBitmap bitmap(&picture, 12, 10);
  const IColor panel(255, 240, 145, 53), other(255, 78, 121, 163), half(128, 10, 250, 10);
  const IChannelBlend copy(BLEND_COPY, 1.0f), add(BLEND_ADD, 1.0f), light(BLEND_NONE, 0.5f);
  struct Step {
    const char* what;
    std::function<void(Engine*)> run;
  };
  auto fill = [](IColor c, IRECT r, const IChannelBlend* blend = nullptr) {
    // Colour and rectangle are captured by value, so the stored step owns them. The blend is
    // captured as a pointer, so what it points to has to outlive the table of steps.
    return [c, r, blend](Engine* e) {
      IRECT rect = r;
      e->FillIRect(&c, &rect, blend);
    };
  };
  auto blit = [&bitmap](IRECT redrawn, IRECT dest) {
    return [&bitmap, redrawn, dest](Engine* e) {
      // Sets the redrawn rectangle directly, which makes the clipping part of the step and the
      // same for both engines.
      e->mDrawRECT = redrawn;
      IRECT d = dest;
      e->DrawBitmap(&bitmap, &d, 1, nullptr);
    };
  };
  // beyond covers the buffer and reaches past it on every side. Once clipped it is a whole fill
  // too and has to be recognised as one.
  const IRECT all(0, 0, 60, 40), beyond(-5, -5, 90, 70);
  // clang-format off
  const Step steps[] = {
      {"the first whole fill",                      fill(panel, all)},
      {"a picture in a redrawn rectangle",          blit(IRECT(5, 5, 20, 20), IRECT(2, 3, 14, 13))},
      {"the whole fill again",                      fill(panel, all)},
      {"the whole fill again, nothing drawn",       fill(panel, beyond)},
      {"a picture at the edge",                     blit(all, IRECT(54, 34, 66, 44))},
      {"a part filled",                             fill(other, IRECT(30, 10, 40, 20))},
      {"a part filled with a half-opaque colour",   fill(half, IRECT(-3, 30, 8, 45))},
      {"the whole fill past the buffer",            fill(panel, beyond)},
      {"the whole fill in another colour",          fill(other, all)},
      {"a picture, then the first colour again",    blit(IRECT(40, 0, 60, 12), IRECT(45, 1, 57, 11))},
      {"the first colour over all",                 fill(panel, all, &copy)},
      {"a picture",                                 blit(IRECT(20, 20, 40, 40), IRECT(22, 22, 34, 32))},
      {"the whole fill added",                      fill(panel, all, &add)},
      {"the whole fill at half weight",             fill(other, all, &light)},
      {"the whole fill with a half-opaque colour",  fill(half, all)},
      {"the whole fill",                            fill(panel, all)},
      {"a picture",                                 blit(all, IRECT(10, 25, 22, 35))},
      {"the buffer written from outside",           [](Engine* e) {
                                                      // Writes through the bitmap and not through a method
                                                      // of the engine. Having handed out its back buffer,
                                                      // the engine can no longer rely on what it knew of
                                                      // the pixels.
                                                      LICE_FillRect(e->GetDrawBitmap(), 40, 2, 6, 6,
                                                                    LICE_ARGB(255, 1, 2, 3), 1.0f, 0);
                                                    }},
      {"the whole fill",                            fill(panel, all)},
      {"a new back buffer",                         [](Engine* e) { e->PrepDraw(); }},
      {"the whole fill on it",                      fill(panel, all)},
  };
  // clang-format on
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.run(&engine);
    // Asking for the back buffer makes an engine forget what it knows of it, so each fill on the
    // reference writes every pixel. The tested engine is not asked here, as that would switch off
    // the very shortcut being compared.
    reference.GetDrawBitmap();  // the reference knows nothing of its pixels
    step.run(&reference);
    // Counts the unlike pixels among 60 x 40 = 2400, so a wrong step gives one failure and not
    // thousands.
    int differing = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) differing += engine.Pixel(x, y) != reference.Pixel(x, y);
    EXPECT_EQ(differing, 0) << "pixels unlike those of the reference";
  }
}

// The whole fill again writes only what was drawn since the last one: a pixel outside it that the
// engine was not told of keeps what it holds, unless the back buffer was handed out meanwhile.
TEST(BackBufferFill, AWholeFillAgainWritesOnlyWhatWasDrawnSince) {
  struct Engine : IGraphicsHeadless {
    Engine() : IGraphicsHeadless(nullptr, 60, 40) { PrepDraw(); }
    using IGraphics::mDrawRECT;
  };
  Engine engine;
  // Fetched once, before the first fill. Asking for it between the fills would make the next whole
  // fill write everything, and the shortcut would never be seen.
  LICE_IBitmap* buffer = engine.GetDrawBitmap();
  const IColor panel(255, 240, 145, 53), dot(255, 0, 0, 0);
  IRECT all(0, 0, 60, 40), drawn(10, 10, 20, 20);
  // The first whole fill writes all pixels; from then on the engine knows the buffer to be in this
  // colour.
  engine.FillIRect(&panel, &all);
  engine.FillIRect(&dot, &drawn);
  *LICE_PixelAt(buffer, 50, 5) = LICE_ARGB(255, 1, 2, 3);  // behind the engine's back
  // Only 10,10 to 20,20 was reported as drawn since the last whole fill, so only that part is
  // written. The pixel changed through the old pointer survives.
  engine.FillIRect(&panel, &all);
  EXPECT_EQ(engine.Pixel(15, 15), LiceColor(&panel)) << "what was drawn is filled again";
  EXPECT_EQ(engine.Pixel(50, 5), LICE_ARGB(255, 1, 2, 3)) << "the rest is left as it was";

  // Whoever asks for the back buffer may write into it: the next whole fill writes all of it.
  *LICE_PixelAt(engine.GetDrawBitmap(), 50, 6) = LICE_ARGB(255, 1, 2, 3);
  engine.FillIRect(&panel, &all);
  EXPECT_EQ(engine.Pixel(50, 6), LiceColor(&panel));
  // This pixel had outlived the previous fill. That it changes now shows that the whole buffer was
  // written and not just the pixel set last.
  EXPECT_EQ(engine.Pixel(50, 5), LiceColor(&panel));
}

// A font that records how the engine draws with it.
class RecordingFont : public LICE_IFont {
 public:
  void SetFromHFont(HFONT, int) override {}
  LICE_pixel SetTextColor(LICE_pixel color) override {
    mColor = color;
    return 0;
  }
  int GetLineHeight() override { return 14; }
  int DrawText(LICE_IBitmap*, const char*, int strcnt, RECT* rect, unsigned int flags) override {
    mFlags = flags;
    mCount = strcnt;
    // Taken before the measuring below changes the rectangle, so it shows what the caller passed
    // in and not the result.
    mRect = *rect;
    if (flags & LICE_DT_MEASURE) {
      rect->right = rect->left + 31;
      rect->bottom = rect->top + 14;
    }
    return 14;
  }
  unsigned int mFlags = 0;
  int mCount = 0;
  RECT mRect = {};
  LICE_pixel mColor = 0;
};

TEST_F(EditorTest, DrawITextFlags) {
  RecordingFont font;
  // clang-format off
  struct Case { int align; int vAlign; int alpha; unsigned int flags; } cases[] = {
      {0, 0, 255, 0x100},
      {1, 0, 255, 0x100 | 4},
      {2, 0, 255, 0x100 | 0x20},
      {-1, 3, 255, 0x100 | 0x20 | 2},
      {0, 2, 255, 0x100 | 0x10},
      {1, 1, 128, 0x100 | 4 | 0x40000000},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The alpha matters to the flags as well: in the table only the case with alpha 128 expects
    // 0x40000000. An alignment outside 0 to 2, as -1 is, gives the same flag as 2.
    IColor color(c.alpha, 1, 2, 3);
    IText text(12, &color, "Any", 0, c.align, 0, 0, c.vAlign);
    // With a font already set, the text is drawn with the recording one and none is made for the
    // face "Any".
    text.mCached = &font;
    IRECT r(10, 20, 110, 40);
    EXPECT_TRUE(graphics->DrawIText(&text, "text", &r));
    EXPECT_EQ(font.mFlags, c.flags) << "align " << c.align << " vertical " << c.vAlign;
    // A count of -1 tells the font that the text ends at its zero byte.
    EXPECT_EQ(font.mCount, -1);
    EXPECT_EQ(font.mRect.left, 10);
    EXPECT_EQ(font.mRect.bottom, 40);
    EXPECT_EQ(font.mColor, LiceColor(&color));
  }
  IText text;
  text.mCached = &font;
  // Cleared so that a call would show: every expected value above contains 0x100, so drawing even
  // an empty text would leave something here.
  font.mFlags = 0;
  IRECT r(0, 0, 10, 10);
  EXPECT_TRUE(graphics->DrawIText(&text, "", &r));
  EXPECT_TRUE(graphics->DrawIText(&text, nullptr, &r));
  EXPECT_EQ(font.mFlags, 0u) << "an empty text draws nothing";
}

TEST_F(EditorTest, MeasureITextPlacesTheExtentByAlignment) {
  RecordingFont font;  // every text is 31 x 14
  // clang-format off
  struct Case { int align; IRECT in; const char* out; } cases[] = {
      {0, {10, 20, 100, 50}, "10,20,41,34"},
      {1, {10, 20, 100, 50}, "40,20,71,34"},  // int(110 x 0.5) - 31 / 2 = 55 - 15
      {2, {10, 20, 100, 50}, "69,20,100,34"},
      {1, {11, 0, 100, 0}, "40,0,71,14"},     // int(55.5) = 55
  };
  // clang-format on
  for (const Case& c : cases) {
    IText text(12, nullptr, "Any", 0, c.align);
    text.mCached = &font;
    IRECT r = c.in;
    // The engine measures first and then places the extent in the caller's rectangle. Aligned
    // right, the left edge becomes 100 - 31 = 69. The height is counted down from the top, 20 + 14
    // = 34, and the bottom that was passed in plays no part.
    EXPECT_TRUE(graphics->MeasureIText(&text, "text", &r));
    EXPECT_EQ(font.mFlags & LICE_DT_MEASURE, LICE_DT_MEASURE);
    EXPECT_EQ(font.mRect.right, 0) << "measured on an all-zero rectangle";
    EXPECT_EQ(Str(r), c.out) << "align " << c.align;
  }
}

namespace {

// Fonts whose line height the test decides, under a face name of the test's own so that the
// process-wide cache holds nothing of other tests.
class ScriptedFonts {
 public:
  explicit ScriptedFonts(std::function<std::optional<int>(const SWELL_FontRequest&)> lineHeight) {
    // The script is one for the whole process. A later ScriptedFonts in the same test replaces
    // that of an earlier one, even while the earlier object still lives, and starts with an empty
    // list of requests.
    SWELL_SetFontScript({std::move(lineHeight), nullptr});
    SWELL_ClearFontRequests();
  }
  // Takes the script away altogether and does not put an earlier one back.
  ~ScriptedFonts() { SWELL_SetFontScript({}); }
  std::vector<SWELL_FontRequest> Requests() const { return SWELL_FontRequests(); }
};

}  // namespace

TEST_F(EditorTest, CacheFontCorrectsTheHeightOnceAndKeysByTheRequestedSize) {
  ScriptedFonts fonts(
      [](const SWELL_FontRequest& r) { return r.height == 20 ? std::optional<int>(24) : std::nullopt; });
  IText text(20, nullptr, "TwoPassFace");
  LICE_CachedFont* font = graphics->CacheFont(&text);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(text.mCached, font);
  auto requests = fonts.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].height, 20);
  EXPECT_EQ(requests[1].height, 17) << "int(20 x 20 / 24 + 0.5)";

  SWELL_ClearFontRequests();
  IText same(20, nullptr, "TwoPassFace");
  EXPECT_EQ(graphics->CacheFont(&same), font) << "keyed by the size asked for, not the corrected one";
  EXPECT_TRUE(fonts.Requests().empty());

  // The second font stays whatever its line height: no third pass.
  ScriptedFonts always([](const SWELL_FontRequest&) { return std::optional<int>(9); });
  IText odd(30, nullptr, "TwoPassFace");
  ASSERT_NE(graphics->CacheFont(&odd), nullptr);
  requests = always.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // int(30 x 30 / 9 + 0.5) = int(100.5) = 100. The second font still reports a line height of 9,
  // and it is kept all the same.
  EXPECT_EQ(requests[1].height, 100);
  EXPECT_EQ(odd.mCached->GetLineHeight(), 9);

  // A size below 2 is asked for as 2.
  SWELL_ClearFontRequests();
  IText tiny(0, nullptr, "TwoPassFace");
  graphics->CacheFont(&tiny);
  EXPECT_EQ(always.Requests().at(0).height, 2);

  // A size beyond the largest bitmap's side is asked for at that side, and its correction stays
  // in range however small the line height that comes back.
  ScriptedFonts flat([](const SWELL_FontRequest&) { return std::optional<int>(1); });
  // The request is limited to the largest side before the correction squares it; squaring INT_MAX
  // itself would leave the int range.
  IText huge(INT_MAX, nullptr, "TwoPassFace");
  ASSERT_NE(graphics->CacheFont(&huge), nullptr);
  requests = flat.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].height, LICE_MAX_BITMAP_SIDE);
  // A line height of 1 gives the largest correction there can be: 16384 x 16384 / 1 = 268435456,
  // which still fits an int.
  EXPECT_EQ(requests[1].height, LICE_MAX_BITMAP_SIDE * LICE_MAX_BITMAP_SIDE);
}

TEST_F(EditorTest, CacheFontSharesOneFontPerStyleAndFace) {
  // The line height always equals the size asked for, so no font needs a corrected second pass.
  // Each font made is then exactly one request, and counting the requests counts the fonts.
  ScriptedFonts fonts([](const SWELL_FontRequest& r) { return std::optional<int>(r.height); });
  IText a(12, nullptr, "ShareFace");
  IText b(12, &COLOR_RED, "ShareFace", 0, 2);  // colour and alignment are not part of the key
  LICE_CachedFont* font = graphics->CacheFont(&a);
  EXPECT_EQ(graphics->CacheFont(&b), font);
  IText bigger(13, nullptr, "ShareFace"), bold(12, nullptr, "ShareFace", 1), turned(12, nullptr, "ShareFace", 0, 1, 90),
      otherFace(12, nullptr, "shareface");
  // Each differs from the first in one respect only. The last has the same face name in lower
  // case, so names are compared with their case.
  for (IText* t : {&bigger, &bold, &turned, &otherFace}) EXPECT_NE(graphics->CacheFont(t), font);
  EXPECT_EQ(fonts.Requests().size(), 5u) << "one font per distinct size, style, orientation and face";

  // Another editor of the process finds the same fonts.
  IGraphicsHeadless other(&plug, 10, 10);
  IText again(12, nullptr, "ShareFace");
  EXPECT_EQ(other.CacheFont(&again), font);
}

TEST_F(EditorTest, CacheFontWeightsQualitiesAndAngles) {
  ScriptedFonts fonts([](const SWELL_FontRequest& r) { return std::optional<int>(r.height); });
  // clang-format off
  struct Case { int style; int quality; int orientation; int weight; bool italic; int fontQuality; } cases[] = {
      {0, 0, 0, 400, false, 0}, {1, 1, 0, 700, false, 3}, {2, 2, 0, 400, true, 4},
      {0, 3, 45, 400, false, 4}, {0, 7, 0, 400, false, 3},
  };
  // clang-format on
  int size = 40;
  for (const Case& c : cases) {
    SWELL_ClearFontRequests();
    // Each case gets a size of its own, from 41 upwards. The cache outlives a test, and a size
    // already in use with the same style could be found there without any request to look at.
    IText text(++size, nullptr, "StyleFace", c.style, 1, c.orientation, c.quality);
    ASSERT_NE(graphics->CacheFont(&text), nullptr);
    const auto requests = fonts.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].weight, c.weight) << "style " << c.style;
    EXPECT_EQ(requests[0].italic, c.italic) << "style " << c.style;
    // Quality 7 lies outside the values from 0 to 3 and ends up with the same font quality as 1.
    EXPECT_EQ(requests[0].quality, c.fontQuality) << "quality " << c.quality;
    // The text's angle is in degrees, while a font request takes tenths of a degree, so 45 becomes
    // 450.
    EXPECT_EQ(requests[0].escapement, c.orientation * 10);
    EXPECT_EQ(requests[0].orientation, c.orientation * 10);
    EXPECT_STREQ(requests[0].face, "StyleFace");
  }
}

TEST_F(EditorTest, AFontThatCannotBeMadeIsTriedAgainNextTime) {
  bool refuse = true;
  // The second function decides whether making a font fails. It holds refuse by reference, so
  // changing the variable later is enough to let fonts through.
  SWELL_SetFontScript({nullptr, [&refuse](const SWELL_FontRequest&) { return refuse; }});
  IText text(12, nullptr, "RefusedFace");
  IRECT r(0, 0, 100, 20);
  EXPECT_EQ(graphics->CacheFont(&text), nullptr);
  EXPECT_FALSE(graphics->DrawIText(&text, "x", &r));
  // The failure leaves no font in the text either, so the next DrawIText asks for one again.
  EXPECT_EQ(text.mCached, nullptr);
  refuse = false;
  EXPECT_TRUE(graphics->DrawIText(&text, "x", &r)) << "nothing was cached for the failure";
  EXPECT_NE(text.mCached, nullptr);
  // The script refers to a local variable and must be gone before the test ends. The checks above
  // are EXPECTs, which carry on after a failure, so this line is reached.
  SWELL_SetFontScript({});
}

TEST_F(EditorTest, AFontWithoutLineHeightIsRefused) {
  // The corrected size is size x size divided by the line height, so a height of 0 has to be
  // turned away before that division.
  ScriptedFonts fonts([](const SWELL_FontRequest&) { return std::optional<int>(0); });
  IText text(12, nullptr, "FlatFace");
  IRECT r(0, 0, 100, 20);
  EXPECT_EQ(graphics->CacheFont(&text), nullptr);
  EXPECT_EQ(fonts.Requests().size(), 1u) << "refused at once, no corrected pass";
  EXPECT_FALSE(graphics->DrawIText(&text, "x", &r));
}

TEST_F(EditorTest, RealTextLandsInsideItsRectangle) {
  ProbeControl* bg = Add("bg", IRECT(0, 0, 616, 352));
  bg->mFill = COLOR_WHITE;
  IRECT all(0, 0, 616, 352);
  // Fills the buffer with white, so from here on any pixel that is not white counts as ink.
  graphics->Draw(&all);

  IText title(24, &COLOR_BLACK, "Verdana", 1, 1);
  IText caption(12, &COLOR_BLUE, "Verdana", 0, 0, 0, 2);
  IText right(14, &COLOR_RED, "Verdana", 1, 2, 0, 0, 2);
  // clang-format off
  struct Case { IText* style; const char* str; IRECT rect; } cases[] = {
      {&title, "Vexlora3 Loudness", {100, 40, 516, 80}},
      {&caption, "left, default quality", {20, 120, 300, 140}},
      {&right, "right and bottom", {316, 160, 596, 200}},
  };
  // clang-format on
  for (const Case& c : cases) {
    IRECT r = c.rect;
    ASSERT_TRUE(graphics->DrawIText(c.style, c.str, &r));
    // Ink inside the rectangle, none in a margin around it.
    int inside = 0, around = 0;
    // Looks 10 pixels beyond the rectangle on each side. The rectangles are far enough apart for
    // that: the title's margin ends at 80 + 10 = 90, and the caption's begins at 120 - 10 = 110.
    for (int y = c.rect.T - 10; y < c.rect.B + 10; ++y) {
      for (int x = c.rect.L - 10; x < c.rect.R + 10; ++x) {
        const bool ink = graphics->Pixel(x, y) != LiceColor(&COLOR_WHITE);
        if (c.rect.Contains(x, y)) {
          inside += ink;
        } else {
          around += ink;
        }
      }
    }
    EXPECT_GT(inside, 50) << c.str;
    EXPECT_EQ(around, 0) << c.str;

    IRECT measured = c.rect;
    graphics->MeasureIText(c.style, c.str, &measured);
    EXPECT_GT(measured.W(), 0) << c.str;
    EXPECT_LE(measured.W(), c.rect.W()) << c.str;
    // The measured height is the font's line height, which the corrected pass in CacheFont brings
    // close to the size asked for.
    EXPECT_NEAR(measured.H(), c.style->mSize, 2) << c.str;
  }
  // Centred text: the ink's middle lies near the rectangle's.
  int minX = 616, maxX = 0;
  for (int y = 40; y < 80; ++y)
    for (int x = 100; x < 516; ++x)
      if (graphics->Pixel(x, y) != LiceColor(&COLOR_WHITE)) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
  // The title's rectangle runs from 100 to 516, so its middle is 308. The space a font leaves
  // beside the first and last letter can move the ink's middle a little, hence the tolerance.
  EXPECT_NEAR((minX + maxX) / 2.0, 308.0, 4.0);
  const std::string path = graphics->WritePNG("engine-text");
  EXPECT_FALSE(path.empty());
  RecordProperty("picture", path);
}

// Text from outside may be Latin-1 or cut inside a character: its unreadable bytes show as
// U+FFFD, whether drawn or measured, and the style's font keeps drawing every later text.
TEST_F(EditorTest, TextThatIsNotUTF8ShowsReplacementCharactersAndLeavesTheFontWhole) {
  ProbeControl* bg = Add("bg", IRECT(0, 0, 616, 352));
  bg->mFill = COLOR_WHITE;
  IRECT all(0, 0, 616, 352);
  IText style(15, &COLOR_BLACK, "Verdana", 1);
  // clang-format off
  struct Case { const char* name; const char* text; const char* shown; } cases[] = {
    {"Latin-1",                 "Pr\xE9sence",         "Pr\xEF\xBF\xBDsence"},
    {"a cut 3-byte character",  "-3 \xE2\x82",         "-3 \xEF\xBF\xBD"},
    {"a cut 4-byte character",  "OK \xF0\x9F\x98",     "OK \xEF\xBF\xBD"},
    {"a lone continuation",     "a\x80z",              "a\xEF\xBF\xBDz"},
    {"an overlong form",        "\xC0\xAF!",           "\xEF\xBF\xBD\xEF\xBF\xBD!"},
    {"a surrogate",             "s\xED\xA0\x80",       "s\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"above U+10FFFF",          "\xF4\x90\x80\x80",    "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"valid, kept as it is",    "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
  };
  // clang-format on
  auto drawn = [&](const char* text) {
    // Paints the white background again, so the pixels returned hold this text alone and two calls
    // can be compared.
    graphics->Draw(&all);
    IRECT r(20, 20, 400, 60);
    EXPECT_TRUE(graphics->DrawIText(&style, text, &r));
    std::vector<LICE_pixel> pixels;
    int ink = 0;
    // Takes in a margin of 10 around the rectangle, so ink that strays a little outside it counts
    // in the comparison as well.
    for (int y = 10; y < 70; ++y) {
      for (int x = 10; x < 410; ++x) {
        pixels.push_back(graphics->Pixel(x, y));
        ink += pixels.back() != LiceColor(&COLOR_WHITE);
      }
    }
    EXPECT_GT(ink, 20) << text;
    return pixels;
  };
  auto width = [&](const char* text) {
    IRECT r(20, 20, 400, 60);
    graphics->MeasureIText(&style, text, &r);
    return r.W();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A proper beginning of a character that is cut short counts as one unreadable piece, so
    // \xE2\x82 shows a single U+FFFD. Bytes that can never form a character count one by one, so
    // the surrogate \xED\xA0\x80 shows three.
    EXPECT_EQ(width(c.text), width(c.shown));
    EXPECT_GT(width(c.text), 0);
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print the contents of two vectors of
    // 400 x 60 pixels when they differ.
    EXPECT_TRUE(drawn(c.text) == drawn(c.shown));
  }
  EXPECT_GT(width("Vexlora3"), 40) << "the font still measures";
  drawn("Vexlora3");
  graphics->WritePNG("engine-text-after-text-that-is-not-utf8");
}

TEST_F(EditorTest, BlitsFillsAndMeasuresNearTheIntLimitsAreClippedOrDrawNothing) {
  Add("bg", IRECT(0, 0, 616, 352));
  IRECT all(0, 0, 616, 352);
  graphics->Draw(&all);
  SolidBitmap green(40, 40, LICE_ARGB(255, 0, 200, 0));
  // Destinations and offsets whose source offset lies beyond the int range: the source pixel
  // for the back buffer's lies outside the bitmap, so nothing is drawn.
  // clang-format off
  struct Blit { IRECT dest; int srcX, srcY; } blits[] = {
      {{INT_MIN, 0, 10, 40},               0,       0},
      {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 0,       0},
      {{-5, 0, 30, 40},                    INT_MAX, 0},
      {{0, -5, 30, 40},                    0,       INT_MAX},
      {{0, 0, 30, 40},                     INT_MIN, INT_MIN},
  };
  // clang-format on
  for (const Blit& b : blits) {
    IRECT dest = b.dest;
    // For the destination at -5 with srcX INT_MAX, buffer x 0 would read source x INT_MAX + 5.
    // Worked out in int that overflows, so the offset needs a wider type or a check before the
    // sum.
    EXPECT_TRUE(graphics->DrawBitmap(&green.bitmap, &dest, b.srcX, b.srcY, nullptr));
    for (int y : {0, 20, 351})
      for (int x : {0, 20, 615}) ASSERT_EQ(graphics->Pixel(x, y), 0u) << Str(b.dest) << " at " << x << "," << y;
  }
  // A frame far beyond the bitmap's frames.
  IBitmap frames(&green.data, 40, 40, 3, true);
  IRECT dest(0, 0, 10, 10);
  // The start of this frame, about INT_MAX - 1 times 40 / 3 pixels in, is far above the int range
  // as well.
  EXPECT_TRUE(graphics->DrawBitmap(&frames, &dest, INT_MAX, nullptr));
  EXPECT_EQ(graphics->Pixel(0, 0), 0u);

  // A fill across the whole int range fills the whole back buffer.
  const IColor red(255, 255, 0, 0);
  // The width of this rectangle, INT_MAX - INT_MIN, does not fit an int, so it has to be clipped
  // by its edges before any width is taken.
  IRECT huge(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  EXPECT_TRUE(graphics->FillIRect(&red, &huge));
  EXPECT_EQ(graphics->Pixel(0, 0), LiceColor(&red));
  EXPECT_EQ(graphics->Pixel(615, 351), LiceColor(&red));

  // Measured extents stop at the limits.
  RecordingFont font;  // every text is 31 x 14
  // clang-format off
  struct Measure { int align; IRECT in; IRECT out; } measures[] = {
      {0, {INT_MAX - 10, INT_MAX - 5, INT_MAX, INT_MAX}, {INT_MAX - 10, INT_MAX - 5, INT_MAX, INT_MAX}},
      {1, {INT_MAX, 0, INT_MAX, 0},                      {INT_MAX - 15, 0, INT_MAX, 14}},
      {1, {INT_MIN, 0, INT_MIN, 0},                      {INT_MIN, 0, INT_MIN + 31, 14}},
      {1, {INT_MIN, 0, INT_MAX, 0},                      {-15, 0, 16, 14}},  // int(-0.5) = 0, less 15
      {2, {INT_MIN, 0, INT_MIN + 3, 0},                  {INT_MIN, 0, INT_MIN + 3, 14}},
  };
  // clang-format on
  for (const Measure& m : measures) {
    IText text(12, nullptr, "Any", 0, m.align);
    text.mCached = &font;
    IRECT r = m.in;
    // When centred, the left edge is limited first and the right one counted from it: at INT_MIN
    // the left edge would be INT_MIN - 15, stops at INT_MIN, and the right becomes INT_MIN + 31.
    // When aligned right, the right edge stays as given, INT_MIN + 3, and only the left one is
    // limited.
    EXPECT_TRUE(graphics->MeasureIText(&text, "text", &r));
    EXPECT_EQ(Str(r), Str(m.out)) << "align " << m.align << " from " << Str(m.in);
  }
}

TEST_F(EditorTest, AResizeToASizeWithoutBackBufferChangesNothing) {
  ProbeControl* a = Add("a", IRECT(0, 0, 10, 10));
  IRECT all(0, 0, 616, 352);
  graphics->Draw(&all);
  const IColor blue(255, 0, 0, 255);
  IRECT corner(0, 0, 4, 4);
  // A mark in the back buffer. If a refused resize made a new buffer or cleared the old one, this
  // colour would be gone.
  graphics->FillIRect(&blue, &corner);
  const LICE_IBitmap* before = graphics->GetDrawBitmap();
  plug.TakeLog();
  // clang-format off
  struct Case { int w, h, keep; } cases[] = {
      {100000, 100000, 1}, {100000, 100000, 0}, {LICE_MAX_BITMAP_SIDE + 1, 352, 0}, {616, INT_MAX, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The size has to be refused before anything is given up. With keep at 0 the controls would
    // otherwise be deleted although the editor stays at 616 x 352.
    graphics->Resize(c.w, c.h, c.keep);
    EXPECT_EQ(graphics->GetWidth(), 616) << c.w << " x " << c.h;
    EXPECT_EQ(graphics->GetHeight(), 352);
    EXPECT_EQ(graphics->GetDrawBitmap(), before) << "the back buffer stays";
    EXPECT_EQ(graphics->Pixel(1, 1), LiceColor(&blue)) << "and so does its picture";
    ASSERT_EQ(graphics->GetNControls(), 1) << "the controls stay";
    EXPECT_EQ(graphics->GetControl(0), a);
    EXPECT_TRUE(plug.TakeLog().empty()) << "the host's window is not resized";
  }
  // The largest size is taken.
  graphics->Resize(LICE_MAX_BITMAP_SIDE, 2, 1);
  EXPECT_EQ(graphics->GetDrawBitmap()->getWidth(), LICE_MAX_BITMAP_SIDE);
  EXPECT_EQ(plug.TakeLog(), (std::vector<std::string>{"resize 16384x2 1"}));

  // An engine made at such a size gets no back buffer and draws nothing.
  IGraphicsHeadless huge(&plug, 100000, 100000);
  EXPECT_FALSE(huge.PrepDraw());
  EXPECT_EQ(huge.GetDrawBitmap(), nullptr);
  // Without a control Draw would do nothing anyway. With one attached, it has to cope with the
  // absent back buffer itself.
  huge.AttachControl(new ProbeControl(&plug, "p", IRECT(0, 0, 10, 10)));
  IRECT whole(0, 0, 100000, 100000);
  // Without a back buffer a fill still reports success, and reading a pixel gives 0.
  EXPECT_TRUE(huge.FillIRect(&blue, &whole));
  huge.Draw(&whole);
  EXPECT_EQ(huge.Pixel(0, 0), 0u);
}
