// Carbon over the window world: events and their handler chains, event-loop timers, windows
// with their ports, controls and HIViews, menus, help tags, edit-text fields, ATS font families
// and the theme cursor, with the test side that scripts them (CarbonWorld.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <utility>

#include "CarbonWorld.h"
#include "GeometryInternal.h"

namespace {

// Handles are numbers handed out once for the life of the process: a stale handle can never
// name a newer object.
uintptr_t NextHandle() {
  // The counter is raised before it is returned, so the first handle is 0x10010, the next 0x10020.
  // None is ever null, and none can equal the fixed 0x10 that GetMainEventLoop answers.
  static uintptr_t next = 0x10000;
  next += 0x10;
  return next;
}

// Objects of one kind by handle, in the order they were made.
template <class Handle, class T>
class Registry {
 public:
  // Takes over the object. The handle is the map key cast to a pointer type, not an address, so it
  // may only be looked up and never dereferenced.
  Handle Add(std::unique_ptr<T> object) {
    const uintptr_t id = NextHandle();
    mItems[id] = std::move(object);
    return reinterpret_cast<Handle>(id);
  }
  // Null for a handle that is unknown, removed or null, since no key is 0. The pointer stays good
  // until that object is removed: the map owns objects through unique_ptr, so adding others does
  // not move it.
  T* Find(Handle handle) const {
    auto it = mItems.find(reinterpret_cast<uintptr_t>(handle));
    return it == mItems.end() ? nullptr : it->second.get();
  }
  // Destroys the object at once, so pointers got from Find must not be used afterwards. An unknown
  // handle is ignored.
  void Remove(Handle handle) { mItems.erase(reinterpret_cast<uintptr_t>(handle)); }
  // A copy of the keys, so a caller may add or remove objects while walking it, as long as it
  // looks each handle up again. Keys only grow, which makes the map's order the order of creation.
  std::vector<Handle> Handles() const {
    std::vector<Handle> handles;
    for (const auto& item : mItems) handles.push_back(reinterpret_cast<Handle>(item.first));
    return handles;
  }
  size_t Count() const { return mItems.size(); }

 private:
  std::map<uintptr_t, std::unique_ptr<T>> mItems;
};

// A parameter's value as raw bytes with the type it was set under; the type is compared again when
// the value is read.
struct Param {
  EventParamType fType;
  std::vector<unsigned char> fBytes;
};

// An event lives as long as its reference count. It starts with one reference, held by whoever
// made it, and leaves the registry when ReleaseEvent drops the last.
struct Event {
  UInt32 fClass;
  UInt32 fKind;
  int fRefs;
  std::map<EventParamName, Param> fParams;
};

// Where handlers are installed. A window or control makes its target when it is created and
// disposes of it when it goes; the chain holds handles, while the handlers themselves are owned by
// the handler registry.
struct Target {
  bool fWindow;                         // else a control
  void* fOwner;                         // the WindowRef or ControlRef
  std::vector<EventHandlerRef> fChain;  // the first runs first
};

struct Handler {
  EventTargetRef fTarget;
  EventHandlerUPP fProc;
  void* fUserData;
  std::vector<EventTypeSpec> fTypes;
  // Class and kind must both match one listed pair; a handler with an empty list is never run.
  bool Wants(UInt32 eventClass, UInt32 kind) const {
    for (const EventTypeSpec& t : fTypes) {
      if (t.eventClass == eventClass && t.eventKind == kind) return true;
    }
    return false;
  }
};

// Delay and interval are only recorded for Timers() to report. FireTimers calls the proc without
// looking at either.
struct Timer {
  EventLoopTimerUPP fProc;
  void* fUserData;
  EventTimerInterval fDelay;
  EventTimerInterval fInterval;
  int fFired;
};

// One handler chain being run: CallNextEventHandler continues it.
struct CallFrame {
  // The chain is a copy made at dispatch, already narrowed to the handlers that want the event.
  // fNext is shared by nested RunChain calls on the same frame, so no handler runs twice, and
  // fStandardDone does the same for the standard handler.
  EventTargetRef fTarget;
  EventRef fEvent;
  std::vector<EventHandlerRef> fChain;
  size_t fNext;
  bool fStandardDone;
};

enum ControlKind { kRootView, kContentView, kUserPane, kEditText };

// Any control or HIView. Later children lie on top of earlier ones. fParent is null while the
// control is not embedded, which is possible even when it has a window.
struct Control {
  ControlKind fKind;
  WindowRef fWindow;
  ControlRef fParent;
  std::vector<ControlRef> fChildren;
  HIRect fFrame;  // of panes and fields; the window gives the root's and the content view's
  bool fVisible;
  UInt32 fFeatures;
  EventTargetRef fTarget;
  HIRect fInvalid;  // view coordinates; zero size when nothing is marked
  std::string fText;
  int fSelStart;
  int fSelEnd;
  ControlFontStyleRec fFont;
  bool fSingleLine;
  int fClicks;
};

// fPixels covers the content at fScale and is replaced whenever the size or scale changes.
// fPortLeft and fPortTop are the port coordinates of the content's top-left corner, 0, 0 until
// SetPortBounds moves them.
struct Window {
  WindowClass fClass;
  WindowAttributes fAttributes;
  Rect fContent;  // global
  int fTitleBar;
  double fScale;
  std::unique_ptr<MacWindowPixels> fPixels;
  EventTargetRef fTarget;
  CGrafPtr fPort;
  int fPortLeft;
  int fPortTop;
  ControlRef fRoot;
  ControlRef fContentView;
  ControlRef fFocus;
  int fUpdates;
  bool Composited() const { return (fAttributes & kWindowCompositingAttribute) != 0; }
  int Width() const { return fContent.right - fContent.left; }
  int Height() const { return fContent.bottom - fContent.top; }
};

struct Port {
  WindowRef fWindow;
};

struct Region {
  Rect fBounds;
};

struct MenuItem {
  std::string fText;
  MenuItemAttributes fAttributes;
  MenuCommand fCommand;
  bool fChecked;
  MenuRef fSubmenu;  // one reference held
  URefCon fRefCon;
};

struct Menu {
  MenuID fID;
  MenuAttributes fAttributes;
  int fRefs;
  URefCon fRefCon;
  std::vector<MenuItem> fItems;
};

// All the state in one object, so that ResetCarbon can drop it by assigning a new one. The handle
// counter is kept outside, so handles from before a reset stay unknown afterwards.
struct CarbonState {
  Registry<EventRef, Event> fEvents;
  Registry<EventTargetRef, Target> fTargets;
  Registry<EventHandlerRef, Handler> fHandlers;
  Registry<EventLoopTimerRef, Timer> fTimers;
  // The frames live on Dispatch's stack; the registry owns only a pointer to each. Find therefore
  // gives a CallFrame**, and an entry must be removed before its frame goes out of scope.
  Registry<EventHandlerCallRef, CallFrame*> fFrames;  // while their chain runs
  Registry<WindowRef, Window> fWindows;
  Registry<CGrafPtr, Port> fPorts;
  Registry<ControlRef, Control> fControls;
  Registry<RgnHandle, Region> fRegions;
  Registry<MenuRef, Menu> fMenus;
  std::vector<MenuRef> fMenuList;
  // The next ID UniqueID will try; it runs from 128 to 32767 and then starts again.
  short fNextMenuID = 128;
  // One scripted answer to a popup: with fRaw set fAnswer is returned as it is, otherwise fPath
  // names the items to walk through by their text.
  struct MenuScript {
    bool fRaw;
    SInt32 fAnswer;
    std::vector<std::string> fPath;
  };
  std::deque<MenuScript> fMenuScripts;
  std::vector<MacPopupShown> fPopups;
  std::vector<std::string> fMenuErrors;
  MacHelpTag fTag = {};
  int fTagsDisplayed = 0;
  int fTagHides = 0;
  std::vector<std::string> fFonts = {"Verdana", "Helvetica", "Arial", "Lucida Grande", "Courier", "Monaco"};
  ThemeCursor fCursor = kThemeArrowCursor;
  int fCursorSets = 0;
  WindowRef fUserFocus = nullptr;
  int fPortContexts = 0;
  // How many coming calls of each function shall fail, by function name; Fails counts them down.
  std::map<std::string, int> fFailures;
  std::vector<std::string> fMisuses;
};

// ResetCarbon assigns to this same object, so a reference taken before a reset still refers to the
// current state.
CarbonState& Carbon() {
  static CarbonState* state = new CarbonState();  // lives to the end of the process
  return *state;
}

// The object behind a handle; null, noted as a misuse, for one that is not there.
template <class Handle, class T>
T* Get(const Registry<Handle, T>& registry, Handle handle, const char* function) {
  // The system's entry points look handles up here so that a bad one is recorded under the
  // function's name. Internal walks and the test side use Find, where a missing object is an
  // ordinary case and leaves no record.
  T* object = registry.Find(handle);
  if (!object) Carbon().fMisuses.push_back(function);
  return object;
}

// Uses up one requested failure: after FailNextCarbonCall is called twice with one name, the next
// two askings answer true and the third false. Callers check their handles first, so a call with a
// bad handle leaves the request standing.
bool Fails(const char* function) {
  auto it = Carbon().fFailures.find(function);
  if (it == Carbon().fFailures.end() || it->second <= 0) return false;
  --it->second;
  return true;
}

// Turns edges into origin and size: top 10, left 20, bottom 30, right 60 becomes origin (20, 10)
// with size 40 by 20.
HIRect ToHIRect(const Rect& r) { return CGRectMake(r.left, r.top, r.right - r.left, r.bottom - r.top); }

using MacGeometry::Contains;
using MacGeometry::Intersection;
using MacGeometry::IsEmpty;
using MacGeometry::Union;

// Geometry. A composited window's views are placed in their superview; the root covers the
// window from the top of its title bar, the content view the content. Controls of any other
// window are placed in the port's coordinates.

HIRect Frame(const Control& c) {
  // The root and content view have no stored frame; theirs follows the window, so resizing needs
  // no update of views. For a composited 300 by 200 window with a 22 point title bar the root is
  // (0, 0, 300, 222) and the content view (0, 22, 300, 200).
  const Window* w = Carbon().fWindows.Find(c.fWindow);
  if (w && c.fKind == kRootView) {
    if (w->Composited()) return CGRectMake(0.0, 0.0, w->Width(), w->Height() + w->fTitleBar);
    return CGRectMake(w->fPortLeft, w->fPortTop, w->Width(), w->Height());
  }
  if (w && c.fKind == kContentView) return CGRectMake(0.0, w->fTitleBar, w->Width(), w->Height());
  return c.fFrame;
}

// The control's top-left corner relative to its window's content.
HIPoint ContentOrigin(const Control& c) {
  // Adds up frames along the parents. With a 22 point title bar the root stands at (0, -22), the
  // content view at (0, -22 + 22) = (0, 0), and a pane with frame origin (10, 20) in the content
  // view at (10, 20).
  const Window* w = Carbon().fWindows.Find(c.fWindow);
  const HIRect frame = Frame(c);
  if (!w) return frame.origin;
  // Outside composited windows frames do not nest: embedded or not, they are in port coordinates,
  // so only the port's corner is taken off. With the port's left at -5, a control at x 10 lies 15
  // points into the content.
  if (!w->Composited()) return CGPointMake(frame.origin.x - w->fPortLeft, frame.origin.y - w->fPortTop);
  if (c.fKind == kRootView) return CGPointMake(0.0, -w->fTitleBar);
  HIPoint p = frame.origin;
  const Control* parent = Carbon().fControls.Find(c.fParent);
  if (!parent) return p;  // not embedded: placed in the content
  HIPoint base = ContentOrigin(*parent);
  return CGPointMake(base.x + p.x, base.y + p.y);
}

HIRect ContentRect(const Control& c) {
  const HIPoint o = ContentOrigin(c);
  const HIRect f = Frame(c);
  return CGRectMake(o.x, o.y, f.size.width, f.size.height);
}

bool ShownInWindow(const Control& c) {
  // One hidden ancestor hides the whole subtree. This looks at the visible flags alone; it does
  // not ask whether the control has a window.
  if (!c.fVisible) return false;
  const Control* parent = Carbon().fControls.Find(c.fParent);
  return !parent || ShownInWindow(*parent);
}

void SetWindowOfTree(ControlRef control, WindowRef window) {
  // Gives a whole subtree its new window; null takes it out of any.
  Control* c = Carbon().fControls.Find(control);
  if (!c) return;
  Window* old = Carbon().fWindows.Find(c->fWindow);
  // A window must not keep focus on a control that has left it. Moving within the same window
  // leaves the focus alone.
  if (old && old->fFocus == control && window != c->fWindow) old->fFocus = nullptr;
  c->fWindow = window;
  for (ControlRef child : c->fChildren) SetWindowOfTree(child, window);
}

void Detach(ControlRef control) {
  // Takes the control out of its parent's list but leaves its window and its own children as they
  // are; a caller that removes it from the window has to follow up with SetWindowOfTree.
  Control* c = Carbon().fControls.Find(control);
  if (!c) return;
  if (Control* parent = Carbon().fControls.Find(c->fParent)) {
    auto& siblings = parent->fChildren;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), control), siblings.end());
  }
  c->fParent = nullptr;
}

