/*
 * Maps names to view factories in one shared table and builds child views from text descriptions.
 * AddView2 parses a description, looks its name up in that table, calls the factory and keeps the
 * result, which the parent then draws and finally deletes. A factory therefore has to be
 * registered before a description names it.
 */
#include "CPlugInView.h"

#include <cctype>
#include <cstring>
#include <map>
#include <stdexcept>

namespace {

// The table is a local static, built on first use, so factories can be registered during static
// initialisation whatever order the files are initialised in.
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
  // Registering a name again replaces its earlier factory.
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

void CNoResourceView::DrawContents(Rect* r) {
  for (CPlugInView* child : mChildren) child->DrawContents(r);
}

namespace {

// The factory name of a description "!Name[('ID')]"; false when it is malformed. Nothing past
// kMaxViewDescription characters is read.
bool ParseViewDescription(const char* description, std::string* name) {
  if (!description) return false;
  // Looking one character past the limit tells 255 characters, which pass, from a longer text,
  // which gives 256 and is refused without searching further for its end.
  const size_t length = strnlen(description, kMaxViewDescription + 1);
  if (length > kMaxViewDescription) return false;
  const std::string text(description, length);
  size_t at = 0;
  if (text.compare(at, 1, "!") != 0) return false;
  ++at;
  const size_t nameStart = at;
  while (at < length && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_')) ++at;
  if (at == nameStart) return false;
  *name = text.substr(nameStart, at - nameStart);
  // The scan above stops at the length at the latest, so this position is valid for compare, which
  // would throw beyond the end. The name is already stored by now, even if the rest fails.
  if (text.compare(at, 3, "[('") != 0) return false;
  at += 3;
  for (int i = 0; i < 4; ++i, ++at) {
    if (at >= length || !std::isprint(static_cast<unsigned char>(text[at])) || text[at] == '\'') return false;
  }
  // Compares everything that remains, so text after the closing bracket makes the description
  // malformed.
  return text.compare(at, std::string::npos, "')]") == 0;
}

}  // namespace

CPlugInView* CNoResourceView::AddView2(const char* description, const Rect* r, long) {
  std::string procName;
  if (!ParseViewDescription(description, &procName)) throw std::invalid_argument("malformed view description");
  CustomViewProc proc = CCustomView::FindViewProc(procName.c_str());
  if (!proc) return nullptr;
  CPlugInView* child = proc();
  if (!child) return nullptr;
  // Without a rectangle the child keeps the one its factory gave it.
  if (r) child->SetRect(*r);
  mChildren.push_back(child);
  return child;
}

CPlugInView* CNoResourceView::GetChild(int idx) const {
  if (idx < 0 || idx >= GetNumChildren()) return nullptr;
  return mChildren[static_cast<size_t>(idx)];
}
