/*
 * Binds one plug-in instance to the RTAS host library. Construction makes the plug-in, EffectInit
 * then adds its controls and looks for a MIDI client, and RenderAudio hands over each block after
 * its MIDI. Control changes pass through the library in both directions, with parameter i looked
 * up at control i + PARAM_CONTROL_OFFSET. The editor, the MIDI client and the plug-in belong to
 * the process object, whereas the host view is only borrowed and has to let go of the editor
 * before that is deleted. Without a usable plug-in mPlug stays null, and the methods that need it
 * check for that.
 */
#include "IPlugProcess.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CPlugInView.h"
#include "CPluginControl.h"
#include "CProcessGroup.h"
#include "FicHostCalls.h"
#include "IGraphics.h"
#include "IPlugCustomUI.h"
#include "IPlugDigiView.h"
#include "IPlugRTAS.h"

namespace {

// The control of a parameter's kind, or null for a kind without one.
CPluginControl* MakeParamControl(const IParam* param, int idx) {
  const OSType id = PARAM_CONTROL_ID_BASE + static_cast<OSType>(idx);
  const char* name = param->GetNameForHost();
  switch (param->mKind) {
    case PARAM_KIND_INT:
      // The bounds and the default are cut toward zero, so a minimum of 0.9 becomes 0 and a
      // maximum of 10.9 becomes 10.
      return new CPluginControl_Discrete(id, name, TruncatedControlInt(param->mMin), TruncatedControlInt(param->mMax),
                                         TruncatedControlInt(param->mDefault), param->mCanAutomate);
    case PARAM_KIND_DOUBLE:
      return new CPluginControl_Linear(id, name, param->mMin, param->mMax, param->mStep, param->mDefault,
                                       param->mCanAutomate, &kStandardSIPrefixDictionary[kStandardSIPrefixUnitIndex],
                                       &kStandardSIPrefixDictionary[kStandardSIPrefixExaIndex]);
    case PARAM_KIND_BOOL:
    case PARAM_KIND_ENUM: {
      std::vector<std::string> entries;
      for (int n = 0; n < param->GetNDisplayTexts(); ++n) entries.push_back(param->GetDisplayTextAtIdx(n));
      return new CPluginControl_List(id, name, entries, TruncatedControlInt(param->mDefault), param->mCanAutomate);
    }
    // EffectInit adds nothing for a null result, so code that looks a control up by index has to
    // accept that there may be none.
    default:
      return nullptr;
  }
}

const char* const kMidiNodeSuffix = " Midi";
const char* const kDigiViewDescription = "!IPlugDigiView[('NoID')]";

}  // namespace

IPlugProcess::IPlugProcess(OSType plugInID)
    : mPort(nullptr),
      mEditor(nullptr),
      mViewRect{0, 0, 0, 0},
      mWindowOffsetX(0),
      mWindowOffsetY(0),
      mHostView(nullptr),
      mPlug(nullptr),
      mModuleHandle(nullptr),
      mMidiClient(nullptr),
      mPlugInID(plugInID) {
  IPlugBase* plug = MakePlug();
  // The factory returns the base type, but the code below needs the RTAS interface. A failed cast
  // leaves the object without an owner, which is why it is deleted here.
  mPlug = dynamic_cast<IPlugRTAS*>(plug);
  if (!mPlug) delete plug;  // not a plug-in of this binding
}

IPlugProcess::~IPlugProcess() {
  // The library may draw its view after this; it reaches no editor then.
  UnbindHostView();
  // The editor was created with this process object and can reach the plug-in through it, so it is
  // deleted while the plug-in still exists.
  if (mEditor) {
    delete mEditor;
    mEditor = nullptr;
  }
  mHostView = nullptr;
  if (mMidiClient) {
    DirectMidi_FreeClient(mMidiClient);
    mMidiClient = nullptr;
  }
  if (mPlug) {
    delete mPlug;
    mPlug = nullptr;
  }
}

