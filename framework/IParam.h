#pragma once
// One typed plug-in parameter: plain value, range, shape, texts. Editor controls and preset
// files see it normalised to 0..1; host controls and the serialised state see plain values.
#include "RelaxedAtomic.h"
#include "heapbuf.h"

enum EParamKind {
  PARAM_KIND_NONE = 0,
  PARAM_KIND_BOOL = 1,
  PARAM_KIND_INT = 2,
  PARAM_KIND_ENUM = 3,
  PARAM_KIND_DOUBLE = 4,
};

const int MAX_PARAM_NAME_LEN = 32;
const int MAX_PARAM_LABEL_LEN = 32;
const int MAX_PARAM_GROUP_LEN = 32;
const int MAX_PARAM_DISPLAY_LEN = 32;

class IParam {
 public:
  struct DisplayText {
    int mValue;
    char mText[MAX_PARAM_DISPLAY_LEN];
  };

  IParam() = default;

  void InitEnum(const char* name, int defaultValue, int nEnums, const char* label = "", const char* group = "");
  void InitInt(const char* name, int defaultValue, int minVal, int maxVal, const char* label = "",
               const char* group = "");
  void InitDouble(const char* name, double defaultValue, double minVal, double maxVal, double step,
                  const char* label = "", const char* group = "", double shape = 1.0);

  void SetDisplayText(int value, const char* text);
  void SetShape(double shape);

  void SetNormalized(double normalized) { mValue = Value(normalized); }
  double Value(double normalized) const;
  double GetNormalized() const { return GetNormalized(mValue); }
  double GetNormalized(double value) const;

  // out holds at least MAX_PARAM_DISPLAY_LEN bytes.
  void GetDisplayForHost(double value, bool normalized, char* out, bool withDisplayText = true) const;
  const char* GetDisplayText(int value) const;
  const char* GetNameForHost() const { return mName; }
  const char* GetLabelForHost() const;
  int GetNDisplayTexts() const { return mDisplayTexts.GetSize(); }
  const char* GetDisplayTextAtIdx(int idx, int* value = nullptr) const;
  bool MapDisplayText(const char* text, int* value) const;

  int mKind = PARAM_KIND_NONE;
  RelaxedAtomic<double> mValue{0.0};  // read by the editor while the host sets it
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  double mShape = 1.0;
  double mDefault = 0.0;
  int mDisplayPrecision = 0;
  char mName[MAX_PARAM_NAME_LEN] = {};
  char mLabel[MAX_PARAM_LABEL_LEN] = {};
  char mGroup[MAX_PARAM_GROUP_LEN] = {};
  bool mNegateDisplay = false;
  bool mCanAutomate = true;
  bool mRestoreFromPreset = true;
  WDL_TypedBuf<DisplayText> mDisplayTexts;

 private:
  void InitCommon(int kind, const char* name, double defaultValue, const char* label, const char* group);
  const DisplayText* FindDisplayText(double value) const;
};

// Copies text into a fixed array of size bytes, cut to fit and always terminated.
void CopyBounded(char* dest, const char* text, int size);
