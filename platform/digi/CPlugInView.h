#pragma once
// Host views: the view the library hands the host for an editor and the custom child views
// made by registered view factories.
#include <string>
#include <vector>

#include "FicTypes.h"

class CPlugInView {
 public:
  CPlugInView();
  virtual ~CPlugInView();
  CPlugInView(const CPlugInView&) = delete;
  CPlugInView& operator=(const CPlugInView&) = delete;

  // Called when the host view draws.
  virtual void DrawContents(Rect* r);
  void SetEnable(bool enable) { mEnabled = enable; }
  bool IsEnabled() const { return mEnabled; }
  void SetRect(const Rect& r) { mRect = r; }
  const Rect& GetRect() const { return mRect; }

 private:
  bool mEnabled = true;
  Rect mRect = {0, 0, 0, 0};
};

// The longest view description the library reads.
const size_t kMaxViewDescription = 255;

class CCustomView;
typedef CCustomView* (*CustomViewProc)();

class CCustomView : public CPlugInView {
 public:
  CCustomView();
  ~CCustomView() override;

  // Registers a factory under a name that view descriptions refer to.
  static void AddNewViewProc(const char* name, CustomViewProc proc);
  static CustomViewProc FindViewProc(const char* name);
  static void RemoveAllViewProcs();
};

// A view built without resources; it owns the child views added to it.
class CNoResourceView : public CPlugInView {
 public:
  CNoResourceView();
  ~CNoResourceView() override;

  // Draws the children, in the order they were added.
  void DrawContents(Rect* r) override;
  void SetSize(int width, int height);
  // Makes a child from a description "!Name[('ID')]" (a name of letters, digits and
  // underscores, a four-character ID, kMaxViewDescription characters at most) through the
  // factory registered under Name; null when no factory has that name. A malformed description
  // makes no child and throws std::invalid_argument.
  CPlugInView* AddView2(const char* description, const Rect* r, long flags);
  int GetNumChildren() const { return static_cast<int>(mChildren.size()); }
  CPlugInView* GetChild(int idx) const;

 private:
  std::vector<CPlugInView*> mChildren;
};
