/*
 * Checks that what a hosted editor window shows, after redrawing only what it thought was dirty,
 * equals the same controls drawn anew. FullRedraw draws the editor's controls into a bitmap of its
 * own, and WindowComparison holds that bitmap against the window's pixels and reports differences
 * by control, with pictures. HostedRedraw loads the plug-in into the simulated host, opens its
 * editor and plays audio, and its Tick runs one comparison per timer turn. Open has to succeed
 * before anything is played or ticked, since the other methods use the instance and plug-in it
 * sets.
 */
#include "redraw_comparison.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <typeinfo>

#include "IPlugProcess.h"
#include "SVGControls.h"
#include "SVGPresetMenu.h"
#include "TestPictures.h"

namespace redraw_test {

namespace {

// Pictures of the first few differing ticks of a comparison; more tell nothing new.
const int kPicturedDifferences = 3;
// Pixels listed one by one in a message.
const int kListedPixels = 6;

// __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. If demangling fails,
// the mangled name is returned instead.
std::string TypeName(const IControl* control) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(*control).name(), nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && name ? name.get() : typeid(*control).name();
}

// Drops the alpha byte, so 0xFF102030 gives "#102030".
std::string Hex(uint32_t colour) {
  char s[16];
  std::snprintf(s, sizeof(s), "#%06X", colour & 0xFFFFFFu);
  return s;
}

// The shown control drawn last over (x, y): what a person sees there; -1 for none.
int TopControlAt(IGraphics* editor, int x, int y) {
  // Controls are drawn in index order, so the search runs from the last one down and the first hit
  // is the one on top.
  for (int i = editor->GetNControls() - 1; i >= 0; --i) {
    const IControl* control = editor->GetControl(i);
    if (!control->IsHidden() && control->GetRECT()->Contains(x, y)) return i;
  }
  return -1;
}

std::string RedrawPicture(const std::string& name) { return PicturePath("redraw/" + name); }

}  // namespace

// Removes pictures left by an earlier run under the same name, so those found afterwards belong to
// this one. The numbers 1 to 3 match the stems Matches writes; a file that does not exist is no
// error here.
WindowComparison::WindowComparison(std::string name, Namer namer) : mName(std::move(name)), mNamer(namer) {
  for (int n = 1; n <= kPicturedDifferences; ++n) {
    const std::string stem = RedrawPicture(mName + "-" + std::to_string(n));
    for (const char* kind : {"-window.png", "-redraw.png", "-differences.png"}) std::remove((stem + kind).c_str());
  }
}

// The editor's controls draw into this object rather than into the editor, in index order and
// whether dirty or not. The size is taken again on each call, so a rescaled editor is followed.
void FullRedraw::DrawFromScratch(IGraphics* editor) {
  mWidth = editor->GetWidth();
  mHeight = editor->GetHeight();
  PrepDraw();
  // Every picture drawn anew, none found among those kept.
  GetBitmapCache()->SetBypass(true);
  mDrawRECT = IRECT(0, 0, mWidth, mHeight);
  for (int i = 0; i < editor->GetNControls(); ++i) {
    IControl* control = editor->GetControl(i);
    if (!control->IsHidden() && control->GetRECT()->Intersects(&mDrawRECT)) control->Draw(this);
  }
}

// Names the topmost shown control at a point for a failure message. The name from mNamer is left
// out when it is empty, while type, rectangle and value always appear.
std::string WindowComparison::Describe(IGraphics* editor, int x, int y) const {
  const int idx = TopControlAt(editor, x, y);
  if (idx < 0) return "no control";
  const IControl* control = editor->GetControl(idx);
  const IRECT* r = control->GetRECT();
  std::ostringstream s;
  s << "control " << idx;
  const std::string name = mNamer ? mNamer(idx) : std::string();
  if (!name.empty()) s << " " << name;
  s << " (" << TypeName(control) << " at " << r->L << "," << r->T << " to " << r->R << "," << r->B;
  if (const auto* text = dynamic_cast<const ITextControl_SVG1*>(control)) s << ", text \"" << text->mStr.Get() << "\"";
  s << ", value " << control->GetValue() << ")";
  return s.str();
}

