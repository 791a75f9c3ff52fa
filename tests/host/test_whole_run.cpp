// A whole run of the plug-in bundle in the simulated host: the bundle opened from its file,
// its effect types, instances at 48 kHz with their 30 host controls, audio, the meter type and
// the bypass from the host, automation written from the render thread, the state chunk moved to
// a new instance, and everything freed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "DigiHostEngine.h"
#include "TempHome.h"

namespace {

// The three arrays run in parallel: index t is one effect type, its channel count and its stem
// format, in the order the plug-in must list its types. Index 4, for example, is 'EFN5' with 6
// channels and stem 6. A type added to one array needs its entry at the same place in the other
// two.
const OSType kTypes[] = {'EFN1', 'EFN2', 'EFN3', 'EFN4', 'EFN5'};
const int kChannels[] = {1, 2, 4, 5, 6};
const int kStems[] = {0, 1, 3, 5, 6};

// Host controls: 1 is the master bypass, parameter i is control i + 2.
enum {
  // Each constant is 2 plus a row number of Parameters(), so moving a row there shifts the number
  // here. RMS Window is row 9 and control 11. The OUT controls form two ranges, 14 to 19 for RMS
  // and 24 to 30 for EBU, with the EBU settings 20 to 23 between them.
  kBypass = 1,
  kType = 2 + 2,
  kWriteAutomation = 2 + 4,
  kRMSGain = 2 + 6,
  kRMSWindow = 2 + 9,
  kOutRMSFirst = 2 + 12,
  kOutRMSLast = 2 + 17,
  kEBUGain = 2 + 19,
  kOutEBUFirst = 2 + 22,
  kOutEBUIL = 2 + 22,
  kOutEBULast = 2 + 28,
};

// What a control is expected to report. Minimum, maximum and default are in plain units, not in
// the host's control values, and entries is filled for list controls alone, with one text per step
// from min to max.
struct ControlRow {
  const char* name;
  int kind;
  double min, max, defaultPlain;
  std::vector<std::string> entries;
};

// The row's position is the parameter number, so the order matters as much as the contents. The 29
// rows make controls 2 to 30; with the bypass that gives the 30 controls the tests expect.
const std::vector<ControlRow>& Parameters() {
  // clang-format off
  static const std::vector<ControlRow> rows = {
      {"GUI Scale", kFicControl_Linear, 1, 3, 1.0, {}},
      {"GUI Layout", kFicControl_Discrete, 0, 1, 1, {}},
      {"Type", kFicControl_List, 0, 1, 0, {"RMS", "EBU"}},
      {"Sync", kFicControl_Discrete, 0, 1, 0, {}},
      {"WriteAutomationData", kFicControl_Discrete, 0, 1, 0, {}},
      {"RMS Channel Config", kFicControl_List, 0, 4, 0, {"Stereo", "Left", "Right", "4 Ch.", "6 Ch."}},
      {"RMS Gain", kFicControl_Linear, -60, 60, 0.0, {}},
      {"RMS RefLevel", kFicControl_Linear, -120, 120, -18.0, {}},
      {"RMS Meter Mode", kFicControl_List, 0, 2, 0, {"SUM", "AVG+3", "AVG"}},
      {"RMS Window", kFicControl_Linear, 10, 10000, 600.0, {}},
      {"RMS Offset", kFicControl_Discrete, 0, 1, 0, {}},
      {"RMS Weighting Filer Mode", kFicControl_List, 0, 6, 0,
       {"---", "BS1770", "Leq(A)", "Leq(B)", "Leq(C)", "Leq(M)", "Leq(A)+3"}},
      {"OUT:RMS IL", kFicControl_Linear, -144, 24, -144, {}},
      {"OUT:RMS ML", kFicControl_Linear, -144, 24, -144, {}},
      {"OUT:RMS ML Max", kFicControl_Linear, -144, 24, -144, {}},
      {"OUT:RMS Peak Max", kFicControl_Linear, -144, 24, -144, {}},
      {"OUT:RMS TP Max", kFicControl_Linear, -144, 24, -144, {}},
      {"OUT:RMS Crest", kFicControl_Linear, 0, 144, 0, {}},
      {"EBU Channel Config", kFicControl_List, 0, 4, 1, {"1.0", "2.0", "4.0", "4.1", "5.1"}},
      {"EBU Gain", kFicControl_Linear, -60, 60, 0.0, {}},
      {"EBU RefLevel", kFicControl_Linear, -60, 12, -23.0, {}},
      {"EBU Offset", kFicControl_Discrete, 0, 1, 0, {}},
      {"OUT:EBU IL", kFicControl_Linear, -70, 24, -70, {}},
      {"OUT:EBU ML", kFicControl_Linear, -144, 24, -144, {}},
      {"OUT:EBU ML Max", kFicControl_Linear, -144, 24, -144, {}},
      {"OUT:EBU SL", kFicControl_Linear, -144, 24, -144, {}},
      {"OUT:EBU SL Max", kFicControl_Linear, -144, 24, -144, {}},
      {"OUT:EBU TP Max", kFicControl_Linear, -144, 24, -144, {}},
      {"OUT:EBU LRA", kFicControl_Linear, 0, 144, 0, {}},
  };
  // clang-format on
  return rows;
}

// A stereo 1 kHz sine at -23 dBFS, and the host's buffers for it.
struct Signal {
  // The outer vectors get their full size here, before any pointer is taken, so ins and outs stay
  // valid while the channel buffers keep their size. Resizing a channel later, or copying a
  // Signal, would leave pointers to the wrong storage.
  explicit Signal(int channels, int frames) : in(static_cast<size_t>(channels)), out(static_cast<size_t>(channels)) {
    // The level is that of the sine's peak: 10^(-23/20) is about 0.0708 of full scale.
    const double a = std::pow(10.0, -23.0 / 20.0);
    for (int c = 0; c < channels; ++c) {
      in[c].resize(static_cast<size_t>(frames));
      out[c].assign(static_cast<size_t>(frames), 0.0f);
      // One cycle is 48 samples, so a buffer of 480 frames holds exactly ten. That lets Play
      // repeat the same buffer without a jump in phase, and the meters see one unbroken tone.
      for (int s = 0; s < frames; ++s) in[c][s] = static_cast<float>(a * std::sin(2.0 * M_PI * 1000.0 * s / 48000.0));
      ins.push_back(in[c].data());
      outs.push_back(out[c].data());
    }
  }
  std::vector<std::vector<float>> in, out;
  std::vector<const float*> ins;
  std::vector<float*> outs;
};

// Every test of this fixture gets its own engine with the bundle already loaded. A failed load in
// SetUp is fatal, so the test body does not run then.
class WholeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mEngine.LoadBundle(VEXLORA_BUNDLE, &error)) << error;
  }

  DigiHostInstance* Make(OSType type, int block = 512) {
    std::string error;
    // The check below is an EXPECT because the ASSERT macros return without a value and cannot
    // stand in a function that returns a pointer.
    DigiHostInstance* instance = mEngine.CreateInstance(type, 48000, block, &error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
  }

  // Renders seconds of the signal in blocks of 480 samples.
  static void Play(DigiHostInstance* instance, Signal* signal, double seconds) {
    // A block of 480 samples lasts 10 ms at 48 kHz, so 0.2 seconds is 20 blocks; a remainder below
    // one block is dropped. The signal must hold at least 480 frames, and since each block
    // overwrites the outputs, only the last one can be checked afterwards.
    const int blocks = static_cast<int>(seconds * 100.0);
    for (int b = 0; b < blocks; ++b) instance->Render(signal->ins.data(), signal->outs.data(), 480);
  }

  // Declared before the engine, so it is set up first and outlives the engine when the fixture is
  // destroyed.
  TempHome mHome;
  DigiHostEngine mEngine;
};

}  // namespace

