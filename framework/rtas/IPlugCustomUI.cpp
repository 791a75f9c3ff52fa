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

// The editor engine cannot show itself in a host window yet: the window is only kept.
long IPlugCustomUI::Open(void* window, short, short) {
  mWindow = window;
  return 1;
}

long IPlugCustomUI::Close() {
  if (mWindow && mGraphics) mWindow = nullptr;
  return 1;
}

void IPlugCustomUI::Draw(long, long, long, long) {}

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