void Attach(ControlRef control, ControlRef parent) {
  // Detaching first means a control that is embedded again in the same parent moves to the end of
  // the list, on top of its siblings, instead of appearing twice. Both handles must name live
  // controls, as they are used unchecked below.
  Detach(control);
  Control* c = Carbon().fControls.Find(control);
  Control* p = Carbon().fControls.Find(parent);
  c->fParent = parent;
  p->fChildren.push_back(control);
  SetWindowOfTree(control, p->fWindow);
}

// Depth first, superviews before their subviews.
void CollectTree(ControlRef control, std::vector<ControlRef>* out) {
  // Adds the control before its children and the children in stacking order, so drawing in list
  // order puts later views over earlier ones, and reading it backwards meets the topmost first.
  const Control* c = Carbon().fControls.Find(control);
  if (!c) return;
  out->push_back(control);
  for (ControlRef child : c->fChildren) CollectTree(child, out);
}

// The window's controls: its tree from the root, then those not embedded.
std::vector<ControlRef> WindowControls(WindowRef window) {
  // The result is a list of handles taken at one moment. Callers that send events or dispose of
  // controls while walking it must look each handle up again.
  std::vector<ControlRef> out;
  const Window* w = Carbon().fWindows.Find(window);
  if (!w) return out;
  CollectTree(w->fRoot, &out);
  for (ControlRef handle : Carbon().fControls.Handles()) {
    const Control* c = Carbon().fControls.Find(handle);
    // Controls without a parent are the tops of separate trees. The root also has no parent and
    // was collected above, so it is left out here.
    if (c->fWindow == window && !c->fParent && handle != w->fRoot) CollectTree(handle, &out);
  }
  return out;
}

// The topmost visible view at p (content coordinates) within start, start included.
ControlRef ViewAt(ControlRef start, const HIPoint& p) {
  // The view's own rectangle is tested before its children, so a child is found only where its
  // parent reaches as well, and hiding a view hides all within it from the mouse.
  const Control* c = Carbon().fControls.Find(start);
  if (!c || !c->fVisible || !Contains(ContentRect(*c), p)) return nullptr;
  // Backwards, since the last child is on top: where two siblings overlap, the one attached later
  // gets the hit.
  for (auto it = c->fChildren.rbegin(); it != c->fChildren.rend(); ++it) {
    if (ControlRef hit = ViewAt(*it, p)) return hit;
  }
  return start;
}

EventTargetRef NewTarget(bool window, void* owner) {
  return Carbon().fTargets.Add(std::unique_ptr<Target>(new Target{window, owner, {}}));
}

// The handlers go with their target. Their refs are stale from here on, and passing one to
// RemoveEventHandler later is recorded as a misuse.
void DisposeTarget(EventTargetRef target) {
  CarbonState& s = Carbon();
  if (Target* t = s.fTargets.Find(target)) {
    for (EventHandlerRef h : t->fChain) s.fHandlers.Remove(h);
  }
  s.fTargets.Remove(target);
}

void ReleaseMenuObject(MenuRef menu);

void DisposeControlTree(ControlRef control) {
  CarbonState& s = Carbon();
  Control* c = s.fControls.Find(control);
  if (!c) return;
  // Copied because every child detaches itself from this control's list while being disposed of,
  // which would upset a loop over the list itself.
  const std::vector<ControlRef> children = c->fChildren;
  for (ControlRef child : children) DisposeControlTree(child);
  Detach(control);
  // The window's handles are cleared here so that focus, root and content view never name a
  // control that has been disposed of.
  if (Window* w = s.fWindows.Find(c->fWindow)) {
    if (w->fFocus == control) w->fFocus = nullptr;
    if (w->fRoot == control) w->fRoot = nullptr;
    if (w->fContentView == control) w->fContentView = nullptr;
  }
  DisposeTarget(c->fTarget);
  s.fControls.Remove(control);
}

// The control comes back unembedded. Value-initialisation zeroes the other members, so text, font,
// invalid area and click count start empty.
ControlRef NewControl(ControlKind kind, WindowRef window, HIRect frame, bool visible, UInt32 features) {
  std::unique_ptr<Control> c(new Control{});
  c->fKind = kind;
  c->fWindow = window;
  c->fFrame = frame;
  c->fVisible = visible;
  c->fFeatures = features;
  c->fSelStart = c->fSelEnd = 0;
  // The control has to be registered first because its target records the control's handle as
  // owner. The raw pointer outlives the move, which hands over ownership without moving the
  // object.
  Control* raw = c.get();
  ControlRef handle = Carbon().fControls.Add(std::move(c));
  raw->fTarget = NewTarget(false, handle);
  return handle;
}

// Events.

EventRef NewEvent(UInt32 eventClass, UInt32 kind) {
  // The new event has one reference, the caller's, to be given up through ReleaseEvent or SendNew.
  return Carbon().fEvents.Add(std::unique_ptr<Event>(new Event{eventClass, kind, 1, {}}));
}

template <class T>
void SetParam(EventRef event, EventParamName name, EventParamType type, const T& value) {
  // Copies the bytes of the value, so T must be plain data of the very type that readers will ask
  // for; a handle is stored as the handle, with no reference taken.
  SetEventParameter(event, name, type, sizeof(T), &value);
}

OSStatus StandardHandler(EventTargetRef target, EventRef event);

// Runs handlers from where the frame stands until one handles the event. Given a chain A, B: A
// calls CallNextEventHandler, a nested RunChain starts at fNext 1 and runs B, and B's result goes
// back to A. If A then declines, the outer loop finds fNext at 2 and does not run B again.
OSStatus RunChain(CallFrame* frame) {
  CarbonState& s = Carbon();
  EventHandlerCallRef callRef = s.fFrames.Add(std::unique_ptr<CallFrame*>(new CallFrame*(frame)));
  OSStatus result = eventNotHandledErr;
  while (frame->fNext < frame->fChain.size()) {
    // The index moves on before the handler is called, so that a nested CallNextEventHandler
    // begins with the one after it.
    const Handler* h = s.fHandlers.Find(frame->fChain[frame->fNext++]);
    if (!h) continue;  // removed while the chain ran
    // Copied out: the handler may remove itself.
    EventHandlerUPP proc = h->fProc;
    void* userData = h->fUserData;
    result = proc(callRef, frame->fEvent, userData);
    // Any answer but eventNotHandledErr ends the chain, an error code as much as noErr.
    if (result != eventNotHandledErr) break;
  }
  // The standard handling comes after all installed handlers. The flag is set on the frame, so
  // when a nested call has already tried it and the handler still answers eventNotHandledErr, the
  // outer level does not apply it again.
  if (result == eventNotHandledErr && !frame->fStandardDone) {
    frame->fStandardDone = true;
    result = StandardHandler(frame->fTarget, frame->fEvent);
  }
  // From here the call ref is stale: a handler that kept it and calls CallNextEventHandler later
  // gets paramErr and a recorded misuse.
  s.fFrames.Remove(callRef);
  return result;
}

// The next target for an unhandled event: a control leads to its parent, a control without one to
// its window, and a window to nothing, which ends the climb.
EventTargetRef ParentTarget(EventTargetRef target) {
  CarbonState& s = Carbon();
  const Target* t = s.fTargets.Find(target);
  if (!t || t->fWindow) return nullptr;
  const Control* c = s.fControls.Find(static_cast<ControlRef>(t->fOwner));
  if (!c) return nullptr;
  if (const Control* parent = s.fControls.Find(c->fParent)) return parent->fTarget;
  if (const Window* w = s.fWindows.Find(c->fWindow)) return w->fTarget;
  return nullptr;
}

OSStatus Dispatch(EventTargetRef target, EventRef event) {
  CarbonState& s = Carbon();
  const Target* t = s.fTargets.Find(target);
  const Event* e = s.fEvents.Find(event);
  if (!t || !e) return paramErr;
  // Only handlers present now take part. One installed during the run waits for the next event;
  // one removed meanwhile is skipped by RunChain because its handle is no longer found.
  CallFrame frame = {target, event, {}, 0, false};
  for (EventHandlerRef h : t->fChain) {
    const Handler* handler = s.fHandlers.Find(h);
    if (handler && handler->Wants(e->fClass, e->fKind)) frame.fChain.push_back(h);
  }
  OSStatus result = RunChain(&frame);
  if (result != eventNotHandledErr) return result;
  // An event not handled goes up, for instance from an edit-text field through its panes and the
  // root to the window. The parent is looked up only after the chain has run, so if a handler
  // disposed of the control the climb simply stops.
  EventTargetRef parent = ParentTarget(target);
  return parent ? Dispatch(parent, event) : result;
}

// The system's own handling at the end of a chain: a click in an edit-text field focuses it,
// keys that reach a field edit it.

bool MouseInContent(EventRef event, const Window& w, HIPoint* p) {
  // Finds the mouse in content coordinates. The window location is preferred and is measured from
  // the top of the title bar: y 50 with a 22 point title bar is y 28 in the content. Without it
  // the global location is used, less the content's corner; with neither the answer is false.
  HIPoint where;
  if (GetEventParameter(event, kEventParamWindowMouseLocation, typeHIPoint, nullptr, sizeof(where), nullptr, &where) ==
      noErr) {
    *p = CGPointMake(where.x, where.y - w.fTitleBar);
    return true;
  }
  if (GetEventParameter(event, kEventParamMouseLocation, typeHIPoint, nullptr, sizeof(where), nullptr, &where) ==
      noErr) {
    *p = CGPointMake(where.x - w.fContent.left, where.y - w.fContent.top);
    return true;
  }
  return false;
}

ControlRef ControlUnderMouse(WindowRef window, EventRef event) {
  const Window* w = Carbon().fWindows.Find(window);
  HIPoint p;
  if (!w || !MouseInContent(event, *w, &p)) return nullptr;
  // The root's tree goes first; the search below it reaches controls that are not embedded.
  if (w->fRoot) {
    if (ControlRef hit = ViewAt(w->fRoot, p)) return hit;
  }
  const std::vector<ControlRef> all = WindowControls(window);
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    const Control* c = Carbon().fControls.Find(*it);
    // The list is flat, so visibility has to be asked along all the ancestors here, where ViewAt
    // gets it from walking down the tree.
    if (c->fKind != kRootView && ShownInWindow(*c) && Contains(ContentRect(*c), p)) return *it;
  }
  return nullptr;
}