TEST_F(WholeRun, BundleOffersFiveEffectTypesWithThirtyControlsEach) {
  IFicPlugIn* plugIn = mEngine.GetPlugIn();
  EXPECT_STREQ(plugIn->GetManufacturerName(), "Kestravond");
  EXPECT_EQ(plugIn->GetManufacturerID(), static_cast<OSType>('QVSN'));
  EXPECT_STREQ(plugIn->GetProductName(), "Vexlora3");
  EXPECT_EQ(plugIn->GetVersion(), 1);
  std::vector<SFicEffectTypeInfo> types = mEngine.GetEffectTypes();
  // Fatal, because the loop below uses the same index for the three arrays of five.
  ASSERT_EQ(types.size(), 5u);

  for (size_t t = 0; t < types.size(); ++t) {
    SCOPED_TRACE(kChannels[t]);
    EXPECT_EQ(types[t].fTypeID, kTypes[t]);
    EXPECT_EQ(types[t].fPlugInID, static_cast<OSType>('QV17'));
    EXPECT_EQ(types[t].fCategory, 0x200u);
    EXPECT_EQ(types[t].fInputStemFormat, kStems[t]);
    EXPECT_EQ(types[t].fOutputStemFormat, kStems[t]);
    EXPECT_EQ(types[t].fNumInputs, kChannels[t]);
    EXPECT_STREQ(types[t].fName, "Vexlora3");

    DigiHostInstance* instance = Make(kTypes[t]);
    ASSERT_EQ(instance->GetNumControls(), 30);
    SFicControlInfo info;
    ASSERT_TRUE(instance->GetControlInfo(kBypass, &info));
    EXPECT_EQ(info.fID, static_cast<OSType>('bypa'));
    EXPECT_EQ(instance->GetControlName(kBypass), "Master Bypass");
    EXPECT_EQ(info.fKind, kFicControl_OnOff);
    EXPECT_EQ(info.fDefaultValue, 0);
    for (size_t i = 0; i < Parameters().size(); ++i) {
      const ControlRow& row = Parameters()[i];
      const long index = static_cast<long>(i) + 2;
      SCOPED_TRACE(row.name);
      ASSERT_TRUE(instance->GetControlInfo(index, &info));
      // The last character of ' ld ' is a space, 0x20, and the parameter number is added to it:
      // parameter 0 is ' ld ', parameter 1 is ' ld!', and parameter 28 ends in 0x3C. The sum never
      // carries into the next character.
      EXPECT_EQ(info.fID, static_cast<OSType>(' ld ' + i));
      EXPECT_EQ(instance->GetControlName(index), row.name);
      EXPECT_EQ(info.fKind, row.kind);
      EXPECT_EQ(info.fMin, row.min);
      EXPECT_EQ(info.fMax, row.max);
      EXPECT_TRUE(info.fAutomatable);
      EXPECT_EQ(instance->GetControlEntries(index), row.entries);
      double plain = 0.0;
      instance->GetProcess()->ControlValueToPlain(index, info.fDefaultValue, &plain);
      // The tolerance scales with the range, since rounding to a control value costs a fraction of
      // it: 2e-9 for GUI Scale with its range of 2, about 1e-5 for RMS Window with 9990.
      const double resolution = (row.max - row.min) * 1e-9;  // of a control value
      EXPECT_NEAR(plain, row.defaultPlain, resolution);
      EXPECT_NEAR(instance->GetControlPlain(index), row.defaultPlain, resolution)
          << "the control starts at its default";
    }

    // Gain 0: every output equals its input.
    Signal signal(kChannels[t], 480);
    Play(instance, &signal, 0.1);
    // The vectors are compared float by float with no tolerance, so even a rounding step in the
    // gain path would fail here.
    for (int c = 0; c < kChannels[t]; ++c) EXPECT_EQ(signal.out[c], signal.in[c]) << "channel " << c;
    mEngine.FreeInstance(instance);
  }
}

