// Serialised state and preset slots of the plug-in base.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "IPlugBase.h"

namespace {

// Each parameter takes one raw double in the state, so entry i starts i * 8 bytes after the first
// where a double has 8 bytes.
const int kStateEntrySize = static_cast<int>(sizeof(double));

// The plain value a stored one restores to: clamped into the range, NaN taking the minimum
// as it does everywhere a parameter is set.
double ClampToRange(const IParam* param, double value) {
  // NaN fails the first comparison and so falls to mMin; testing the upper bound first would give
  // it the maximum. With a range of 0 to 1, 1.7 gives 1, -3 gives 0 and NaN gives 0.
  return value > param->mMin ? (value < param->mMax ? value : param->mMax) : param->mMin;
}

// Single precision with IEEE overflow to infinity, so no stored double is out of range for it.
float ToSingle(double value) {
  // Casting a finite double beyond the float range is undefined in C++, so both ends are caught
  // before the cast. NaN fails both tests and stays NaN.
  if (value > FLT_MAX) return HUGE_VALF;
  if (value < -FLT_MAX) return -HUGE_VALF;
  return static_cast<float>(value);
}

// Tells FillPreset how to read a variadic argument: these kinds are passed as int, the others as
// double. A caller writing 1 for a double parameter, instead of 1.0, breaks the reading.
bool IsIntegralKind(int kind) { return kind == PARAM_KIND_BOOL || kind == PARAM_KIND_INT || kind == PARAM_KIND_ENUM; }

IPreset* NewEmptyPreset(int idx) {
  IPreset* preset = new IPreset;
  std::snprintf(preset->mName, sizeof(preset->mName), "%s %d", "empty", idx);
  return preset;
}

}  // namespace

// Appends the plain values in index order without a count or tags, so a stored state fits only the
// same parameter order. A caller replacing a state must empty the chunk first.
bool IPlugBase::SerializeParams(ByteChunk* chunk) {
  if (!chunk) return false;
  WDL_MutexLock lock(&mMutex);
  for (int i = 0; i < GetNParams(); ++i) {
    double value = GetParam(i)->mValue;
    chunk->Put(&value);
    if (chunk->Size() == 0) return false;
  }
  return true;
}

// Here startPos is a byte offset: with 3 parameters and startPos 4, the chunk must hold at least
// 28 bytes. Returns the position after the last value, or -1 with the parameters untouched.
int IPlugBase::UnserializeParams(ByteChunk* chunk, int startPos, bool onlyRestoreFlagged) {
  WDL_MutexLock lock(&mMutex);
  const int n = GetNParams();
  if (!chunk || startPos < 0) return -1;
  if (n == 0) return startPos;
  // A state is taken whole or not at all: a short one would leave the parameters half old,
  // half new, with nothing to say which.
  if (static_cast<long long>(startPos) + static_cast<long long>(n) * kStateEntrySize > chunk->Size()) {
    Trace(TRACE_ARGS, "short state:%d:%d", chunk->Size(), startPos);
    return -1;
  }
  int pos = startPos;
  for (int i = 0; i < n; ++i) {
    double value = 0.0;
    pos = chunk->Get(&value, pos);
    IParam* param = GetParam(i);
    // A parameter that is not restored has still had its entry read, which keeps the later ones
    // aligned.
    if (!onlyRestoreFlagged || param->mRestoreFromPreset) param->mValue = ClampToRange(param, value);
  }
  // Runs after the last value is in and still under the lock, so OnParamChange sees the complete
  // new state.
  ParamChangeSweep();
  return pos;
}