void IPlugProcess::EffectInit() {
  if (!mPlug) return;

  // The bypass has to be added before the parameters: its index is fixed at 1, and parameter 0 is
  // looked up at 2.
  AddControl(new CPluginControl_OnOff(BYPASS_CONTROL_ID, "Master Bypass\nMastrByp\nMByp\nByp", false, true));
  DefineMasterBypassControlIndex(BYPASS_CONTROL_INDEX);

  for (int i = 0; i < mPlug->GetNParams(); ++i) {
    if (CPluginControl* control = MakeParamControl(mPlug->GetParam(i), i)) AddControl(control);
  }

  // A non-real-time type gets no MIDI client; mMidiClient stays null and the time queries below
  // fall back to their defaults.
  if (GetPlugInType() != kPlugInType_NonRealTime) {
    std::string nodeName = std::string(mPlug->GetEffectName()) + kMidiNodeSuffix;
    // Versions are tried from the highest down and the first success ends the search. If 7, 6 and
    // 5 fail and 4 registers, the node is created on that client and 3 to 1 are not tried.
    for (int version = 7; version >= 1; --version) {
      ComponentResult result = DirectMidi_RegisterClient(version, this, this, &mMidiClient);
      if (result == noErr && mMidiClient) {
        mMidiClient->CreateNode(0, nodeName.c_str(), 1, 0);
        break;
      }
      mMidiClient = nullptr;  // a failed registration leaves no client to use or free
    }
  }

  // Reset comes last so that the plug-in resets with this instance's channel counts and sample
  // rate already in place.
  mPlug->SetIO(GetNumInputs(), GetNumOutputs());
  mPlug->SetSampleRate(static_cast<double>(GetSampleRate()));
  mPlug->Reset();
}

void IPlugProcess::ConnectSidechain() {
  CEffectProcess::ConnectSidechain();
  // This only records the state; the extra input is connected by the SetIO call at the next
  // RenderAudio.
  if (mPlug) mPlug->SetSideChainConnected(true);
}

void IPlugProcess::DisconnectSidechain() {
  CEffectProcess::DisconnectSidechain();
  if (mPlug) mPlug->SetSideChainConnected(false);
}

int IPlugProcess::GetHostVersion() {
  const unsigned v = static_cast<uint16_t>(FicGetVersion());
  // The high byte is scaled by 0xA000 and the low byte by 16. The low part stays below 0x1000, so
  // the two never share a bit: 0x0803 gives 0x50000 | 0x30 = 0x50030.
  return static_cast<int>(((v >> 8) & 0xFF) * 0xA000u | (v & 0xFF) * 16u);
}

ComponentResult IPlugProcess::SetControlValue(long index, long value) {
  // The control object takes the value before the library handles the change. The call below is
  // qualified with CProcess because a plain one would call this override again.
  if (CPluginControl* control = GetControl(index)) control->SetValue(value);
  return CProcess::SetControlValue(index, value);
}

ComponentResult IPlugProcess::GetControlValue(long index, long* value) {
  return CProcess::GetControlValue(index, value);
}

ComponentResult IPlugProcess::GetControlDefaultValue(long index, long* value) {
  return CProcess::GetControlDefaultValue(index, value);
}

ComponentResult IPlugProcess::ProcessTouchControl(long index) { return CProcess::TouchControl(index); }

ComponentResult IPlugProcess::ProcessReleaseControl(long index) { return CProcess::ReleaseControl(index); }

// The master bypass belongs to the library alone.
void IPlugProcess::UpdateControlValueInAlgorithm(long index) {
  // An index without a control is ignored too, as there would be no value to read from it.
  if (!mPlug || !GetControl(index) || index == BYPASS_CONTROL_INDEX) return;
  mPlug->SetParameter(static_cast<int>(index));
}

ComponentResult IPlugProcess::SetControlHighliteInfo(long, short, short) { return noErr; }