TEST_F(WholeRun, MeterTypeBypassAutomationAndStateFromTheHost) {
  DigiHostInstance* instance = Make('EFN2');
  Signal signal(2, 480);

  // Automation on: the thirteen OUT controls are touched and the plug-in writes them.
  instance->SetAutomationWrite(true);
  ASSERT_TRUE(instance->SetControlPlain(kWriteAutomation, 1));
  for (long c = kOutRMSFirst; c <= kOutEBULast; ++c) {
    // Skips controls 20 to 23, the EBU settings between the two OUT ranges, which leaves 6 + 7 =
    // 13 controls.
    if (c > kOutRMSLast && c < kOutEBUFirst) continue;
    EXPECT_TRUE(instance->IsTouched(c)) << "control " << c;
  }
  // Throws away the events of the setup, so that the counts below start from zero.
  instance->TakeEvents();

  ASSERT_TRUE(instance->SetControlPlain(kType, 1));  // "EBU"
  Play(instance, &signal, 1.0);
  std::vector<DigiControlEvent> events = instance->TakeEvents();
  int ebuWrites = 0;
  for (const DigiControlEvent& e : events) {
    // Other kinds of event may be in the queue as well; only value writes count towards the total.
    if (e.fKind != DigiControlEvent::kSet) continue;
    EXPECT_GE(e.fIndex, kOutEBUFirst) << "only the EBU OUT controls are written in EBU mode";
    EXPECT_LE(e.fIndex, kOutEBULast);
    EXPECT_TRUE(e.fOnRenderThread) << "written from the audio callback";
    EXPECT_TRUE(e.fAutomation);
    ++ebuWrites;
  }
  EXPECT_EQ(ebuWrites, 7 * 20) << "seven OUT controls every 50 ms for 1 s";
  // Both channels carry the tone. Each has a mean square 3 dB below its peak level, and summing
  // two channels adds the 3 dB back, so the loudness comes to -23.
  EXPECT_NEAR(instance->GetControlPlain(kOutEBUIL), -23.0, 0.11) << "reported back and kept by the control";
  // This takes the last event as the last OUT control of a round, so it depends on the plug-in
  // writing the LRA after the other six.
  EXPECT_NEAR(events.back().fPlain, 0.0, 0.11) << "LRA of a steady tone";

  ASSERT_TRUE(instance->SetControlPlain(kType, 0));  // "RMS"
  Play(instance, &signal, 0.5);
  int rmsWrites = 0;
  for (const DigiControlEvent& e : instance->TakeEvents()) {
    if (e.fKind != DigiControlEvent::kSet) continue;
    EXPECT_GE(e.fIndex, kOutRMSFirst);
    EXPECT_LE(e.fIndex, kOutRMSLast);
    ++rmsWrites;
  }
  // Half a second holds ten rounds of 50 ms, each writing the six RMS controls.
  EXPECT_EQ(rmsWrites, 6 * 10);

  // +6.02 dB of RMS gain doubles the output; the master bypass passes the input and stops
  // the meters.
  ASSERT_TRUE(instance->SetControlPlain(kRMSGain, 20.0 * std::log10(2.0)));
  Play(instance, &signal, 0.01);
  // Sample 100 lies 4 samples into a cycle of 48, at 30 degrees, where the sine is 0.5. The input
  // is about 0.035 and the output must be about 0.071; a sample at a zero crossing would pass with
  // any gain.
  EXPECT_NEAR(signal.out[0][100], 2.0f * signal.in[0][100], 1e-5);
  // SetControl takes the raw control value, not a plain one: the largest positive 32-bit number is
  // on, 0 is off.
  ASSERT_TRUE(instance->SetControl(kBypass, 0x7FFFFFFF));
  // Empties the queue after the switch, so that the check for no events covers the bypassed blocks
  // alone.
  instance->TakeEvents();
  Play(instance, &signal, 0.2);
  // The gain is still +6.02 dB, so exact equality shows that the bypass skips it.
  EXPECT_EQ(signal.out[0], signal.in[0]);
  EXPECT_EQ(signal.out[1], signal.in[1]);
  EXPECT_TRUE(instance->TakeEvents().empty()) << "nothing is metered or sent while bypassed";
  ASSERT_TRUE(instance->SetControl(kBypass, 0));

  // The state moves to a new instance and compares equal there.
  std::vector<unsigned char> chunk;
  ASSERT_EQ(instance->SaveChunk(&chunk), noErr);
  ASSERT_EQ(chunk.size(), 288u);
  int32_t size;
  // The chunk opens with its own total size as a 32-bit integer in the machine's byte order.
  // Copying the bytes out avoids reading an integer through a byte pointer.
  std::memcpy(&size, chunk.data(), sizeof(size));
  EXPECT_EQ(size, 288);
  DigiHostInstance* copy = Make('EFN2');
  ASSERT_EQ(copy->RestoreChunk(chunk), noErr);
  bool equal = false;
  ASSERT_EQ(copy->CompareChunk(chunk, &equal), noErr);
  EXPECT_TRUE(equal);
  // What remains after the two skips is the settings, controls 2 to 13 and 20 to 23. They include
  // the RMS gain changed above, so a restore that did nothing would be noticed.
  for (long c = 2; c <= 30; ++c) {
    if (c >= kOutRMSFirst && c <= kOutRMSLast) continue;  // the copy's meters write these again
    if (c >= kOutEBUFirst) continue;
    EXPECT_NEAR(copy->GetControlPlain(c), instance->GetControlPlain(c), 1e-6) << "control " << c;
  }
  ASSERT_EQ(instance->CompareChunk(chunk, &equal), noErr);
  EXPECT_TRUE(equal);
  // The chunk holds an EBU gain of 0, so this single change must make the comparison fail.
  ASSERT_TRUE(copy->SetControlPlain(kEBUGain, 3.0));
  ASSERT_EQ(copy->CompareChunk(chunk, &equal), noErr);
  EXPECT_FALSE(equal);

  // Both instances are still open here: unloading has to free them, and neither pointer may be
  // used afterwards.
  mEngine.UnloadBundle();
  EXPECT_EQ(mEngine.GetNumInstances(), 0);
  EXPECT_EQ(mEngine.GetNumMidiClients(), 0);
}

