#pragma once
// The simulated host: loads a plug-in bundle, lists its effect types, creates instances,
// sets and automates their controls, renders their audio on its own render thread with a
// transport, saves and restores their chunks, shows their editors in its windows with its
// event loop, and frees everything. Like the real host it takes a control value that a
// plug-in sends at once and reports it back on the same thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CarbonWorld.h"
#include "DirectMidi.h"
#include "FicHost.h"

class DigiHostEngine;
class HostMidiClient;

// The most controls the host keeps for one instance.
const size_t kMaxControls = 1024;

// What a plug-in sent to the host about one of its controls.
struct DigiControlEvent {
  enum Kind { kSet, kTouch, kRelease };
  Kind fKind;
  long fIndex;
  long fValue;         // the control value, for kSet
  double fPlain;       // the control's conversion of it, for kSet
  int64_t fSamplePos;  // the instance's stream position (samples rendered) when it came
  bool fOnRenderThread;
  bool fAutomation;  // written while automation write was on and the control touched
};

class DigiHostInstance {
 public:
  ~DigiHostInstance();
  DigiHostInstance(const DigiHostInstance&) = delete;
  DigiHostInstance& operator=(const DigiHostInstance&) = delete;

  IFicProcess* GetProcess() const { return mProcess; }
  const SFicEffectTypeInfo& GetEffectType() const { return mType; }
  long GetSampleRate() const { return mSetup.fSampleRate; }
  long GetMaxBlock() const { return mSetup.fMaxQuantum; }
  int GetNumInputs() const { return mType.fNumInputs; }
  int GetNumOutputs() const { return mType.fNumOutputs; }

  // Controls, 1 to GetNumControls.
  long GetNumControls() const;
  bool GetControlInfo(long index, SFicControlInfo* info) const;
  std::string GetControlName(long index) const;  // the longest name variant
  std::vector<std::string> GetControlEntries(long index) const;
  // The control whose longest name is name; 0 when there is none.
  long FindControl(const std::string& name) const;
  long GetControlValue(long index) const;
  double GetControlPlain(long index) const;
  // As a user or the host's automation would: the process follows at once.
  bool SetControl(long index, long value);
  bool SetControlPlain(long index, double plain);

  // Automation: written values are marked while write is on; read points are applied when
  // a synchronous block reaches their position.
  void SetAutomationWrite(bool on) { mAutomationWrite = on; }
  void AddAutomationPoint(long index, int64_t samplePos, double plain);

  // One block on the render thread; returns when it is done. in holds GetNumInputs buffers,
  // out GetNumOutputs, each of nFrames samples.
  void Render(const float* const* in, float* const* out, int nFrames);
  // Blocks rendered continuously on the render thread until StopRendering; feed fills the
  // inputs of each block there.
  using Feed = std::function<void(float** in, int nIn, int nFrames, int64_t streamPos)>;
  void StartRendering(int blockSize, Feed feed);
  void StopRendering();
  // Plays a source through the plug-in as a host bounces a track: block after block on the
  // render thread, each as Render renders it (the automation points and MIDI applied there too),
  // with no hand-over between threads per block.
  // source fills the inputs of at most blockSize frames and gives their number, 0 at its end;
  // between runs after each block on the render thread, where TakeEvents may be called.
  // Returns when the source has ended.
  using Source = std::function<int(float** in, int nIn, int maxFrames)>;
  using Between = std::function<void()>;
  void Play(int blockSize, Source source, Between between);
  // Play handed over in parts, as a host that turns its event loop while it bounces: the blocks
  // one Play would render, until pause (run after each block on the render thread, where
  // TakeEvents may be called) asks for this thread back or the source ends. Whether it paused;
  // called again, it goes on with the source's next block.
  using Pause = std::function<bool()>;
  bool PlayPart(int blockSize, Source source, Pause pause);
  int64_t GetStreamPos() const { return mStreamPos.load(); }
  int64_t GetBlocksRendered() const { return mBlocks.load(); }

