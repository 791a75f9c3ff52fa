#pragma once
// For tests whose simulated host opens editor windows: once the host has freed its instances,
// the window world holds no window, view or timer any more, and nothing misused it.
#include <gtest/gtest.h>

#include "CarbonWorld.h"

inline void ExpectWindowWorldLeftEmpty() {
  EXPECT_EQ(MacWorld::LiveControls(), 0) << "every window went with its instance";
  EXPECT_TRUE(MacWorld::Timers().empty());
  EXPECT_TRUE(MacWorld::CarbonMisuses().empty()) << "first: " << MacWorld::CarbonMisuses().front();
}
