#pragma once
// Host controls of a process. Every control holds one host control value, 0 to
// kControlValueMax; each class converts its own kind of value to and from that range.
#include <atomic>
#include <string>
#include <vector>

#include "FicTypes.h"

const long kControlValueMax = 0x7FFFFFFF;

// One entry of a unit-prefix dictionary: the prefix letter (0 for none) and its factor.
struct SPrefixDictionaryEntry {
  char fPrefix;
  double fFactor;
};
// The library's standard SI prefixes, from 'a' (10^-18) to 'E' (10^18).
extern const SPrefixDictionaryEntry kStandardSIPrefixDictionary[];
extern const int kStandardSIPrefixCount;
// Index of the unit entry (no prefix, factor 1) and of the 'E' entry in the standard dictionary.
extern const int kStandardSIPrefixUnitIndex;
extern const int kStandardSIPrefixExaIndex;

class CPluginControl {
 public:
  CPluginControl(OSType id, const char* name, bool automatable);
  virtual ~CPluginControl();
  CPluginControl(const CPluginControl&) = delete;
  CPluginControl& operator=(const CPluginControl&) = delete;

  OSType GetID() const { return mID; }
  // The name with its shorter variants, separated by line feeds.
  const char* GetName() const { return mName.c_str(); }
  bool IsAutomatable() const { return mAutomatable; }

  long GetValue() const { return mValue.load(std::memory_order_relaxed); }
  // Values outside the control range are clamped into it.
  void SetValue(long value);

  virtual long GetDefaultValue() const = 0;
  // Number of distinct values, 0 for a continuous control.
  virtual long GetNumSteps() const = 0;
  // The text the host shows for a control value.
  virtual std::string GetValueString(long value) const = 0;

 private:
  OSType mID;
  std::string mName;
  bool mAutomatable;
  std::atomic<long> mValue{0};
};

class CPluginControl_Discrete : public CPluginControl {
 public:
  CPluginControl_Discrete(OSType id, const char* name, long min, long max, long defaultValue, bool automatable);

  long GetMin() const { return mMin; }
  long GetMax() const { return mMax; }
  long ConvertDiscreteToControl(long discrete) const;
  long ConvertControlToDiscrete(long value) const;
  long GetDiscrete() const { return ConvertControlToDiscrete(GetValue()); }
  void SetDiscrete(long discrete) { SetValue(ConvertDiscreteToControl(discrete)); }

  long GetDefaultValue() const override { return ConvertDiscreteToControl(mDefault); }
  long GetNumSteps() const override { return mMax - mMin + 1; }
  std::string GetValueString(long value) const override;

 private:
  long mMin;
  long mMax;
  long mDefault;
};

// Two values, off (0) and on (1).
class CPluginControl_OnOff : public CPluginControl_Discrete {
 public:
  CPluginControl_OnOff(OSType id, const char* name, bool defaultOn, bool automatable);
  std::string GetValueString(long value) const override;
};

// One entry per text; entry n stands for the discrete value n.
class CPluginControl_List : public CPluginControl_Discrete {
 public:
  CPluginControl_List(OSType id, const char* name, const std::vector<std::string>& entries, long defaultIndex,
                      bool automatable);

  int GetNumEntries() const { return static_cast<int>(mEntries.size()); }
  const char* GetEntry(int idx) const;
  std::string GetValueString(long value) const override;

 private:
  std::vector<std::string> mEntries;
};

class CPluginControl_Continuous : public CPluginControl {
 public:
  CPluginControl_Continuous(OSType id, const char* name, double min, double max, double defaultValue, bool automatable);

  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  // Values outside min..max, and NaN, land on the nearest end (NaN on min).
  long ConvertContinuousToControl(double continuous) const;
  virtual double ConvertControlToContinuous(long value) const;
  double GetContinuous() const { return ConvertControlToContinuous(GetValue()); }
  void SetContinuous(double continuous) { SetValue(ConvertContinuousToControl(continuous)); }

  long GetDefaultValue() const override { return ConvertContinuousToControl(mDefault); }
  long GetNumSteps() const override { return 0; }

 private:
  double mMin;
  double mMax;
  double mDefault;
};

// A linear range in steps, shown with a unit prefix from a dictionary.
class CPluginControl_Linear : public CPluginControl_Continuous {
 public:
  // The dictionary entries offered are first to last, both included.
  CPluginControl_Linear(OSType id, const char* name, double min, double max, double step, double defaultValue,
                        bool automatable, const SPrefixDictionaryEntry* first, const SPrefixDictionaryEntry* last);

  double GetStep() const { return mStep; }
  // A value within one control step of a step of the range is that step exactly.
  double ConvertControlToContinuous(long value) const override;
  std::string GetValueString(long value) const override;

 private:
  double mStep;
  std::vector<SPrefixDictionaryEntry> mPrefixes;
};