  // MIDI for the next synchronous block.
  void QueueMidi(const DirectMidiPacket& packet);
  bool HasMidiClient() const { return mMidiClient != nullptr; }
  std::string GetMidiNodeName() const;
  // The reference value the process registered its MIDI client with.
  void* GetMidiRefCon() const;

  void ConnectSidechain();
  void DisconnectSidechain();
  void Idle();

  // The plug-in's editor in a host window, driven from the host's editor thread: the thread
  // that drives this engine, apart from the render thread. Opening asks for the view
  // rectangle, makes a view, a composited Carbon window of that size and hands the window's
  // port over; false with a message when the plug-in has no editor or made no view. Closing
  // takes the port away, releases the view and disposes of the window. The window is the macOS
  // stand-in's, which a bundle linked into this program shares; a bundle loaded from a file has
  // a window world of its own and shows nothing in it.
  bool OpenEditor(std::string* error);
  void CloseEditor();
  bool IsEditorOpen() const { return mEditorWindow != nullptr; }
  WindowRef GetEditorWindow() const { return mEditorWindow; }
  // The view rectangle the plug-in reported last (top, left, bottom, right).
  const Rect& GetEditorRect() const { return mEditorRect; }
  // How often the port was handed over: on opening and once per window-resize request answered.
  int GetEditorLayouts() const { return mEditorLayouts; }
  // The window shows again what was covered: the host view draws.
  void ExposeEditor();
  // The window's pixels as a person sees them; null while closed.
  const MacWindowPixels* GetEditorPixels() const;
  // The user in the editor window, at positions in the plug-in's view.
  OSStatus EditorMouseDown(int x, int y, UInt32 modifiers = 0, EventMouseButton button = kEventMouseButtonPrimary,
                           UInt32 clicks = 1);
  OSStatus EditorMouseUp(int x, int y, UInt32 modifiers = 0);
  OSStatus EditorMouseMoved(int x, int y, UInt32 modifiers = 0);
  OSStatus EditorMouseDragged(int x, int y, UInt32 modifiers = 0);
  OSStatus EditorKey(UInt32 virtualKey, char character, UInt32 modifiers = 0);
  // The controls the host showed its automation menu for: a Ctrl-Cmd click that the editor
  // passed on makes the host ask which control was chosen.
  const std::vector<long>& GetAutomationMenus() const { return mAutomationMenus; }

  // The state as the host keeps it with a project.
  ComponentResult SaveChunk(std::vector<unsigned char>* chunk);
  ComponentResult RestoreChunk(const std::vector<unsigned char>& chunk);
  ComponentResult CompareChunk(const std::vector<unsigned char>& chunk, bool* equal);
  long GetNumChanges() const;

  // What the plug-in sent since the last call; call it while no block is being rendered.
  // Events past the capacity are counted as dropped.
  std::vector<DigiControlEvent> TakeEvents();
  void SetEventCapacity(size_t n);
  size_t GetDroppedEvents() const { return mDropped.load(); }
  bool IsTouched(long index) const;

 private:
  friend class DigiHostEngine;
  friend class HostMidiClient;
  DigiHostInstance(DigiHostEngine* engine, const SFicEffectTypeInfo& type, const SFicProcessSetup& setup);