// The parameter the user last clicked in the editor for automation; 0 when there is none.
ComponentResult IPlugProcess::ChooseControl(Point, long* index) {
  IGraphics* graphics = GetGraphics();
  const int param = graphics ? graphics->GetLastClickedParamForPTAutomation() : -1;
  // Parameter 3, for example, is reported as control 5. Without an editor graphics object the
  // result is 0 as well.
  if (index) *index = param < 0 ? 0 : param + PARAM_CONTROL_OFFSET;
  return noErr;
}

void IPlugProcess::DoTokenIdle() {
  CProcess::DoTokenIdle();
  if (mPlug) mPlug->OnIdle();
}

void IPlugProcess::ProcessDoIdle() {
  CProcess::DoIdle(nullptr);
  if (CProcessGroup* group = GetProcessGroup()) group->YieldCriticalSection();
}

void* IPlugProcess::ProcessGetModuleHandle() { return mModuleHandle; }

short IPlugProcess::ProcessUseResourceFile() { return CProcessGroup::UseResourceFile(); }

void IPlugProcess::ProcessRestoreResourceFile(short resourceFile) { CProcessGroup::RestoreResourceFile(resourceFile); }

IGraphics* IPlugProcess::GetGraphics() { return mPlug ? mPlug->GetGraphics() : nullptr; }

void IPlugProcess::DirtyState() { IncrementNumChanges(); }

// The editor.

void IPlugProcess::SetEditor(void* editor) { mEditor = static_cast<EditorInterface*>(editor); }

void IPlugProcess::GetViewRect(Rect* viewRect) {
  if (!mPlug) return;
  // The host may ask for the rectangle or for the view first; whichever comes first creates the
  // editor and the other reuses it.
  if (!mEditor) mEditor = CreateIPlugCustomUI(this);
  mEditor->GetRect(&mViewRect.left, &mViewRect.top, &mViewRect.right, &mViewRect.bottom);
  if (viewRect) *viewRect = mViewRect;
}

CPlugInView* IPlugProcess::CreateCPlugInView() {
  if (!mPlug) return nullptr;
  CNoResourceView* view = nullptr;
  try {
    if (!mEditor) {
      mEditor = CreateIPlugCustomUI(this);
      mEditor->GetRect(&mViewRect.left, &mViewRect.top, &mViewRect.right, &mViewRect.bottom);
    }
    view = new CNoResourceView;
    view->SetSize(mViewRect.right, mViewRect.bottom);
    // Rect is filled in its field order of top, left, bottom, right, while SetSize takes the
    // horizontal extent first. An editor 600 wide and 400 high at the origin gives SetSize(600,
    // 400) and {0, 0, 400, 600}.
    Rect r = {0, 0, mViewRect.bottom, mViewRect.right};
    mHostView = view->AddView2(kDigiViewDescription, &r, 0);
    // The child view receives only a pointer to the editor wrapper; ownership stays with mEditor.
    if (auto* digiView = dynamic_cast<IPlugDigiView*>(mHostView)) digiView->SetCustomUI(mEditor);
    return view;
  } catch (...) {
    // A child of an earlier view may still be shown; it must not reach the wrapper deleted here.
    UnbindHostView();
    delete mEditor;
    mEditor = nullptr;
    delete view;
    mHostView = nullptr;
    return nullptr;
  }
}

void IPlugProcess::UnbindHostView() {
  // The cast gives null for a missing view or one of another type, so the call may be repeated or
  // made before a view exists.
  if (auto* digiView = dynamic_cast<IPlugDigiView*>(mHostView)) digiView->SetCustomUI(nullptr);
}

void IPlugProcess::SetViewPort(GrafPtr port) {
  mPort = port;
  CProcess::SetViewPort(port);
  if (port) {
    if (!mEditor) return;
    WindowRef window = GetWindowFromPort(port);
    Rect bounds;
    GetPortBounds(port, &bounds);
    // The offset is taken only while both stored values are still 0, so later ports do not change
    // it once it is set. Bounds starting at left -20 and top -30 store 20 and 30.
    if (bounds.left <= 0 && bounds.top <= 0 && mWindowOffsetX == 0 && mWindowOffsetY == 0) {
      mWindowOffsetX = static_cast<int16_t>(-bounds.left);
      mWindowOffsetY = static_cast<int16_t>(-bounds.top);
    }
    mEditor->Open(window, mWindowOffsetX, mWindowOffsetY);
  } else {
    // A null port means the window is going away. The editor is closed but kept, so that a later
    // port can open it again.
    if (mEditor) mEditor->Close();
    if (mHostView) mHostView->SetEnable(false);
  }
}

