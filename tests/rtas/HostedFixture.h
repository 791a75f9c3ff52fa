#pragma once
// The test bundle loaded into a simulated host.
#include <gtest/gtest.h>

#include <string>

#include "CPluginControl.h"
#include "TestPlug.h"

class Hosted : public ::testing::Test {
 protected:
  void SetUp() override {
    gTestPlugConfig = TestPlugConfig();
    std::string error;
    ASSERT_TRUE(mEngine.LoadBundle(LinkedBundle(), &error)) << error;
  }
  void TearDown() override { gTestPlugConfig = TestPlugConfig(); }

  DigiHostInstance* Make(OSType type = 'EFN2', long rate = 48000, long block = 512) {
    std::string error;
    DigiHostInstance* instance = mEngine.CreateInstance(type, rate, block, &error);
    EXPECT_NE(instance, nullptr) << error;
    mPlug = gLastPlug;
    return instance;
  }

  // The host control value of a plain value, by the control's own conversion.
  static long ControlValueOf(DigiHostInstance* instance, long index, double plain) {
    long value = -1;
    instance->GetProcess()->PlainToControlValue(index, plain, &value);
    return value;
  }

  DigiHostEngine mEngine;
  TestPlug* mPlug = nullptr;
};
