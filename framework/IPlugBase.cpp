/*
 * Turns the host's float blocks into calls of the plug-in's double processing, and carries
 * parameter changes between editor, host and plug-in. For each block the host binding sets
 * connections, then attaches inputs and outputs, then calls ProcessBuffers or the float
 * PassThroughBuffers; samples travel from host buffer to scratch, through the plug-in, and back.
 * The pointer arrays handed to the plug-in are shared with the channel records, whose slots point
 * into them. Parameter edits run under mMutex, while the block methods here take no lock
 * themselves.
 */
#include "IPlugBase.h"

#include <algorithm>
#include <cstdio>

#include "IGraphics.h"

namespace {

// Largest input and output counts of a text such as "1-1 2-2 4-4 5-5 6-6".
void ParseChannelIO(const char* text, int* nIn, int* nOut) {
  *nIn = *nOut = 0;
  if (!text) return;
  const char* pos = text;
  // The two maxima are taken separately, so "1-2 2-1" gives 2 inputs and 2 outputs. A piece that
  // does not parse leaves its counts at 0 and changes nothing.
  for (;;) {
    int in = 0;
    int out = 0;
    std::sscanf(pos, "%d-%d", &in, &out);
    *nIn = std::max(*nIn, in);
    *nOut = std::max(*nOut, out);
    const char* next = std::strchr(pos, ' ');
    if (!next) break;
    pos = next + 1;
  }
}

// The host's samples to the plug-in's and back, on every block.
VEXLORA_AVX_CLONES void ToDoubles(const float* in, double* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = in[i];
}

VEXLORA_AVX_CLONES void ToFloats(const double* in, float* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = static_cast<float>(in[i]);
}

}  // namespace

// The three unnamed flags are accepted but not stored. The block size is still 0 here, so no audio
// can be processed until SetBlockSize has given the scratch buffers a length.
IPlugBase::IPlugBase(int nParams, const char* channelIOStr, int nPresets, const char* effectName,
                     const char* productName, const char* mfrName, int vendorVersion, int uniqueID, int mfrID,
                     int latency, bool, bool, bool, EAPI api)
    : mUniqueID(uniqueID), mMfrID(mfrID), mVersion(vendorVersion), mAPI(api), mLatency(latency) {
  Trace(TRACE_ARGS, "%s:%s", effectName ? effectName : "", CurrentTime());

  for (int i = 0; i < nParams; ++i) mParams.Add(new IParam);

  mPresetSlotCount = nPresets;
  for (int i = 0; i < nPresets; ++i) {
    IPreset* preset = mPresets.Add(new IPreset);
    std::snprintf(preset->mName, sizeof(preset->mName), "%s %d", "empty", i);
  }

  CopyBounded(mEffectName, effectName, MAX_EFFECT_NAME_LEN);
  CopyBounded(mProductName, productName, MAX_EFFECT_NAME_LEN);
  CopyBounded(mMfrName, mfrName, MAX_EFFECT_NAME_LEN);

  int nIn;
  int nOut;
  ParseChannelIO(channelIOStr, &nIn, &nOut);
  // Both pointer arrays get their final size before any record takes an address in them; resizing
  // them later would leave every mSlot pointing at the old memory.
  mInputPointers.Resize(nIn);
  mOutputPointers.Resize(nOut);
  for (int i = 0; i < nIn; ++i) mInChannels.Add(new InChannel)->mSlot = mInputPointers.Get() + i;
  for (int i = 0; i < nOut; ++i) mOutChannels.Add(new OutChannel)->mSlot = mOutputPointers.Get() + i;
  BindScratchBuffers();
}

// The base owns the attached editor and the delay line as well as its lists, so whoever hands over
// either object must not delete it.
IPlugBase::~IPlugBase() {
  delete mGraphics;
  mGraphics = nullptr;
  mParams.Empty(true);
  mPresets.Empty(true);
  mInChannels.Empty(true);
  mOutChannels.Empty(true);
  delete mDelayLine;
  mDelayLine = nullptr;
}