::testing::AssertionResult WindowComparison::Matches(const MacWindowPixels& window, IGraphics* editor,
                                                     const std::string& when) {
  // Counted before the size check, so a comparison that fails on size counts here but not in
  // mDiffered.
  ++mCompared;
  const int w = editor->GetWidth();
  const int h = editor->GetHeight();
  // The loops below run over the editor's size and read both pictures at the same points, so the
  // sizes must agree first.
  if (window.WidthPoints() != w || window.HeightPoints() != h) {
    return ::testing::AssertionFailure() << when << ": the window is " << window.WidthPoints() << " x "
                                         << window.HeightPoints() << ", the editor " << w << " x " << h;
  }
  mReference.DrawFromScratch(editor);
  LICE_IBitmap* reference = mReference.Bitmap();
  const double scale = window.DeviceScale();
  auto shown = [&](int x, int y) {
    // Reads one device pixel per point: at scale 2, point (10,5) reads device pixel (20,10), the
    // top left of its 2 x 2 group. Alpha is masked off here and in the redraw's colour alike.
    return window.Pixel(static_cast<int>(x * scale), static_cast<int>(y * scale)) & 0xFFFFFFu;
  };

  int count = 0;
  IRECT box;
  std::map<int, int> byControl;
  std::ostringstream pixels;
  const LICE_pixel* bits = reference->getBits();
  const int span = reference->getRowSpan();
  for (int y = 0; y < h; ++y) {
    // Rows are stepped by the bitmap's row span, which may be larger than its width.
    const LICE_pixel* row = bits + static_cast<size_t>(y) * span;
    for (int x = 0; x < w; ++x) {
      const uint32_t redrawn = WindowColour(row[x]) & 0xFFFFFFu;
      const uint32_t seen = shown(x, y);
      if (redrawn == seen) continue;
      const IRECT at(x, y, x + 1, y + 1);
      // The first differing pixel starts the box, so the default rectangle never enters the union.
      // Right and bottom are exclusive.
      box = count ? box.Union(&at) : at;
      ++byControl[TopControlAt(editor, x, y)];
      // Only the first six pixels are described; the count, the box and the totals by control
      // still take in every differing pixel.
      if (count < kListedPixels) {
        pixels << "\n  (" << x << "," << y << ") window " << Hex(seen) << ", full redraw " << Hex(redrawn) << ", "
               << Describe(editor, x, y);
      }
      ++count;
    }
  }
  if (!count) return ::testing::AssertionSuccess();

  // Also numbers the pictures: the first differing comparison writes "-1", the second "-2".
  ++mDiffered;
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << when << ": " << count << " pixels of the window differ from a full redraw, within " << box.L << ","
          << box.T << " to " << box.R << "," << box.B << ";" << pixels.str() << "\n  by control drawn there:";
  // The map is ordered by control index, so pixels under no control (-1) come first.
  for (const auto& entry : byControl) {
    failure << "\n  " << entry.second << " px in ";
    if (entry.first < 0) {
      failure << "no control";
    } else {
      const IRECT* r = editor->GetControl(entry.first)->GetRECT();
      failure << Describe(editor, r->L, r->T);
    }
  }
  if (mDiffered <= kPicturedDifferences) {
    const std::string stem = RedrawPicture(mName + "-" + std::to_string(mDiffered));
    window.WritePNG(stem + "-window.png");
    LICE_WritePNG((stem + "-redraw.png").c_str(), reference);
    // The full redraw, darkened, with the differing pixels in magenta.
    LICE_MemBitmap marks(w, h);
    // Repeats the comparison of the first pass with the same masks, so the magenta pixels are
    // exactly those counted above.
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const LICE_pixel p = *LICE_PixelAt(reference, x, y);
        const bool differs = (WindowColour(p) & 0xFFFFFFu) != shown(x, y);
        *LICE_PixelAt(&marks, x, y) = differs ? LICE_ARGB(255, 255, 0, 255)
                                              : LICE_ARGB(255, LICE_GETR(p) / 3, LICE_GETG(p) / 3, LICE_GETB(p) / 3);
      }
    }
    LICE_WritePNG((stem + "-differences.png").c_str(), &marks);
    failure << "\n  pictures: " << stem << "-{window,redraw,differences}.png";
  }
  return failure;
}

}  // namespace redraw_test

