#pragma once
// A plug-in base for editor tests: what it tells the host and what it hears of its parameters
// go into one log, which the tests' controls write into too, so that tests can check the order.
#include <string>
#include <vector>

#include "IPlugBase.h"

class LoggingPlug : public IPlugBase {
 public:
  explicit LoggingPlug(int nParams)
      : IPlugBase(nParams, "2-2", 0, "Effect", "Product", "Maker", 0x00010200, 'QV17', 'QVSN', 0, false, false, false,
                  kAPIRTAS) {}

  void BeginInformHostOfParamChange(int idx) override { Log("begin " + std::to_string(idx)); }
  void InformHostOfParamChange(int idx, double) override { Log("inform " + std::to_string(idx)); }
  void EndInformHostOfParamChange(int idx) override { Log("end " + std::to_string(idx)); }
  void InformHostOfProgramChange() override {}
  int GetSamplePos() override { return 0; }
  double GetTempo() override { return 120.0; }
  void GetTimeSig(int* n, int* d) override { *n = *d = 4; }
  void GetTime(ITimeInfo*) override {}
  bool SendMidiMsg(IMidiMsg*) override { return false; }
  void OnParamChange(int idx) override { Log("change " + std::to_string(idx)); }

  void Log(const std::string& what) { mLog.push_back(what); }
  // The log since the last call.
  std::vector<std::string> TakeLog() {
    std::vector<std::string> log;
    log.swap(mLog);
    return log;
  }

  std::vector<std::string> mLog;
};