// Applies one key to the field's text and selection. False means the key has no meaning for the
// field, so the event stays unhandled and can travel on to the parents.
bool EditKey(Control* field, char c, UInt32 key) {
  const int length = static_cast<int>(field->fText.size());
  // The selection may be stored with its end before its start, and is brought into order and
  // within the text before use.
  int start = std::clamp(std::min(field->fSelStart, field->fSelEnd), 0, length);
  int end = std::clamp(std::max(field->fSelStart, field->fSelEnd), 0, length);
  // Turns the selection into a caret at the given position.
  auto collapse = [field](int at) { field->fSelStart = field->fSelEnd = at; };
  switch (key) {
    case 123:  // left
      // With a selection the left arrow goes to its start without a further step; with only a
      // caret it moves back by one byte and stops at 0. The right arrow mirrors this at the other
      // end.
      collapse(start < end ? start : std::max(start - 1, 0));
      return true;
    case 124:  // right
      collapse(start < end ? end : std::min(end + 1, length));
      return true;
    case 126:  // up: to the start of a single line
      collapse(0);
      return true;
    case 125:  // down: to its end
      collapse(length);
      return true;
    default:
      break;
  }
  if (c == 8 || c == 127) {
    // With nothing selected the range is widened by one: backwards for backspace, forwards for
    // delete. At the edge of the text it stays empty, nothing is erased and the key still counts
    // as handled.
    if (start == end) {
      if (c == 8 && start > 0) --start;
      if (c == 127 && end < length) ++end;
    }
    field->fText.erase(start, end - start);
    collapse(start);
    return true;
  }
  // Return, Tab, Escape and other control characters are refused and left to the rest of the
  // chain. The cast matters where char is signed: bytes from 128 up would be negative and be
  // refused as well.
  if (static_cast<unsigned char>(c) < 32) return false;
  // Typing replaces the selection: "hello" with 1 to 3 selected and X typed becomes "hXlo", with
  // the caret at 2.
  field->fText.replace(start, end - start, 1, c);
  collapse(start + 1);
  return true;
}

OSStatus StandardHandler(EventTargetRef target, EventRef event) {
  CarbonState& s = Carbon();
  const Target* t = s.fTargets.Find(target);
  const Event* e = s.fEvents.Find(event);
  if (!t || !e) return eventNotHandledErr;
  // Clicks are handled at the window's target, where the mouse events of the test side are sent;
  // the field under the mouse is then found by position.
  if (t->fWindow && e->fClass == kEventClassMouse && e->fKind == kEventMouseDown) {
    WindowRef window = static_cast<WindowRef>(t->fOwner);
    ControlRef hit = ControlUnderMouse(window, event);
    Control* c = s.fControls.Find(hit);
    if (!c || c->fKind != kEditText) return eventNotHandledErr;
    ++c->fClicks;
    // Only the window's focus changes. The field's selection stays as it was and no event
    // announces the change.
    if (Window* w = s.fWindows.Find(window)) w->fFocus = hit;
    return noErr;
  }
  if (!t->fWindow && e->fClass == kEventClassKeyboard &&
      (e->fKind == kEventRawKeyDown || e->fKind == kEventRawKeyRepeat)) {
    Control* c = s.fControls.Find(static_cast<ControlRef>(t->fOwner));
    if (!c || c->fKind != kEditText) return eventNotHandledErr;
    // A parameter that is missing leaves its zero in place; character 0 with key 0 is neither an
    // arrow nor printable, so EditKey refuses it.
    char ch = 0;
    UInt32 key = 0;
    GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr, &ch);
    GetEventParameter(event, kEventParamKeyCode, typeUInt32, nullptr, sizeof(key), nullptr, &key);
    if (!EditKey(c, ch, key)) return eventNotHandledErr;
    return noErr;
  }
  return eventNotHandledErr;
}

// Sends an event and gives up the maker's reference. A handler that wants the event after it
// returns must call RetainEvent.
OSStatus SendNew(EventRef event, EventTargetRef target) {
  const OSStatus result = Dispatch(target, event);
  ReleaseEvent(event);
  return result;
}

// Menus.

void ReleaseMenuObject(MenuRef menu) {
  CarbonState& s = Carbon();
  Menu* m = s.fMenus.Find(menu);
  // Looks up with Find, so an unknown menu is passed over without a recorded misuse; ReleaseMenu
  // does the recording for its callers.
  if (!m || --m->fRefs > 0) return;
  // The items are moved out before the menu is removed, because removal destroys it. Each submenu
  // then loses the one reference its item held and goes too if that was the last.
  const std::vector<MenuItem> items = std::move(m->fItems);
  s.fMenus.Remove(menu);
  for (const MenuItem& item : items) {
    if (item.fSubmenu) ReleaseMenuObject(item.fSubmenu);
  }
}

bool InMenuList(MenuRef menu) {
  const std::vector<MenuRef>& list = Carbon().fMenuList;
  return std::find(list.begin(), list.end(), menu) != list.end();
}

// Copies the menu with its submenus, so that a test can look at what was shown after the program
// has changed or released the menu.
MacMenuShown Snapshot(MenuRef menu, int depth) {
  MacMenuShown shown = {0, 0, false, {}};
  const Menu* m = Carbon().fMenus.Find(menu);
  // The depth limit ends the copy when a menu is, directly or through others, its own submenu;
  // what lies deeper is left empty.
  if (!m || depth > 64) return shown;
  shown.fID = m->fID;
  shown.fAttributes = m->fAttributes;
  shown.fInMenuList = InMenuList(menu);
  for (const MenuItem& item : m->fItems) {
    MacMenuItemShown itemShown = {item.fText, item.fAttributes, item.fChecked, {}};
    // The list holds one entry when the item has a submenu and is empty otherwise.
    if (item.fSubmenu) itemShown.fSubmenu.push_back(Snapshot(item.fSubmenu, depth + 1));
    shown.fItems.push_back(std::move(itemShown));
  }
  return shown;
}

// Plays the user following a path of item texts, one menu level for each. Every element but the
// last must name an item with a submenu, the last one a plain item; otherwise the error is noted
// with the path walked so far and the answer is 0.
SInt32 Choose(MenuRef menu, const std::vector<std::string>& path) {
  CarbonState& s = Carbon();
  std::string walked;
  for (size_t level = 0; level < path.size(); ++level) {
    const Menu* m = s.fMenus.Find(menu);
    walked += (level ? " > " : "") + path[level];
    const MenuItem* chosen = nullptr;
    size_t index = 0;
    for (size_t i = 0; m && i < m->fItems.size(); ++i) {
      const MenuItem& item = m->fItems[i];
      // The first item with exactly this text wins. Separators are passed over, so they cannot be
      // matched by whatever text they carry.
      if (!(item.fAttributes & kMenuItemAttrSeparator) && item.fText == path[level]) {
        chosen = &item;
        index = i + 1;
        break;
      }
    }
    // Disabled items and section headers are found but cannot be chosen, and give the same error
    // as a missing item.
    if (!chosen || (chosen->fAttributes & (kMenuItemAttrDisabled | kMenuItemAttrSectionHeader))) {
      s.fMenuErrors.push_back("no item to choose at " + walked);
      return 0;
    }
    const bool last = level + 1 == path.size();
    if (last && chosen->fSubmenu) {
      s.fMenuErrors.push_back("a submenu, not an item, at " + walked);
      return 0;
    }
    // The menu's ID goes into the high 16 bits and the item's number, counted from 1, into the low
    // ones: item 3 of menu 130 gives 0x00820003. The ID is that of the menu holding the item,
    // which may be a submenu of the one popped up.
    if (last) return static_cast<SInt32>((static_cast<UInt32>(static_cast<UInt16>(m->fID)) << 16) | index);
    if (!chosen->fSubmenu) {
      s.fMenuErrors.push_back("no submenu at " + walked);
      return 0;
    }
    menu = chosen->fSubmenu;
  }
  // Reached only with an empty path, which chooses nothing and notes no error.
  return 0;
}

UInt32 VirtualKeyFor(char c) {
  // Letters share one key in both cases: 'A' and 'a' give 0. '=' and '+' share a key too. Only the
  // key is returned; no shift state goes with it.
  const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  static const std::pair<char, UInt32> kCodes[] = {
      {'a', 0},  {'s', 1},  {'d', 2},  {'f', 3},  {'h', 4},  {'g', 5},  {'z', 6},  {'x', 7},  {'c', 8},  {'v', 9},
      {'b', 11}, {'q', 12}, {'w', 13}, {'e', 14}, {'r', 15}, {'y', 16}, {'t', 17}, {'1', 18}, {'2', 19}, {'3', 20},
      {'4', 21}, {'6', 22}, {'5', 23}, {'=', 24}, {'+', 24}, {'9', 25}, {'7', 26}, {'-', 27}, {'8', 28}, {'0', 29},
      {'o', 31}, {'u', 32}, {'i', 34}, {'p', 35}, {'l', 37}, {'j', 38}, {'k', 40}, {',', 43}, {'/', 44}, {'n', 45},
      {'m', 46}, {'.', 47}, {' ', 49}, {13, 36},  {3, 76},   {8, 51},   {127, 117}};
  for (const auto& code : kCodes) {
    if (code.first == lower) return code.second;
  }
  return 0x7F;  // a key the table does not name
}

}  // namespace

// Events.

EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc) { return proc; }
// The UPP is the function pointer itself, so there is nothing to free.
void DisposeEventHandlerUPP(EventHandlerUPP) {}
EventLoopTimerUPP NewEventLoopTimerUPP(EventLoopTimerProcPtr proc) { return proc; }
void DisposeEventLoopTimerUPP(EventLoopTimerUPP) {}

// The allocator, time and attributes have no effect here. The caller owns the event's one
// reference.
OSStatus CreateEvent(CFAllocatorRef, UInt32 eventClass, UInt32 kind, EventTime, EventAttributes, EventRef* outEvent) {
  if (!outEvent) return paramErr;
  *outEvent = NewEvent(eventClass, kind);
  return noErr;
}

EventRef RetainEvent(EventRef event) {
  // The handle is returned even when it is unknown; only the recorded misuse tells the difference.
  if (Event* e = Get(Carbon().fEvents, event, "RetainEvent")) ++e->fRefs;
  return event;
}

void ReleaseEvent(EventRef event) {
  Event* e = Get(Carbon().fEvents, event, "ReleaseEvent");
  // The event and all its parameters are destroyed with the last reference; a further release is
  // recorded as a misuse.
  if (e && --e->fRefs <= 0) Carbon().fEvents.Remove(event);
}

UInt32 GetEventClass(EventRef event) {
  const Event* e = Get(Carbon().fEvents, event, "GetEventClass");
  return e ? e->fClass : 0;
}

UInt32 GetEventKind(EventRef event) {
  const Event* e = Get(Carbon().fEvents, event, "GetEventKind");
  return e ? e->fKind : 0;
}

OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, ByteCount size, const void* data) {
  Event* e = Get(Carbon().fEvents, event, "SetEventParameter");
  if (!e) return paramErr;
  // A null pointer is accepted only with size 0, which stores an empty value.
  if (!data && size) return paramErr;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  // Setting a name again replaces both the value and its type. The bytes are copied, so the
  // caller's buffer may go.
  e->fParams[name] = Param{type, std::vector<unsigned char>(bytes, bytes + size)};
  return noErr;
}

OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType, EventParamType* actualType,
                           ByteCount bufferSize, ByteCount* actualSize, void* data) {
  const Event* e = Get(Carbon().fEvents, event, "GetEventParameter");
  if (!e) return paramErr;
  auto it = e->fParams.find(name);
  if (it == e->fParams.end()) return eventParameterNotFoundErr;
  const Param& p = it->second;
  // Values are not converted: the type asked for must be the one stored, or typeWildCard to take
  // whatever is there.
  if (desiredType != typeWildCard && desiredType != p.fType) return errAECoercionFail;
  if (actualType) *actualType = p.fType;
  // Type and size are reported before the buffer is looked at, so a caller can ask with null data,
  // or learn from a buffer that was too small, how much room it needs.
  if (actualSize) *actualSize = p.fBytes.size();
  if (!data) return noErr;
  // A short buffer gets nothing rather than part of the value.
  if (bufferSize < p.fBytes.size()) return paramErr;
  if (!p.fBytes.empty()) std::memcpy(data, p.fBytes.data(), p.fBytes.size());
  return noErr;
}

// The target belongs to the window and goes with it; callers neither retain nor dispose of it.
EventTargetRef GetWindowEventTarget(WindowRef window) {
  const Window* w = Get(Carbon().fWindows, window, "GetWindowEventTarget");
  return w ? w->fTarget : nullptr;
}

EventTargetRef GetControlEventTarget(ControlRef control) {
  const Control* c = Get(Carbon().fControls, control, "GetControlEventTarget");
  return c ? c->fTarget : nullptr;
}

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, ItemCount numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef) {
  CarbonState& s = Carbon();
  Target* t = Get(s.fTargets, target, "InstallEventHandler");
  // A null list is accepted only with no types. Such a handler is installed but never wants an
  // event until it is removed.
  if (!t || !handler || (numTypes && !list)) return paramErr;
  if (Fails("InstallEventHandler")) return memFullErr;
  // The list of types is copied, so the caller's array need not outlive the call. The user data is
  // kept as a bare pointer and must stay good as long as the handler is installed.
  std::unique_ptr<Handler> h(new Handler{target, handler, userData, std::vector<EventTypeSpec>(list, list + numTypes)});
  EventHandlerRef ref = s.fHandlers.Add(std::move(h));
  // New handlers go to the front, so the one installed last sees an event first and can pass it on
  // to the older ones with CallNextEventHandler.
  t->fChain.insert(t->fChain.begin(), ref);
  if (outRef) *outRef = ref;
  return noErr;
}

OSStatus RemoveEventHandler(EventHandlerRef handler) {
  CarbonState& s = Carbon();
  const Handler* h = Get(s.fHandlers, handler, "RemoveEventHandler");
  if (!h) return paramErr;
  // The chain entry goes first, while the handler can still tell its target. A handler may do this
  // to itself while running, since RunChain no longer needs the object once it has called the
  // proc.
  if (Target* t = s.fTargets.Find(h->fTarget)) {
    t->fChain.erase(std::remove(t->fChain.begin(), t->fChain.end(), handler), t->fChain.end());
  }
  s.fHandlers.Remove(handler);
  return noErr;
}

OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef) {
  // Works only with the ref given to a handler and only while that handler runs. The event
  // argument is ignored; the chain goes on with the event it was started for.
  CallFrame** frame = Get(Carbon().fFrames, callRef, "CallNextEventHandler");
  if (!frame) return paramErr;
  return RunChain(*frame);
}

OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target) {
  // The caller keeps its reference to the event, unlike with SendNew.
  if (!Get(Carbon().fTargets, target, "SendEventToEventTarget")) return paramErr;
  return Dispatch(target, event);
}

// A fixed number that names no object; InstallEventLoopTimer accepts no other loop.
EventLoopRef GetMainEventLoop(void) { return reinterpret_cast<EventLoopRef>(static_cast<uintptr_t>(0x10)); }

OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval fireDelay, EventTimerInterval interval,
                               EventLoopTimerUPP proc, void* userData, EventLoopTimerRef* outTimer) {
  // The out pointer is required, since without the ref the timer could not be removed again.
  if (loop != GetMainEventLoop() || !proc || !outTimer) return paramErr;
  if (Fails("InstallEventLoopTimer")) return memFullErr;
  *outTimer = Carbon().fTimers.Add(std::unique_ptr<Timer>(new Timer{proc, userData, fireDelay, interval, 0}));
  return noErr;
}

OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer) {
  // May be called from the timer's own callback: FireTimers does not touch the timer again after
  // calling the proc.
  if (!Get(Carbon().fTimers, timer, "RemoveEventLoopTimer")) return paramErr;
  Carbon().fTimers.Remove(timer);
  return noErr;
}

// Windows and their ports.

OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds,
                         WindowRef* outWindow) {
  // An empty content rectangle is allowed; one with its edges the wrong way round is not.
  if (!contentBounds || !outWindow || contentBounds->right < contentBounds->left ||
      contentBounds->bottom < contentBounds->top) {
    return paramErr;
  }
  CarbonState& s = Carbon();
  std::unique_ptr<Window> w(new Window{});
  w->fClass = windowClass;
  w->fAttributes = attributes;
  w->fContent = *contentBounds;
  // Document windows get a title bar of 22 points and all others none. SetTitleBarHeight can
  // change it later.
  w->fTitleBar = windowClass == kDocumentWindowClass ? 22 : 0;
  w->fScale = 1.0;
  w->fPixels.reset(new MacWindowPixels(w->Width(), w->Height(), 1.0));
  Window* raw = w.get();
  WindowRef window = s.fWindows.Add(std::move(w));
  raw->fTarget = NewTarget(true, window);
  raw->fPort = s.fPorts.Add(std::unique_ptr<Port>(new Port{window}));
  // Composited windows have their root and content view from the start. Other windows have no root
  // until CreateRootControl is called. The frames passed are empty because Frame works them out
  // from the window.
  if (raw->Composited()) {
    raw->fRoot = NewControl(kRootView, window, HIRect(), true, kControlSupportsEmbedding);
    raw->fContentView = NewControl(kContentView, window, HIRect(), true, kControlSupportsEmbedding);
    Attach(raw->fContentView, raw->fRoot);
  }
  *outWindow = window;
  return noErr;
}

void DisposeWindow(WindowRef window) {
  CarbonState& s = Carbon();
  Window* w = Get(s.fWindows, window, "DisposeWindow");
  if (!w) return;
  // The controls go while the window is still there, because each clears the window's fields that
  // name it. The list also holds children already disposed of with their parents; for those the
  // call does nothing.
  for (ControlRef c : WindowControls(window)) DisposeControlTree(c);
  DisposeTarget(w->fTarget);
  s.fPorts.Remove(w->fPort);
  if (s.fUserFocus == window) s.fUserFocus = nullptr;
  s.fWindows.Remove(window);
}

OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes) {
  const Window* w = Get(Carbon().fWindows, window, "GetWindowAttributes");
  if (!w) return errInvalidWindowRef;
  if (outAttributes) *outAttributes = w->fAttributes;
  return noErr;
}

OSStatus GetWindowBounds(WindowRef window, WindowRegionCode region, Rect* outBounds) {
  const Window* w = Get(Carbon().fWindows, window, "GetWindowBounds");
  if (!w) return errInvalidWindowRef;
  if (!outBounds) return paramErr;
  // The three regions come from the content: with its top at 100, its bottom at 300 and a 22 point
  // title bar, the title bar runs from 78 to 100 and the structure from 78 to 300.
  Rect r = w->fContent;
  switch (region) {
    case kWindowContentRgn:
      break;
    case kWindowTitleBarRgn:
      r.bottom = r.top;
      r.top = static_cast<int16_t>(r.top - w->fTitleBar);
      break;
    case kWindowStructureRgn:
      r.top = static_cast<int16_t>(r.top - w->fTitleBar);
      break;
    default:
      return paramErr;
  }
  *outBounds = r;
  return noErr;
}

OSStatus SetWindowBounds(WindowRef window, WindowRegionCode region, const Rect* bounds) {
  Window* w = Get(Carbon().fWindows, window, "SetWindowBounds");
  if (!w) return errInvalidWindowRef;
  if (!bounds || region != kWindowContentRgn || bounds->right < bounds->left || bounds->bottom < bounds->top) {
    return paramErr;
  }
  // Worked out before fContent is overwritten, since Width and Height read it. A mere move keeps
  // the pixels; a change of size starts a new, separate backing store.
  const bool resized = bounds->right - bounds->left != w->Width() || bounds->bottom - bounds->top != w->Height();
  w->fContent = *bounds;
  if (resized) w->fPixels.reset(new MacWindowPixels(w->Width(), w->Height(), w->fScale));
  return noErr;
}

// Sends every shown control a draw event, marked for display or not, and leaves the marks alone.
// The region, when given, is only handed to the handlers; controls outside it are drawn too.
void UpdateControls(WindowRef window, RgnHandle updateRegion) {
  CarbonState& s = Carbon();
  Window* w = Get(s.fWindows, window, "UpdateControls");
  if (!w) return;
  if (updateRegion && !Get(s.fRegions, updateRegion, "UpdateControls")) return;
  ++w->fUpdates;
  // Copied out because a draw handler may dispose of the window; the loop does not use the window
  // object again. For the same reason each control is looked up anew.
  const CGrafPtr port = w->fPort;
  for (ControlRef control : WindowControls(window)) {
    const Control* c = s.fControls.Find(control);
    if (!c || !ShownInWindow(*c)) continue;
    EventRef event = NewEvent(kEventClassControl, kEventControlDraw);
    SetParam(event, kEventParamDirectObject, typeControlRef, control);
    SetParam(event, kEventParamGrafPort, typeGrafPtr, port);
    if (updateRegion) SetParam(event, kEventParamRgnHandle, typeQDRgnHandle, updateRegion);
    SendNew(event, c->fTarget);
  }
}

OSStatus SetUserFocusWindow(WindowRef window) {
  // kUserFocusAuto goes back to having no chosen window. The choice is only stored: SendRawKey
  // delivers to the window it is given and does not consult it.
  if (window == kUserFocusAuto) {
    Carbon().fUserFocus = nullptr;
    return noErr;
  }
  if (!Get(Carbon().fWindows, window, "SetUserFocusWindow")) return errInvalidWindowRef;
  Carbon().fUserFocus = window;
  return noErr;
}

WindowRef GetUserFocusWindow(void) { return Carbon().fUserFocus; }

// The port is made and destroyed with its window, so callers do not dispose of it.
CGrafPtr GetWindowPort(WindowRef window) {
  const Window* w = Get(Carbon().fWindows, window, "GetWindowPort");
  return w ? w->fPort : nullptr;
}

WindowRef GetWindowFromPort(CGrafPtr port) {
  const Port* p = Get(Carbon().fPorts, port, "GetWindowFromPort");
  return p ? p->fWindow : nullptr;
}

// The corner is the one set by SetPortBounds, the size that of the content: corner (-5, -10) on a
// 300 by 200 window gives left -5, top -10, right 295, bottom 190. An unknown port gives an empty
// rectangle.
Rect* GetPortBounds(CGrafPtr port, Rect* bounds) {
  if (!bounds) return nullptr;
  *bounds = Rect{0, 0, 0, 0};
  const Port* p = Get(Carbon().fPorts, port, "GetPortBounds");
  const Window* w = p ? Carbon().fWindows.Find(p->fWindow) : nullptr;
  if (w) {
    *bounds = Rect{static_cast<int16_t>(w->fPortTop), static_cast<int16_t>(w->fPortLeft),
                   static_cast<int16_t>(w->fPortTop + w->Height()), static_cast<int16_t>(w->fPortLeft + w->Width())};
  }
  return bounds;
}

