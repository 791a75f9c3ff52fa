#include "IGraphics.h"

IGraphics::IGraphics(IPlugBase* plug, int w, int h, int fps)
    : mFPS(fps > 0 ? fps : 25), mWidth(w), mHeight(h), mPlug(plug) {}

IGraphics::~IGraphics() {}

// The engine has no controls and no back buffer yet: values pushed in have nowhere to go.
void IGraphics::SetParameterFromPlug(int, double, bool) {}

void IGraphics::PrepDraw() {}

// The platform engine knows where its bundle lies; this one has none to report.
void IGraphics::PluginPath(WDL_String*) {}

int IGraphics::GetLastClickedParamForPTAutomation() {
  const int param = mLastClickedParam;
  mLastClickedParam = -1;
  return param;
}
