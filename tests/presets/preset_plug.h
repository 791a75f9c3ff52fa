/*
 * Builds the plug-in under test, freezes its state for comparison and makes preset files byte by
 * byte. TestPlug fills its parameter table in its constructor and from then on logs parameter
 * changes and counts program-change and preset-list notices. A test sets values, takes a Snapshot,
 * runs a loader and compares with a second Snapshot, or checks the log, which it clears beforehand
 * when only one operation counts. MakeFXP and WriteFile prepare input without going through the
 * plug-in's own writer, so a mistake there cannot hide a matching one in the readers.
 */
#pragma once
// A plug-in with the product's 29 parameter kinds and restore flags, recording what the base
// tells the product and the host; a snapshot of everything a refused load must leave alone;
// temporary folders that stand in for the user's application-support folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "IPlugBase.h"
#include "IPlugPathes.h"
#include "IPlugPresetmanager.h"
#include "TempHome.h"

namespace presets_test {

const int kParams = 29;

class TestPlug : public IPlugBase {
 public:
  // The id 'QV17' is also MakeFXP's default, so files built with it are addressed to this plug-in.
  // Four slots give the valid indices 0 to 3.
  explicit TestPlug(int nPresets = 4, int nParams = kParams)
      : IPlugBase(nParams, "1-1 2-2", nPresets, "Effect", "Product", "Maker", 0x00010200, 'QV17', 'QVSN', 0, false,
                  false, false, kAPIRTAS) {
    for (int i = 0; i < nParams; ++i) InitParam(i);
  }

  // Kinds, ranges and restore flags laid out like the meter's table.
  void InitParam(int i) {
    IParam* p = GetParam(i);
    char name[32];
    std::snprintf(name, sizeof(name), "P%d", i);
    if (i == 0) {
      p->InitDouble(name, 1.0, 1.0, 3.0, 0.01);
    } else if (i == 3 || i == 4) {
      p->mKind = PARAM_KIND_BOOL;
      p->InitEnum(name, 0, 2);
    } else if (i == 1 || i == 2 || i == 5 || i == 8 || i == 11 || i == 18) {
      p->InitEnum(name, 1, 7);
    } else if (i == 9) {
      p->InitInt(name, 400, 10, 10000);
    } else {
      // The range is symmetrical, so 0.0 normalizes to exactly 0.5, which the writer test relies
      // on.
      p->InitDouble(name, 0.0, -60.0, 60.0, 0.1);
    }
    p->mRestoreFromPreset = i == 2 || (i >= 5 && i <= 11) || (i >= 18 && i <= 21);
  }

  void BeginInformHostOfParamChange(int) override {}
  void InformHostOfParamChange(int, double) override {}
  void EndInformHostOfParamChange(int) override {}
  void InformHostOfProgramChange() override { ++mProgramChanges; }
  int GetSamplePos() override { return 0; }
  double GetTempo() override { return 120.0; }
  void GetTimeSig(int* n, int* d) override { *n = *d = 4; }
  void GetTime(ITimeInfo*) override {}
  void ResizeGraphics(int, int, int) override {}
  bool SendMidiMsg(IMidiMsg*) override { return false; }
  void PresetsChangedByHost() override { ++mPresetsChanged; }
  // The log keeps call order and repeats, so one full sweep equals AllIndices() and a second sweep
  // would show.
  void OnParamChange(int idx) override {
    IPlugBase::OnParamChange(idx);
    mChanges.push_back(idx);
  }

  IPreset* Preset(int i) { return mPresets.Get(i); }
  // No range check: tests use 7, 9 or -1 to leave the plug-in without a current slot.
  void SetCurrentPresetIdx(int idx) { mCurrentPresetIdx = idx; }
  double Value(int i) { return GetParam(i)->mValue; }
  void SetValue(int i, double v) { GetParam(i)->mValue = v; }
  std::vector<double> Values() {
    std::vector<double> v;
    for (int i = 0; i < GetNParams(); ++i) v.push_back(Value(i));
    return v;
  }
  // Every parameter somewhere inside its range and away from its default.
  void SetDistinctValues(double seed = 0.3) {
    // With seed 0.3, index 5 gets 0.985 and index 6 wraps from 1.122 to 0.122; the 0.137 step
    // repeats no value within 29 indices.
    for (int i = 0; i < GetNParams(); ++i) GetParam(i)->SetNormalized(std::fmod(seed + 0.137 * i, 1.0));
  }

