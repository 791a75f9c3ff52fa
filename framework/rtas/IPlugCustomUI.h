#pragma once
// The editor wrapper that the process object hands the host's view: it opens, closes, draws and
// measures the plug-in's editor engine inside the host window.
class IGraphics;
class IPlugRTAS;

class EditorInterface {
 public:
  virtual ~EditorInterface() {}
  virtual long Open(void* window, short x, short y) = 0;
  virtual long Close() = 0;
  virtual void Draw(long left, long top, long right, long bottom) = 0;
  virtual void GetRect(short* left, short* top, short* right, short* bottom) = 0;
  virtual void SetRect(short, short, short, short) {}
  virtual void SetControlHighlight(long index, short isHighlighted, short color) = 0;
  virtual void GetControlIndexFromPoint(long x, long y, long* index) = 0;
};

class IPlugCustomUI : public EditorInterface {
 public:
  explicit IPlugCustomUI(void* process);
  ~IPlugCustomUI() override;

  long Open(void* window, short x, short y) override;
  long Close() override;
  void Draw(long left, long top, long right, long bottom) override;
  void GetRect(short* left, short* top, short* right, short* bottom) override;
  void SetControlHighlight(long index, short isHighlighted, short color) override;
  void GetControlIndexFromPoint(long x, long y, long* index) override;

 private:
  [[maybe_unused]] void* mProcess;  // the IPlugProcess it was made for, not owned
  void* mWindow;
  IPlugRTAS* mPlug;
  IGraphics* mGraphics;
};

// process is the IPlugProcess the wrapper is made for.
EditorInterface* CreateIPlugCustomUI(void* process);
