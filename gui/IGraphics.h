#pragma once
// The editor engine, as far as the plug-in base calls it.
class IPlugBase;
class WDL_String;

class IGraphics {
 public:
  IGraphics(IPlugBase* plug, int w, int h, int fps = 0);
  virtual ~IGraphics();

  // Pushes a parameter value into the controls bound to it.
  void SetParameterFromPlug(int paramIdx, double value, bool isNormalized);
  // Creates the drawing buffers.
  void PrepDraw();

  // The folder that holds the plug-in bundle, ending in "/"; out is left as it was when the
  // bundle cannot be found.
  virtual void PluginPath(WDL_String* out);

  // The parameter of the last automation click the host asked about, given once; -1 when
  // there is none.
  int GetLastClickedParamForPTAutomation();

  IPlugBase* GetPlug() const { return mPlug; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int FPS() const { return mFPS; }

 protected:
  int mFPS;
  int mWidth;
  int mHeight;
  IPlugBase* mPlug;
  int mLastClickedParam = -1;
};
