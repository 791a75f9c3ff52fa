#pragma once
// The host child view of the editor: the library draws it, it asks the editor to redraw.
#include "CPlugInView.h"

class EditorInterface;

class IPlugDigiView : public CCustomView {
 public:
  IPlugDigiView();
  ~IPlugDigiView() override;

  void DrawContents(Rect* r) override;
  void SetCustomUI(EditorInterface* editor) { mCustomUI = editor; }
  EditorInterface* GetCustomUI() const { return mCustomUI; }

 private:
  EditorInterface* mCustomUI;
};

// The view factory registered under "IPlugDigiView".
CCustomView* CreateIPlugDigiView();
