// The process object's editor side: view size, host views, the port and the resize request.
#include <Carbon/Carbon.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CPlugInView.h"
#include "HostedFixture.h"
#include "IPlugCustomUI.h"
#include "IPlugDigiView.h"

namespace {

// Stands in for the editor wrapper and logs the calls the process makes. Once passed to SetEditor
// it belongs to the process, so a test may read it until the instance is freed and must not delete
// it.
struct RecordingEditor : EditorInterface {
  long Open(void* window, short x, short y) override {
    opened.push_back({window, x, y});
    return 1;
  }
  long Close() override {
    ++closes;
    return 1;
  }
  void Draw(long, long, long, long) override { ++draws; }
  void GetRect(short* left, short* top, short* right, short* bottom) override {
    *left = 0;
    *top = 0;
    *right = 300;
    *bottom = 200;
  }
  void SetControlHighlight(long, short, short) override {}
  void GetControlIndexFromPoint(long, long, long* index) override { *index = 0; }

  struct OpenCall {
    void* window;
    short x, y;
  };
  // In call order, so a test can tell the first port's offset from a later one's.
  std::vector<OpenCall> opened;
  int closes = 0;
  int draws = 0;
};

// A host window whose port has these bounds; the content is as large as they are.
WindowRef HostWindow(Rect portBounds) {
  // Rect lists top, left, bottom, right. Bounds of {-20, -10, 400, 700} are 420 high and 710 wide,
  // giving content of {100, 100, 520, 810}.
  const Rect content = {100, 100, static_cast<int16_t>(100 + portBounds.bottom - portBounds.top),
                        static_cast<int16_t>(100 + portBounds.right - portBounds.left)};
  WindowRef window = nullptr;
  CreateNewWindow(kDocumentWindowClass, kWindowCompositingAttribute, &content, &window);
  // Shifts the port's origin after creation; this is the offset SetViewPort later reads. The
  // caller disposes of the window.
  SetPortBounds(GetWindowPort(window), &portBounds);
  return window;
}

// As with the chunk's words, the bytes are copied out and the offset is not checked; the token's
// size is asserted first.
uint32_t TokenWord(const std::vector<unsigned char>& token, size_t offset) {
  uint32_t w;
  std::memcpy(&w, token.data() + offset, sizeof(w));
  return w;
}

}  // namespace

TEST_F(Hosted, ViewRectIsTheEditorEngineSize) {
  // Has to be set before Make, because the plug-in reads the configuration when it is constructed.
  gTestPlugConfig.attachGraphics = true;
  DigiHostInstance* instance = Make();
  IPlugProcess* process = ProcessOf(instance);
  ASSERT_NE(process, nullptr);
  // Filled with -1 so that a field GetViewRect failed to write could not pass for a zero.
  Rect r = {-1, -1, -1, -1};
  process->GetViewRect(&r);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.bottom, 352);
  EXPECT_EQ(r.right, 616);

  // The test owns this view, and with it the child, so both can still be inspected after the
  // instance is freed at the end.
  std::unique_ptr<CPlugInView> view(process->CreateCPlugInView());
  auto* noResource = dynamic_cast<CNoResourceView*>(view.get());
  ASSERT_NE(noResource, nullptr);
  EXPECT_EQ(noResource->GetRect().right, 616);
  EXPECT_EQ(noResource->GetRect().bottom, 352);
  ASSERT_EQ(noResource->GetNumChildren(), 1);
  auto* child = dynamic_cast<IPlugDigiView*>(noResource->GetChild(0));
  ASSERT_NE(child, nullptr) << "made by the factory registered under \"IPlugDigiView\"";
  EXPECT_NE(child->GetCustomUI(), nullptr) << "bound to the editor wrapper";
  // The child covers the view: 616 wide (left to right), 352 high (top to bottom).
  EXPECT_EQ(child->GetRect().left, 0);
  EXPECT_EQ(child->GetRect().top, 0);
  EXPECT_EQ(child->GetRect().right, 616);
  EXPECT_EQ(child->GetRect().bottom, 352);
  // The view is the library's (here the test's): it outlives the process.
  mEngine.FreeInstance(instance);
  // A view that kept its pointer would draw through a deleted wrapper, so the process must clear
  // the binding as it goes.
  EXPECT_EQ(child->GetCustomUI(), nullptr) << "unbound before the wrapper went";
}

