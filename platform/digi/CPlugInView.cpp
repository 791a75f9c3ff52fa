#include "CPlugInView.h"

#include <cstring>
#include <map>

namespace {

std::map<std::string, CustomViewProc>& ViewProcs() {
  static std::map<std::string, CustomViewProc> procs;
  return procs;
}

}  // namespace

CPlugInView::CPlugInView() {}

CPlugInView::~CPlugInView() {}

void CPlugInView::DrawContents(Rect*) {}

CCustomView::CCustomView() {}

CCustomView::~CCustomView() {}

void CCustomView::AddNewViewProc(const char* name, CustomViewProc proc) {
  if (name && proc) ViewProcs()[name] = proc;
}

CustomViewProc CCustomView::FindViewProc(const char* name) {
  auto it = ViewProcs().find(name ? name : "");
  return it == ViewProcs().end() ? nullptr : it->second;
}

void CCustomView::RemoveAllViewProcs() { ViewProcs().clear(); }

CNoResourceView::CNoResourceView() {}

CNoResourceView::~CNoResourceView() {
  for (CPlugInView* child : mChildren) delete child;
  mChildren.clear();
}

void CNoResourceView::SetSize(int width, int height) {
  Rect r = GetRect();
  r.right = static_cast<int16_t>(r.left + width);
  r.bottom = static_cast<int16_t>(r.top + height);
  SetRect(r);
}

CPlugInView* CNoResourceView::AddView2(const char* description, const Rect* r, long) {
  if (!description || description[0] != '!') return nullptr;
  const char* name = description + 1;
  const char* end = std::strchr(name, '[');
  std::string procName = end ? std::string(name, static_cast<size_t>(end - name)) : std::string(name);
  CustomViewProc proc = CCustomView::FindViewProc(procName.c_str());
  if (!proc) return nullptr;
  CPlugInView* child = proc();
  if (!child) return nullptr;
  if (r) child->SetRect(*r);
  mChildren.push_back(child);
  return child;
}

CPlugInView* CNoResourceView::GetChild(int idx) const {
  if (idx < 0 || idx >= GetNumChildren()) return nullptr;
  return mChildren[static_cast<size_t>(idx)];
}
