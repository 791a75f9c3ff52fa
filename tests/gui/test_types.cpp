// Rectangles, colours, blends, text styles, anchored rectangles, the control base and popup
// menus.
#include <climits>
#include <cmath>
#include <cstring>

#include "gui_test_support.h"

namespace {

// Checks the value types and the control base mostly through tables of cases, each holding an
// input and its expected result. Rectangles are turned into text for many comparisons, so a
// failure prints the coordinates. The control tests attach nothing to an editor: each makes its
// own plug-in, whose log shows which changes were pushed. A value change marks a control for two
// draws, so these tests call SetClean twice where they need it fully clean and once where they
// check the second draw.
std::string Str(const IRECT& r) {
  return std::to_string(r.L) + "," + std::to_string(r.T) + "," + std::to_string(r.R) + "," + std::to_string(r.B);
}

// The rectangle r anchored on the meter's base size 616 x 352 at a scale, as a text.
std::string Resized(double scale, const IRECTResize& r) {
  GuiPlug plug;
  ProbeControl control(&plug, "c", IRECT(0, 0, 1, 1));
  // Anchors work on base size times scale: at 1.5 the editor counts as 924 x 528. The control's
  // own rectangle of 1 x 1 plays no part in the result.
  control.mBaseWidth = 616;
  control.mBaseHeight = 352;
  control.mScaleX = control.mScaleY = scale;
  return Str(control.GetRectResize(r));
}

}  // namespace