void SetPortBounds(CGrafPtr port, const Rect* bounds) {
  const Port* p = Get(Carbon().fPorts, port, "SetPortBounds");
  Window* w = p ? Carbon().fWindows.Find(p->fWindow) : nullptr;
  if (!w || !bounds) return;
  // Only the corner is taken; right and bottom are ignored because the content gives the size. In
  // a window that is not composited this shifts where its controls lie, since ContentOrigin takes
  // the corner off their frames.
  w->fPortLeft = bounds->left;
  w->fPortTop = bounds->top;
}

// A region here is one rectangle, empty at first. The caller owns it and has to call DisposeRgn.
RgnHandle NewRgn(void) { return Carbon().fRegions.Add(std::unique_ptr<Region>(new Region{{0, 0, 0, 0}})); }

void DisposeRgn(RgnHandle region) {
  if (Get(Carbon().fRegions, region, "DisposeRgn")) Carbon().fRegions.Remove(region);
}

void RectRgn(RgnHandle region, const Rect* rect) {
  Region* r = Get(Carbon().fRegions, region, "RectRgn");
  if (r && rect) r->fBounds = *rect;
}

void SetRectRgn(RgnHandle region, short left, short top, short right, short bottom) {
  // Rect lists its edges as top, left, bottom, right, which is not the order of the parameters.
  const Rect rect = {top, left, bottom, right};
  RectRgn(region, &rect);
}

Rect* GetRegionBounds(RgnHandle region, Rect* bounds) {
  const Region* r = Get(Carbon().fRegions, region, "GetRegionBounds");
  if (bounds) *bounds = r ? r->fBounds : Rect{0, 0, 0, 0};
  return bounds;
}

OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* context) {
  const Port* p = Get(Carbon().fPorts, port, "QDBeginCGContext");
  // Draws straight into the window's pixels. Every successful begin needs a QDEndCGContext to
  // release the context; PortContextsOpen tells tests how many are still open.
  Window* w = p ? Carbon().fWindows.Find(p->fWindow) : nullptr;
  if (!w || !context) return paramErr;
  *context = w->fPixels->CreateContext(false);
  ++Carbon().fPortContexts;
  return noErr;
}

OSStatus QDEndCGContext(CGrafPtr port, CGContextRef* context) {
  // The context variable is nulled below, so ending the same variable twice is refused and cannot
  // lower the count a second time.
  if (!Get(Carbon().fPorts, port, "QDEndCGContext") || !context || !*context) return paramErr;
  CGContextRelease(*context);
  *context = nullptr;
  --Carbon().fPortContexts;
  return noErr;
}

// Controls and HIViews.

const HIViewID kHIViewWindowContentID = {'wind', 1};

OSStatus CreateUserPaneControl(WindowRef window, const Rect* bounds, UInt32 features, ControlRef* outControl) {
  if (!outControl) return paramErr;
  *outControl = nullptr;
  // The out value is already null at this point, so a failure leaves no stale handle with the
  // caller. The pane belongs to the window but has no parent until it is embedded.
  if (!Get(Carbon().fWindows, window, "CreateUserPaneControl")) return errInvalidWindowRef;
  if (!bounds) return paramErr;
  if (Fails("CreateUserPaneControl")) return memFullErr;
  *outControl = NewControl(kUserPane, window, ToHIRect(*bounds), true, features);
  return noErr;
}

OSStatus CreateEditUnicodeTextControl(WindowRef window, const Rect* bounds, CFStringRef text, Boolean,
                                      const ControlFontStyleRec* style, ControlRef* outControl) {
  if (!outControl) return paramErr;
  *outControl = nullptr;
  // A null window is allowed and makes a field without a window, to be given one by
  // HIViewAddSubview.
  if (window && !Get(Carbon().fWindows, window, "CreateEditUnicodeTextControl")) return errInvalidWindowRef;
  if (!bounds) return paramErr;
  if (Fails("CreateEditUnicodeTextControl")) return memFullErr;
  // A field made without a window starts hidden, so HIViewSetVisible is needed before it shows. It
  // can take focus but cannot hold other controls.
  ControlRef control = NewControl(kEditText, window, ToHIRect(*bounds), window != nullptr, kControlSupportsFocus);
  Control* c = Carbon().fControls.Find(control);
  // The text stays empty when none is given or when the string has no direct UTF-8 pointer to
  // offer.
  if (const char* t = text ? CFStringGetCStringPtr(text, kCFStringEncodingUTF8) : nullptr) c->fText = t;
  c->fSelStart = c->fSelEnd = static_cast<int>(c->fText.size());
  if (style) c->fFont = *style;
  *outControl = control;
  return noErr;
}

void DisposeControl(ControlRef control) {
  if (Get(Carbon().fControls, control, "DisposeControl")) DisposeControlTree(control);
}

OSStatus GetRootControl(WindowRef window, ControlRef* outControl) {
  const Window* w = Get(Carbon().fWindows, window, "GetRootControl");
  if (!w) return errInvalidWindowRef;
  // Written before the check, so a window without a root gives both a null control and
  // errNoRootControl.
  if (outControl) *outControl = w->fRoot;
  if (!w->fRoot) return errNoRootControl;
  return noErr;
}

OSStatus CreateRootControl(WindowRef window, ControlRef* outControl) {
  Window* w = Get(Carbon().fWindows, window, "CreateRootControl");
  if (!w) return errInvalidWindowRef;
  // An existing root is handed out together with the error, so a caller can go on with it. A
  // composited window has its root from the start and takes this way.
  if (w->fRoot) {
    if (outControl) *outControl = w->fRoot;
    return errRootAlreadyExists;
  }
  if (Fails("CreateRootControl")) return memFullErr;
  w->fRoot = NewControl(kRootView, window, HIRect(), true, kControlSupportsEmbedding);
  if (outControl) *outControl = w->fRoot;
  return noErr;
}

OSStatus EmbedControl(ControlRef control, ControlRef container) {
  CarbonState& s = Carbon();
  Control* c = Get(s.fControls, control, "EmbedControl");
  Control* parent = Get(s.fControls, container, "EmbedControl");
  if (!c || !parent) return errUnknownControl;
  // User panes support embedding only when they were created with that feature; edit-text fields
  // never do.
  if (!(parent->fFeatures & kControlSupportsEmbedding)) return errControlIsNotEmbedder;
  // Embedding works only within one window. HIViewAddSubview has no such limit: there the child
  // takes over the parent's window.
  if (c->fWindow != parent->fWindow || control == container) return paramErr;
  if (Fails("EmbedControl")) return paramErr;
  Attach(control, container);
  return noErr;
}

void SizeControl(ControlRef control, SInt16 width, SInt16 height) {
  Control* c = Get(Carbon().fControls, control, "SizeControl");
  // The sizes of these two follow the window and cannot be set on their own.
  if (!c || c->fKind == kRootView || c->fKind == kContentView) return;
  c->fFrame.size = CGSizeMake(width, height);
}

OSStatus SetControlData(ControlRef control, ControlPartCode, ResType tag, Size size, const void* data) {
  Control* c = Get(Carbon().fControls, control, "SetControlData");
  if (!c) return errUnknownControl;
  // Data can be set on edit-text fields only.
  if (c->fKind != kEditText) return errDataNotSupported;
  if (!data) return paramErr;
  switch (tag) {
    case kControlEditTextCFStringTag: {
      if (size != sizeof(CFStringRef)) return paramErr;
      // The data is the address of a CFStringRef, not the string itself, and its size is checked
      // as that of the reference.
      CFStringRef text = *static_cast<const CFStringRef*>(data);
      // The system copies the text: a null string crashes there.
      if (!text) {
        Carbon().fMisuses.push_back("SetControlData");
        return paramErr;
      }
      const char* t = CFStringGetCStringPtr(text, kCFStringEncodingUTF8);
      c->fText = t ? t : "";
      c->fSelStart = c->fSelEnd = static_cast<int>(c->fText.size());
      return noErr;
    }
    case kControlEditTextTextTag:
      // The bytes need no terminator; size alone tells how many there are, and a negative size
      // counts as 0. As with the string tag, the caret goes to the end of the new text.
      c->fText.assign(static_cast<const char*>(data), static_cast<size_t>(std::max<Size>(size, 0)));
      c->fSelStart = c->fSelEnd = static_cast<int>(c->fText.size());
      return noErr;
    case kControlEditTextSelectionTag: {
      if (size != sizeof(ControlEditTextSelectionRec)) return paramErr;
      const ControlEditTextSelectionRec* sel = static_cast<const ControlEditTextSelectionRec*>(data);
      const int length = static_cast<int>(c->fText.size());
      // Both ends are kept within the text: 0 to 32767 on "hello" selects 0 to 5. They may be the
      // wrong way round; EditKey puts them in order.
      c->fSelStart = std::clamp<int>(sel->selStart, 0, length);
      c->fSelEnd = std::clamp<int>(sel->selEnd, 0, length);
      return noErr;
    }
    case kControlEditTextSingleLineTag:
      if (size != sizeof(Boolean)) return paramErr;
      c->fSingleLine = *static_cast<const Boolean*>(data) != 0;
      return noErr;
    case kControlFontStyleTag:
      if (size != sizeof(ControlFontStyleRec)) return paramErr;
      c->fFont = *static_cast<const ControlFontStyleRec*>(data);
      return noErr;
    default:
      return errDataNotSupported;
  }
}

OSStatus GetControlData(ControlRef control, ControlPartCode, ResType tag, Size bufferSize, void* buffer,
                        Size* actualSize) {
  Control* c = Get(Carbon().fControls, control, "GetControlData");
  if (!c) return errUnknownControl;
  if (c->fKind != kEditText) return errDataNotSupported;
  if (Fails("GetControlData")) return errDataNotSupported;
  switch (tag) {
    case kControlEditTextCFStringTag: {
      if (actualSize) *actualSize = sizeof(CFStringRef);
      if (!buffer || bufferSize < static_cast<Size>(sizeof(CFStringRef))) return paramErr;
      // A new string that the caller has to release. It is a copy, so later edits of the field do
      // not show in it.
      CFStringRef text = CFStringCreateWithCString(nullptr, c->fText.c_str(), kCFStringEncodingUTF8);
      std::memcpy(buffer, &text, sizeof(text));
      return noErr;
    }
    case kControlEditTextTextTag: {
      const Size length = static_cast<Size>(c->fText.size());
      if (actualSize) *actualSize = length;
      // Copies what fits, without a terminator, while the size reported is that of the whole text:
      // "hello" into 3 bytes gives "hel" and 5.
      if (buffer && bufferSize > 0) std::memcpy(buffer, c->fText.data(), std::min(length, bufferSize));
      return noErr;
    }
    case kControlEditTextSelectionTag: {
      if (actualSize) *actualSize = sizeof(ControlEditTextSelectionRec);
      if (!buffer || bufferSize < static_cast<Size>(sizeof(ControlEditTextSelectionRec))) return paramErr;
      const ControlEditTextSelectionRec sel = {static_cast<SInt16>(c->fSelStart), static_cast<SInt16>(c->fSelEnd)};
      std::memcpy(buffer, &sel, sizeof(sel));
      return noErr;
    }
    default:
      return errDataNotSupported;
  }
}

OSStatus SetKeyboardFocus(WindowRef window, ControlRef control, ControlFocusPart part) {
  CarbonState& s = Carbon();
  Window* w = Get(s.fWindows, window, "SetKeyboardFocus");
  if (!w) return errInvalidWindowRef;
  // A null control or kControlFocusNoPart leaves the window without a focus; keys then go to the
  // window's own target.
  if (!control || part == kControlFocusNoPart) {
    w->fFocus = nullptr;
    return noErr;
  }
  const Control* c = Get(s.fControls, control, "SetKeyboardFocus");
  if (!c) return errUnknownControl;
  // The focus must lie in the window asked about, or SendRawKey would have to send keys into
  // another one.
  if (c->fWindow != window) return paramErr;
  w->fFocus = control;
  return noErr;
}