bool IPlugBase::CompareState(const unsigned char* data, int startPos) {
  if (!data || startPos < 0) return false;
  // The audio thread writes the output parameters under the lock.
  WDL_MutexLock lock(&mMutex);
  for (int i = 0; i < GetNParams(); ++i) {
    double stored;
    // Here startPos counts doubles, not bytes: with startPos 2, parameter 3 is read from entry 5.
    // The copy through memcpy lets data have any alignment.
    std::memcpy(&stored, data + (static_cast<size_t>(startPos) + static_cast<size_t>(i)) * kStateEntrySize,
                sizeof(stored));
    float diff = ToSingle(GetParam(i)->mValue) - ToSingle(stored);
    // Written as a negated "less than" so that a NaN difference counts as a mismatch; a plain
    // "greater or equal" would let it pass as equal.
    if (!(std::fabs(diff) < 1e-5)) return false;
  }
  return true;
}

void IPlugBase::ParamChangeSweep() {
  ParamChanges changes(this);
  for (int i = 0; i < GetNParams(); ++i) OnParamChange(i);
}

// A negative n means one value for each parameter in index order; otherwise n pairs of index and
// value follow. Values are gathered first and the preset is written last.
void IPlugBase::FillPreset(IPreset* preset, const char* name, int n, va_list args) {
  const int nParams = GetNParams();
  const bool named = n >= 0;
  std::vector<double> values(static_cast<size_t>(nParams), PRESET_KEEP_CURRENT_VALUE);
  if (!named) {
    for (int i = 0; i < nParams; ++i) {
      values[i] = IsIntegralKind(GetParam(i)->mKind) ? static_cast<double>(va_arg(args, int)) : va_arg(args, double);
    }
  } else {
    for (int k = 0; k < n; ++k) {
      int idx = va_arg(args, int);
      IParam* param = GetParam(idx);
      // The type of the value that follows is unknown, so nothing after it can be read.
      if (!param) {
        Trace(TRACE_ARGS, "unknown parameter %d in preset %s", idx, name ? name : "");
        // The preset has not been touched yet, so a free slot stays free for the next preset.
        return;
      }
      values[idx] = IsIntegralKind(param->mKind) ? static_cast<double>(va_arg(args, int)) : va_arg(args, double);
    }
    for (int i = 0; i < nParams; ++i) {
      // Parameters not named take their value of this moment. With three parameters at 1, 2, 3 and
      // the single pair (1, 9.0), the preset stores 1, 9, 3.
      if (values[i] == PRESET_KEEP_CURRENT_VALUE) values[i] = GetParam(i)->mValue;
    }
  }
  preset->mInitialized = true;
  CopyBounded(preset->mName, name, MAX_PRESET_NAME_LEN);
  for (int i = 0; i < nParams; ++i) preset->mChunk.Put(&values[i]);
}

// Fills the first free slot, so the order of calls sets the order of presets; with no slot free,
// nothing happens.
void IPlugBase::MakePreset(const char* name, ...) {
  for (int i = 0; i < GetNPresets(); ++i) {
    IPreset* preset = mPresets.Get(i);
    if (preset->mInitialized) continue;
    va_list args;
    va_start(args, name);
    FillPreset(preset, name, -1, args);
    va_end(args);
    return;
  }
}

void IPlugBase::MakePresetFromNamedParams(const char* name, int n, ...) {
  for (int i = 0; i < GetNPresets(); ++i) {
    IPreset* preset = mPresets.Get(i);
    if (preset->mInitialized) continue;
    va_list args;
    va_start(args, n);
    // A negative count becomes 0, since FillPreset would take it for the positional form; 0 pairs
    // store the current values under the name.
    FillPreset(preset, name, n > 0 ? n : 0, args);
    va_end(args);
    return;
  }
}

void IPlugBase::InitPresetFromNamedParams(int idx, const char* name, int n, ...) {
  IPreset* preset = mPresets.Get(idx);
  if (!preset) return;
  va_list args;
  va_start(args, n);
  FillPreset(preset, name, n > 0 ? n : 0, args);
  va_end(args);
}

void IPlugBase::InitPresetFromNamedParams1(IPreset* preset, const char* name, int n, ...) {
  if (!preset) return;
  va_list args;
  va_start(args, n);
  FillPreset(preset, name, n > 0 ? n : 0, args);
  va_end(args);
}

