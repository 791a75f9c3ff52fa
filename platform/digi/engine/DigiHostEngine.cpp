/*
 * Plays the host for a plug-in bundle: it loads the bundle, makes instances and drives them
 * through the interfaces the bundle hands back. Audio runs as jobs posted one at a time to a
 * single render thread, while setup, editor and chunk calls run on the caller's thread. Before
 * each block an instance stores a snapshot of the engine's transport, which its MIDI client
 * answers from. Calls from the plug-in come back into the engine, which finds the instance by its
 * host reference. Instances have to go before the bundle closes, and the bundle before the render
 * thread ends.
 */
#include "DigiHostEngine.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

// The host's direct-MIDI client of one instance: its node, its receive buffers and the
// transport time of the block being rendered.
class HostMidiClient : public DirectMidiClient {
 public:
  HostMidiClient(DigiHostInstance* instance, void* refCon) : mInstance(instance), mRefCon(refCon) {
    // Sized once and never again, because the packet list handed to the plug-in points straight
    // into this storage. For the same reason the client must not be copied or moved; the engine
    // keeps it behind a unique_ptr.
    mPackets.resize(kCapacity);
    mList.fCount = 0;
    mList.fPackets = mPackets.data();
    mBuffers.fCount = 1;
    mBuffers.fLists[0] = &mList;
    fReceiveBuffers = &mBuffers;
  }
  ~HostMidiClient() override {}

  ComponentResult CreateNode(int32_t, const char* name, int32_t, int32_t) override {
    mNodeName = name ? name : "";
    return noErr;
  }
  void GetTempo(double* bpm) override {
    if (bpm) *bpm = Snap().fTempo;
  }
  void GetMeter(int32_t* numerator, int32_t* denominator) override {
    if (numerator) *numerator = Snap().fNumerator;
    if (denominator) *denominator = Snap().fDenominator;
  }
  void IsPlaying(Boolean* playing) override {
    if (playing) *playing = Snap().fPlaying ? 1 : 0;
  }
  void GetStoppedSampleLocation(int64_t* location) override {
    if (location) *location = Snap().fStoppedPosition;
  }
  void GetCurrentSampleLocation(int64_t* location) override {
    if (location) *location = Snap().fPosition;
  }
  void GetTickPosition(int64_t location, int64_t* ticks) override {
    // Uses the block's tempo for the whole way from sample 0. At 44100 Hz and 120 bpm, location
    // 44100 is 1 second, so 2 quarters, so 1920000 ticks.
    if (!ticks || !mInstance) return;
    const double seconds = static_cast<double>(location) / static_cast<double>(mInstance->GetSampleRate());
    const double quarters = seconds * Snap().fTempo / 60.0;
    *ticks = static_cast<int64_t>(std::llround(quarters * static_cast<double>(kDirectMidiTicksPerQuarter)));
  }

  // Between blocks only.
  void Stage(const std::vector<DirectMidiPacket>& packets) {
    // Takes at most the 256 packets there is room for; later ones in the vector are dropped, since
    // BeginBlock clears its queue afterwards.
    const size_t n = std::min(packets.size(), mPackets.size());
    std::copy(packets.begin(), packets.begin() + static_cast<long>(n), mPackets.begin());
    mList.fCount = static_cast<int32_t>(n);
  }
  void Clear() { mList.fCount = 0; }

  DigiHostInstance* mInstance;
  void* mRefCon;
  std::string mNodeName;

 private:
  static constexpr size_t kCapacity = 256;
  // RunBlock fills this before it calls the plug-in, so the times read during a block are those of
  // its start and do not move while it renders.
  const DigiHostInstance::Snapshot& Snap() const { return mInstance->mSnapshot; }
  std::vector<DirectMidiPacket> mPackets;
  DirectMidiPacketList mList;
  DirectMidiReceiveBuffers mBuffers;
};

// ----- instance -----

DigiHostInstance::DigiHostInstance(DigiHostEngine* engine, const SFicEffectTypeInfo& type,
                                   const SFicProcessSetup& setup)
    : mEngine(engine), mType(type), mSetup(setup) {
  // Room for 65536 events, made in advance because Record may run on the render thread and must
  // not allocate.
  mEvents.resize(1 << 16);
}

DigiHostInstance::~DigiHostInstance() {
  // The order matters: the render loop has to end before the process is released, since rendering
  // takes no lock. Normally the editor closes while the process still exists; with
  // mFreesInstanceBeforeItsWindow set, the view and window outlive the process and are dealt with
  // below.
  StopRendering();
  if (!mEngine->mFreesInstanceBeforeItsWindow) CloseEditor();
  if (mProcess) mProcess->Release();
  mProcess = nullptr;
  // A window that outlived its instance draws its view once more as it goes.
  if (mEditorView) {
    mEditorView->Draw(mEditorRect);
    mEditorView->Release();
    mEditorView = nullptr;
  }
  DisposeEditorWindow();
}

long DigiHostInstance::GetNumControls() const { return mProcess ? mProcess->GetNumControls() : 0; }

bool DigiHostInstance::GetControlInfo(long index, SFicControlInfo* info) const {
  return mProcess && mProcess->GetControlInfo(index, info) == noErr;
}

std::string DigiHostInstance::GetControlName(long index) const {
  SFicControlInfo info;
  if (!GetControlInfo(index, &info) || !info.fName) return "";
  std::string name(info.fName);
  // The name carries its shorter variants after line feeds, so "Gain\nGn" gives "Gain". Without a
  // line feed, find returns npos and substr keeps the whole name.
  return name.substr(0, name.find('\n'));
}

std::vector<std::string> DigiHostInstance::GetControlEntries(long index) const {
  std::vector<std::string> entries;
  SFicControlInfo info;
  if (!GetControlInfo(index, &info)) return entries;
  // fNumEntries is 0 for controls that are not lists, so those give an empty vector.
  for (int i = 0; i < info.fNumEntries; ++i) entries.push_back(mProcess->GetControlListEntry(index, i));
  return entries;
}