OSStatus GetKeyboardFocus(WindowRef window, ControlRef* outControl) {
  const Window* w = Get(Carbon().fWindows, window, "GetKeyboardFocus");
  if (!w) return errInvalidWindowRef;
  if (outControl) *outControl = w->fFocus;
  return noErr;
}

HIViewRef HIViewGetRoot(WindowRef window) {
  const Window* w = Get(Carbon().fWindows, window, "HIViewGetRoot");
  return w ? w->fRoot : nullptr;
}

OSStatus HIViewFindByID(HIViewRef startView, HIViewID id, HIViewRef* outView) {
  if (!Get(Carbon().fControls, startView, "HIViewFindByID")) return errUnknownControl;
  if (outView) *outView = nullptr;
  std::vector<ControlRef> tree;
  CollectTree(startView, &tree);
  for (ControlRef view : tree) {
    // The one ID known is that of the content view, so any other gives errUnknownControl. The
    // search starts at the given view and goes down: from the root it finds the content view, from
    // a pane inside the content it does not.
    const Control* c = Carbon().fControls.Find(view);
    if (c->fKind == kContentView && id.signature == kHIViewWindowContentID.signature &&
        id.id == kHIViewWindowContentID.id) {
      if (outView) *outView = view;
      return noErr;
    }
  }
  return errUnknownControl;
}

OSStatus HIViewAddSubview(HIViewRef parent, HIViewRef child) {
  CarbonState& s = Carbon();
  Control* p = Get(s.fControls, parent, "HIViewAddSubview");
  Control* c = Get(s.fControls, child, "HIViewAddSubview");
  if (!p || !c) return errUnknownControl;
  if (parent == child) return paramErr;
  for (ControlRef up = parent; up;) {  // a view cannot go into its own subtree
    // Attaching would close a ring of parents and children, and the recursive walks over the tree
    // would never end.
    if (up == child) return paramErr;
    up = s.fControls.Find(up)->fParent;
  }
  if (Fails("HIViewAddSubview")) return paramErr;
  // A child with another parent or another window is moved, subtree and all, and ends up on top of
  // the parent's other children.
  Attach(child, parent);
  return noErr;
}

OSStatus HIViewRemoveFromSuperview(HIViewRef view) {
  if (!Get(Carbon().fControls, view, "HIViewRemoveFromSuperview")) return errUnknownControl;
  Detach(view);
  // The view and all within it lose their window, and the window its focus if that was among them.
  // The view itself lives on and still has to be added elsewhere or disposed of.
  SetWindowOfTree(view, nullptr);
  return noErr;
}

HIViewRef HIViewGetSuperview(HIViewRef view) {
  const Control* c = Get(Carbon().fControls, view, "HIViewGetSuperview");
  return c ? c->fParent : nullptr;
}

OSStatus HIViewSetFrame(HIViewRef view, const HIRect* frame) {
  Control* c = Get(Carbon().fControls, view, "HIViewSetFrame");
  if (!c) return errUnknownControl;
  // The window gives the root's and the content view's frames, so a value stored for them would
  // never be read.
  if (!frame || c->fKind == kRootView || c->fKind == kContentView) return paramErr;
  c->fFrame = *frame;
  return noErr;
}

OSStatus HIViewGetFrame(HIViewRef view, HIRect* outFrame) {
  const Control* c = Get(Carbon().fControls, view, "HIViewGetFrame");
  if (!c) return errUnknownControl;
  // Worked out by Frame, so for the root and the content view it follows the window's present
  // size.
  if (outFrame) *outFrame = Frame(*c);
  return noErr;
}

OSStatus HIViewSetVisible(HIViewRef view, Boolean visible) {
  Control* c = Get(Carbon().fControls, view, "HIViewSetVisible");
  if (!c) return errUnknownControl;
  // Only the view's own flag changes; subviews keep theirs and show again with it. Nothing is
  // marked for display.
  c->fVisible = visible != 0;
  return noErr;
}

Boolean HIViewIsVisible(HIViewRef view) {
  const Control* c = Get(Carbon().fControls, view, "HIViewIsVisible");
  // The view's own flag, whatever its ancestors say; ShownInWindow is the one that asks them too.
  return c && c->fVisible;
}

OSStatus HIViewSetNeedsDisplay(HIViewRef view, Boolean needsDisplay) {
  Control* c = Get(Carbon().fControls, view, "HIViewSetNeedsDisplay");
  if (!c) return errUnknownControl;
  const HIRect f = Frame(*c);
  // The mark is in the view's own coordinates and replaces any earlier one.
  c->fInvalid = needsDisplay ? CGRectMake(0.0, 0.0, f.size.width, f.size.height) : CGRectMake(0.0, 0.0, 0.0, 0.0);
  return noErr;
}

OSStatus HIViewSetNeedsDisplayInRect(HIViewRef view, const HIRect* rect, Boolean needsDisplay) {
  Control* c = Get(Carbon().fControls, view, "HIViewSetNeedsDisplayInRect");
  if (!c) return errUnknownControl;
  if (!rect) return paramErr;
  const HIRect f = Frame(*c);
  // Clipped to the view, so the mark never reaches beyond it.
  const HIRect area = Intersection(*rect, CGRectMake(0.0, 0.0, f.size.width, f.size.height));
  if (needsDisplay) {
    // There is one rectangle for each view, so areas marked one after another are merged into it.
    c->fInvalid = Union(c->fInvalid, area);
  } else if (!IsEmpty(c->fInvalid) && Intersection(c->fInvalid, area).size.width == c->fInvalid.size.width &&
             Intersection(c->fInvalid, area).size.height == c->fInvalid.size.height) {
    // Cleared only when the area covers all that is marked, as one rectangle cannot have a part
    // cut out. With (0, 0, 10, 10) marked, clearing (0, 0, 10, 5) leaves an overlap only 5 high
    // and the whole mark stays.
    c->fInvalid = CGRectMake(0.0, 0.0, 0.0, 0.0);
  }
  return noErr;
}

OSStatus HIViewGetViewForMouseEvent(HIViewRef startView, EventRef event, HIViewRef* outView) {
  CarbonState& s = Carbon();
  const Control* c = Get(s.fControls, startView, "HIViewGetViewForMouseEvent");
  if (!c) return errUnknownControl;
  if (!Get(s.fEvents, event, "HIViewGetViewForMouseEvent") || !outView) return paramErr;
  const Window* w = s.fWindows.Find(c->fWindow);
  HIPoint p;
  // Needs a view that is in a window, and an event that carries a mouse location.
  if (!w || !MouseInContent(event, *w, &p)) return paramErr;
  *outView = ViewAt(startView, p);
  if (!*outView) return errUnknownControl;
  return noErr;
}

OSStatus HIViewAdvanceFocus(HIViewRef root, EventModifiers) {
  CarbonState& s = Carbon();
  const Control* r = Get(s.fControls, root, "HIViewAdvanceFocus");
  if (!r) return errUnknownControl;
  Window* w = s.fWindows.Find(r->fWindow);
  if (!w) return errInvalidWindowRef;
  std::vector<ControlRef> tree;
  CollectTree(root, &tree);
  std::vector<ControlRef> candidates;
  for (ControlRef view : tree) {
    const Control* c = s.fControls.Find(view);
    // The starting view is never a candidate itself; hidden views, and those under a hidden
    // ancestor, are passed over.
    if (view != root && ShownInWindow(*c) && (c->fKind == kEditText || (c->fFeatures & kControlSupportsFocus))) {
      candidates.push_back(view);
    }
  }
  // With nothing to go to, the focus stays where it is and the call still succeeds.
  if (candidates.empty()) return noErr;
  auto at = std::find(candidates.begin(), candidates.end(), w->fFocus);
  // Goes round: with candidates A, B, C the focus moves from B to C and from C back to A. A focus
  // that is empty or outside this tree starts at A.
  w->fFocus = (at == candidates.end() || at + 1 == candidates.end()) ? candidates.front() : *(at + 1);
  return noErr;
}