// Every pointer entry always points at its record's scratch buffer: inputs are converted
// into it and outputs written through it, so no entry is ever left on freed memory.
void IPlugBase::BindScratchBuffers() {
  for (int i = 0; i < mInChannels.GetSize(); ++i) {
    InChannel* ch = mInChannels.Get(i);
    *ch->mSlot = ch->mScratch.Get();
  }
  for (int i = 0; i < mOutChannels.GetSize(); ++i) {
    OutChannel* ch = mOutChannels.Get(i);
    *ch->mSlot = ch->mScratch.Get();
  }
}

// The base versions of Reset, OnParamChange and OnActivate do no work beyond taking the mutex,
// which makes them wait for a change in progress on another thread.
void IPlugBase::Reset() { WDL_MutexLock lock(&mMutex); }

void IPlugBase::OnParamChange(int) { WDL_MutexLock lock(&mMutex); }

void IPlugBase::OnActivate(bool) { WDL_MutexLock lock(&mMutex); }

void IPlugBase::ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) {
  CopyInputsToOutputs(inputs, outputs, nFrames);
}

bool IPlugBase::MidiNoteName(int, char* name) {
  if (name) name[0] = '\0';
  return false;
}

void IPlugBase::SetHost(const char* hostName, int version) {
  mHost = LookUpHost(hostName);
  mHostVersion = version;
  char versionText[64];
  // The version is packed as major in the high 16 bits, then one byte each: 0x00020A03 prints as
  // v2.10.3.
  std::snprintf(versionText, sizeof(versionText), "v%d.%d.%d", version >> 16, (version >> 8) & 255, version & 255);
  Trace(TRACE_ARGS, "host_%sknown:%s:%s", mHost == HOST_UNKNOWN ? "un" : "", hostName ? hostName : "", versionText);
}

void IPlugBase::SetInputChannelConnections(int idx, int n, bool connected) {
  // The range is clipped to the existing channels: idx -1 with n 3 touches channels 0 and 1.
  for (int i = std::max(idx, 0); i < idx + n && i < mInChannels.GetSize(); ++i) {
    InChannel* ch = mInChannels.Get(i);
    ch->mConnected = connected;
    if (!connected) *ch->mSlot = ch->mScratch.Get();
  }
}

void IPlugBase::SetOutputChannelConnections(int idx, int n, bool connected) {
  for (int i = std::max(idx, 0); i < idx + n && i < mOutChannels.GetSize(); ++i) {
    OutChannel* ch = mOutChannels.Get(i);
    ch->mConnected = connected;
    if (!connected) *ch->mSlot = ch->mScratch.Get();
  }
}

bool IPlugBase::IsInChannelConnected(int i) const {
  InChannel* ch = mInChannels.Get(i);
  // Get gives null for an index out of range, which counts as not connected.
  return ch && ch->mConnected;
}

bool IPlugBase::IsOutChannelConnected(int i) const {
  OutChannel* ch = mOutChannels.Get(i);
  return ch && ch->mConnected;
}

// A null buffer list or a null channel pointer from the host reads as silence.
void IPlugBase::AttachInputBuffers(int idx, int n, float** hostInputs, int nFrames) {
  // Only the first piece is converted here, as the scratch buffer holds no more than mBlockSize
  // frames; RunHostBlock converts the later ones.
  const int first = std::min(nFrames, mBlockSize);
  int next = 0;
  for (int i = std::max(idx, 0); i < idx + n && i < mInChannels.GetSize(); ++i) {
    InChannel* ch = mInChannels.Get(i);
    if (!ch->mConnected) continue;
    // The host's list is packed: it has entries for connected channels only. With channels 0 and 2
    // connected and 1 not, hostInputs[1] belongs to channel 2.
    ch->mHostBuffer = hostInputs ? hostInputs[next++] : nullptr;
    *ch->mSlot = ch->mScratch.Get();
    ReadHostInput(ch, 0, first);
  }
}

// A null buffer list or a null channel pointer from the host takes nothing.
void IPlugBase::AttachOutputBuffers(int idx, int n, float** hostOutputs) {
  int next = 0;
  for (int i = std::max(idx, 0); i < idx + n && i < mOutChannels.GetSize(); ++i) {
    OutChannel* ch = mOutChannels.Get(i);
    if (!ch->mConnected) continue;
    ch->mHostBuffer = hostOutputs ? hostOutputs[next++] : nullptr;
    *ch->mSlot = ch->mScratch.Get();
  }
}