long DigiHostInstance::FindControl(const std::string& name) const {
  // Control indexes start at 1, which leaves 0 free to mean not found. Of several controls with
  // the same name, the lowest index wins.
  for (long i = 1; i <= GetNumControls(); ++i) {
    if (GetControlName(i) == name) return i;
  }
  return 0;
}

long DigiHostInstance::GetControlValue(long index) const {
  long value = 0;
  if (mProcess) mProcess->GetControlValue(index, &value);
  return value;
}

double DigiHostInstance::GetControlPlain(long index) const {
  double plain = 0.0;
  if (mProcess) mProcess->ControlValueToPlain(index, GetControlValue(index), &plain);
  return plain;
}

bool DigiHostInstance::SetControl(long index, long value) {
  return mProcess && mProcess->SetControlValue(index, value) == noErr;
}

bool DigiHostInstance::SetControlPlain(long index, double plain) {
  long value = 0;
  // The control itself turns the plain value into a control value, so clamping and rounding follow
  // its own rules; SetControl then sends the result.
  if (!mProcess || mProcess->PlainToControlValue(index, plain, &value) != noErr) return false;
  return SetControl(index, value);
}

void DigiHostInstance::AddAutomationPoint(long index, int64_t samplePos, double plain) {
  // upper_bound places a new point after those at the same position. With points at 100 and 200,
  // another one at 100 lands between them, so it is applied second and its value stays.
  AutomationPoint point{index, samplePos, plain};
  auto at =
      std::upper_bound(mAutomation.begin(), mAutomation.end(), point,
                       [](const AutomationPoint& a, const AutomationPoint& b) { return a.fSamplePos < b.fSamplePos; });
  mAutomation.insert(at, point);
}

void DigiHostInstance::ApplyAutomation(int64_t from, int nFrames) {
  // Takes every point before the end of the block off the list but applies only those inside it.
  // For a block of 256 frames from 512, a point at 600 is applied, one at 768 waits, and one at
  // 500 is discarded. Points take effect at the start of the block, and moving the transport back
  // does not bring used ones back.
  while (!mAutomation.empty() && mAutomation.front().fSamplePos < from + nFrames) {
    AutomationPoint point = mAutomation.front();
    mAutomation.erase(mAutomation.begin());
    if (point.fSamplePos >= from) SetControlPlain(point.fIndex, point.fPlain);
  }
}

void DigiHostInstance::RunBlock(float** in, float** out, int nFrames, const Snapshot& snapshot) {
  // Stored before the plug-in runs, because its MIDI client reads the transport from here. The
  // stream position moves only after the call, so events recorded during a block carry the
  // position of its start.
  mSnapshot = snapshot;
  mProcess->RenderAudio(in, out, nFrames);
  mStreamPos.fetch_add(nFrames);
  mBlocks.fetch_add(1);
}

void DigiHostInstance::BeginBlock(int nFrames) {
  // Has to run before the block's snapshot is taken and before EndBlock moves the transport, since
  // it reads the current position. While the transport is stopped, automation points stay queued.
  if (mEngine->IsPlaying()) ApplyAutomation(mEngine->GetPosition(), nFrames);
  if (mMidiClient) mMidiClient->Stage(mPendingMidi);
  // Emptied even when the instance has no MIDI client, so packets queued before a registration do
  // not turn up in a later block.
  mPendingMidi.clear();
}

void DigiHostInstance::EndBlock(int nFrames) {
  // Empties the receive buffer so that the same packets are not read again in the next block; only
  // then does the transport move on.
  if (mMidiClient) mMidiClient->Clear();
  mEngine->AdvanceTransport(nFrames);
}

void DigiHostInstance::Render(const float* const* in, float* const* out, int nFrames) {
  // A block of 0 frames is still passed to the plug-in. While the loop of StartRendering runs, the
  // render thread is taken, so the call is refused.
  if (!mProcess || mLooping || nFrames < 0) return;
  BeginBlock(nFrames);
  // The host's buffer lists: the inputs, then the side chain while it is connected.
  mRenderIns.clear();
  for (int i = 0; i < GetNumInputs(); ++i) mRenderIns.push_back(const_cast<float*>(in[i]));
  // One silent channel follows the inputs. It has at least one sample, so its pointer is usable
  // even for a block of 0 frames, and it is sized before the pointer is taken, because assign may
  // move the storage.
  mSideChain.assign(static_cast<size_t>(nFrames > 0 ? nFrames : 1), 0.0f);
  mRenderIns.push_back(mSideChain.data());
  mRenderOuts.assign(out, out + GetNumOutputs());
  const Snapshot snapshot = mEngine->TakeSnapshot();
  // Waits for the job, which is why the lambda may capture by reference and why out and the member
  // buffers stay valid while it runs.
  mEngine->PostToRenderThread([&] { RunBlock(mRenderIns.data(), mRenderOuts.data(), nFrames, snapshot); }, true);
  EndBlock(nFrames);
}

DigiHostInstance::BlockBuffers::BlockBuffers(int inputs, int outputs, int blockSize)
    : blockSize(blockSize),
      in(static_cast<size_t>(inputs) + 1, std::vector<float>(static_cast<size_t>(blockSize), 0.0f)),
      out(static_cast<size_t>(outputs), std::vector<float>(static_cast<size_t>(blockSize), 0.0f)) {
  // The pointers go into the inner vectors, so these must never be resized. An effect with 2
  // inputs gets 3 entries in ins, the last being the side chain, which starts out silent.
  for (auto& b : in) ins.push_back(b.data());
  for (auto& b : out) outs.push_back(b.data());
}