  struct Snapshot {
    int64_t fPosition;
    int64_t fStoppedPosition;
    double fTempo;
    int32_t fNumerator;
    int32_t fDenominator;
    bool fPlaying;
  };
  void RunBlock(float** in, float** out, int nFrames, const Snapshot& snapshot);
  // The window laid out anew at the view rectangle the plug-in reports now, its port handed
  // over again.
  void LayOutEditor();
  void HandOverPort();
  void DisposeEditorWindow();
  static OSStatus HostMouseHandler(EventHandlerCallRef callRef, EventRef event, void* instance);
  // The host's part of a block before and after it is rendered: the automation points up to its
  // end and its MIDI; then the transport moves on.
  void BeginBlock(int nFrames);
  void EndBlock(int nFrames);
  // Buffers of blockSize frames that the render thread owns: the inputs and the side chain (all
  // silent until filled), and the outputs.
  struct BlockBuffers {
    BlockBuffers(int inputs, int outputs, int blockSize);
    int blockSize;
    std::vector<std::vector<float>> in, out;
    std::vector<float*> ins, outs;
  };
  // Blocks from source with buffers until it ends or pause asks; whether it paused.
  bool PlayBlocks(BlockBuffers* buffers, const Source& source, const Pause& pause);
  void Record(DigiControlEvent::Kind kind, long index, long value);
  void ApplyAutomation(int64_t from, int nFrames);

  DigiHostEngine* mEngine;
  SFicEffectTypeInfo mType;
  SFicProcessSetup mSetup;
  IFicProcess* mProcess = nullptr;
  HostMidiClient* mMidiClient = nullptr;
  Snapshot mSnapshot{};  // of the block being rendered, read by the MIDI client's time queries
  std::atomic<int64_t> mStreamPos{0};
  std::atomic<int64_t> mBlocks{0};
  bool mAutomationWrite = false;
  std::vector<std::atomic<bool>> mTouched;
  struct AutomationPoint {
    long fIndex;
    int64_t fSamplePos;
    double fPlain;
  };
  std::vector<AutomationPoint> mAutomation;
  std::vector<DirectMidiPacket> mPendingMidi;
  std::vector<DigiControlEvent> mEvents;
  std::atomic<size_t> mEventCount{0};
  std::atomic<size_t> mDropped{0};
  std::vector<float> mSideChain;
  // Render's buffer lists and PlayPart's buffers, kept from one block or part to the next.
  std::vector<float*> mRenderIns, mRenderOuts;
  std::unique_ptr<BlockBuffers> mPartBuffers;
  std::atomic<bool> mLooping{false};
  std::atomic<bool> mStopLoop{false};
  WindowRef mEditorWindow = nullptr;
  IFicView* mEditorView = nullptr;
  EventHandlerRef mHostMouseHandler = nullptr;
  Rect mEditorRect = {0, 0, 0, 0};
  int mEditorLayouts = 0;
  std::vector<long> mAutomationMenus;
};

class DigiHostEngine : private IFicHost {
 public:
  DigiHostEngine();
  ~DigiHostEngine() override;
  DigiHostEngine(const DigiHostEngine&) = delete;
  DigiHostEngine& operator=(const DigiHostEngine&) = delete;

  // Opens a bundle file and calls its entry; false with a message when that fails.
  bool LoadBundle(const std::string& path, std::string* error);
  // The same for a bundle linked into this program.
  bool LoadBundle(const SFicBundleEntries& entries, std::string* error);
  // Frees every instance, calls the bundle's exit and closes it.
  void UnloadBundle();
  IFicPlugIn* GetPlugIn() const { return mPlugIn; }
  std::vector<SFicEffectTypeInfo> GetEffectTypes() const;

  DigiHostInstance* CreateInstance(OSType typeID, long sampleRate, long maxBlock, std::string* error);
  void FreeInstance(DigiHostInstance* instance);
  int GetNumInstances() const { return static_cast<int>(mInstances.size()); }

  // The transport, shared by all instances; a rendered block advances it while it plays.
  void Play();
  void Stop();
  void Locate(int64_t samplePos);
  void SetTempo(double bpm) { mTempo = bpm; }
  void SetMeter(int numerator, int denominator);
  bool IsPlaying() const { return mPlaying; }
  int64_t GetPosition() const { return mPosition; }

