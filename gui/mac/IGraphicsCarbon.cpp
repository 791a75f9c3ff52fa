#include "IGraphicsCarbon.h"

// The pane, its event handlers and its timer come with the Carbon view itself; until then the
// view shows nothing, draws nothing and offers no menu or text entry.
IGraphicsCarbon::IGraphicsCarbon(IGraphicsMac* graphicsMac, WindowRef window, ControlRef, short, short)
    : mGraphicsMac(graphicsMac), mWindow(window) {}

IGraphicsCarbon::~IGraphicsCarbon() {}

void IGraphicsCarbon::Resize(int, int) {}

IPopupMenu* IGraphicsCarbon::CreateIPopupMenu(IPopupMenu*, IRECT*) { return nullptr; }

void IGraphicsCarbon::CreateTextEntry(IControl*, IText*, IRECT*, const char*, IParam*) {}

void IGraphicsCarbon::EndUserInput(bool) {}