void DigiHostInstance::StartRendering(int blockSize, Feed feed) {
  if (!mProcess || mLooping || blockSize <= 0) return;
  // Both flags are set before the job is posted, since the loop tests mStopLoop as soon as it
  // starts.
  mLooping = true;
  mStopLoop = false;
  mEngine->PostToRenderThread(
      [this, blockSize, feed] {
        BlockBuffers buffers(GetNumInputs(), GetNumOutputs(), blockSize);
        // The stop flag is read once per block, so a block in progress is finished. The loop skips
        // BeginBlock and EndBlock: queued MIDI and automation points stay where they are until
        // another way of rendering is used.
        while (!mStopLoop) {
          if (feed) feed(buffers.ins.data(), GetNumInputs(), blockSize, mStreamPos.load());
          RunBlock(buffers.ins.data(), buffers.outs.data(), blockSize, mEngine->TakeSnapshot());
          mEngine->AdvanceTransport(blockSize);
        }
      },
      false);
}

bool DigiHostInstance::PlayBlocks(BlockBuffers* buffers, const Source& source, const Pause& pause) {
  for (;;) {
    // The source fills the input buffers and returns how many frames it wrote; 0 or less ends
    // playing. More than the buffers hold is cut, so 600 frames with a block size of 512 renders
    // 512.
    int n = source(buffers->ins.data(), GetNumInputs(), buffers->blockSize);
    if (n <= 0) return false;
    if (n > buffers->blockSize) n = buffers->blockSize;
    BeginBlock(n);
    RunBlock(buffers->ins.data(), buffers->outs.data(), n, mEngine->TakeSnapshot());
    EndBlock(n);
    // Asked after a block has been finished, so each part that gets any input renders at least one
    // block. True tells the caller that there may be more to play.
    if (pause && pause()) return true;
  }
}

void DigiHostInstance::Play(int blockSize, Source source, Between between) {
  if (!mProcess || mLooping || blockSize <= 0 || !source) return;
  mEngine->PostToRenderThread(
      [&] {
        BlockBuffers buffers(GetNumInputs(), GetNumOutputs(), blockSize);
        // Adapts the callback between blocks to a pause that never stops, so playing goes on until
        // the source runs out.
        PlayBlocks(&buffers, source, [&] {
          if (between) between();
          return false;
        });
      },
      true);
}

bool DigiHostInstance::PlayPart(int blockSize, Source source, Pause pause) {
  // False also means that the source has ended, so a caller that loops until false stops in either
  // case.
  if (!mProcess || mLooping || blockSize <= 0 || !source) return false;
  // Made here, not on the render thread, and kept for the next part.
  if (!mPartBuffers || mPartBuffers->blockSize != blockSize) {
    mPartBuffers.reset(new BlockBuffers(GetNumInputs(), GetNumOutputs(), blockSize));
  }
  bool paused = false;
  mEngine->PostToRenderThread([&] { paused = PlayBlocks(mPartBuffers.get(), source, pause); }, true);
  return paused;
}

void DigiHostInstance::StopRendering() {
  if (!mLooping) return;
  // The flag has to be set before the wait, or the loop's job would never end and the wait with
  // it. mLooping is cleared last, so other ways of rendering are refused until the render thread
  // is idle.
  mStopLoop = true;
  mEngine->WaitForRenderThread();
  mLooping = false;
}

void DigiHostInstance::QueueMidi(const DirectMidiPacket& packet) { mPendingMidi.push_back(packet); }

std::string DigiHostInstance::GetMidiNodeName() const { return mMidiClient ? mMidiClient->mNodeName : ""; }

void* DigiHostInstance::GetMidiRefCon() const { return mMidiClient ? mMidiClient->mRefCon : nullptr; }

void DigiHostInstance::ConnectSidechain() {
  if (mProcess) mProcess->ConnectSidechain();
}

void DigiHostInstance::DisconnectSidechain() {
  if (mProcess) mProcess->DisconnectSidechain();
}

void DigiHostInstance::Idle() {
  if (mProcess) mProcess->Idle();
}

// ----- the editor window -----