// Uses no fixture, because its SetUp would load the real bundle first. One engine takes both paths
// in turn, a missing file and then VEXLORA_SAMPLE, and must hold no plug-in after either.
TEST(BundleLoading, FilesThatAreNoBundleAreRefusedWithAMessage) {
  DigiHostEngine engine;
  for (const char* path : {"/nonexistent/Vexlora3.dpm", VEXLORA_SAMPLE}) {
    std::string error;
    EXPECT_FALSE(engine.LoadBundle(path, &error)) << path;
    EXPECT_NE(error.find("cannot open the plug-in bundle"), std::string::npos) << error;
    EXPECT_EQ(engine.GetPlugIn(), nullptr);
  }
}

TEST_F(WholeRun, RenderThreadAndHostThreadAtOnce) {
  DigiHostInstance* instance = Make('EFN2', 256);
  instance->SetControlPlain(kWriteAutomation, 1);
  std::vector<unsigned char> chunk;
  // Saved after automation is switched on, so the restores in the loop do not switch it off.
  ASSERT_EQ(instance->SaveChunk(&chunk), noErr);
  // Nothing takes events until rendering has stopped, so the queue must hold those of the whole
  // run. The check for dropped events at the end depends on this size.
  instance->SetEventCapacity(1 << 20);
  mEngine.Play();
  instance->StartRendering(256, [](float** in, int nIn, int nFrames, int64_t pos) {
    for (int c = 0; c < nIn; ++c)
      for (int s = 0; s < nFrames; ++s) in[c][s] = static_cast<float>(0.1 * std::sin(0.05 * double(pos + s)));
  });
  // A number of rounds and of blocks, not a time: each thread does its share however the
  // machine runs them.
  int round = 0;
  // Both conditions must be met: at least 1000 rounds of changes here and at least 100 blocks on
  // the render thread.
  while (round < 1000 || instance->GetBlocksRendered() < 100) {
    // The values repeat at different periods, so their combinations keep changing: the type flips
    // each round, the window steps from 100 to 590 over 50 rounds, and the gain runs from -3 to 3
    // over 7.
    instance->SetControlPlain(kType, round % 2);
    instance->SetControlPlain(kRMSWindow, 100 + 10 * (round % 50));
    instance->SetControlPlain(kEBUGain, (round % 7) - 3);
    if (round % 3 == 0) {
      ASSERT_EQ(instance->RestoreChunk(chunk), noErr);
    }
    instance->SetControlPlain(kWriteAutomation, 1);
    ++round;
    std::this_thread::sleep_for(std::chrono::microseconds(200));  // a host's thread does not spin
  }
  // Rendering stops before the events are read, so the count below covers the finished run.
  instance->StopRendering();
  mEngine.Stop();
  int fromRender = 0;
  for (const DigiControlEvent& e : instance->TakeEvents()) fromRender += e.fOnRenderThread ? 1 : 0;
  EXPECT_GT(fromRender, 0) << "the OUT controls were written from the render thread meanwhile";
  EXPECT_EQ(instance->GetDroppedEvents(), 0u);
}

