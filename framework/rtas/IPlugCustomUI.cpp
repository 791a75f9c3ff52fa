#include "IPlugCustomUI.h"

#include "IGraphics.h"
#include "IPlugDigiView.h"
#include "IPlugProcess.h"
#include "IPlugRTAS.h"

EditorInterface* CreateIPlugCustomUI(void* process) { return new IPlugCustomUI(process); }

IPlugCustomUI::IPlugCustomUI(void* process) : mProcess(process), mWindow(nullptr), mPlug(nullptr), mGraphics(nullptr) {
  IPlugProcess* owner = static_cast<IPlugProcess*>(process);
  if (owner) {
    mPlug = owner->GetPlug();
    mGraphics = owner->GetGraphics();
  }
}

IPlugCustomUI::~IPlugCustomUI() { mGraphics = nullptr; }

// The plug-in's first opening may resize the editor, which closes it again at once; the host
// then opens it anew at the new size.
long IPlugCustomUI::Open(void* window, short x, short y) {
  mWindow = window;
  if (mGraphics) {
    mGraphics->OpenWindow(window, nullptr, x, y);
    mGraphics->SetAllControlsDirty(false);
    if (mPlug) mPlug->OnGUIOpen();
  }
  return 1;
}

// The plug-in hears of the closing once the window is gone, as of the opening once it is there.
long IPlugCustomUI::Close() {
  if (mWindow && mGraphics) {
    mGraphics->CloseWindow();
    mWindow = nullptr;
    if (mPlug) mPlug->OnGUIClose();
  }
  return 1;
}

// The editor's next tick redraws everything; the host's area does not matter.
void IPlugCustomUI::Draw(long, long, long, long) {
  if (mGraphics) mGraphics->SetAllControlsDirty(false);
}

void IPlugCustomUI::GetRect(short* left, short* top, short* right, short* bottom) {
  if (!mGraphics) return;
  if (left) *left = 0;
  if (top) *top = 0;
  if (right) *right = static_cast<short>(mGraphics->GetWidth());
  if (bottom) *bottom = static_cast<short>(mGraphics->GetHeight());
}

void IPlugCustomUI::SetControlHighlight(long, short, short) {}

void IPlugCustomUI::GetControlIndexFromPoint(long, long, long* index) {
  if (index) *index = 0;
}

IPlugDigiView::IPlugDigiView() : mCustomUI(nullptr) {}

IPlugDigiView::~IPlugDigiView() {}

void IPlugDigiView::DrawContents(Rect* r) {
  if (mCustomUI && r) mCustomUI->Draw(r->left, r->top, r->right, r->bottom);
}

CCustomView* CreateIPlugDigiView() { return new IPlugDigiView; }