namespace {

// Where the host places an editor window's content on the screen.
const int16_t kEditorWindowLeft = 80;
const int16_t kEditorWindowTop = 60;

bool RectIsEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

bool DigiHostInstance::OpenEditor(std::string* error) {
  auto fail = [error](const std::string& message) {
    if (error) *error = message;
    return false;
  };
  if (mEditorWindow) return true;
  if (!mProcess) return fail("no plug-in instance");
  Rect r = {0, 0, 0, 0};
  // Asked before a view is made, so an instance without an editor fails with nothing to undo.
  if (mProcess->GetViewRect(&r) != noErr || RectIsEmpty(r)) return fail("the plug-in has no editor");
  IFicView* view = nullptr;
  const ComponentResult result = mProcess->CreateView(&view);
  if (result != noErr || !view) return fail("the plug-in made no view for its editor: " + std::to_string(result));
  // A Rect is ordered top, left, bottom, right. A view 400 wide and 300 high gives {60, 80, 360,
  // 480}, wherever its own rectangle starts.
  const Rect content = {kEditorWindowTop, kEditorWindowLeft, static_cast<int16_t>(kEditorWindowTop + r.bottom - r.top),
                        static_cast<int16_t>(kEditorWindowLeft + r.right - r.left)};
  WindowRef window = nullptr;
  if (CreateNewWindow(kDocumentWindowClass, kWindowCompositingAttribute, &content, &window) != noErr) {
    // The process allows one view at a time, so it has to be released here or a later attempt
    // would be turned down.
    view->Release();
    return fail("the editor's window could not be made");
  }
  // Installed before the editor's own handlers: it sees the clicks the editor passes on.
  const EventTypeSpec press = {kEventClassMouse, kEventMouseDown};
  InstallEventHandler(GetWindowEventTarget(window), NewEventHandlerUPP(HostMouseHandler), 1, &press, this,
                      &mHostMouseHandler);
  // These members are set before HandOverPort, which reads the window for its port and the view
  // and rectangle for the first drawing.
  mEditorWindow = window;
  mEditorView = view;
  mEditorRect = r;
  HandOverPort();
  return true;
}

void DigiHostInstance::CloseEditor() {
  if (!mEditorWindow) return;
  // The port is taken away and the view released while the window still exists, so the process
  // does not hold on to the port of a window that has been disposed of.
  if (mProcess) mProcess->SetViewPort(nullptr);
  if (mEditorView) mEditorView->Release();
  mEditorView = nullptr;
  DisposeEditorWindow();
}

void DigiHostInstance::DisposeEditorWindow() {
  if (!mEditorWindow) return;
  // The handler was installed with this instance as its data, so it is removed before the window
  // and the instance go.
  if (mHostMouseHandler) RemoveEventHandler(mHostMouseHandler);
  mHostMouseHandler = nullptr;
  DisposeWindow(mEditorWindow);
  mEditorWindow = nullptr;
}

void DigiHostInstance::HandOverPort() {
  mProcess->SetViewPort(GetWindowPort(mEditorWindow));
  ExposeEditor();
  // Opening the editor counts as the first layout; each later LayOutEditor that finds a window
  // adds one.
  ++mEditorLayouts;
}

void DigiHostInstance::ExposeEditor() {
  if (mEditorView) mEditorView->Draw(mEditorRect);
}

void DigiHostInstance::LayOutEditor() {
  if (!mEditorWindow || !mProcess) return;
  Rect r = {0, 0, 0, 0};
  // An empty or failed rectangle leaves the window at its old size, but the port is still handed
  // over again below. Otherwise the top left corner stays and the other two edges move: with left
  // at 80, a view 500 wide puts right at 580.
  if (mProcess->GetViewRect(&r) == noErr && !RectIsEmpty(r)) {
    mEditorRect = r;
    Rect content;
    GetWindowBounds(mEditorWindow, kWindowContentRgn, &content);
    content.right = static_cast<int16_t>(content.left + r.right - r.left);
    content.bottom = static_cast<int16_t>(content.top + r.bottom - r.top);
    SetWindowBounds(mEditorWindow, kWindowContentRgn, &content);
  }
  HandOverPort();
}

const MacWindowPixels* DigiHostInstance::GetEditorPixels() const {
  return mEditorWindow ? MacWorld::WindowPixels(mEditorWindow) : nullptr;
}

OSStatus DigiHostInstance::EditorMouseDown(int x, int y, UInt32 modifiers, EventMouseButton button, UInt32 clicks) {
  // Like the other editor input calls, it reports eventNotHandledErr when no window is open, the
  // same answer as for an event nobody took.
  return mEditorWindow ? MacWorld::SendMouseDown(mEditorWindow, x, y, modifiers, button, clicks) : eventNotHandledErr;
}

OSStatus DigiHostInstance::EditorMouseUp(int x, int y, UInt32 modifiers) {
  return mEditorWindow ? MacWorld::SendMouseUp(mEditorWindow, x, y, modifiers) : eventNotHandledErr;
}

OSStatus DigiHostInstance::EditorMouseMoved(int x, int y, UInt32 modifiers) {
  return mEditorWindow ? MacWorld::SendMouseMoved(mEditorWindow, x, y, modifiers) : eventNotHandledErr;
}

OSStatus DigiHostInstance::EditorMouseDragged(int x, int y, UInt32 modifiers) {
  return mEditorWindow ? MacWorld::SendMouseDragged(mEditorWindow, x, y, modifiers) : eventNotHandledErr;
}

OSStatus DigiHostInstance::EditorKey(UInt32 virtualKey, char character, UInt32 modifiers) {
  return mEditorWindow ? MacWorld::SendRawKey(mEditorWindow, virtualKey, character, modifiers) : eventNotHandledErr;
}

// The user's automation click: the host asks which control was chosen and shows its menu.
OSStatus DigiHostInstance::HostMouseHandler(EventHandlerCallRef, EventRef event, void* instance) {
  DigiHostInstance* self = static_cast<DigiHostInstance*>(instance);
  UInt32 modifiers = 0;
  GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof(modifiers), nullptr, &modifiers);
  // Control and command have to be held together. Any other click is returned as not handled, so
  // it can go on to other handlers; modifiers starts at 0, so a failed parameter read counts as no
  // keys held.
  if (!(modifiers & controlKey) || !(modifiers & cmdKey) || !self->mProcess) return eventNotHandledErr;
  HIPoint where = CGPointMake(0.0, 0.0);
  GetEventParameter(event, kEventParamWindowMouseLocation, typeHIPoint, nullptr, sizeof(where), nullptr, &where);
  // A Point holds its vertical coordinate first, hence y before x.
  const Point point = {static_cast<int16_t>(where.y), static_cast<int16_t>(where.x)};
  long index = 0;
  // Control indexes start at 1, so 0 or less means that the click hit no control, and no menu is
  // noted.
  if (self->mProcess->ChooseControl(point, &index) != noErr || index <= 0) return eventNotHandledErr;
  self->mAutomationMenus.push_back(index);
  return noErr;
}

ComponentResult DigiHostInstance::SaveChunk(std::vector<unsigned char>* chunk) {
  if (!mProcess || !chunk) return kFicUnexpectedErr;
  long count = 0;
  ComponentResult result = mProcess->GetNumChunks(&count);
  if (result != noErr) return result;
  if (count < 1) return kFicChunkErr;
  OSType id = 0;
  // Chunk indexes start at 1, and only the first chunk is saved.
  if ((result = mProcess->GetIndexedChunkID(1, &id)) != noErr) return result;
  long size = 0;
  if ((result = mProcess->GetChunkSize(id, &size)) != noErr) return result;
  // GetChunk writes the whole header into the block, so a size below 56 bytes would make it write
  // past the end.
  if (size < kFicChunkHeaderSize) return kFicChunkErr;
  std::vector<unsigned char> block(static_cast<size_t>(size), 0);
  if ((result = mProcess->GetChunk(id, reinterpret_cast<SFicPlugInChunk*>(block.data()))) != noErr) return result;
  // Swapped in only after everything has succeeded; on an error the caller's vector keeps its old
  // contents.
  chunk->swap(block);
  return noErr;
}