TEST_F(Hosted, WithoutEditorEngineTheViewRectStaysEmpty) {
  DigiHostInstance* instance = Make();
  IPlugProcess* process = ProcessOf(instance);
  Rect r = {-1, -1, -1, -1};
  process->GetViewRect(&r);
  EXPECT_EQ(r.bottom, 0);
  EXPECT_EQ(r.right, 0);
  IPlugDigiView unbound;
  Rect area = {0, 0, 10, 10};
  unbound.DrawContents(&area);  // no editor bound: nothing happens
  EditorInterface* wrapper = CreateIPlugCustomUI(process);
  // Starts at -1, so that the 0 expected below proves the call wrote its answer even without an
  // editor engine.
  long index = -1;
  wrapper->GetControlIndexFromPoint(5, 5, &index);
  EXPECT_EQ(index, 0);
  delete wrapper;
}

TEST_F(Hosted, PortOpensTheEditorAtTheFirstPortsOffset) {
  DigiHostInstance* instance = Make();
  IPlugProcess* process = ProcessOf(instance);
  auto* editor = new RecordingEditor;  // the process owns its editor
  // Comes before the view is made, so that the child is bound to this recorder; the draw at the
  // end of the test relies on it.
  process->SetEditor(editor);
  std::unique_ptr<CPlugInView> view(process->CreateCPlugInView());
  auto* child = static_cast<CNoResourceView*>(view.get())->GetChild(0);
  ASSERT_NE(child, nullptr);

  // A negative origin is turned into a positive offset: left -10 gives x = 10 and top -20 gives y
  // = 20.
  WindowRef first = HostWindow(Rect{-20, -10, 400, 700});
  process->SetViewPort(GetWindowPort(first));
  // Taken by itself this port would give 3 and 5; the test expects 10 and 20 again.
  WindowRef second = HostWindow(Rect{-5, -3, 400, 700});
  process->SetViewPort(GetWindowPort(second));
  ASSERT_EQ(editor->opened.size(), 2u);
  EXPECT_EQ(editor->opened[0].window, first);
  EXPECT_EQ(editor->opened[1].window, second);
  EXPECT_EQ(editor->opened[0].x, 10);
  EXPECT_EQ(editor->opened[0].y, 20);
  EXPECT_EQ(editor->opened[1].x, 10) << "later ports keep the first offset";
  EXPECT_EQ(editor->opened[1].y, 20);

  EXPECT_TRUE(child->IsEnabled());
  // A null port is the host's way to say that the view is going: the editor closes and the child
  // is disabled. The count of one also shows that the second port did not close the editor first.
  process->SetViewPort(nullptr);
  EXPECT_EQ(editor->closes, 1);
  EXPECT_FALSE(child->IsEnabled());

  Rect area = {0, 0, 10, 10};
  child->DrawContents(&area);
  EXPECT_EQ(editor->draws, 1);
  mEngine.FreeInstance(instance);  // before the view, which is the library's
  DisposeWindow(first);
  DisposeWindow(second);
}

TEST_F(Hosted, PositivePortBoundsLeaveTheOffsetsAtZero) {
  DigiHostInstance* instance = Make();
  IPlugProcess* process = ProcessOf(instance);
  auto* editor = new RecordingEditor;
  process->SetEditor(editor);
  // Top 5 and left 8 would become offsets of -5 and -8 if the sign were simply flipped; origins
  // above zero count as no offset instead.
  WindowRef window = HostWindow(Rect{5, 8, 400, 700});
  process->SetViewPort(GetWindowPort(window));
  ASSERT_EQ(editor->opened.size(), 1u);
  EXPECT_EQ(editor->opened[0].x, 0);
  EXPECT_EQ(editor->opened[0].y, 0);
  DisposeWindow(window);
}