// The host is asked to lay the window out anew; it asks for the view rectangle again.
void IPlugProcess::ResizeGraphics(int, int, int keepControls) {
  // The editor is closed before the plug-in changes its size, and it stays closed until
  // SetViewPort is called with a port. The width and height arguments are not used.
  if (mEditor) mEditor->Close();
  if (mPlug) mPlug->OnWindowResize(keepControls);

  unsigned char token[kFicTokenHeaderSize] = {};
  const uint32_t root = GetRootNameHandle();
  const uint32_t words[8] = {root, 'SETV', 'WNRS', 'DGDN', 'Proc', root, 0, 0};
  std::memcpy(token, words, sizeof(words));
  const int16_t size = sizeof(token);
  // The size goes in as a 16-bit value at its own offset, after the words, so that no word copied
  // earlier can overwrite it.
  std::memcpy(token + kFicTokenSizeOffset, &size, sizeof(size));
  FicSDSDispatchToken(token);
}

// The state chunk: the host's header, then the plug-in's serialised state.

ComponentResult IPlugProcess::GetNumChunks(long* count) {
  if (count) *count = 1;
  return noErr;
}

ComponentResult IPlugProcess::GetIndexedChunkID(long index, OSType* chunkID) {
  // Chunk indices start at 1, and the single chunk carries the plug-in ID as its own ID.
  if (index != 1) return kFicChunkErr;
  if (chunkID) *chunkID = mPlugInID;
  return noErr;
}

ComponentResult IPlugProcess::GetChunkSize(OSType chunkID, long* size) {
  if (chunkID != mPlugInID || !mPlug) return kFicChunkErr;
  // The size is found by serialising the whole state and discarding it. GetChunk serialises again,
  // so the state must not grow between the two calls.
  ByteChunk state;
  if (!mPlug->SerializeState(&state)) return kFicChunkErr;
  if (size) *size = state.Size() + CHUNK_HEADER_SIZE;
  return noErr;
}

ComponentResult IPlugProcess::GetChunk(OSType chunkID, SFicPlugInChunk* chunk) {
  if (chunkID != mPlugInID || !mPlug || !chunk) return kFicChunkErr;
  ByteChunk state;
  if (!mPlug->SerializeState(&state)) return kFicChunkErr;
  // The caller's buffer must have room for the size GetChunkSize reported, since no capacity is
  // passed in. A state of 100 bytes needs 100 + CHUNK_HEADER_SIZE.
  chunk->fSize = state.Size() + CHUNK_HEADER_SIZE;
  if (state.Size() > 0) {
    std::memcpy(reinterpret_cast<unsigned char*>(chunk) + CHUNK_HEADER_SIZE, state.GetBytes(),
                static_cast<size_t>(state.Size()));
  }
  return noErr;
}

namespace {

// The size of the plug-in's own state when the chunk's size word covers the header and at
// least that many bytes of state; -1 otherwise.
int ChunkStateSize(IPlugRTAS* plug, const SFicPlugInChunk* chunk) {
  // Checking the header first keeps the subtraction below from going negative. With a current
  // state of 100 bytes, a size word of header + 120 returns 100, and one of header + 80 returns
  // -1.
  if (chunk->fSize < CHUNK_HEADER_SIZE) return -1;
  ByteChunk current;
  if (!plug->SerializeState(&current)) return -1;
  return chunk->fSize - CHUNK_HEADER_SIZE >= current.Size() ? current.Size() : -1;
}

}  // namespace