namespace {
// The library hands a plug-in only chunks whose size word lies between the header's size and
// the bytes the host holds.
bool ChunkSizeWordFits(const std::vector<unsigned char>& chunk) {
  if (chunk.size() < static_cast<size_t>(kFicChunkHeaderSize)) return false;
  int32_t size = 0;
  // Copied out of the bytes, so the vector's data need not be read through a chunk pointer. With
  // 100 bytes held, a size word of 80 fits, while 120 and 40 are refused.
  std::memcpy(&size, chunk.data(), sizeof(size));
  return size >= kFicChunkHeaderSize && static_cast<size_t>(size) <= chunk.size();
}
}  // namespace

ComponentResult DigiHostInstance::RestoreChunk(const std::vector<unsigned char>& chunk) {
  if (!mProcess || !ChunkSizeWordFits(chunk)) return kFicChunkErr;
  // SetChunk takes a pointer through which the chunk can be changed, so the plug-in gets a copy
  // and the caller's bytes stay as they are. The chunk ID comes from the copy's own header.
  std::vector<unsigned char> copy(chunk);
  SFicPlugInChunk* c = reinterpret_cast<SFicPlugInChunk*>(copy.data());
  return mProcess->SetChunk(c->fChunkID, c);
}

ComponentResult DigiHostInstance::CompareChunk(const std::vector<unsigned char>& chunk, bool* equal) {
  if (!mProcess || !ChunkSizeWordFits(chunk)) return kFicChunkErr;
  std::vector<unsigned char> copy(chunk);
  Boolean isEqual = 0;
  ComponentResult result = mProcess->CompareActiveChunk(reinterpret_cast<SFicPlugInChunk*>(copy.data()), &isEqual);
  if (result == noErr && equal) *equal = isEqual != 0;
  return result;
}

long DigiHostInstance::GetNumChanges() const { return mProcess ? mProcess->GetNumChanges() : 0; }

// Any thread, also the render thread inside the plug-in's audio callback: no lock, no allocation.
void DigiHostInstance::Record(DigiControlEvent::Kind kind, long index, long value) {
  const bool touched = index >= 0 && static_cast<size_t>(index) < mTouched.size() &&
                       mTouched[static_cast<size_t>(index)].load(std::memory_order_relaxed);
  // fetch_add gives each thread a slot of its own without a lock. The count goes on past the
  // capacity when the buffer is full, which is why TakeEvents limits it to the size.
  const size_t slot = mEventCount.fetch_add(1);
  if (slot >= mEvents.size()) {
    mDropped.fetch_add(1);
    return;
  }
  DigiControlEvent& e = mEvents[slot];
  e.fKind = kind;
  e.fIndex = index;
  e.fValue = value;
  // Left at 0 here: the conversion takes the plug-in's group lock, which must not happen on the
  // render thread. TakeEvents fills it in for set events.
  e.fPlain = 0.0;
  e.fSamplePos = mStreamPos.load(std::memory_order_relaxed);
  e.fOnRenderThread = std::this_thread::get_id() == mEngine->GetRenderThreadId();
  // A set counts as written automation only if automation writing is on and the control was being
  // touched when the call came in.
  e.fAutomation = kind == DigiControlEvent::kSet && mAutomationWrite && touched;
}

std::vector<DigiControlEvent> DigiHostInstance::TakeEvents() {
  const size_t n = std::min(mEventCount.load(), mEvents.size());
  std::vector<DigiControlEvent> events(mEvents.begin(), mEvents.begin() + static_cast<long>(n));
  mEventCount = 0;
  for (DigiControlEvent& e : events) {
    if (e.fKind == DigiControlEvent::kSet && mProcess) mProcess->ControlValueToPlain(e.fIndex, e.fValue, &e.fPlain);
  }
  return events;
}

void DigiHostInstance::SetEventCapacity(size_t n) {
  // Replaces the storage that Record writes to without a lock, so it may be called only while the
  // plug-in cannot send control events. Events not yet taken are discarded.
  mEvents.assign(n, DigiControlEvent{});
  mEventCount = 0;
}

bool DigiHostInstance::IsTouched(long index) const {
  return index >= 0 && static_cast<size_t>(index) < mTouched.size() && mTouched[static_cast<size_t>(index)].load();
}

// ----- engine -----

DigiHostEngine::DigiHostEngine() {
  mRenderThread = std::thread([this] { RenderThreadMain(); });
  mRenderThreadId = mRenderThread.get_id();
}

DigiHostEngine::~DigiHostEngine() {
  // Done while the render thread still runs, because destroying an instance may have to wait for
  // its loop to end there.
  UnloadBundle();
  {
    std::lock_guard<std::mutex> lock(mJobMutex);
    // Set under the mutex although it is atomic: otherwise it could change between the render
    // thread's test and its sleep, and the wake-up below would be lost.
    mQuit.store(true);
  }
  mJobCondition.notify_all();
  mRenderThread.join();
}

namespace {

// A sleeping thread's wake-up costs more than a block of a few hundred frames takes to render,
// so each side of the hand-over polls for the other a while before it sleeps: the host for the
// block it handed over, the render thread for the next block of a host that hands them over one
// after the other (a few microseconds of the host's own work apart). A sleep and wake-up costs
// some tens of microseconds of processor time but wakes the sleeper up to a few hundred late, so
// the poll lasts as long as a part of a few blocks takes to render (150 us: the runner's editor
// loop then takes about half the time it takes with 50 us, for about 4% more processor time),
// and only while the other side answered within it the last time: a side that outlasted it
// (the host drawing its editor between two parts, a long part) is slept for at once.
const std::chrono::microseconds kHandOverPoll(150);
// When the host stops its rendering loop (and before it posts again) it waits for what the
// render thread still runs: the block the loop is in, about 30 ns a frame here (15 us for 512
// frames, 130 us for 4096). 200 us covers such a block, so that wait ends in the poll and not
// in a sleep that may end a few hundred late; it comes once per stop, not once per block, so it
// polls without the hand-over's hint.
const std::chrono::microseconds kBlockSpin(200);

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Polls ready until it holds or the time has passed; whether it holds.
template <typename Ready>
bool SpinUntil(Ready ready, std::chrono::microseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  for (unsigned n = 0;; ++n) {
    if (ready()) return true;
    // Reads the clock only every 64th round, since that costs more than the test itself. The last
    // ready() catches a condition that came true just as the time ran out.
    if ((n & 63) == 63 && std::chrono::steady_clock::now() >= until) return ready();
    CpuRelax();
  }
}

// One side's wait for the other: polled for kHandOverPoll while *poll says the last wait ended
// within it, else slept for at once; *poll then says whether this one did.
template <typename Ready, typename Sleep>
void HandOverWait(Ready ready, Sleep sleep, bool* poll) {
  if (ready()) return;
  const auto start = std::chrono::steady_clock::now();
  if (*poll && SpinUntil(ready, kHandOverPoll)) return;
  // Measured from before any polling: a wait that ends after 100 us turns polling on for the next
  // one, and a wait of 400 us turns it off.
  sleep();
  *poll = std::chrono::steady_clock::now() - start <= kHandOverPoll;
}

}  // namespace