// A source played on the render thread renders exactly as the same frames handed over block by
// block: the same OUT values at the same times, the same audio out, down to the last, shorter
// block.
TEST_F(WholeRun, PlayingASourceRendersAsBlockByBlock) {
  // 144123 frames make 480 full blocks and a last one of 123.
  const int block = 300, frames = 48000 * 3 + 123;
  // The value depends only on channel and position, so both runs can compute the same input
  // independently. Each channel has its own frequency, which makes swapped channels show up in the
  // meters.
  auto sample = [](int c, int64_t s) { return static_cast<float>(0.2 * std::sin(0.01 * (c + 1) * double(s))); };
  // Both instances go through the same steps, and the events these cause are dropped at the end,
  // so the two lists compared later begin with the first block.
  auto setUp = [](DigiHostInstance* instance) {
    instance->SetControlPlain(kType, 1);
    instance->SetControlPlain(2 + 18, 4);  // "EBU Channel Config" 5.1
    instance->SetControlPlain(kWriteAutomation, 1);
    instance->SetEventCapacity(1 << 16);
    instance->TakeEvents();
  };

  DigiHostInstance* byBlock = Make('EFN5', block);
  setUp(byBlock);
  std::vector<DigiControlEvent> wantEvents;
  std::vector<std::vector<float>> in(6, std::vector<float>(block)), out(6, std::vector<float>(block));
  std::vector<const float*> ins;
  std::vector<float*> outs;
  for (int c = 0; c < 6; ++c) {
    ins.push_back(in[c].data());
    outs.push_back(out[c].data());
  }
  mEngine.Play();
  for (int at = 0; at < frames; at += block) {
    const int n = std::min(block, frames - at);
    for (int c = 0; c < 6; ++c)
      for (int s = 0; s < n; ++s) in[c][s] = sample(c, at + s);
    byBlock->Render(ins.data(), outs.data(), n);
    for (const DigiControlEvent& e : byBlock->TakeEvents()) wantEvents.push_back(e);
  }
  mEngine.Stop();

  // A second engine gives the played run its own transport and instance, while the first instance
  // stays alive in the fixture's engine.
  DigiHostEngine engine;
  std::string error;
  ASSERT_TRUE(engine.LoadBundle(VEXLORA_BUNDLE, &error)) << error;
  DigiHostInstance* played = engine.CreateInstance('EFN5', 48000, block, &error);
  ASSERT_NE(played, nullptr) << error;
  setUp(played);
  std::vector<DigiControlEvent> events;
  int64_t at = 0;
  engine.Play();
  played->Play(
      block,
      [&](float** to, int nIn, int maxFrames) {
        // Returns how many frames were written: 300 until the end is near, then 123, and 0 if
        // asked again after that.
        const int n = static_cast<int>(std::min<int64_t>(maxFrames, frames - at));
        for (int c = 0; c < nIn; ++c)
          for (int s = 0; s < n; ++s) to[c][s] = sample(c, at + s);
        at += n;
        return n;
      },
      [&] {
        // Collects events as the run goes on, as the loop above does after each block.
        for (const DigiControlEvent& e : played->TakeEvents()) events.push_back(e);
      });
  engine.Stop();

  EXPECT_EQ(played->GetStreamPos(), frames);
  EXPECT_EQ(played->GetBlocksRendered(), byBlock->GetBlocksRendered());
  ASSERT_EQ(events.size(), wantEvents.size());
  // Two empty lists would also be equal. With seven controls every 50 ms, three seconds should
  // give about 420 events.
  ASSERT_GT(events.size(), 100u);
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE("event " + std::to_string(i));
    EXPECT_EQ(events[i].fKind, wantEvents[i].fKind);
    EXPECT_EQ(events[i].fIndex, wantEvents[i].fIndex);
    EXPECT_EQ(events[i].fValue, wantEvents[i].fValue);
    EXPECT_EQ(events[i].fSamplePos, wantEvents[i].fSamplePos);
    EXPECT_TRUE(events[i].fOnRenderThread);
  }
  EXPECT_EQ(played->GetDroppedEvents(), 0u);
}

