#pragma once
// Every test starts from a fresh window world and a temporary home folder.
#include <gtest/gtest.h>

#include "MacWorld.h"
#include "TempHome.h"

class MacWorldTest : public ::testing::Test {
 protected:
  void SetUp() override { MacWorld::Reset(); }
  void TearDown() override { MacWorld::Reset(); }

  TempHome mHome;
};