bool DigiHostEngine::RenderThreadIdle() const {
  return mJobsDone.load(std::memory_order_acquire) == mJobsPosted.load(std::memory_order_acquire);
}

void DigiHostEngine::WaitUntilIdle(std::unique_lock<std::mutex>& lock) {
  if (RenderThreadIdle()) return;
  // Entered and left with the lock held, but polls without it: the render thread needs the mutex
  // to take a job and to count it as done. The wait below tests again under the lock, since
  // another thread may have posted meanwhile.
  lock.unlock();
  SpinUntil([this] { return RenderThreadIdle(); }, kBlockSpin);
  lock.lock();
  mJobCondition.wait(lock, [this] { return RenderThreadIdle(); });
}

void DigiHostEngine::RenderThreadMain() {
  auto pending = [this] { return mJobsPosted.load(std::memory_order_acquire) != mJobsDone.load() || mQuit.load(); };
  bool poll = true;
  for (;;) {
    std::unique_lock<std::mutex> lock(mJobMutex, std::defer_lock);
    HandOverWait(
        pending,
        [&] {
          lock.lock();
          mJobCondition.wait(lock, pending);
        },
        &poll);
    // A wait that ended by polling comes back without the lock, one that slept comes back with it.
    // The job must be taken out under the lock in both cases.
    if (!lock.owns_lock()) lock.lock();
    if (mJobsPosted.load() == mJobsDone.load()) return;  // quitting with nothing left to run
    std::function<void()> job = std::move(mJob);
    lock.unlock();
    job();
    // Destroyed before the job counts as done, so that nothing the job captured is still in use
    // when the waiting poster goes on.
    job = nullptr;
    lock.lock();
    // Counted under the mutex, so that a poster cannot test the count, miss this change and then
    // sleep through the wake-up.
    mJobsDone.store(mJobsDone.load() + 1, std::memory_order_release);
    lock.unlock();
    // After the lock is given up, so that a woken poster does not wait for it again; wakes
    // nobody (and costs no call into the system) while the poster is still polling.
    mJobCondition.notify_all();
  }
}

void DigiHostEngine::PostToRenderThread(std::function<void()> job, bool wait) {
  std::unique_lock<std::mutex> lock(mJobMutex);
  // There is room for one job, so the previous one has to be finished first. A job must therefore
  // never post from the render thread: it would wait for itself to end.
  WaitUntilIdle(lock);
  mJob = std::move(job);
  // The number of jobs done when this one is finished. With 7 posted so far the ticket is 8; the
  // test is >= because another thread's job may have been counted by the time this one looks.
  const uint64_t ticket = mJobsPosted.load() + 1;
  mJobsPosted.store(ticket, std::memory_order_release);
  lock.unlock();
  mJobCondition.notify_all();
  if (!wait) return;
  auto done = [this, ticket] { return mJobsDone.load(std::memory_order_acquire) >= ticket; };
  // The hint is kept from one call to the next, so a host whose blocks take longer than the poll
  // stops polling after the first. It affects only the way of waiting, so relaxed access is
  // enough.
  bool poll = mPollForBlock.load(std::memory_order_relaxed);
  HandOverWait(
      done,
      [&] {
        lock.lock();
        mJobCondition.wait(lock, done);
      },
      &poll);
  mPollForBlock.store(poll, std::memory_order_relaxed);
}

void DigiHostEngine::WaitForRenderThread() {
  std::unique_lock<std::mutex> lock(mJobMutex);
  WaitUntilIdle(lock);
}

bool DigiHostEngine::LoadBundle(const std::string& path, std::string* error) {
  if (mPlugIn) UnloadBundle();
  // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a block; RTLD_LOCAL
  // keeps the bundle's symbols from serving libraries loaded later.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    if (error) *error = std::string("cannot open the plug-in bundle: ") + dlerror();
    return false;
  }
  SFicBundleEntries entries;
  // dlsym gives null for an entry the bundle does not export; the other LoadBundle tests all three
  // before it calls any.
  entries.fNew = reinterpret_cast<FicNewPlugInProc>(dlsym(library, FIC_NEW_PLUGIN_ENTRY));
  entries.fClose = reinterpret_cast<FicClosePlugInProc>(dlsym(library, FIC_CLOSE_PLUGIN_ENTRY));
  entries.fGetPlugIn = reinterpret_cast<FicGetPlugInProc>(dlsym(library, FIC_GET_PLUGIN_ENTRY));
  mBundlePath = path;
  mLibrary = library;
  if (!LoadBundle(entries, error)) {
    dlclose(library);
    mLibrary = nullptr;
    return false;
  }
  return true;
}