// Played in parts, the host's thread getting control back after the blocks it asks for, a source
// renders the blocks one Play renders: the same OUT values at the same times, the same blocks,
// each part ending after the block at which it was asked to, the last part at the source's end.
TEST_F(WholeRun, PlayingInPartsRendersAsOnePlay) {
  const int block = 300, frames = 48000 * 2 + 123;
  auto sample = [](int c, int64_t s) { return static_cast<float>(0.3 * std::sin(0.013 * (c + 1) * double(s))); };
  // Everything one run needs, so that runs share no engine, position or events. The lambdas below
  // keep a pointer to it, so a Run must outlive its playing.
  struct Run {
    DigiHostEngine engine;
    DigiHostInstance* instance = nullptr;
    int64_t at = 0;
    std::vector<DigiControlEvent> events;
  };
  auto open = [](Run* run) {
    std::string error;
    if (!run->engine.LoadBundle(VEXLORA_BUNDLE, &error)) return false;
    run->instance = run->engine.CreateInstance('EFN2', 48000, block, &error);
    if (!run->instance) return false;
    run->instance->SetControlPlain(kType, 1);
    run->instance->SetControlPlain(kWriteAutomation, 1);
    run->instance->TakeEvents();
    run->engine.Play();
    return true;
  };
  // Each call builds a new callback, but the position lives in the Run, so a later PlayPart goes
  // on at the frame where the previous one stopped.
  auto source = [&](Run* run) {
    return [run, &sample](float** to, int nIn, int maxFrames) {
      const int n = static_cast<int>(std::min<int64_t>(maxFrames, frames - run->at));
      for (int c = 0; c < nIn; ++c)
        for (int s = 0; s < n; ++s) to[c][s] = sample(c, run->at + s);
      run->at += n;
      return n;
    };
  };
  auto take = [](Run* run) {
    for (const DigiControlEvent& e : run->instance->TakeEvents()) run->events.push_back(e);
  };

  Run whole;
  ASSERT_TRUE(open(&whole));
  whole.instance->Play(block, source(&whole), [&] { take(&whole); });
  const int64_t blocks = whole.instance->GetBlocksRendered();
  // Rounded up for the short last block: 96123 frames in blocks of 300 are 321 blocks.
  ASSERT_EQ(blocks, (frames + block - 1) / block);

  // Parts of one block, of a few, of blocks that do not divide the run, and the whole run.
  for (int every : {1, 3, 7, 1000}) {
    SCOPED_TRACE("a part every " + std::to_string(every) + " blocks");
    Run parts;
    ASSERT_TRUE(open(&parts));
    int64_t counted = 0;
    std::vector<int64_t> pausedAt;
    // Called after each block; returning true ends the part. The counter is not reset between
    // parts, so the pauses fall on multiples of every across the whole run.
    auto pause = [&] {
      take(&parts);
      return ++counted % every == 0;
    };
    while (parts.instance->PlayPart(block, source(&parts), pause)) {
      pausedAt.push_back(parts.instance->GetBlocksRendered());
      // Ends the loop if PlayPart never reports the end, so that the test fails instead of
      // hanging.
      if (pausedAt.size() > static_cast<size_t>(blocks)) break;
    }
    EXPECT_EQ(parts.instance->GetBlocksRendered(), blocks);
    EXPECT_EQ(parts.instance->GetStreamPos(), frames);
    // The 321 blocks give 321, 107, 45 and 0 pauses. For 1 and 3 the last pause falls on the final
    // block: PlayPart still returns true there, and only the next call reports the end.
    ASSERT_EQ(pausedAt.size(), static_cast<size_t>(blocks / every));
    for (size_t p = 0; p < pausedAt.size(); ++p) EXPECT_EQ(pausedAt[p], static_cast<int64_t>(p + 1) * every);
    // A further call after the end must return false and render no block, not even an empty one.
    EXPECT_FALSE(parts.instance->PlayPart(block, source(&parts), pause)) << "the source has ended";
    EXPECT_EQ(parts.instance->GetBlocksRendered(), blocks);
    ASSERT_EQ(parts.events.size(), whole.events.size());
    ASSERT_GT(parts.events.size(), 50u);
    for (size_t i = 0; i < parts.events.size(); ++i) {
      SCOPED_TRACE("event " + std::to_string(i));
      EXPECT_EQ(parts.events[i].fKind, whole.events[i].fKind);
      EXPECT_EQ(parts.events[i].fIndex, whole.events[i].fIndex);
      EXPECT_EQ(parts.events[i].fValue, whole.events[i].fValue);
      EXPECT_EQ(parts.events[i].fSamplePos, whole.events[i].fSamplePos);
      EXPECT_TRUE(parts.events[i].fOnRenderThread);
    }
  }
}