// The rule is not symmetric at the edges. A rectangle starting on the caller's right or bottom
// edge meets it, while one ending on its left or top edge does not, so swapping caller and
// argument can change the answer.
TEST(IRECT, TouchRules) {
  const IRECT a(10, 10, 20, 20);
  // clang-format off
  struct Case { IRECT b; bool meets; const char* why; } cases[] = {
      {{20, 10, 30, 20}, true,  "b starts at a's right edge"},
      {{10, 20, 20, 30}, true,  "b starts at a's bottom edge"},
      {{0, 10, 10, 20},  false, "b ends at a's left edge"},
      {{10, 0, 20, 10},  false, "b ends at a's top edge"},
      {{21, 10, 30, 20}, false, "b right of a"},
      {{12, 12, 15, 15}, true,  "b inside a"},
      {{0, 0, 100, 100}, true,  "a inside b"},
      {{0, 0, 0, 0},     false, "b empty"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(a.Intersects(&c.b), c.meets) << c.why;
  EXPECT_FALSE(IRECT().Intersects(&a)) << "an empty rectangle meets nothing";

  EXPECT_EQ(Str(a.Intersect(&cases[5].b)), "12,12,15,15");
  // The left edge is the larger of 10 and 20 and the right edge the smaller of 20 and 30, so both
  // are 20. A caller has to expect a zero width even when Intersects is true.
  EXPECT_EQ(Str(a.Intersect(&cases[0].b)), "20,10,20,20") << "touching gives a rectangle without width";
  EXPECT_EQ(Str(a.Intersect(&cases[2].b)), "0,0,0,0") << "not meeting gives the empty rectangle";

  const IRECT other(30, 5, 40, 15);
  // Smallest left and top, largest right and bottom: 10 and 5, 40 and 20. The area covered can
  // include points that lie in neither rectangle.
  EXPECT_EQ(Str(a.Union(&other)), "10,5,40,20");
  EXPECT_EQ(Str(IRECT().Union(&a)), Str(a)) << "an empty a becomes b";
  const IRECT empty;
  EXPECT_EQ(Str(a.Union(&empty)), Str(a)) << "an empty b leaves a";
  // A rectangle with a zero edge elsewhere is not empty and is kept by the union.
  const IRECT line(0, 0, 0, 5);
  // Had the line counted as empty, the result would have been a itself, 10,10,20,20.
  EXPECT_EQ(Str(a.Union(&line)), "0,0,20,20");
}

// With edges 10 and 20 the columns 10 to 19 belong to the rectangle, ten in all, which matches its
// width. Rectangles placed side by side thus share no point.
TEST(IRECT, ContainsLeavesOutRightAndBottomEdges) {
  const IRECT r(10, 10, 20, 20);
  EXPECT_TRUE(r.Contains(10, 10));
  EXPECT_TRUE(r.Contains(19, 19));
  EXPECT_FALSE(r.Contains(20, 15));
  EXPECT_FALSE(r.Contains(15, 20));
  EXPECT_FALSE(r.Contains(9, 15));
  EXPECT_FALSE(IRECT().Contains(0, 0)) << "no point lies in the empty rectangle";
}

TEST(IColor, PacksAsAlphaRedGreenBlueBytes) {
  const IColor c(0x11, 0x22, 0x33, 0x44);
  const LICE_pixel p = LiceColor(&c);
  unsigned char bytes[4];
  // Copying the pixel out shows the order of its bytes in memory, with alpha first.
  std::memcpy(bytes, &p, 4);
  EXPECT_EQ(bytes[0], 0x11);
  EXPECT_EQ(bytes[1], 0x22);
  EXPECT_EQ(bytes[2], 0x33);
  EXPECT_EQ(bytes[3], 0x44);
  // The same order as a number has alpha in the lowest byte. This and the byte checks above hold
  // together on a little-endian machine.
  EXPECT_EQ(p, 0x11u | 0x22u << 8 | 0x33u << 16 | 0x44u << 24);
  EXPECT_EQ(COLOR_ORANGE, IColor(255, 255, 127, 0));
  EXPECT_EQ(DEFAULT_TEXT_ENTRY_BGCOLOR, COLOR_WHITE);
}

// Each channel is held to 0..255 on its own: 300 becomes 255, -5 becomes 0, and the neighbours
// keep their values. The expected colours are packed too, but their channels are already in range,
// so packing cannot alter them.
TEST(IColor, ChannelsOutsideTheirRangeAreClampedWhenPacked) {
  // clang-format off
  const struct {
    IColor in;
    IColor packed;
  } cases[] = {
      {IColor(255, 511, 0, 0), IColor(255, 255, 0, 0)},    // "#1ff0000": red 511 stays full red
      {IColor(255, 300, 10, 20), IColor(255, 255, 10, 20)},  // not 300 & 0xff = 44
      {IColor(255, 0, 0, -1), IColor(255, 0, 0, 0)},       // "#ffffffff": blue -1 is no blue
      {IColor(-5, 0, 256, 0), IColor(0, 0, 255, 0)},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(LiceColor(&c.in), LiceColor(&c.packed));
}

// BLEND_NONE, the unknown method 7 and a null blend all give the same mode, so a caller may pass
// no blend at all. A null blend also counts as full weight.
TEST(IChannelBlend, MapsToBlitModes) {
  const IChannelBlend copy(BLEND_COPY, 0.5f), add(BLEND_ADD), dodge(BLEND_DODGE), none(BLEND_NONE), odd(7);
  EXPECT_EQ(LiceBlendMode(&copy), 0);
  EXPECT_EQ(LiceBlendMode(&add), 0x10001);
  EXPECT_EQ(LiceBlendMode(&dodge), 0x10002);
  EXPECT_EQ(LiceBlendMode(&none), 0x10000);
  EXPECT_EQ(LiceBlendMode(&odd), 0x10000);
  EXPECT_EQ(LiceBlendMode(nullptr), 0x10000);
  EXPECT_EQ(LiceBlendWeight(nullptr), 1.0f);
  EXPECT_EQ(LiceBlendWeight(&copy), 0.5f);
}

TEST(IText, ControlDefaults) {
  GuiPlug plug;
  ProbeControl control(&plug, "c", IRECT(0, 0, 10, 10));
  const IText* t = control.GetText();
  EXPECT_STREQ(t->mFont, "Verdana");
  EXPECT_EQ(t->mSize, 12);
  EXPECT_EQ(t->mColor, DEFAULT_TEXT_COLOR);
  EXPECT_EQ(t->mTextEntryBGColor, DEFAULT_TEXT_ENTRY_BGCOLOR);
  EXPECT_EQ(t->mTextEntryFGColor, DEFAULT_TEXT_ENTRY_FGCOLOR);
  EXPECT_EQ(t->mStyle, 0);
  EXPECT_EQ(t->mAlign, 1);
  EXPECT_EQ(t->mVAlign, 0);
  EXPECT_EQ(t->mOrientation, 0);
  EXPECT_EQ(t->mQuality, 0);
  EXPECT_EQ(t->mCached, nullptr);
  // The length limit belongs to the control and not to its text style, and applies until
  // SetTextEntryLength changes it.
  EXPECT_EQ(control.GetTextEntryLength(), 7);
}

// Anchor 0 keeps a number as it is, 1 adds the scaled width, 2 the scaled height, and 3 multiplies
// by the scale. The third and fourth entries are then added to the left and top: at 1.5, -100 from
// the width gives 924 - 100 = 824, and 50 more gives 874. The sum is truncated once at the end:
// 10.5 + 10.5 gives 21, where truncating the left edge first would give 20.
TEST(IResize, AnchoredRectanglesAtScales1And15) {
  // clang-format off
  struct Case { double scale; IRECTResize r; const char* expected; } cases[] = {
      {1.0, {{10, 3}, {20, 3}, {30, 3}, {40, 3}}, "10,20,40,60"},
      {1.5, {{10, 3}, {20, 3}, {30, 3}, {40, 3}}, "15,30,60,90"},
      {1.5, {{-100, 1}, {5, 0}, {50, 0}, {10, 0}}, "824,5,874,15"},
      {1.0, {{-100, 1}, {5, 0}, {50, 0}, {10, 0}}, "516,5,566,15"},
      // The whole editor at any scale.
      {1.0, {{0, 0}, {0, 0}, {0, 1}, {0, 2}}, "0,0,616,352"},
      {1.5, {{0, 0}, {0, 0}, {0, 1}, {0, 2}}, "0,0,924,528"},
      // Height-anchored top and a bottom edge 10 above the editor's bottom.
      {1.5, {{0, 0}, {-30, 2}, {20, 0}, {-10, 2}}, "0,498,20,1016"},
      {1.5, {{4, 0}, {5, 0}, {-8, 1}, {-9, 2}}, "4,5,920,524"},
      // Fixed coordinates do not scale.
      {1.5, {{10, 0}, {20, 0}, {30, 0}, {40, 0}}, "10,20,40,60"},
      // Truncation toward zero: 7 x 1.5 = 10.5.
      {1.5, {{7, 3}, {7, 3}, {7, 3}, {0, 3}}, "10,10,21,10"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(Resized(c.scale, c.r), c.expected) << "scale " << c.scale;
}

TEST(IControl, StartsUnscaledWithTheParameterDefault) {
  GuiPlug plug;
  IControl* bound = new ProbeControl(&plug, "c", IRECT(10, 20, 40, 60), kGain);
  EXPECT_EQ(Str(*bound->GetRECT()), "10,20,40,60");
  EXPECT_EQ(Str(*bound->GetTargetRECT()), "10,20,40,60");
  // The default is normalized, (6 + 12) / 24, but the value itself stays 0 until the plug-in sends
  // one.
  EXPECT_DOUBLE_EQ(bound->GetDefaultValue(), 0.75) << "default 6 on -12..12";
  EXPECT_EQ(bound->GetValue(), 0.0);
  EXPECT_TRUE(bound->IsDirty());
  delete bound;

  ProbeControl unbound(&plug, "c", IRECT(0, 0, 1, 1));
  // A negative default means that there is none, which works because normalized values start at 0.
  EXPECT_LT(unbound.GetDefaultValue(), 0.0);
  ProbeControl missing(&plug, "c", IRECT(0, 0, 1, 1), 99);
  EXPECT_LT(missing.GetDefaultValue(), 0.0) << "an index that names no parameter gives no default";
}

TEST(IControl, ValueFromPlug) {
  GuiPlug plug;
  ProbeControl c(&plug, "c", IRECT(0, 0, 10, 10));
  // One call is enough for a new control, whereas a changed value needs two.
  c.SetClean();
  c.SetValueFromPlug(0.3);
  EXPECT_EQ(c.GetValue(), 0.3);
  EXPECT_EQ(c.GetDefaultValue(), 0.3) << "the first value becomes the default";
  EXPECT_TRUE(c.IsDirty()) << "the first value differs from the 0 drawn: it is drawn";
  // The first call leaves the extra draw pending and the second clears it, so the equal value
  // below starts from a clean control.
  c.SetClean();
  c.SetClean();
  c.SetValueFromPlug(0.3);
  EXPECT_FALSE(c.IsDirty()) << "an equal value changes nothing";
  c.SetValueFromPlug(0.6);
  EXPECT_TRUE(c.IsDirty());
  c.SetClean();
  EXPECT_TRUE(c.IsDirty()) << "a value change draws once more on the next tick";
  c.SetClean();
  EXPECT_FALSE(c.IsDirty());
  EXPECT_TRUE(plug.TakeLog().empty()) << "values from the plug-in are not pushed back";

  ProbeControl unlit(&plug, "u", IRECT(0, 0, 10, 10));
  unlit.SetClean();
  // The first value is taken as the default even when it equals the current one and causes no
  // redraw.
  unlit.SetValueFromPlug(0.0);
  EXPECT_EQ(unlit.GetDefaultValue(), 0.0);
  EXPECT_FALSE(unlit.IsDirty()) << "a first value equal to the one drawn changes nothing";
}

TEST(IControl, ValueFromUserInputIsPushedOnce) {
  GuiPlug plug;
  ProbeControl c(&plug, "c", IRECT(0, 0, 10, 10), kGain);
  // Brings the control to a known, clean state, so that the next call with 0.75 really is an
  // unchanged value.
  c.SetValueFromPlug(0.75);
  c.SetClean();
  c.SetClean();
  c.SetValueFromUserInput(0.75);
  EXPECT_FALSE(c.IsDirty());
  EXPECT_TRUE(plug.TakeLog().empty());
  c.SetValueFromUserInput(0.5);
  // Both entries come from the one call with 0.5; the equal value before it left the log empty. On
  // -12..12 the parameter lands at 0.5 * 24 - 12 = 0.
  EXPECT_EQ(plug.TakeLog(), (std::vector<std::string>{"inform 0", "change 0"}));
  EXPECT_DOUBLE_EQ(plug.GetParam(kGain)->mValue, 0.0);
  c.SetClean();
  EXPECT_TRUE(c.IsDirty()) << "marked twice over: now and for the next tick";
}

// Writes the value field directly, past the setters, so that the clamping has to happen in
// SetDirty.
TEST(IControl, SetDirtyClampsBeforePushing) {
  GuiPlug plug;
  ProbeControl c(&plug, "c", IRECT(0, 0, 10, 10), kGain);
  c.mValue = 1.3;
  c.SetDirty(false);
  EXPECT_EQ(c.GetValue(), 1.0);
  c.mValue = -0.2;
  c.SetDirty(true);
  EXPECT_EQ(c.GetValue(), 0.0);
  // The push uses the clamped 0, which is -12 on the range; the raw -0.2 would have stood for
  // -16.8.
  EXPECT_DOUBLE_EQ(plug.GetParam(kGain)->mValue, -12.0);
  // The limits can be narrower than 0..1, and then 0.7 stops at 0.5.
  c.mClampLo = 0.25;
  c.mClampHi = 0.5;
  c.mValue = 0.7;
  c.SetDirty(false);
  EXPECT_EQ(c.GetValue(), 0.5);
}

TEST(IControl, DoubleClickRestoresTheDefault) {
  GuiPlug plug;
  ProbeControl c(&plug, "c", IRECT(0, 0, 10, 10), kGain);
  // The handler must cope with null modifiers, as it is called here without any.
  c.OnMouseDblClick(1, 1, nullptr);
  EXPECT_EQ(c.GetValue(), 0.75);
  EXPECT_DOUBLE_EQ(plug.GetParam(kGain)->mValue, 6.0);
  plug.TakeLog();
  ProbeControl unbound(&plug, "u", IRECT(0, 0, 10, 10));
  // An unbound control that has had no value from the plug-in still has the negative default, and
  // restoring that would overwrite 0.4.
  unbound.mValue = 0.4;
  unbound.OnMouseDblClick(1, 1, nullptr);
  EXPECT_EQ(unbound.GetValue(), 0.4) << "without a default nothing is restored";
}

// Hiding marks two draws like a value change, so the place the control leaves is drawn over on
// both. Graying shows in the blend weight, 0.25 against 1.0.
TEST(IControl, HideAndGrayOut) {
  GuiPlug plug;
  ProbeControl c(&plug, "c", IRECT(0, 0, 10, 10));
  c.SetClean();
  c.Hide(true);
  EXPECT_TRUE(c.IsHidden());
  EXPECT_TRUE(c.IsDirty());
  c.SetClean();
  EXPECT_TRUE(c.IsDirty()) << "hiding redraws on the next tick as well";
  c.GrayOut(true);
  EXPECT_TRUE(c.IsGrayed());
  EXPECT_EQ(c.GetBlend()->mWeight, 0.25f);
  c.GrayOut(false);
  EXPECT_EQ(c.GetBlend()->mWeight, 1.0f);
}

TEST(IControl, AuxiliaryValues) {
  GuiPlug plug;
  ProbeControl c(&plug, "c", IRECT(0, 0, 10, 10));
  c.mAuxParams.Resize(2);
  // An entry holds a value and a parameter index. The position in the array is a separate number:
  // AuxParamIdx turns the parameter index into that position, and SetAuxParamValueFromPlug expects
  // the position.
  c.mAuxParams.Get()[0] = {0.0, kCount};
  c.mAuxParams.Get()[1] = {0.0, kDepth};
  EXPECT_EQ(c.AuxParamIdx(kDepth), 1);
  EXPECT_EQ(c.AuxParamIdx(kGain), -1);
  c.SetClean();
  c.SetAuxParamValueFromPlug(1, 0.0);
  EXPECT_FALSE(c.IsDirty()) << "an unchanged value";
  c.SetAuxParamValueFromPlug(1, 0.5);
  EXPECT_EQ(c.mAuxParams.Get()[1].mValue, 0.5);
  EXPECT_TRUE(c.IsDirty());
}

// The target rectangle starts out equal to the drawn one and uses the same edge rule, with right
// and bottom left out.
TEST(IControl, IsHitFollowsTheTargetRectangle) {
  GuiPlug plug;
  ProbeControl c(&plug, "c", IRECT(10, 10, 20, 20));
  EXPECT_TRUE(c.IsHit(10, 10));
  EXPECT_FALSE(c.IsHit(20, 15));
  EXPECT_FALSE(c.IsHit(15, 20));
  // An empty target makes the control unreachable by the mouse although its drawn rectangle still
  // covers 15,15.
  c.SetTargetRECT(IRECT());
  EXPECT_FALSE(c.IsHit(0, 0));
  EXPECT_FALSE(c.IsHit(15, 15));
}

// -1 means append, and so does an index at or beyond the count, such as 3 or 10 with three items.
// Other negative indexes such as -5 go to the front.
TEST(IPopupMenu, AddItemPlacesByIndex) {
  // clang-format off
  struct Case { int index; const char* order; } cases[] = {
      {0, "new a b c"}, {10, "a b c new"}, {-5, "new a b c"}, {-1, "a b c new"}, {1, "a new b c"}, {3, "a b c new"},
  };
  // clang-format on
  for (const Case& c : cases) {
    IPopupMenu menu;
    for (const char* t : {"a", "b", "c"}) menu.AddItem(t);
    // The returned pointer names the item just inserted, wherever the index put it.
    IPopupMenuItem* item = menu.AddItem("new", c.index);
    EXPECT_STREQ(item->GetText(), "new");
    std::string order;
    for (int i = 0; i < menu.GetNItems(); ++i) order += std::string(i ? " " : "") + menu.GetItem(i)->GetText();
    EXPECT_EQ(order, c.order) << "index " << c.index;
  }
}

TEST(IPopupMenu, ItemsFlagsAndSubmenus) {
  // Declared outside the block so that it outlives the menu, whose destruction at the end of the
  // block must not touch it.
  IPopupMenu sub;
  sub.AddItem("inner");
  {
    IPopupMenu menu;
    EXPECT_EQ(menu.mChosenItemIdx, -1);
    EXPECT_EQ(menu.mPrefix, 0);
    menu.AddItem("a", -1, IPopupMenuItem::ITEM_DISABLED);
    menu.AddItem("b", -1, IPopupMenuItem::ITEM_TITLE | IPopupMenuItem::ITEM_CHECKED);
    menu.AddItem("c");
    menu.AddSeparator();
    menu.AddItem("d", &sub);
    EXPECT_EQ(menu.GetItem(4)->GetSubmenu(), &sub);
    EXPECT_EQ(menu.GetItem(4)->GetFlags(), 0);
    EXPECT_STREQ(menu.GetItem(3)->GetText(), "");
    EXPECT_EQ(menu.GetItem(3)->GetFlags(), IPopupMenuItem::ITEM_SEPARATOR);
    // Indexes out of range on either side return null, so a caller can test the pointer and need
    // not check the count first.
    EXPECT_EQ(menu.GetItem(-1), nullptr);
    EXPECT_EQ(menu.GetItem(menu.GetNItems()), nullptr);

    // Just the check mark moves. Item 1 loses ITEM_CHECKED but stays a title, and item 0 stays
    // disabled.
    menu.CheckItemAlone(2);
    EXPECT_EQ(menu.GetItem(0)->GetFlags(), IPopupMenuItem::ITEM_DISABLED);
    EXPECT_EQ(menu.GetItem(1)->GetFlags(), IPopupMenuItem::ITEM_TITLE);
    EXPECT_EQ(menu.GetItem(2)->GetFlags(), IPopupMenuItem::ITEM_CHECKED);
    // With -1 no item matches, so all marks are cleared.
    menu.CheckItemAlone(-1);
    for (int i = 0; i < menu.GetNItems(); ++i) EXPECT_FALSE(menu.GetItem(i)->GetChecked()) << i;
  }
  ASSERT_EQ(sub.GetNItems(), 1) << "deleting a menu leaves its submenus intact";
  EXPECT_STREQ(sub.GetItem(0)->GetText(), "inner");
}

// From INT_MIN to INT_MAX the difference is 4294967295 and is held at INT_MAX; with the edges
// swapped it is held at INT_MIN. From -1 to INT_MAX it is just one too many, while from 0 it fits
// exactly.
TEST(IRECT, SizesNearTheIntLimitsStayInsideTheIntRange) {
  // clang-format off
  struct Case { IRECT r; int w, h; } cases[] = {
      {{10, 20, 40, 60},                 30,      40},
      {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, INT_MAX, INT_MAX},
      {{INT_MAX, INT_MAX, INT_MIN, INT_MIN}, INT_MIN, INT_MIN},
      {{-1, -1, INT_MAX, INT_MAX},       INT_MAX, INT_MAX},
      {{0, 0, INT_MAX, INT_MAX},         INT_MAX, INT_MAX},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(c.r.W(), c.w) << Str(c.r);
    EXPECT_EQ(c.r.H(), c.h) << Str(c.r);
  }
}

// A result beyond the range stops at the nearer limit, and a NaN becomes 0. The sum is formed
// before it is limited: INT_MAX plus INT_MIN gives -1. At scale 3 the ordinary rectangle still
// follows the usual rule, 1848 - 100 = 1748.
TEST(IResize, ScalesAndEdgesBeyondTheIntRangeStopAtItsLimits) {
  // clang-format off
  struct Case { double scale; IRECTResize r; const char* expected; } cases[] = {
      {1e300,    {{10, 3}, {20, 3}, {30, 3}, {40, 3}},   "2147483647,2147483647,2147483647,2147483647"},
      {-1e300,   {{10, 3}, {20, 3}, {30, 3}, {40, 3}},   "-2147483648,-2147483648,-2147483648,-2147483648"},
      {NAN,      {{10, 3}, {20, 3}, {30, 3}, {40, 3}},   "0,0,0,0"},
      {INFINITY, {{0, 0}, {0, 0}, {0, 1}, {0, 2}},       "0,0,2147483647,2147483647"},
      // Unscaled sums past the limits.
      {1.0,      {{INT_MAX, 3}, {INT_MAX, 3}, {INT_MAX, 3}, {INT_MIN, 3}}, "2147483647,2147483647,2147483647,-1"},
      {1.0,      {{INT_MAX, 0}, {INT_MIN, 0}, {INT_MAX, 0}, {INT_MIN, 0}}, "2147483647,-2147483648,2147483647,-2147483648"},
      {1.0,      {{INT_MAX, 1}, {INT_MIN, 0}, {100, 1}, {-100, 0}},        "2147483647,-2147483648,2147483647,-2147483648"},
      // The scene's own rectangles keep their places.
      {3.0,      {{-100, 1}, {5, 0}, {50, 0}, {10, 0}},  "1748,5,1798,15"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(Resized(c.scale, c.r), c.expected) << "scale " << c.scale;
  // A control made at the limits ends there.
  GuiPlug plug;
  // Inherits the constructors and adds a trivial Draw, which is enough to build the control base
  // directly.
  struct Plain : IControl {
    using IControl::IControl;
    bool Draw(IGraphics*) override { return true; }
  };
  // The last two numbers are a width and a height: INT_MAX - 5 + 10 would pass the upper limit and
  // INT_MIN + 5 - 10 the lower one, so each edge stops at its limit.
  Plain atLimits(&plug, IRECTResize(INT_MAX - 5, INT_MIN + 5, 10, -10));
  EXPECT_EQ(Str(*atLimits.GetRECT()), Str(IRECT(INT_MAX - 5, INT_MIN + 5, INT_MAX, INT_MIN)));
}