bool DigiHostEngine::LoadBundle(const SFicBundleEntries& entries, std::string* error) {
  if (mPlugIn && !mLibrary) UnloadBundle();
  if (!entries.fNew || !entries.fClose || !entries.fGetPlugIn) {
    if (error) *error = "the plug-in bundle has no entry";
    return false;
  }
  mEntries = entries;
  mBundleRef.fHost = this;
  // Points into mBundlePath, so that string must not change while the bundle may still read the
  // path.
  mBundleRef.fPath = mBundlePath.c_str();
  const ComponentResult result = mEntries.fNew(&mBundleRef);
  if (result != noErr) {
    if (error) *error = "the plug-in bundle's entry failed with " + std::to_string(result);
    // Cleared so that UnloadBundle does not call the close entry of a bundle that never opened.
    mEntries = SFicBundleEntries{};
    return false;
  }
  mPlugIn = mEntries.fGetPlugIn();
  if (!mPlugIn) {
    mEntries.fClose();
    mEntries = SFicBundleEntries{};
    if (error) *error = "the plug-in bundle made no process group";
    return false;
  }
  return true;
}

void DigiHostEngine::UnloadBundle() {
  // The order is fixed: instances release processes whose code lives in the bundle, and a process
  // may free its MIDI client as it goes, so the clients are cleared after the close entry. dlclose
  // comes last, since it can unmap the code. A second call finds nothing left to do.
  mInstances.clear();
  if (mEntries.fClose) mEntries.fClose();
  mEntries = SFicBundleEntries{};
  mPlugIn = nullptr;
  {
    std::lock_guard<std::mutex> lock(mMidiMutex);
    mMidiClients.clear();
    mRejectedClients.clear();
  }
  if (mLibrary) dlclose(mLibrary);
  mLibrary = nullptr;
}

std::vector<SFicEffectTypeInfo> DigiHostEngine::GetEffectTypes() const {
  std::vector<SFicEffectTypeInfo> types;
  if (!mPlugIn) return types;
  for (int i = 0; i < mPlugIn->GetNumEffectTypes(); ++i) {
    SFicEffectTypeInfo info;
    if (mPlugIn->GetEffectTypeInfo(i, &info) == noErr) types.push_back(info);
  }
  return types;
}

DigiHostInstance* DigiHostEngine::CreateInstance(OSType typeID, long sampleRate, long maxBlock, std::string* error) {
  if (!mPlugIn) {
    if (error) *error = "no plug-in bundle is loaded";
    return nullptr;
  }
  SFicEffectTypeInfo type{};
  bool found = false;
  for (const SFicEffectTypeInfo& t : GetEffectTypes()) {
    if (t.fTypeID == typeID) {
      type = t;
      found = true;
    }
  }
  if (!found) {
    if (error) *error = "the plug-in has no such effect type";
    return nullptr;
  }
  if (sampleRate <= 0 || maxBlock <= 0) {
    if (error) *error = "the sample rate and the block size must be positive";
    return nullptr;
  }
  // As a host does, the type's sample-rate support decides before any instance is made.
  long lowest = 0;
  long highest = 0;
  // A support value of 4 gives 8000 to 6000 << 4 = 96000 Hz, so 96000 is accepted and 192000
  // refused. A value outside 1 to 6 leaves lowest at 0, and the message then names no range.
  if (!FicSampleRateRange(type.fSampleRateSupport, &lowest, &highest) || sampleRate < lowest || sampleRate > highest) {
    if (error) {
      *error = "the plug-in does not run at " + std::to_string(sampleRate) + " Hz";
      if (lowest > 0) *error += " (it takes " + std::to_string(lowest) + " to " + std::to_string(highest) + " Hz)";
    }
    return nullptr;
  }
  SFicProcessSetup setup{};
  // A number of its own for each instance: a window-resize token carries it in its first word, and
  // RunEventLoop finds the instance by it.
  setup.fRootName = mNextRootName++;
  setup.fSampleRate = sampleRate;
  setup.fMaxQuantum = maxBlock;
  std::unique_ptr<DigiHostInstance> instance(new DigiHostInstance(this, type, setup));
  // Set before CreateProcess, because the process may call the host from its constructor on. It
  // points to the heap object, so it stays valid when the unique_ptr moves into mInstances.
  instance->mSetup.fHostRef = instance.get();
  IFicProcess* process = nullptr;
  ComponentResult result = mPlugIn->CreateProcess(typeID, instance->mSetup, &process);
  if (result != noErr || !process) {
    if (error) *error = "the plug-in could not make an instance: " + std::to_string(result);
    return nullptr;
  }
  // Handed over before Initialize, so that on a failure the instance's destructor releases the
  // process.
  instance->mProcess = process;
  // Gestures may come while the process sets itself up; the plug-in's controls are not
  // known before.
  instance->mTouched = std::vector<std::atomic<bool>>(kMaxControls + 1);
  result = process->Initialize();
  if (result != noErr) {
    if (error) *error = "the plug-in instance could not be set up: " + std::to_string(result);
    return nullptr;
  }
  mInstances.push_back(std::move(instance));
  return mInstances.back().get();
}

void DigiHostEngine::FreeInstance(DigiHostInstance* instance) {
  // Compared by address only, so a pointer that is null or no longer in the list is ignored
  // without being read.
  auto it = std::find_if(mInstances.begin(), mInstances.end(),
                         [instance](const std::unique_ptr<DigiHostInstance>& p) { return p.get() == instance; });
  if (it != mInstances.end()) mInstances.erase(it);
}

void DigiHostEngine::Play() { mPlaying = true; }

void DigiHostEngine::Stop() { mPlaying = false; }

void DigiHostEngine::Locate(int64_t samplePos) { mPosition = samplePos < 0 ? 0 : samplePos; }

void DigiHostEngine::SetMeter(int numerator, int denominator) {
  mNumerator = numerator;
  mDenominator = denominator;
}

DigiHostInstance::Snapshot DigiHostEngine::TakeSnapshot() const {
  DigiHostInstance::Snapshot s;
  s.fPosition = mPosition;
  s.fStoppedPosition = mPosition;
  s.fTempo = mTempo;
  s.fNumerator = mNumerator;
  s.fDenominator = mDenominator;
  s.fPlaying = mPlaying;
  return s;
}