ComponentResult IPlugProcess::SetChunk(OSType chunkID, SFicPlugInChunk* chunk) {
  if (chunkID != mPlugInID || !mPlug || !chunk) return kFicChunkErr;
  const int stateSize = ChunkStateSize(mPlug, chunk);
  if (stateSize < 0) return kFicChunkErr;

  // The state read is the plug-in's own, whatever more the size word claims.
  ByteChunk state;
  state.PutBytes(reinterpret_cast<const unsigned char*>(chunk) + CHUNK_HEADER_SIZE, stateSize);
  int end;
  {
    // The restore and the values the host sends back as it takes each report are one change
    // for the plug-in. The values are read under the plug-in mutex, which the scope holds: the
    // audio thread writes the output parameters under it.
    IPlugBase::ParamChanges changes(mPlug);
    end = mPlug->UnserializeState(&state, 0);
    // Whatever the restore left, the host controls follow the parameters.
    for (int i = 0; i < mPlug->GetNParams(); ++i) {
      const long c = i + PARAM_CONTROL_OFFSET;
      long value;
      CPluginControl* control = GetControl(c);
      // The conversion must be tested first, because value is left unset when it returns false.
      if (control && ParamControlValue(mPlug->GetParam(i), control, &value)) SetControlValue(c, value);
    }
  }
  // The change is counted even after a failed restore, because parameters may already have been
  // altered by then.
  DirtyState();
  return end < 0 ? kFicChunkErr : noErr;
}

ComponentResult IPlugProcess::CompareActiveChunk(SFicPlugInChunk* chunk, Boolean* isEqual) {
  if (!chunk || chunk->fChunkID != mPlugInID || !mPlug) return kFicChunkErr;
  // CompareState receives a bare pointer without a length, so the size has to be checked before
  // the call.
  if (ChunkStateSize(mPlug, chunk) < 0) return kFicChunkErr;
  const bool equal = mPlug->CompareState(reinterpret_cast<const unsigned char*>(chunk) + CHUNK_HEADER_SIZE, 0);
  if (isEqual) *isEqual = equal ? 1 : 0;
  return noErr;
}

// IPlugProcessRTAS

IPlugProcessRTAS::IPlugProcessRTAS(OSType plugInID) : IPlugProcess(plugInID), CEffectProcessRTAS() {
  // Created calls back into GetBlockSize, which is pure virtual in IPlugProcess. The call
  // therefore belongs in this constructor and not in the base one.
  if (mPlug) mPlug->Created(this);
}

IPlugProcessRTAS::~IPlugProcessRTAS() {}

int IPlugProcessRTAS::GetBlockSize() {
  const long quantum = GetMaximumRTASQuantum();
  return quantum > INT_MAX ? INT_MAX : static_cast<int>(quantum);
}

ComponentResult IPlugProcessRTAS::GetDelaySamplesLong(long* samples) {
  if (samples) *samples = mPlug ? mPlug->GetLatency() : 0;
  return noErr;
}

ComponentResult IPlugProcessRTAS::IsControlAutomatable(long index, short* automatable) {
  short result;
  if (index == BYPASS_CONTROL_INDEX) {
    result = 1;
  } else {
    // Control 2 maps to parameter 0. An index that belongs to no parameter gives null and is
    // answered with an error.
    const IParam* param = mPlug ? mPlug->GetParam(static_cast<int>(index - PARAM_CONTROL_OFFSET)) : nullptr;
    if (!param) return kFicControlIndexErr;
    result = param->mCanAutomate ? 1 : 0;
  }
  if (automatable) *automatable = result;
  return noErr;
}