namespace redraw_test {

namespace {

// The meter editor's live controls by name, for the messages.
std::string MeterControlName(const Vexlora3* p, int idx) {
  // clang-format off
  const struct { int Vexlora3::*member; const char* name; } kNamed[] = {
    {&Vexlora3::mRMSILControl, "RMS IL"},         {&Vexlora3::mRMSMLControl, "RMS ML"},
    {&Vexlora3::mRMSMLMaxControl, "RMS ML Max"},  {&Vexlora3::mRMSPeakMaxControl, "RMS Peak Max"},
    {&Vexlora3::mRMSTPMaxControl, "RMS TP Max"},  {&Vexlora3::mRMSCrestControl, "RMS Crest"},
    {&Vexlora3::mEBUILControl, "EBU IL"},         {&Vexlora3::mEBUSLControl, "EBU SL"},
    {&Vexlora3::mEBUSLMaxControl, "EBU SL Max"},  {&Vexlora3::mEBUMLControl, "EBU ML"},
    {&Vexlora3::mEBUMLMaxControl, "EBU ML Max"},  {&Vexlora3::mEBUTPMaxControl, "EBU TP Max"},
    {&Vexlora3::mEBULRAControl, "EBU LRA"},       {&Vexlora3::mBarCaptionControl, "bar caption"},
    {&Vexlora3::mBarUnitControl, "bar unit"},
  };
  // clang-format on
  for (const auto& n : kNamed)
    if (p->*n.member == idx) return n.name;
  // Channels are numbered from 1 in the messages: index 0 of mBarControls reads "bar 1".
  for (int c = 0; c < 6; ++c) {
    const std::string k = std::to_string(c + 1);
    if (p->mBarControls[c] == idx) return "bar " + k;
    if (p->mBarValueControls[c] == idx) return "bar value " + k;
    if (p->mLEDControls[c] == idx) return "over LED " + k;
    if (p->mChannelLabelControls[c] == idx) return "channel label " + k;
  }
  return "";
}

// Frames of audio between two ticks of the editor's timer at 48 kHz.
const int kFramesPerTick = 1600;
// Serves both as the block size the instance is created with and as the length of Play's buffers,
// so no block there may be longer.
const int kBlock = 512;

}  // namespace

// The namer captures this and reads mPlug at each call, because the plug-in is only known once
// Open has run. The object must therefore stay where it was constructed.
HostedRedraw::HostedRedraw(const std::string& name)
    : mComparison(name, [this](int idx) { return mPlug ? MeterControlName(mPlug, idx) : std::string(); }) {}

// The editor is closed before the bundle holding its code is unloaded. The instance is null if
// Open failed before creating one.
HostedRedraw::~HostedRedraw() {
  if (mInstance) mInstance->CloseEditor();
  mEngine.UnloadBundle();
}

// Meter type and scale are set before the editor opens, so its first ticks already compare that
// view. A failed ASSERT only leaves this function; the caller has to check for it before going on.
void HostedRedraw::Open(OSType type, int meterType, double scale) {
  std::string error;
  ASSERT_TRUE(mEngine.LoadBundle(SFicBundleEntries{NewMachOPlugIn, CloseMachOPlugIn, FicGetPlugIn}, &error)) << error;
  mInstance = mEngine.CreateInstance(type, 48000, kBlock, &error);
  ASSERT_NE(mInstance, nullptr) << error;
  mPlug = static_cast<Vexlora3*>(static_cast<IPlugProcess*>(mInstance->GetMidiRefCon())->GetPlug());
  Set(PARAM_METER_TYPE, meterType);
  Set(PARAM_GUI_SCALE, scale);
  ASSERT_TRUE(mInstance->OpenEditor(&error)) << error;
  ASSERT_TRUE(TicksUntilOpen("opening"));
  mEngine.Play();
}

// Lets the event loop turn once, then compares. Without an open window the tick is counted but
// nothing is compared. A mismatch is an EXPECT failure, so later ticks still run.
void HostedRedraw::Tick(const std::string& when) {
  mEngine.RunEventLoop(1);
  ++mTicks;
  const MacWindowPixels* pixels = mInstance->GetEditorPixels();
  IGraphics* editor = mPlug->GetGraphics();
  if (!pixels || !editor || !editor->WindowIsOpen()) return;
  EXPECT_TRUE(mComparison.Matches(*pixels, editor, "tick " + std::to_string(mTicks) + ", " + when));
}

// Gives the window up to four turns to appear. Each is a full Tick, so the first picture shown is
// compared too.
bool HostedRedraw::TicksUntilOpen(const std::string& when) {
  for (int turn = 0; turn < 4; ++turn) {
    Tick(when);
    if (mPlug->GetGraphics()->WindowIsOpen() && mInstance->GetEditorPixels()) return true;
  }
  return false;
}

// Feeds audio in step with the ticks, from the stream's current position, so successive calls
// continue the programme. A remainder shorter than a tick is rendered without one: 0.05 s is 2400
// frames, one tick and 800 frames more.
void HostedRedraw::Play(double seconds, const Programme& programme, const std::string& what) {
  const int nIn = mInstance->GetNumInputs();
  const int nOut = mInstance->GetNumOutputs();
  std::vector<std::vector<float>> in(nIn, std::vector<float>(kBlock)), out(nOut, std::vector<float>(kBlock));
  std::vector<const float*> ins(nIn);
  std::vector<float*> outs(nOut);
  for (int c = 0; c < nIn; ++c) ins[c] = in[c].data();
  for (int c = 0; c < nOut; ++c) outs[c] = out[c].data();
  const int64_t end = mInstance->GetStreamPos() + static_cast<int64_t>(seconds * 48000.0);
  int sinceTick = 0;
  for (int64_t pos = mInstance->GetStreamPos(); pos < end;) {
    // A block ends at the next tick, so sinceTick hits 1600 exactly: 512, 512, 512, then 64
    // frames.
    const int n = static_cast<int>(std::min<int64_t>(std::min(kBlock, kFramesPerTick - sinceTick), end - pos));
    for (int c = 0; c < nIn; ++c)
      for (int i = 0; i < n; ++i) in[c][i] = programme(c, pos + i);
    mInstance->Render(ins.data(), outs.data(), n);
    pos += n;
    sinceTick += n;
    if (sinceTick == kFramesPerTick) {
      sinceTick = 0;
      // 48 frames make a millisecond at 48 kHz, so the first tick from position 0 reads 33 ms.
      Tick(what + " at " + std::to_string(pos / 48) + " ms");
    }
  }
}

// Here the instance asks for its input through the callback, and ticks are not tied to stream
// positions as in Play. The callback holds programme by reference, so rendering has to stop before
// this returns.
void HostedRedraw::PlayFreely(int ticks, const Programme& programme, const std::string& what) {
  mInstance->StartRendering(kBlock, [&programme](float** in, int nIn, int nFrames, int64_t pos) {
    for (int c = 0; c < nIn; ++c)
      for (int i = 0; i < nFrames; ++i) in[c][i] = programme(c, pos + i);
  });
  for (int i = 0; i < ticks; ++i) Tick(what + " played freely");
  mInstance->StopRendering();
}

// Finds the menu by type, taking the lowest index; null when the editor has none.
IExtPresetMenu_SVG1* HostedRedraw::PresetMenu() const {
  IGraphics* editor = mPlug->GetGraphics();
  for (int i = 0; i < editor->GetNControls(); ++i) {
    if (auto* menu = dynamic_cast<IExtPresetMenu_SVG1*>(editor->GetControl(i))) return menu;
  }
  return nullptr;
}

// Writes nothing when the host has no window pixels.
void HostedRedraw::WriteWindow(const std::string& name) const {
  if (const MacWindowPixels* pixels = mInstance->GetEditorPixels()) pixels->WritePNG(RedrawPicture(name + ".png"));
}

// Host controls are numbered PARAM_CONTROL_OFFSET above the plug-in's parameters; the value is
// plain, not normalised.
void HostedRedraw::Set(int param, double plain) { mInstance->SetControlPlain(param + PARAM_CONTROL_OFFSET, plain); }

}  // namespace redraw_test