void DigiHostEngine::AdvanceTransport(int nFrames) {
  // Position moves only while playing, unlike an instance's stream position, which counts every
  // rendered frame.
  if (mPlaying && nFrames > 0) mPosition.fetch_add(nFrames);
}

std::vector<std::vector<unsigned char>> DigiHostEngine::GetTokens() const {
  std::lock_guard<std::mutex> lock(mTokenMutex);
  return mTokens;
}

int DigiHostEngine::GetNumMidiClients() const {
  std::lock_guard<std::mutex> lock(mMidiMutex);
  return static_cast<int>(mMidiClients.size());
}

ComponentResult DigiHostEngine::DispatchToken(const void* token) {
  if (!token) return kFicUnexpectedErr;
  const unsigned char* bytes = static_cast<const unsigned char*>(token);
  int16_t size = 0;
  std::memcpy(&size, bytes + kFicTokenSizeOffset, sizeof(size));
  // The token states its own length, and the copy below trusts that word, so anything under the 38
  // bytes up to and including it is refused. A token with 4 bytes of data says 42.
  if (size < kFicTokenHeaderSize) return kFicUnexpectedErr;
  uint32_t words[5];
  std::memcpy(words, bytes, sizeof(words));
  std::lock_guard<std::mutex> lock(mTokenMutex);
  mTokens.emplace_back(bytes, bytes + size);
  // A window resize is answered on the event loop's next turn, not inside the plug-in's call.
  const bool windowResize = words[1] == static_cast<uint32_t>('SETV') && words[2] == static_cast<uint32_t>('WNRS') &&
                            words[3] == static_cast<uint32_t>('DGDN') && words[4] == static_cast<uint32_t>('Proc');
  // Several resizes from one instance before the next turn ask for a single layout, since its
  // rectangle is read only when the turn comes.
  if (windowResize && std::find(mPendingLayouts.begin(), mPendingLayouts.end(), words[0]) == mPendingLayouts.end()) {
    mPendingLayouts.push_back(words[0]);
  }
  return noErr;
}

void DigiHostEngine::RunEventLoop(int turns) {
  for (int turn = 0; turn < turns; ++turn) {
    std::vector<uint32_t> layouts;
    {
      std::lock_guard<std::mutex> lock(mTokenMutex);
      // Taken out under the lock but worked through without it: laying out calls the plug-in,
      // which may send another token and need the same mutex. Such a request then waits for the
      // next turn.
      layouts.swap(mPendingLayouts);
    }
    for (uint32_t root : layouts) {
      for (const std::unique_ptr<DigiHostInstance>& instance : mInstances) {
        if (instance->mSetup.fRootName == root) instance->LayOutEditor();
      }
    }
    MacWorld::FireTimers(1);
    for (const std::unique_ptr<DigiHostInstance>& instance : mInstances) {
      if (instance->mEditorWindow) MacWorld::RedrawWindow(instance->mEditorWindow);
    }
  }
}

bool DigiHostEngine::ControlSetByProcess(void* hostRef, long index, long value) {
  if (DigiHostInstance* instance = static_cast<DigiHostInstance*>(hostRef)) {
    instance->Record(DigiControlEvent::kSet, index, value);
  }
  // Says that the value was taken at once, upon which the library reports it back to the process
  // on the same thread.
  return true;
}

void DigiHostEngine::ControlTouchedByProcess(void* hostRef, long index) {
  DigiHostInstance* instance = static_cast<DigiHostInstance*>(hostRef);
  if (!instance) return;
  if (index >= 0 && static_cast<size_t>(index) < instance->mTouched.size()) {
    // The flag is set before the event is recorded, so a set that follows the touch already counts
    // as touched. An index outside the table is recorded but not tracked.
    instance->mTouched[static_cast<size_t>(index)] = true;
  }
  instance->Record(DigiControlEvent::kTouch, index, 0);
}

void DigiHostEngine::ControlReleasedByProcess(void* hostRef, long index) {
  DigiHostInstance* instance = static_cast<DigiHostInstance*>(hostRef);
  if (!instance) return;
  if (index >= 0 && static_cast<size_t>(index) < instance->mTouched.size()) {
    instance->mTouched[static_cast<size_t>(index)] = false;
  }
  instance->Record(DigiControlEvent::kRelease, index, 0);
}

ComponentResult DigiHostEngine::RegisterMidiClient(int32_t version, void* hostRef, void* refCon,
                                                   DirectMidiClient** client) {
  if (!client) return kFicUnexpectedErr;
  DigiHostInstance* instance = static_cast<DigiHostInstance*>(hostRef);
  std::lock_guard<std::mutex> lock(mMidiMutex);
  if (version > mHighestMidiVersion || !instance) {
    // Here a failed registration can still write a client, so a plug-in has to go by the result
    // and not by the pointer. Rejected clients are kept until the bundle is unloaded and are not
    // counted or given any MIDI.
    if (mFailedRegistrationWritesClient) {
      mRejectedClients.emplace_back(new HostMidiClient(instance, refCon));
      *client = mRejectedClients.back().get();
    }
    return kFicUnexpectedErr;
  }
  mMidiClients.emplace_back(new HostMidiClient(instance, refCon));
  *client = mMidiClients.back().get();
  // The newest client of an instance is the one that gets its MIDI; an earlier one stays
  // registered until it is freed.
  instance->mMidiClient = mMidiClients.back().get();
  return noErr;
}

void DigiHostEngine::FreeMidiClient(DirectMidiClient* client) {
  std::lock_guard<std::mutex> lock(mMidiMutex);
  auto it = std::find_if(mMidiClients.begin(), mMidiClients.end(),
                         [client](const std::unique_ptr<HostMidiClient>& c) { return c.get() == client; });
  if (it == mMidiClients.end()) return;
  // Cleared only if the instance still uses this client, so freeing an older one does not cut off
  // its successor. Pointers not in the list, rejected clients among them, are ignored above.
  if ((*it)->mInstance && (*it)->mInstance->mMidiClient == it->get()) (*it)->mInstance->mMidiClient = nullptr;
  mMidiClients.erase(it);
}