bool IPlugBase::RestorePreset(int idx, bool useNew) {
  IPreset* preset = mPresets.Get(idx);
  if (!preset) return false;
  bool restored;
  if (preset->mInitialized) {
    int pos = useNew ? UnserializeState_New(&preset->mChunk, 0, true) : UnserializeState(&preset->mChunk, 0);
    // The unserialisers return the position reached, and -1 for a state that is too short.
    restored = pos > 0;
  } else {
    // An empty slot becomes a user preset holding the state of this moment.
    int users = 0;
    // The new number comes from the names in the list: with two slots holding "user preset", this
    // one becomes "user preset 3".
    for (int i = 0; i < GetNPresets(); ++i) {
      if (std::strstr(mPresets.Get(i)->mName, "user preset")) ++users;
    }
    preset->mInitialized = true;
    std::snprintf(preset->mName, sizeof(preset->mName), "%s %d", "user preset", users + 1);
    preset->mChunk.Resize(0);
    restored = SerializeState(&preset->mChunk);
  }
  // A failed restore leaves the current index alone and notifies neither host nor controls.
  if (!restored) return false;
  mCurrentPresetIdx = idx;
  PresetsChangedByHost();
  RedrawParamControls();
  return true;
}

bool IPlugBase::RestorePresetFromGUI(int idx) {
  // The host sends the reported values straight back: the plug-in takes the restore and its
  // answers as one change.
  ParamChanges changes(this);
  if (!RestorePreset(idx, true)) return false;
  InformHostOfProgramChange();
  DirtyParameters();
  return true;
}

const char* IPlugBase::GetPresetName(int idx) const {
  IPreset* preset = mPresets.Get(idx);
  return preset ? preset->mName : "";
}

void IPlugBase::CopyPreset(int src, int dst, bool copyName) {
  IPreset* from = mPresets.Get(src);
  IPreset* to = mPresets.Get(dst);
  // Copying a slot onto itself must stop here, because emptying the target would also empty the
  // source.
  if (!from || !to || from == to) return;
  to->mChunk.Resize(0);
  to->mChunk.PutBytes(from->mChunk.GetBytes(), from->mChunk.Size());
  if (copyName && from->mName[0]) CopyBounded(to->mName, from->mName, MAX_PRESET_NAME_LEN);
}

void IPlugBase::PruneUninitializedPresets() {
  // Goes backwards because a deletion moves the later slots down by one; going forwards would skip
  // the slot after each deleted one.
  for (int i = GetNPresets() - 1; i >= 0; --i) {
    if (!mPresets.Get(i)->mInitialized) mPresets.Delete(i, true);
  }
}

// Frees the old presets, so pointers to them die here. A caller that still needs them calls
// TakePresets first, as IPM_Rescan does.
void IPlugBase::ClearPresets() {
  mPresets.Empty(true);
  for (int i = 0; i < mPresetSlotCount; ++i) mPresets.Add(NewEmptyPreset(i));
}

void IPlugBase::TakePresets(WDL_PtrList<IPreset>* into) {
  for (int i = 0; i < GetNPresets(); ++i) into->Add(mPresets.Get(i));
  // Empties the list without freeing: the presets now belong to the receiver, which must delete
  // them.
  mPresets.Empty(false);
}

void IPlugBase::ModifyCurrentPreset(const char* name) { ModifyPreset(mCurrentPresetIdx, name); }

// Overwrites the slot with the present state; a null or empty name keeps the old one.
void IPlugBase::ModifyPreset(int idx, const char* name) {
  IPreset* preset = mPresets.Get(idx);
  if (!preset) return;
  preset->mChunk.Resize(0);
  SerializeState(&preset->mChunk);
  if (name && name[0]) CopyBounded(preset->mName, name, MAX_PRESET_NAME_LEN);
}