TEST_F(Hosted, ResizeClosesTheEditorAndSendsOneWindowResizeToken) {
  DigiHostInstance* instance = Make();
  IPlugProcess* process = ProcessOf(instance);
  auto* editor = new RecordingEditor;
  process->SetEditor(editor);
  // Twice the 616 x 352 base. One call must close the editor, tell the plug-in through
  // OnWindowResize and send a single token to the host.
  mPlug->ResizeGraphics(1232, 704, 1);
  EXPECT_EQ(editor->closes, 1);
  ASSERT_EQ(mPlug->mResizes, std::vector<int>{1});
  std::vector<std::vector<unsigned char>> tokens = mEngine.GetTokens();
  ASSERT_EQ(tokens.size(), 1u);
  const std::vector<unsigned char>& t = tokens[0];
  // Eight 32-bit words are compared below, which cover bytes 0 to 31; the remaining six are
  // checked by size alone.
  ASSERT_EQ(t.size(), 38u);
  const uint32_t root = TokenWord(t, 0);
  EXPECT_NE(root, 0u);
  EXPECT_EQ(TokenWord(t, 4), static_cast<uint32_t>('SETV'));
  EXPECT_EQ(TokenWord(t, 8), static_cast<uint32_t>('WNRS'));
  EXPECT_EQ(TokenWord(t, 12), static_cast<uint32_t>('DGDN'));
  EXPECT_EQ(TokenWord(t, 16), static_cast<uint32_t>('Proc'));
  // The object named at the start is named again here, so both words must hold the same value.
  EXPECT_EQ(TokenWord(t, 20), root);
  EXPECT_EQ(TokenWord(t, 24), 0u);
  EXPECT_EQ(TokenWord(t, 28), 0u);
}

TEST_F(Hosted, PortBeforeAnyWrapperOnlyReachesTheLibrary) {
  DigiHostInstance* instance = Make();
  IPlugProcess* process = ProcessOf(instance);
  WindowRef window = HostWindow(Rect{-20, -10, 400, 700});
  process->SetViewPort(GetWindowPort(window));  // no wrapper: nothing opens
  // Closing must also cope with having no wrapper, since a host may clear a port that opened
  // nothing.
  process->SetViewPort(nullptr);
  Rect r = {-1, -1, -1, -1};
  process->GetViewRect(&r);  // makes the wrapper now
  EXPECT_EQ(r.right, 0);
  DisposeWindow(window);
}

namespace {
CCustomView* MakePlainView() { return new CCustomView; }
}  // namespace

// AddView2 has two ways to fail. A description it cannot parse throws, while a well-formed one
// whose name has no factory returns null; neither adds a child. The accepted form is an
// exclamation mark, a name, then a four-character ID in quotes, parentheses and brackets.
TEST(ViewDescription, IsParsedWithinItsBoundsAndAMalformedOneMakesNoChild) {
  CCustomView::AddNewViewProc("Plain_2", MakePlainView);
  CNoResourceView view;
  const Rect r = {0, 0, 10, 20};
  EXPECT_NE(view.AddView2("!Plain_2[('NoID')]", &r, 0), nullptr);
  EXPECT_EQ(view.AddView2("!Nobody[('NoID')]", &r, 0), nullptr) << "well formed, but no factory has the name";
  ASSERT_EQ(view.GetNumChildren(), 1);
  // The last field of r is its right edge, so 20 is the width and not the height.
  EXPECT_EQ(view.GetChild(0)->GetRect().right, 20);

  // clang-format off
  const char* const malformed[] = {
    nullptr, "", "Plain_2[('NoID')]", "!", "![('NoID')]", "!Plain_2", "!Plain_2[", "!Plain_2[('NoI')]",
    "!Plain_2[('NoIDs')]", "!Plain_2[('No'D')]", "!Plain_2[(NoID)]", "!Plain_2[('NoID')", "!Plain_2[('NoID')]x",
    "!Plain 2[('NoID')]", "!Plain_2[('No\nD')]",
  };
  // clang-format on
  for (const char* description : malformed) {
    SCOPED_TRACE(description ? description : "null");
    EXPECT_THROW(view.AddView2(description, &r, 0), std::invalid_argument);
  }
  // Longer than the library reads, and not terminated: nothing past the bound is read.
  std::vector<char> endless(kMaxViewDescription + 1, 'a');
  endless[0] = '!';
  EXPECT_THROW(view.AddView2(endless.data(), &r, 0), std::invalid_argument);
  // Exactly at the bound: 1 for the mark, kMaxViewDescription - 11 for the name and 10 for the ID
  // part.
  std::string longest = "!" + std::string(kMaxViewDescription - 11, 'b') + "[('NoID')]";
  EXPECT_EQ(longest.size(), kMaxViewDescription);
  EXPECT_EQ(view.AddView2(longest.c_str(), &r, 0), nullptr) << "within the bound: parsed, no such factory";
  EXPECT_EQ(view.GetNumChildren(), 1);
  // The factories are registered with the class and not with this view, so they would outlast the
  // test.
  CCustomView::RemoveAllViewProcs();
}