namespace {

// Global points of a point in a space; the window the space belongs to, for its scale.
bool ToGlobal(HICoordinateSpace space, void* object, HIPoint* p, const Window** window) {
  // Points in either global space are left as they are and name no window; HIRectConvert does the
  // scaling for the pixel space. Window space begins above the title bar: content top 100 and a 22
  // point title bar put its y 0 at global 78.
  CarbonState& s = Carbon();
  switch (space) {
    case kHICoordSpace72DPIGlobal:
    case kHICoordSpaceScreenPixel:
      return true;
    case kHICoordSpaceWindow: {
      const Window* w = s.fWindows.Find(static_cast<WindowRef>(object));
      if (!w) return false;
      *p = CGPointMake(p->x + w->fContent.left, p->y + w->fContent.top - w->fTitleBar);
      *window = w;
      return true;
    }
    case kHICoordSpaceView: {
      const Control* c = s.fControls.Find(static_cast<ControlRef>(object));
      const Window* w = c ? s.fWindows.Find(c->fWindow) : nullptr;
      if (!w) return false;
      const HIPoint o = ContentOrigin(*c);
      *p = CGPointMake(p->x + o.x + w->fContent.left, p->y + o.y + w->fContent.top);
      *window = w;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

OSStatus HIRectConvert(HIRect* rect, HICoordinateSpace fromSpace, void* fromObject, HICoordinateSpace toSpace,
                       void* toObject) {
  if (!rect) return paramErr;
  if ((fromSpace == kHICoordSpaceView &&
       !Get(Carbon().fControls, static_cast<ControlRef>(fromObject), "HIRectConvert")) ||
      (toSpace == kHICoordSpaceView && !Get(Carbon().fControls, static_cast<ControlRef>(toObject), "HIRectConvert"))) {
    return errUnknownControl;
  }
  const Window* fromWindow = nullptr;
  const Window* toWindow = nullptr;
  HIPoint origin = rect->origin;
  HIPoint zero = CGPointMake(0.0, 0.0);
  // The target space is placed by converting its zero point; the difference of the two global
  // points is the rectangle's origin in that space.
  if (!ToGlobal(fromSpace, fromObject, &origin, &fromWindow) || !ToGlobal(toSpace, toObject, &zero, &toWindow)) {
    return paramErr;
  }
  // Pixels need a scale: that of the source's window, else the target's, else 1.
  const Window* scaled = fromWindow ? fromWindow : toWindow;
  const double scale = scaled ? scaled->fScale : 1.0;
  HISize size = rect->size;
  // Pixels become points before the target's origin is taken off, and points become pixels only
  // after it. A view whose corner is at global (100, 100) in a window of scale 2 turns (10, 10,
  // 20, 20) into the pixels (220, 220, 40, 40).
  if (fromSpace == kHICoordSpaceScreenPixel) {
    origin = CGPointMake(origin.x / scale, origin.y / scale);
    size = CGSizeMake(size.width / scale, size.height / scale);
  }
  origin = CGPointMake(origin.x - zero.x, origin.y - zero.y);
  if (toSpace == kHICoordSpaceScreenPixel) {
    origin = CGPointMake(origin.x * scale, origin.y * scale);
    size = CGSizeMake(size.width * scale, size.height * scale);
  }
  // The rectangle is written only here, so a failed conversion leaves it untouched.
  rect->origin = origin;
  rect->size = size;
  return noErr;
}

// Menus.

short UniqueID(ResType) {
  CarbonState& s = Carbon();
  for (;;) {
    const short id = s.fNextMenuID;
    // After 32767 the search starts again at 128, which keeps the IDs positive and within a short.
    s.fNextMenuID = static_cast<short>(id >= 32767 ? 128 : id + 1);
    // IDs in use are those of menus in the menu list. The ID returned is not reserved, but the
    // counter has moved past it, so the next call begins with the one after.
    if (!GetMenuHandle(id)) return id;
  }
}

// The caller holds the menu's one reference. The menu is in no list until InsertMenu.
OSStatus CreateNewMenu(MenuID menuID, MenuAttributes attributes, MenuRef* outMenu) {
  if (!outMenu) return paramErr;
  *outMenu = nullptr;
  if (Fails("CreateNewMenu")) return memFullErr;
  *outMenu = Carbon().fMenus.Add(std::unique_ptr<Menu>(new Menu{menuID, attributes, 1, 0, {}}));
  return noErr;
}

OSStatus RetainMenu(MenuRef menu) {
  Menu* m = Get(Carbon().fMenus, menu, "RetainMenu");
  if (!m) return paramErr;
  ++m->fRefs;
  return noErr;
}

OSStatus ReleaseMenu(MenuRef menu) {
  // The check is there to record a bad handle; ReleaseMenuObject itself passes over one silently.
  if (!Get(Carbon().fMenus, menu, "ReleaseMenu")) return paramErr;
  ReleaseMenuObject(menu);
  return noErr;
}

MenuID GetMenuID(MenuRef menu) {
  const Menu* m = Get(Carbon().fMenus, menu, "GetMenuID");
  return m ? m->fID : 0;
}

UInt16 CountMenuItems(MenuRef menu) {
  const Menu* m = Get(Carbon().fMenus, menu, "CountMenuItems");
  return m ? static_cast<UInt16>(m->fItems.size()) : 0;
}

OSStatus InsertMenuItemTextWithCFString(MenuRef menu, CFStringRef text, MenuItemIndex afterItem,
                                        MenuItemAttributes attributes, MenuCommand command) {
  Menu* m = Get(Carbon().fMenus, menu, "InsertMenuItemTextWithCFString");
  if (!m) return paramErr;
  // The system retains the text: a null string crashes there.
  if (!text) {
    Carbon().fMisuses.push_back("InsertMenuItemTextWithCFString");
    return paramErr;
  }
  const char* t = CFStringGetCStringPtr(text, kCFStringEncodingUTF8);
  // afterItem counts from 1, so 0 puts the item first and 2 puts it behind the second. A number
  // beyond the end appends.
  const size_t at = std::min<size_t>(afterItem, m->fItems.size());
  m->fItems.insert(m->fItems.begin() + at, MenuItem{t ? t : "", attributes, command, false, nullptr, 0});
  return noErr;
}

OSStatus AppendMenuItemTextWithCFString(MenuRef menu, CFStringRef text, MenuItemAttributes attributes,
                                        MenuCommand command, MenuItemIndex* outNewItem) {
  Menu* m = Get(Carbon().fMenus, menu, "AppendMenuItemTextWithCFString");
  if (!m) return paramErr;
  const MenuItemIndex n = static_cast<MenuItemIndex>(m->fItems.size());
  InsertMenuItemTextWithCFString(menu, text, n, attributes, command);
  if (outNewItem) *outNewItem = static_cast<MenuItemIndex>(n + 1);
  return noErr;
}

namespace {

// Items are numbered from 1. A number outside the menu gives null without a recorded misuse; an
// unknown menu is recorded under the caller's name. The pointer goes into a vector and must not be
// kept across an insertion.
MenuItem* Item(MenuRef menu, MenuItemIndex item, const char* function) {
  Menu* m = Get(Carbon().fMenus, menu, function);
  if (!m || item < 1 || item > m->fItems.size()) return nullptr;
  return &m->fItems[item - 1];
}

}  // namespace

void CheckMenuItem(MenuRef menu, MenuItemIndex item, Boolean checked) {
  if (MenuItem* i = Item(menu, item, "CheckMenuItem")) i->fChecked = checked != 0;
}

OSStatus SetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item, MenuRef submenu) {
  MenuItem* i = Item(menu, item, "SetMenuItemHierarchicalMenu");
  if (!i) return menuNotFoundErr;
  // The new submenu is retained before the old one is released, so setting the same submenu again
  // cannot destroy it in between. A null submenu just takes the old one off.
  if (submenu && RetainMenu(submenu) != noErr) return paramErr;
  MenuRef old = i->fSubmenu;
  i->fSubmenu = submenu;
  if (old) ReleaseMenuObject(old);
  return noErr;
}

OSStatus GetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item, MenuRef* outSubmenu) {
  MenuItem* i = Item(menu, item, "GetMenuItemHierarchicalMenu");
  // The submenu comes without a reference of its own; a caller that keeps it must call RetainMenu.
  if (outSubmenu) *outSubmenu = i ? i->fSubmenu : nullptr;
  if (!i) return menuNotFoundErr;
  return noErr;
}

OSStatus SetMenuItemRefCon(MenuRef menu, MenuItemIndex item, URefCon refCon) {
  // Item 0 stands for the menu as a whole, which has a value apart from those of its items.
  if (item == 0) {
    Menu* m = Get(Carbon().fMenus, menu, "SetMenuItemRefCon");
    if (!m) return paramErr;
    m->fRefCon = refCon;
    return noErr;
  }
  MenuItem* i = Item(menu, item, "SetMenuItemRefCon");
  if (!i) return menuNotFoundErr;
  i->fRefCon = refCon;
  return noErr;
}

OSStatus GetMenuItemRefCon(MenuRef menu, MenuItemIndex item, URefCon* outRefCon) {
  if (!outRefCon) return paramErr;
  if (item == 0) {
    const Menu* m = Get(Carbon().fMenus, menu, "GetMenuItemRefCon");
    if (!m) return paramErr;
    *outRefCon = m->fRefCon;
    return noErr;
  }
  const MenuItem* i = Item(menu, item, "GetMenuItemRefCon");
  if (!i) return menuNotFoundErr;
  *outRefCon = i->fRefCon;
  return noErr;
}

void InsertMenu(MenuRef menu, MenuID) {
  const Menu* m = Get(Carbon().fMenus, menu, "InsertMenu");
  // One menu for each ID: if the list already has this ID, by this or another menu, nothing
  // happens and no reference is taken.
  if (!m || GetMenuHandle(m->fID)) return;
  // The list holds its own reference, so the caller may release the menu while it is in there.
  // DeleteMenu gives this one back.
  RetainMenu(menu);
  Carbon().fMenuList.push_back(menu);
}

void DeleteMenu(MenuID menuID) {
  MenuRef menu = GetMenuHandle(menuID);
  if (!menu) return;
  std::vector<MenuRef>& list = Carbon().fMenuList;
  // Taken out of the list before the release, so the list never names a menu that is gone. The
  // menu lives on if someone else still holds a reference.
  list.erase(std::remove(list.begin(), list.end(), menu), list.end());
  ReleaseMenuObject(menu);
}

MenuRef GetMenuHandle(MenuID menuID) {
  // Only menus in the list can be found by ID; one that was made but never inserted cannot.
  for (MenuRef menu : Carbon().fMenuList) {
    const Menu* m = Carbon().fMenus.Find(menu);
    if (m && m->fID == menuID) return menu;
  }
  return nullptr;
}

SInt32 PopUpMenuSelect(MenuRef menu, short top, short left, short popUpItem) {
  CarbonState& s = Carbon();
  if (!Get(s.fMenus, menu, "PopUpMenuSelect")) return 0;
  // Recorded before the modal session, whose timer callbacks could change or release the menu.
  s.fPopups.push_back(MacPopupShown{top, left, popUpItem, Snapshot(menu, 0)});
  // Menu tracking runs the event loop's timers.
  MacWorldInternal::RunModalSession();
  // With no script left, the user is taken to have dismissed the menu. This is asked after the
  // session, so an answer scripted by a callback during it still counts.
  if (s.fMenuScripts.empty()) return 0;
  const CarbonState::MenuScript script = std::move(s.fMenuScripts.front());
  s.fMenuScripts.pop_front();
  // A scripted path is looked up in the live menu, not in the snapshot, so it meets the items as
  // the session left them.
  return script.fRaw ? script.fAnswer : Choose(menu, script.fPath);
}

// Help tags.

OSStatus HMDisplayTag(const HMHelpContentRec* content) {
  if (!content) return paramErr;
  CarbonState& s = Carbon();
  MacHelpTag tag = {true,
                    content->version,
                    content->absHotRect,
                    content->tagSide,
                    {content->content[0].contentType, content->content[1].contentType},
                    ""};
  // Text is read from the first content entry only, and only when it is a string; for other
  // content types the tag is recorded with empty text.
  if (content->content[0].contentType == kHMCFStringLocalizedContent) {
    // The system copies the text: a null string crashes there.
    if (!content->content[0].u.tagCFString) {
      s.fMisuses.push_back("HMDisplayTag");
      return paramErr;
    }
    const char* text = CFStringGetCStringPtr(content->content[0].u.tagCFString, kCFStringEncodingUTF8);
    tag.fText = text ? text : "";
  }
  // There is one tag: a new one replaces the last without counting as a hide.
  s.fTag = tag;
  ++s.fTagsDisplayed;
  return noErr;
}

OSStatus HMHideTag(void) {
  CarbonState& s = Carbon();
  // Only the flag is cleared, so a test can still read what the tag said. The hide is counted even
  // when no tag was showing.
  s.fTag.fShown = false;
  ++s.fTagHides;
  return noErr;
}

// ATS and the cursor.

ATSFontFamilyRef ATSFontFamilyFindFromName(CFStringRef name, ATSOptionFlags) {
  // A null name crashes on the system.
  if (!name) {
    Carbon().fMisuses.push_back("ATSFontFamilyFindFromName");
    return kATSFontFamilyRefUnspecified;
  }
  const char* text = CFStringGetCStringPtr(name, kCFStringEncodingUTF8);
  if (!text) return kATSFontFamilyRefUnspecified;
  const std::vector<std::string>& fonts = Carbon().fFonts;
  auto it = std::find(fonts.begin(), fonts.end(), text);
  if (it == fonts.end()) return kATSFontFamilyRefUnspecified;
  // The ref is the position plus 1, which keeps 0 free for kATSFontFamilyRefUnspecified:
  // "Helvetica", second in the starting list, is 2. FontFamilyName goes the other way.
  return static_cast<ATSFontFamilyRef>(it - fonts.begin() + 1);
}

OSStatus SetThemeCursor(ThemeCursor cursor) {
  Carbon().fCursor = cursor;
  // Setting the cursor that is already set counts as well.
  ++Carbon().fCursorSets;
  return noErr;
}

// The test's side.

namespace MacWorldInternal {

// Everything is destroyed at once, with no events sent and no callbacks run. Fonts, cursor and the
// next menu ID return to their starting values.
void ResetCarbon() { Carbon() = CarbonState(); }

}  // namespace MacWorldInternal

namespace MacWorld {

namespace {

// Looks up without recording a misuse, so a test may ask about a window that is gone.
Window* FindWindow(WindowRef window) { return Carbon().fWindows.Find(window); }

// Takes content coordinates and sets both locations that handlers may read. For a content corner
// at (100, 200) and a 22 point title bar, (10, 5) gives (10, 27) in the window and (110, 205)
// globally.
EventRef MouseEvent(const Window& w, UInt32 kind, double x, double y, UInt32 modifiers) {
  EventRef event = NewEvent(kEventClassMouse, kind);
  SetParam(event, kEventParamWindowMouseLocation, typeHIPoint, CGPointMake(x, y + w.fTitleBar));
  SetParam(event, kEventParamMouseLocation, typeHIPoint, CGPointMake(x + w.fContent.left, y + w.fContent.top));
  SetParam(event, kEventParamKeyModifiers, typeUInt32, modifiers);
  return event;
}

OSStatus SendMouse(WindowRef window, UInt32 kind, double x, double y, UInt32 modifiers, EventMouseButton button,
                   UInt32 clickCount) {
  const Window* w = FindWindow(window);
  if (!w) return errInvalidWindowRef;
  EventRef event = MouseEvent(*w, kind, x, y, modifiers);
  SetParam(event, kEventParamMouseButton, typeMouseButton, button);
  // A count of 0 leaves the parameter out altogether, as drags do.
  if (clickCount) SetParam(event, kEventParamClickCount, typeUInt32, clickCount);
  return SendNew(event, w->fTarget);
}

}  // namespace

void SetTitleBarHeight(WindowRef window, int height) {
  // The content stays where it is: the title bar grows upwards, and a negative height counts as
  // none.
  if (Window* w = FindWindow(window)) w->fTitleBar = std::max(height, 0);
}

void SetWindowDeviceScale(WindowRef window, double scale) {
  Window* w = FindWindow(window);
  if (!w || scale <= 0.0) return;
  w->fScale = scale;
  // The new backing store replaces the old one, so what was drawn before is gone until the views
  // draw again.
  w->fPixels.reset(new MacWindowPixels(w->Width(), w->Height(), scale));
}

const MacWindowPixels* WindowPixels(WindowRef window) {
  const Window* w = FindWindow(window);
  // The window owns the pixels. The pointer is good until the window is resized, given another
  // scale or disposed of.
  return w ? w->fPixels.get() : nullptr;
}

OSStatus SendMouseDown(WindowRef window, double x, double y, UInt32 modifiers, EventMouseButton button,
                       UInt32 clickCount) {
  return SendMouse(window, kEventMouseDown, x, y, modifiers, button, clickCount);
}

OSStatus SendMouseUp(WindowRef window, double x, double y, UInt32 modifiers, EventMouseButton button) {
  return SendMouse(window, kEventMouseUp, x, y, modifiers, button, 1);
}

OSStatus SendMouseMoved(WindowRef window, double x, double y, UInt32 modifiers) {
  const Window* w = FindWindow(window);
  if (!w) return errInvalidWindowRef;
  // Moves carry a location and the modifiers, but neither a button nor a click count.
  return SendNew(MouseEvent(*w, kEventMouseMoved, x, y, modifiers), w->fTarget);
}

OSStatus SendMouseDragged(WindowRef window, double x, double y, UInt32 modifiers, EventMouseButton button) {
  return SendMouse(window, kEventMouseDragged, x, y, modifiers, button, 0);
}

OSStatus SendMouseWheel(WindowRef window, double x, double y, SInt32 delta, EventMouseWheelAxis axis,
                        UInt32 modifiers) {
  const Window* w = FindWindow(window);
  if (!w) return errInvalidWindowRef;
  EventRef event = MouseEvent(*w, kEventMouseWheelMoved, x, y, modifiers);
  SetParam(event, kEventParamMouseWheelAxis, typeMouseWheelAxis, axis);
  SetParam(event, kEventParamMouseWheelDelta, typeSInt32, delta);
  return SendNew(event, w->fTarget);
}

OSStatus SendRawKey(WindowRef window, UInt32 virtualKey, char character, UInt32 modifiers, bool repeat) {
  const Window* w = FindWindow(window);
  if (!w) return errInvalidWindowRef;
  EventRef event = NewEvent(kEventClassKeyboard, repeat ? UInt32(kEventRawKeyRepeat) : UInt32(kEventRawKeyDown));
  SetParam(event, kEventParamKeyCode, typeUInt32, virtualKey);
  SetParam(event, kEventParamKeyMacCharCodes, typeChar, character);
  SetParam(event, kEventParamKeyModifiers, typeUInt32, modifiers);
  const Control* focus = Carbon().fControls.Find(w->fFocus);
  // Keys start at the focused control when it is shown in this window, else at the window.
  // Starting at the field lets its own handlers see the key first; unhandled, it climbs to the
  // window through Dispatch.
  EventTargetRef target = focus && focus->fWindow == window && ShownInWindow(*focus) ? focus->fTarget : w->fTarget;
  return SendNew(event, target);
}

OSStatus SendWindowDeactivated(WindowRef window) {
  const Window* w = FindWindow(window);
  if (!w) return errInvalidWindowRef;
  EventRef event = NewEvent(kEventClassWindow, kEventWindowDeactivated);
  SetParam(event, kEventParamDirectObject, typeWindowRef, window);
  return SendNew(event, w->fTarget);
}

void TypeText(WindowRef window, const std::string& text) {
  // One key event for each byte, so a character that takes two bytes in UTF-8 arrives as two
  // events, both with the key 0x7F.
  for (char c : text) SendRawKey(window, VirtualKeyFor(c), c);
}

void FireTimers(int rounds) {
  CarbonState& s = Carbon();
  for (int round = 0; round < rounds; ++round) {
    // Walks a copy of the handles, so a timer installed by a callback first fires in the next
    // round. Within a round every timer still installed fires once, in the order of installation.
    for (EventLoopTimerRef timer : s.fTimers.Handles()) {
      Timer* t = s.fTimers.Find(timer);
      if (!t) continue;  // removed by an earlier callback of this round
      ++t->fFired;
      // Copied out: the callback may remove its own timer.
      EventLoopTimerUPP proc = t->fProc;
      void* userData = t->fUserData;
      proc(timer, userData);
    }
  }
}

std::vector<MacTimerInstalled> Timers() {
  std::vector<MacTimerInstalled> timers;
  for (EventLoopTimerRef timer : Carbon().fTimers.Handles()) {
    const Timer* t = Carbon().fTimers.Find(timer);
    timers.push_back({timer, t->fDelay, t->fInterval, t->fFired});
  }
  return timers;
}

// Sends a draw event to each shown view with something marked, superviews first so that their
// subviews paint over them. True when at least one was sent.
bool RedrawWindow(WindowRef window) {
  CarbonState& s = Carbon();
  Window* w = FindWindow(window);
  if (!w) return false;
  bool drew = false;
  for (ControlRef view : WindowControls(window)) {
    Control* c = s.fControls.Find(view);
    // Both are looked up again each time round, because an earlier draw handler may have disposed
    // of the view or the window.
    w = FindWindow(window);
    if (!c || !w || IsEmpty(c->fInvalid) || !ShownInWindow(*c)) continue;
    const HIRect area = c->fInvalid;
    // Cleared before drawing, so a handler that marks its view again while it draws keeps that
    // mark for the next redraw.
    c->fInvalid = CGRectMake(0.0, 0.0, 0.0, 0.0);
    const HIPoint origin = ContentOrigin(*c);
    CGContextRef context = w->fPixels->CreateContext(
        true, CGRectMake(origin.x + area.origin.x, origin.y + area.origin.y, area.size.width, area.size.height));
    // Moves the origin to the view's corner, so the handler draws in its view's own coordinates.
    CGContextTranslateCTM(context, origin.x, origin.y);
    RgnHandle region = NewRgn();
    // Region edges are whole numbers, so they are rounded outwards to cover the area: from 1.5 to
    // 3.2 becomes 1 to 4.
    SetRectRgn(region, static_cast<short>(std::floor(area.origin.x)), static_cast<short>(std::floor(area.origin.y)),
               static_cast<short>(std::ceil(area.origin.x + area.size.width)),
               static_cast<short>(std::ceil(area.origin.y + area.size.height)));
    EventRef event = NewEvent(kEventClassControl, kEventControlDraw);
    SetParam(event, kEventParamDirectObject, typeControlRef, view);
    SetParam(event, kEventParamRgnHandle, typeQDRgnHandle, region);
    SetParam(event, kEventParamCGContextRef, typeCGContextRef, context);
    SendNew(event, c->fTarget);
    // Region and context are lent for the length of the event; a handler must not keep them.
    DisposeRgn(region);
    CGContextRelease(context);
    drew = true;
  }
  return drew;
}

HIRect NeedsDisplay(HIViewRef view) {
  const Control* c = Carbon().fControls.Find(view);
  return c ? c->fInvalid : CGRectMake(0.0, 0.0, 0.0, 0.0);
}

int ControlUpdates(WindowRef window) {
  const Window* w = FindWindow(window);
  return w ? w->fUpdates : 0;
}

std::vector<HIViewRef> Subviews(HIViewRef view) {
  const Control* c = Carbon().fControls.Find(view);
  // In stacking order, the bottom one first; empty for an unknown view.
  return c ? c->fChildren : std::vector<HIViewRef>();
}

UInt32 ControlFeatures(ControlRef control) {
  const Control* c = Carbon().fControls.Find(control);
  return c ? c->fFeatures : 0;
}

bool ControlExists(ControlRef control) { return Carbon().fControls.Find(control) != nullptr; }

// Counts roots and content views as well, so each composited window adds two of its own.
int LiveControls() { return static_cast<int>(Carbon().fControls.Count()); }

std::string EditText(ControlRef control) {
  const Control* c = Carbon().fControls.Find(control);
  return c ? c->fText : std::string();
}

ControlEditTextSelectionRec EditSelection(ControlRef control) {
  const Control* c = Carbon().fControls.Find(control);
  if (!c) return {0, 0};
  return {static_cast<SInt16>(c->fSelStart), static_cast<SInt16>(c->fSelEnd)};
}

ControlFontStyleRec EditFontStyle(ControlRef control) {
  const Control* c = Carbon().fControls.Find(control);
  return c ? c->fFont : ControlFontStyleRec{};
}

bool EditSingleLine(ControlRef control) {
  const Control* c = Carbon().fControls.Find(control);
  return c && c->fSingleLine;
}

int EditClicks(ControlRef control) {
  const Control* c = Carbon().fControls.Find(control);
  return c ? c->fClicks : 0;
}

// Scripts queue up and each popup uses one, oldest first. The path is only checked against the
// menu when the popup comes.
void ScriptMenuChoice(std::vector<std::string> path) { Carbon().fMenuScripts.push_back({false, 0, std::move(path)}); }
// The answer is returned as given, without looking at the menu, so it can name an item that is not
// there.
void ScriptMenuAnswer(SInt32 answer) { Carbon().fMenuScripts.push_back({true, answer, {}}); }
const std::vector<MacPopupShown>& PopupsShown() { return Carbon().fPopups; }
const std::vector<std::string>& MenuScriptErrors() { return Carbon().fMenuErrors; }
int LiveMenus() { return static_cast<int>(Carbon().fMenus.Count()); }
// Counts the menus in the list, where LiveMenus counts all that still have a reference.
int MenuListSize() { return static_cast<int>(Carbon().fMenuList.size()); }

const MacHelpTag& HelpTag() { return Carbon().fTag; }
int HelpTagsDisplayed() { return Carbon().fTagsDisplayed; }
int HelpTagHides() { return Carbon().fTagHides; }

void InstallFontFamily(const std::string& name) {
  std::vector<std::string>& fonts = Carbon().fFonts;
  // Added at the end and only once, because a family's ref is its position: inserting elsewhere
  // would change the refs already handed out.
  if (std::find(fonts.begin(), fonts.end(), name) == fonts.end()) fonts.push_back(name);
}

std::string FontFamilyName(ATSFontFamilyRef family) {
  const std::vector<std::string>& fonts = Carbon().fFonts;
  return family >= 1 && family <= fonts.size() ? fonts[family - 1] : std::string();
}

ThemeCursor CurrentThemeCursor() { return Carbon().fCursor; }
int ThemeCursorSets() { return Carbon().fCursorSets; }

// Begins less ends; anything above 0 when drawing is over means a context was not given back.
int PortContextsOpen() { return Carbon().fPortContexts; }

// Calls add up, one failure each. The name must be the one the function passes to Fails; any other
// name is stored and has no effect.
void FailNextCarbonCall(const std::string& function) { ++Carbon().fFailures[function]; }

const std::vector<std::string>& CarbonMisuses() { return Carbon().fMisuses; }

}  // namespace MacWorld