  // Scripted answers.
  void SetHostVersion(int16_t version) { mVersion = version; }
  // Direct-MIDI registrations of a version above this fail; 0 makes all fail.
  void SetHighestMidiVersion(int version) { mHighestMidiVersion = version; }
  // A failed registration still writes a client pointer, as a careless host might.
  void SetFailedMidiRegistrationWritesClient(bool on) { mFailedRegistrationWritesClient = on; }

  // One turn of the host's event loop on the editor thread: the window-resize requests that
  // came since the last turn are answered (the view rectangle asked for again, the window laid
  // out at it, the port handed over again), the loop's timers fire once (the editors' frame
  // timers among them), and the editor windows draw what was marked.
  void RunEventLoop(int turns = 1);
  // A host that frees an instance before it closes the instance's editor window, which draws
  // the view once more as it goes.
  void SetFreesInstanceBeforeItsWindow(bool on) { mFreesInstanceBeforeItsWindow = on; }

  // Name-space tokens the plug-in dispatched, in order.
  std::vector<std::vector<unsigned char>> GetTokens() const;
  int GetNumMidiClients() const;
  std::thread::id GetRenderThreadId() const { return mRenderThreadId; }

 private:
  friend class DigiHostInstance;
  friend class HostMidiClient;

  // IFicHost
  int16_t GetVersion() override { return mVersion; }
  ComponentResult DispatchToken(const void* token) override;
  bool ControlSetByProcess(void* hostRef, long index, long value) override;
  void ControlTouchedByProcess(void* hostRef, long index) override;
  void ControlReleasedByProcess(void* hostRef, long index) override;
  ComponentResult RegisterMidiClient(int32_t version, void* hostRef, void* refCon, DirectMidiClient** client) override;
  void FreeMidiClient(DirectMidiClient* client) override;

  // Runs job on the render thread; with wait, returns when it is done.
  void PostToRenderThread(std::function<void()> job, bool wait);
  void WaitForRenderThread();
  bool RenderThreadIdle() const;
  // Returns with the lock held once every job posted is done.
  void WaitUntilIdle(std::unique_lock<std::mutex>& lock);
  void RenderThreadMain();
  void AdvanceTransport(int nFrames);
  DigiHostInstance::Snapshot TakeSnapshot() const;

  void* mLibrary = nullptr;
  SFicBundleEntries mEntries{};
  SFicBundleRef mBundleRef{};
  std::string mBundlePath;
  IFicPlugIn* mPlugIn = nullptr;
  std::vector<std::unique_ptr<DigiHostInstance>> mInstances;
  uint32_t mNextRootName = 1;

  std::atomic<bool> mPlaying{false};
  std::atomic<int64_t> mPosition{0};
  std::atomic<double> mTempo{120.0};
  std::atomic<int32_t> mNumerator{4};
  std::atomic<int32_t> mDenominator{4};

  int16_t mVersion = 0x0A00;
  int mHighestMidiVersion = 7;
  bool mFailedRegistrationWritesClient = false;
  std::vector<std::unique_ptr<HostMidiClient>> mMidiClients;
  std::vector<std::unique_ptr<HostMidiClient>> mRejectedClients;
  mutable std::mutex mMidiMutex;

  mutable std::mutex mTokenMutex;
  std::vector<std::vector<unsigned char>> mTokens;
  std::vector<uint32_t> mPendingLayouts;  // root names of processes that asked for a window resize
  bool mFreesInstanceBeforeItsWindow = false;

  std::thread mRenderThread;
  std::thread::id mRenderThreadId;
  std::mutex mJobMutex;
  std::condition_variable mJobCondition;
  std::function<void()> mJob;
  // Written under mJobMutex; read without it by a thread polling for the other. The render
  // thread runs a job while fewer are done than were posted.
  std::atomic<uint64_t> mJobsPosted{0};
  std::atomic<uint64_t> mJobsDone{0};
  std::atomic<bool> mQuit{false};
  // Whether the last wait for a job handed over ended while it was polled for: a hint only.
  std::atomic<bool> mPollForBlock{true};
};