void IPlugProcessRTAS::RenderAudio(float** inputs, float** outputs, long nFrames) {
  if (!mPlug) return;
  // The library counts frames in a long and the plug-in in an int; negative counts become 0 and
  // oversized ones INT_MAX.
  const int n = nFrames <= 0 ? 0 : (nFrames > INT_MAX ? INT_MAX : static_cast<int>(nFrames));
  // The connections are renewed at every block, so a side chain change takes effect at the next
  // one.
  mPlug->SetIO(GetNumInputs(), GetNumOutputs());
  // The bypassed path returns before the MIDI loop, so packets that arrive during bypass are not
  // passed to the plug-in.
  if (IsBypassed()) {
    mPlug->ProcessAudioBypassed(inputs, outputs, n);
    return;
  }
  if (mMidiClient && mMidiClient->fReceiveBuffers) {
    const DirectMidiReceiveBuffers* buffers = mMidiClient->fReceiveBuffers;
    // The count is capped at the list array's capacity to keep the index within fLists.
    const int nLists = buffers->fCount < kDirectMidiMaxPacketLists ? buffers->fCount : kDirectMidiMaxPacketLists;
    for (int l = 0; l < nLists; ++l) {
      const DirectMidiPacketList* list = buffers->fLists[l];
      if (!list || !list->fPackets) continue;
      for (int p = 0; p < list->fCount; ++p) {
        const DirectMidiPacket& packet = list->fPackets[p];
        IMidiMsg msg;
        msg.mOffset = packet.fSampleOffset;
        msg.mStatus = packet.fStatus;
        msg.mData1 = packet.fData1;
        msg.mData2 = packet.fData2;
        // Messages are delivered ahead of the audio, each with its sample offset, so the plug-in
        // has them all when the block is processed.
        mPlug->ProcessMidiMsg(&msg);
      }
    }
  }
  mPlug->ProcessAudio(inputs, outputs, n);
}

// Host time, through the MIDI client.

int IPlugProcessRTAS::GetSamplePos() {
  if (!mMidiClient) return 0;
  int64_t location = 0;
  mMidiClient->GetCurrentSampleLocation(&location);
  // Only the low 32 bits are kept: a location of 2^32 + 5 returns 5. GetTime converts the full
  // 64-bit location instead.
  return static_cast<int>(static_cast<uint32_t>(location));
}

double IPlugProcessRTAS::GetTempo() {
  if (!mMidiClient) return 0.0;
  double tempo = 0.0;
  mMidiClient->GetTempo(&tempo);
  return tempo;
}

void IPlugProcessRTAS::GetTimeSig(int* numerator, int* denominator) {
  // Without a client the caller's variables keep whatever they held before.
  if (!mMidiClient) return;
  int32_t num = 0;
  int32_t den = 0;
  mMidiClient->GetMeter(&num, &den);
  if (numerator) *numerator = num;
  if (denominator) *denominator = den;
}

void IPlugProcessRTAS::GetTime(double* samplePos, double* tempo, double* ppqPos, double* lastBar, int* numerator,
                               int* denominator, double* cycleStart, double* cycleEnd, bool* transportRunning,
                               bool* loop) {
  if (!mMidiClient) return;
  int64_t location = 0;
  mMidiClient->GetCurrentSampleLocation(&location);
  if (samplePos) *samplePos = static_cast<double>(location);
  double bpm = 0.0;
  mMidiClient->GetTempo(&bpm);
  if (tempo) *tempo = bpm;
  GetTimeSig(numerator, denominator);
  Boolean playing = 0;
  mMidiClient->IsPlaying(&playing);
  if (transportRunning) *transportRunning = playing != 0;
  int64_t where = 0;
  // The musical position comes from the stopped location while the transport stands still, whereas
  // samplePos above is the current location in both cases.
  if (playing) {
    mMidiClient->GetCurrentSampleLocation(&where);
  } else {
    mMidiClient->GetStoppedSampleLocation(&where);
  }
  int64_t ticks = 0;
  mMidiClient->GetTickPosition(where, &ticks);
  // The division is done in double to keep fractions: ticks worth one and a half quarters give
  // 1.5.
  if (ppqPos) *ppqPos = static_cast<double>(ticks) / static_cast<double>(kDirectMidiTicksPerQuarter);
  if (lastBar) *lastBar = 0.0;
  if (cycleStart) *cycleStart = 0.0;
  if (cycleEnd) *cycleEnd = 0.0;
  if (loop) *loop = false;
}