void IPlugBase::ReadHostInput(InChannel* ch, int offset, int nFrames) {
  if (nFrames <= 0) return;
  if (ch->mHostBuffer) {
    // The offset applies to the host's side only; each piece starts at frame 0 of the scratch
    // buffer.
    ToDoubles(ch->mHostBuffer + offset, *ch->mSlot, nFrames);
  } else {
    std::fill(*ch->mSlot, *ch->mSlot + nFrames, 0.0);
  }
}

void IPlugBase::ConvertInputs(int offset, int nFrames) {
  for (int i = 0; i < mInChannels.GetSize(); ++i) {
    InChannel* ch = mInChannels.Get(i);
    if (ch->mConnected) ReadHostInput(ch, offset, nFrames);
  }
}

void IPlugBase::ConvertOutputs(int offset, int nFrames) {
  for (int i = 0; i < mOutChannels.GetSize(); ++i) {
    OutChannel* ch = mOutChannels.Get(i);
    if (ch->mConnected && ch->mHostBuffer) ToFloats(*ch->mSlot, ch->mHostBuffer + offset, nFrames);
  }
}

void IPlugBase::SilenceHostOutputs(int nFrames) {
  for (int i = 0; i < mOutChannels.GetSize(); ++i) {
    OutChannel* ch = mOutChannels.Get(i);
    if (ch->mConnected && ch->mHostBuffer) std::fill(ch->mHostBuffer, ch->mHostBuffer + nFrames, 0.0f);
  }
}

// Outputs without a matching input are cleared, so with one input and two outputs the second
// output is silent.
void IPlugBase::CopyInputsToOutputs(double** inputs, double** outputs, int nFrames) {
  const int nIn = mInChannels.GetSize();
  for (int j = 0; j < mOutChannels.GetSize(); ++j) {
    double* out = outputs[j];
    if (!out) continue;
    if (j < nIn && inputs[j]) {
      std::copy(inputs[j], inputs[j] + nFrames, out);
    } else {
      std::fill(out, out + nFrames, 0.0);
    }
  }
}

// A host block longer than the scratch buffers is run in pieces of at most the block size.
void IPlugBase::RunHostBlock(int nFrames, bool bypassed) {
  // Without a block size there is no scratch space, and the loop below would never advance.
  if (mBlockSize <= 0) {
    SilenceHostOutputs(nFrames);
    return;
  }
  // With a block size of 512, 1000 frames run as 512 at offset 0 and 488 at offset 512. Each piece
  // reads all its inputs before writing any output, so a host may use the same buffer for both.
  for (int offset = 0; offset < nFrames; offset += mBlockSize) {
    const int n = std::min(mBlockSize, nFrames - offset);
    // The piece at offset 0 was already converted by AttachInputBuffers.
    if (offset > 0) ConvertInputs(offset, n);
    if (bypassed) {
      // The double literal selects the overload that works on the scratch buffers; a float
      // argument would call back into RunHostBlock without end.
      PassThroughBuffers(0.0, n);
    } else {
      // The delay line is fed during normal processing too, so that it already holds recent input
      // when bypass begins.
      if (mLatency && mDelayLine) mDelayLine->ProcessBlock(mInputPointers.Get(), nullptr, n);
      ProcessDoubleReplacing(mInputPointers.Get(), mOutputPointers.Get(), n);
    }
    ConvertOutputs(offset, n);
  }
}

void IPlugBase::ProcessBuffers(float, int nFrames) { RunHostBlock(nFrames, false); }

void IPlugBase::PassThroughBuffers(float, int nFrames) { RunHostBlock(nFrames, true); }

