#pragma once
// The simulated host's event loop turned on this thread, the editor's, while the render thread
// plays on its own.
#include <chrono>
#include <cstdint>
#include <thread>

#include "DigiHostEngine.h"

// Turns the loop until done() holds after a turn. False when it still does not after the turn
// that follows the render thread's playing `blocks` more blocks than it had at the call: the
// bound is the audio played, which no busy machine moves, not the time it took. A render thread
// that stops for good is left to the test's time limit.
template <class Done>
bool LoopWhilePlaying(DigiHostEngine& engine, const DigiHostInstance& instance, int64_t blocks, Done done) {
  const int64_t enough = instance.GetBlocksRendered() + blocks;
  for (;;) {
    const bool played = instance.GetBlocksRendered() >= enough;  // read before the turn that must show it
    engine.RunEventLoop(1);
    if (done()) return true;
    if (played) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the editor's thread does not spin
  }
}