  std::vector<int> mChanges;
  int mProgramChanges = 0;
  int mPresetsChanged = 0;
};

inline std::vector<int> AllIndices(int n = kParams) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(i);
  return v;
}

// Everything a refused restore or load must leave as it was, compared bit for bit.
struct Snapshot {
  // Raw bytes let a NaN equal itself and tell -0.0 from 0.0, which comparing doubles would not.
  std::vector<unsigned char> values;
  std::vector<std::string> names;
  std::vector<bool> initialized;
  std::vector<std::vector<unsigned char>> chunks;
  int current = 0;
  // A count is enough, because the log only grows unless a test clears it.
  size_t changes = 0;
  int programChanges = 0;
  int presetsChanged = 0;

  explicit Snapshot(TestPlug& plug) {
    for (int i = 0; i < plug.GetNParams(); ++i) {
      double v = plug.Value(i);
      const unsigned char* b = reinterpret_cast<const unsigned char*>(&v);
      values.insert(values.end(), b, b + sizeof(v));
    }
    for (int i = 0; i < plug.GetNPresets(); ++i) {
      IPreset* p = plug.Preset(i);
      names.push_back(p->mName);
      initialized.push_back(p->mInitialized);
      const unsigned char* b = p->mChunk.GetBytes();
      chunks.emplace_back(b, b + p->mChunk.Size());
    }
    current = plug.GetCurrentPresetIdx();
    changes = plug.mChanges.size();
    programChanges = plug.mProgramChanges;
    presetsChanged = plug.mPresetsChanged;
  }
  bool operator==(const Snapshot& o) const {
    return values == o.values && names == o.names && initialized == o.initialized && chunks == o.chunks &&
           current == o.current && changes == o.changes && programChanges == o.programChanges &&
           presetsChanged == o.presetsChanged;
  }
};

// A fresh folder that plays the user's application-support folder for one test.
using TempFolder = TempHome;

// A file that cannot be opened gives an empty vector, so tests check the size before indexing.
inline std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// High byte first: 1200 becomes 00 00 04 B0.
inline void PutBE32(std::vector<unsigned char>* out, uint32_t v) {
  out->push_back(static_cast<unsigned char>(v >> 24));
  out->push_back(static_cast<unsigned char>(v >> 16));
  out->push_back(static_cast<unsigned char>(v >> 8));
  out->push_back(static_cast<unsigned char>(v));
}

inline void PutBEFloat(std::vector<unsigned char>* out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof(bits));
  PutBE32(out, bits);
}

// A parameter file built independently of the writer: header, name, then the floats given.
inline std::vector<unsigned char> MakeFXP(const std::vector<float>& values, const char* name = "", uint32_t id = 'QV17',
                                          uint32_t count = kParams) {
  // Offsets: magic 0, byte size 4 (left zero), form 8, version 12, id 16, plug-in version 20,
  // count 24, name 28, floats from 56. The tests damage fields by these numbers.
  std::vector<unsigned char> f = {'C', 'c', 'n', 'K', 0, 0, 0, 0, 'F', 'x', 'C', 'k', 0, 0, 0, 1};
  PutBE32(&f, id);
  PutBE32(&f, 1200);
  // Not derived from values, so the header can contradict the payload.
  PutBE32(&f, count);
  unsigned char programName[28] = {};
  // At most 27 bytes go into the zeroed field, so a zero always ends the name.
  std::memcpy(programName, name, std::min<size_t>(std::strlen(name), 27));
  f.insert(f.end(), programName, programName + 28);
  for (float v : values) PutBEFloat(&f, v);
  return f;
}

}  // namespace presets_test