// Passes one piece through within the scratch buffers, delayed by the latency when there is a
// delay line, so bypassed audio stays aligned with processed audio.
void IPlugBase::PassThroughBuffers(double, int nFrames) {
  nFrames = std::min(nFrames, mBlockSize);
  if (nFrames <= 0) return;
  if (mLatency && mDelayLine) {
    // The plug-in keeps running while bypassed, but its output is discarded: the delay line must
    // come second to overwrite it.
    ProcessDoubleReplacing(mInputPointers.Get(), mOutputPointers.Get(), nFrames);
    mDelayLine->ProcessBlock(mInputPointers.Get(), mOutputPointers.Get(), nFrames);
  } else {
    CopyInputsToOutputs(mInputPointers.Get(), mOutputPointers.Get(), nFrames);
  }
}

void IPlugBase::ZeroScratchBuffers() {
  for (int i = 0; i < mInChannels.GetSize(); ++i) {
    WDL_TypedBuf<double>& buf = mInChannels.Get(i)->mScratch;
    std::fill(buf.Get(), buf.Get() + buf.GetSize(), 0.0);
  }
  for (int i = 0; i < mOutChannels.GetSize(); ++i) {
    WDL_TypedBuf<double>& buf = mOutChannels.Get(i)->mScratch;
    std::fill(buf.Get(), buf.Get() + buf.GetSize(), 0.0);
  }
}

// Resizing may move the buffers, so the pointer entries are bound again at the end. This must not
// overlap a running block.
void IPlugBase::SetBlockSize(int blockSize) {
  if (blockSize == mBlockSize) return;
  blockSize = std::max(blockSize, 0);
  for (int i = 0; i < mInChannels.GetSize(); ++i) mInChannels.Get(i)->mScratch.Resize(blockSize);
  for (int i = 0; i < mOutChannels.GetSize(); ++i) mOutChannels.Get(i)->mScratch.Resize(blockSize);
  mBlockSize = blockSize;
  ZeroScratchBuffers();
  BindScratchBuffers();
}

// A latency of 0 takes the delay line out of both the normal and the bypassed path, even when one
// exists.
void IPlugBase::SetLatency(int samples) {
  mLatency = samples;
  if (mDelayLine) mDelayLine->SetDelay(samples);
}

void IPlugBase::SetParameterFromGUI(int idx, double normalized) {
  IParam* param = GetParam(idx);
  if (!param) return;
  Trace(TRACE_ARGS, "%d:%f", idx, normalized);
  // The host may send the value straight back; the plug-in takes both as one change.
  ParamChanges changes(this);
  // The parameter is set before the host and the plug-in are told, so both find the new value.
  // OnParamChange locks the mutex again inside this scope, which relies on it being recursive.
  param->SetNormalized(normalized);
  InformHostOfParamChange(idx, normalized);
  OnParamChange(idx);
}

// Takes a plain or a normalised value, and unlike SetParameterFromGUI does not call OnParamChange.
void IPlugBase::SetParameterFromGUI1(int idx, double value, bool isNormalized) {
  IParam* param = GetParam(idx);
  if (!param) return;
  if (!isNormalized) value = param->GetNormalized(value);
  Trace(TRACE_ARGS, "%d:%f", idx, value);
  WDL_MutexLock lock(&mMutex);
  param->SetNormalized(value);
  InformHostOfParamChange(idx, value);
}

void IPlugBase::AttachGraphics(IGraphics* graphics) {
  if (!graphics) return;
  WDL_MutexLock lock(&mMutex);
  // The editor gets every value and is prepared before mGraphics is set, so RedrawParamControls
  // cannot reach it half ready.
  for (int i = 0; i < GetNParams(); ++i) graphics->SetParameterFromPlug(i, GetParam(i)->GetNormalized(), true);
  graphics->PrepDraw();
  mGraphics = graphics;
}

void IPlugBase::RedrawParamControls() {
  if (!mGraphics) return;
  // Plain values go with false here, where AttachGraphics sends normalised ones with true; value
  // and flag must be changed together.
  for (int i = 0; i < GetNParams(); ++i) mGraphics->SetParameterFromPlug(i, GetParam(i)->mValue, false);
}

// Reports every parameter to the host without changing any. The single scope makes values the host
// sends back part of one change, so OnParamChangesDone runs once, not once per parameter.
void IPlugBase::DirtyParameters() {
  ParamChanges changes(this);
  for (int i = 0; i < GetNParams(); ++i) InformHostOfParamChange(i, GetParam(i)->GetNormalized());
}
