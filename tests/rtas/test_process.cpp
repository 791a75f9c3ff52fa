// The process object inside the simulated host: set-up, host controls both ways, audio with the
// host's bypass, MIDI and host time, tear-down.
#include <cmath>

#include "HostedFixture.h"

namespace {
// Control 1 is the master bypass, so the five parameters take controls 2 to 6. The tests below use
// this offset in both directions: host control changes arrive as parameter changes, and parameter
// changes leave as control events.
const long kControlOf[] = {2, 3, 4, 5, 6};  // parameter i is host control i + 2
}

TEST_F(Hosted, EffectInitRegistersBypassAndOneControlPerParameterByKind) {
  DigiHostInstance* instance = Make();
  // One more than the parameters, for the master bypass.
  ASSERT_EQ(instance->GetNumControls(), kNumTestParams + 1);

  SFicControlInfo info;
  ASSERT_TRUE(instance->GetControlInfo(1, &info));
  EXPECT_EQ(info.fID, static_cast<OSType>('bypa'));
  // One string carries four names, one per line, from the longest to the shortest.
  EXPECT_STREQ(info.fName, "Master Bypass\nMastrByp\nMByp\nByp");
  EXPECT_EQ(info.fKind, kFicControl_OnOff);
  EXPECT_EQ(info.fDefaultValue, 0);
  EXPECT_TRUE(info.fAutomatable);

  // clang-format off
  struct Expected {
    // Switch and Flag both run from 0 to 1 but become different kinds of control: Switch is
    // discrete, Flag a list with named entries. Flag is also the one parameter here that cannot be
    // automated.
    int kind;
    const char* name;
    double min, max, step, defaultPlain;
    bool automatable;
  } expected[] = {
      {kFicControl_Linear, "Gain", -60, 60, 0.1, 0.0, true},
      {kFicControl_List, "Mode", 0, 2, 1, 1, true},
      {kFicControl_Discrete, "Switch", 0, 1, 1, 0, true},
      {kFicControl_List, "Flag", 0, 1, 1, 1, false},
      {kFicControl_Linear, "OUT:Level", -144, 24, 0.1, -144, true},
  };
  // clang-format on
  for (int i = 0; i < kNumTestParams; ++i) {
    SCOPED_TRACE(expected[i].name);
    ASSERT_TRUE(instance->GetControlInfo(kControlOf[i], &info));
    // The index is added to the character code at the end of the ID: parameter 0 has ' ld ' and
    // parameter 1 has ' ld!', as '!' follows the space.
    EXPECT_EQ(info.fID, static_cast<OSType>(' ld ' + i));
    EXPECT_STREQ(info.fName, expected[i].name);
    EXPECT_EQ(info.fKind, expected[i].kind);
    EXPECT_EQ(info.fMin, expected[i].min);
    EXPECT_EQ(info.fMax, expected[i].max);
    EXPECT_DOUBLE_EQ(info.fStep, expected[i].step);
    double plain = 0.0;
    // The host keeps the default in control units. It has to be converted before it can be
    // compared with a plain value such as -144, and the tolerance covers that conversion.
    instance->GetProcess()->ControlValueToPlain(kControlOf[i], info.fDefaultValue, &plain);
    EXPECT_NEAR(plain, expected[i].defaultPlain, 1e-6);
    EXPECT_EQ(info.fAutomatable, expected[i].automatable);
  }
  // Control 3 is Mode and control 5 is Flag, the two list controls.
  EXPECT_EQ(instance->GetControlEntries(3), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(instance->GetControlEntries(5), (std::vector<std::string>{"off", "on"}));

  EXPECT_EQ(mPlug->mResets, 1);
  EXPECT_EQ(mPlug->mResetRate, 48000.0);
  EXPECT_EQ(mPlug->GetBlockSize(), 512) << "the host's largest block";
  EXPECT_EQ(mPlug->GetNPresets(), 1) << "the slots without state are dropped";
  EXPECT_EQ(mPlug->mHostIdentified, 1);
  EXPECT_EQ(instance->GetMidiNodeName(), "TestPlug Midi");
}

TEST_F(Hosted, ParameterOfNoKindGetsNoControl) {
  // Has to be set before Make, because the plug-in is built there. The extra parameter gets index
  // kNumTestParams, just past those that have controls.
  gTestPlugConfig.noneKindParam = true;
  DigiHostInstance* instance = Make();
  EXPECT_EQ(instance->GetNumControls(), kNumTestParams + 1);
  // Taking the events also empties the queue, so what set-up sent cannot be mistaken for an answer
  // to the calls below.
  instance->TakeEvents();
  mPlug->InformHostOfParamChange(kNumTestParams, 0.0);
  mPlug->BeginInformHostOfParamChange(kNumTestParams);
  EXPECT_TRUE(instance->TakeEvents().empty()) << "a parameter past the controls sends nothing";
}

TEST_F(Hosted, ParameterChangeReachesTheHostAndComesBackAtOnce) {
  DigiHostInstance* instance = Make();
  instance->TakeEvents();
  // Drops changes recorded during set-up, so the count of two further down belongs to this test's
  // own calls.
  mPlug->mChanges.clear();

  // The value is written to the parameter first, since that is what the host gets: -3.5 arrives
  // although 0.123 is passed along.
  mPlug->GetParam(kGain)->mValue = -3.5;
  mPlug->InformHostOfParamChange(kGain, 0.123);  // the value argument is not used
  mPlug->GetParam(kMode)->mValue = 2.0;
  mPlug->InformHostOfParamChange(kMode, 0.0);

  std::vector<DigiControlEvent> events = instance->TakeEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].fIndex, 2);
  // Events carry control units, so the expected plain value is converted for the same control and
  // the two can be compared exactly.
  EXPECT_EQ(events[0].fValue, ControlValueOf(instance, 2, -3.5));
  EXPECT_EQ(events[1].fIndex, 3);
  EXPECT_EQ(events[1].fValue, ControlValueOf(instance, 3, 2.0));
  EXPECT_NEAR(instance->GetControlPlain(2), -3.5, 1e-6);

  ASSERT_EQ(mPlug->mChanges.size(), 2u) << "the host reported both controls back";
  EXPECT_EQ(mPlug->mChanges[0].idx, kGain);
  // The report runs on the thread that called InformHostOfParamChange and is already recorded when
  // the call has returned. Code that informs the host must expect its parameter to be set again
  // within that call.
  EXPECT_EQ(mPlug->mChanges[0].thread, std::this_thread::get_id()) << "on the caller's thread";
  EXPECT_NEAR(mPlug->GetParam(kGain)->mValue, -3.5, 1e-6);
  EXPECT_EQ(mPlug->GetParam(kMode)->mValue, 2.0);
}

TEST_F(Hosted, ProgramChangeTouchesSetsAndReleasesEveryControlInOrder) {
  DigiHostInstance* instance = Make();
  instance->TakeEvents();
  mPlug->InformHostOfProgramChange();
  std::vector<DigiControlEvent> events = instance->TakeEvents();
  // Three events for each of five parameters make 15. Parameter 2, for example, has events 6, 7
  // and 8, all for control 4. The master bypass is not among them.
  ASSERT_EQ(events.size(), 3u * kNumTestParams);
  for (int i = 0; i < kNumTestParams; ++i) {
    EXPECT_EQ(events[3 * i].fKind, DigiControlEvent::kTouch);
    EXPECT_EQ(events[3 * i + 1].fKind, DigiControlEvent::kSet);
    EXPECT_EQ(events[3 * i + 2].fKind, DigiControlEvent::kRelease);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(events[3 * i + k].fIndex, i + 2);
  }
}

TEST_F(Hosted, HostControlChangeSetsTheParameterClampedIntoItsRange) {
  DigiHostInstance* instance = Make();
  // Make may already have recorded changes; without this the count of one below would not hold.
  mPlug->mChanges.clear();
  ASSERT_TRUE(instance->SetControlPlain(2, 12.5));
  EXPECT_NEAR(mPlug->GetParam(kGain)->mValue, 12.5, 1e-6);
  ASSERT_EQ(mPlug->mChanges.size(), 1u);
  EXPECT_EQ(mPlug->mChanges[0].idx, kGain);

  ASSERT_TRUE(instance->SetControlPlain(3, 1.0));
  EXPECT_EQ(mPlug->GetParam(kMode)->mValue, 1.0);

  // A parameter whose range shrank after its control was made keeps to its own range.
  mPlug->GetParam(kGain)->mMax = 10.0;
  ASSERT_TRUE(instance->SetControl(2, kControlValueMax));
  EXPECT_EQ(mPlug->GetParam(kGain)->mValue, 10.0);
}

TEST_F(Hosted, MasterBypassStaysWithTheHostAndBypassesTheBlock) {
  DigiHostInstance* instance = Make();
  mPlug->mChanges.clear();
  // Gives the processing a visible effect, so a copied block can be told from a processed one by
  // its level.
  instance->SetControlPlain(2, 20.0);  // +20 dB
  mPlug->mChanges.clear();

  // The on/off control is switched on with the largest control value and off with 0.
  ASSERT_TRUE(instance->SetControl(1, kControlValueMax));
  EXPECT_TRUE(instance->GetProcess()->IsBypassed());
  EXPECT_TRUE(mPlug->mChanges.empty()) << "the master bypass never reaches SetParameter";

  std::vector<float> l(256, 0.5f), r(256, -0.25f), ol(256), orr(256);
  const float* in[] = {l.data(), r.data()};
  float* out[] = {ol.data(), orr.data()};
  DirectMidiPacket packet{};
  packet.fStatus = 0x90;
  // Queued while the bypass is on, to show that a bypassed block passes no MIDI to the plug-in.
  instance->QueueMidi(packet);
  instance->Render(in, out, 256);
  EXPECT_EQ(mPlug->mBlocks, 0);
  EXPECT_EQ(ol[100], 0.5f);
  EXPECT_EQ(orr[100], -0.25f);
  EXPECT_TRUE(mPlug->mMidi.empty()) << "buffered MIDI is not read while bypassed";

  ASSERT_TRUE(instance->SetControl(1, 0));
  instance->Render(in, out, 256);
  EXPECT_EQ(mPlug->mBlocks, 1);
  // 0.5 times ten: the gain set before the bypass is still in force when processing resumes.
  EXPECT_NEAR(ol[100], 5.0f, 1e-4);
}

TEST_F(Hosted, RenderedAudioPassesThroughEveryChannelConfiguration) {
  for (OSType type : {'EFN1', 'EFN2', 'EFN3', 'EFN4', 'EFN5'}) {
    DigiHostInstance* instance = Make(type);
    const int n = instance->GetNumInputs();
    std::vector<std::vector<float>> in(static_cast<size_t>(n), std::vector<float>(300));
    std::vector<std::vector<float>> out(static_cast<size_t>(n), std::vector<float>(300));
    std::vector<const float*> ins;
    std::vector<float*> outs;
    for (int c = 0; c < n; ++c) {
      // Each channel gets its own frequency, so swapped or doubled channels would fail the
      // comparison.
      for (int s = 0; s < 300; ++s) in[c][s] = std::sin(0.01f * s * (c + 1));
      ins.push_back(in[c].data());
      outs.push_back(out[c].data());
    }
    instance->Render(ins.data(), outs.data(), 300);
    EXPECT_EQ(mPlug->mConnectedIn, n);
    EXPECT_EQ(mPlug->mConnectedOut, n);
    // Exact equality is possible because Gain is still at its 0 dB default.
    for (int c = 0; c < n; ++c) EXPECT_EQ(out[c], in[c]) << "channel " << c << " of " << n;
    // Each pass frees its instance before the next channel configuration is made.
    mEngine.FreeInstance(instance);
  }
}

TEST_F(Hosted, MidiPacketsReachThePlugInAndAreDropped) {
  DigiHostInstance* instance = Make('EFN1');
  DirectMidiPacket a{};
  a.fSampleOffset = 7;
  a.fStatus = 0x90;
  a.fData1 = 60;
  a.fData2 = 100;
  // Differs from the first packet in offset and status only, and the order of arrival is checked
  // by the status bytes 0x90 and 0x80.
  DirectMidiPacket b = a;
  b.fSampleOffset = 9;
  b.fStatus = 0x80;
  instance->QueueMidi(a);
  instance->QueueMidi(b);
  std::vector<float> in(64), out(64);
  const float* ins[] = {in.data()};
  float* outs[] = {out.data()};
  instance->Render(ins, outs, 64);
  ASSERT_EQ(mPlug->mMidi.size(), 2u);
  EXPECT_EQ(mPlug->mMidi[0].mOffset, 7);
  EXPECT_EQ(mPlug->mMidi[0].mStatus, 0x90);
  EXPECT_EQ(mPlug->mMidi[0].mData1, 60);
  EXPECT_EQ(mPlug->mMidi[0].mData2, 100);
  EXPECT_EQ(mPlug->mMidi[1].mStatus, 0x80);
  // A second block without new packets must leave the count at two.
  instance->Render(ins, outs, 64);
  EXPECT_EQ(mPlug->mMidi.size(), 2u) << "packets are handed over once";
}

TEST_F(Hosted, HostTimeComesFromTheTransportThroughTheMidiClient) {
  DigiHostInstance* instance = Make('EFN1', 48000, 256);
  // Makes the plug-in ask for the time while it processes, so mTime, mTempo and mSamplePos are
  // current only after a Render.
  mPlug->mQueryTime = true;
  mEngine.SetTempo(90.0);
  mEngine.SetMeter(3, 4);
  mEngine.Locate(96000);  // 2 s at 90 bpm: 3 quarters
  std::vector<float> in(256), out(256);
  const float* ins[] = {in.data()};
  float* outs[] = {out.data()};

  // The transport stands, yet location, tempo and meter are all reported; only the running flag is
  // false.
  instance->Render(ins, outs, 256);
  EXPECT_FALSE(mPlug->mTime.mTransportIsRunning);
  EXPECT_EQ(mPlug->mTime.mSamplePos, 96000.0);
  EXPECT_DOUBLE_EQ(mPlug->mTime.mPPQPos, 3.0) << "stopped: the stopped-transport location";
  EXPECT_EQ(mPlug->mTime.mTempo, 90.0);
  EXPECT_EQ(mPlug->mTime.mNumerator, 3);
  EXPECT_EQ(mPlug->mTime.mDenominator, 4);
  EXPECT_EQ(mPlug->mTime.mLastBar, 0.0);
  EXPECT_EQ(mPlug->mTime.mCycleStart, 0.0);
  EXPECT_EQ(mPlug->mTime.mCycleEnd, 0.0);
  EXPECT_FALSE(mPlug->mTime.mTransportLoopEnabled);
  EXPECT_EQ(mPlug->mTempo, 90.0);

  mEngine.Play();
  instance->Render(ins, outs, 256);
  EXPECT_TRUE(mPlug->mTime.mTransportIsRunning);
  // The first playing block starts at the located 96000. The second one sees 96000 + 256.
  instance->Render(ins, outs, 256);
  EXPECT_EQ(mPlug->mTime.mSamplePos, 96256.0) << "the transport advanced by one block";
  EXPECT_EQ(mPlug->mSamplePos, 96256);

  // The cast comes before the shift, as shifting a 32-bit int by 32 is undefined.
  mEngine.Locate((int64_t(1) << 32) + 5);
  instance->Render(ins, outs, 256);
  EXPECT_EQ(mPlug->mSamplePos, 5) << "the sample position is the location's low 32 bits";
}

TEST_F(Hosted, HostVersionIsTakenFromTheHostVersionWord) {
  // Set before Make, because the host is identified during set-up and the answer is then kept.
  mEngine.SetHostVersion(0x0A05);
  Make();
  EXPECT_EQ(mPlug->GetHost(), HOST_PROTOOLS);
  // The high byte is 10 and the low byte 5: 10 x 0xA000 is 0x64000 and 5 x 16 is 0x50.
  EXPECT_EQ(mPlug->GetHostVersion(), 0x64050) << "10 x 0xA000 | 5 x 16";
  mEngine.SetHostVersion(0x0B00);
  mPlug->GetHost();
  EXPECT_EQ(mPlug->GetHostVersion(), 0x64050) << "once identified the host is not asked again";
}

TEST_F(Hosted, MidiRegistrationTriesVersionsDownwardsAndKeepsTheFirstThatWorks) {
  // Registrations above version 3 fail, so a client exists only if the process goes on to lower
  // versions after a failure. The count of one shows that it stops at the first success.
  mEngine.SetHighestMidiVersion(3);
  DigiHostInstance* instance = Make();
  EXPECT_TRUE(instance->HasMidiClient());
  EXPECT_EQ(mEngine.GetNumMidiClients(), 1);
  mEngine.FreeInstance(instance);
  EXPECT_EQ(mEngine.GetNumMidiClients(), 0) << "the process frees its client";
}

TEST_F(Hosted, WithoutMidiClientTimeQueriesGiveTheirNoClientAnswers) {
  // A failed registration may still write something into the client variable. The process has to
  // go by the result of the call, not by what was written, or it would later use and free a client
  // it never got.
  for (bool failureWritesClient : {false, true}) {
    SCOPED_TRACE(failureWritesClient ? "failed registrations write a client" : "failed registrations write nothing");
    // No version is accepted, so every registration attempt fails.
    mEngine.SetHighestMidiVersion(0);
    mEngine.SetFailedMidiRegistrationWritesClient(failureWritesClient);
    DigiHostInstance* instance = Make();
    EXPECT_FALSE(instance->HasMidiClient());
    mPlug->mQueryTime = true;
    mEngine.Play();
    std::vector<float> in(32), out(32);
    // Both channels share one buffer, which is enough as no sample is checked here.
    const float* ins[] = {in.data(), in.data()};
    float* outs[] = {out.data(), out.data()};
    DirectMidiPacket packet{};
    instance->QueueMidi(packet);
    instance->Render(ins, outs, 32);
    // Without a client the two kinds of query differ: the time structure keeps its 120 and -1,
    // while the separate tempo and position queries answer 0.
    EXPECT_FALSE(mPlug->mTime.mTransportIsRunning) << "the caller's presets stay";
    EXPECT_EQ(mPlug->mTime.mTempo, 120.0);
    EXPECT_EQ(mPlug->mTime.mPPQPos, -1.0);
    EXPECT_EQ(mPlug->mSamplePos, 0);
    EXPECT_EQ(mPlug->mTempo, 0.0);
    EXPECT_TRUE(mPlug->mMidi.empty());
    mEngine.FreeInstance(instance);  // frees no client it does not have
    // The engine outlives the instance, so the transport is stopped again for the second pass.
    mEngine.Stop();
  }
}

TEST_F(Hosted, AutomatableAndChosenControlsAndLatency) {
  DigiHostInstance* instance = Make();
  IFicProcess* process = instance->GetProcess();
  // -1 is neither of the two answers, so an untouched variable can be told from one set to 0.
  short automatable = -1;
  EXPECT_EQ(process->IsControlAutomatable(1, &automatable), noErr);
  EXPECT_EQ(automatable, 1);
  EXPECT_EQ(process->IsControlAutomatable(2, &automatable), noErr);
  EXPECT_EQ(automatable, 1);
  EXPECT_EQ(process->IsControlAutomatable(5, &automatable), noErr);
  EXPECT_EQ(automatable, 0) << "\"Flag\" is not automatable";
  // Valid controls are 1 to 6. Tried here are 0, the first index past the end (7) and a negative
  // one; each must return an error and leave the output variable alone.
  for (long missing : {0L, static_cast<long>(kNumTestParams + 2), -3L}) {
    automatable = -1;
    EXPECT_NE(process->IsControlAutomatable(missing, &automatable), noErr) << "control " << missing;
    EXPECT_EQ(automatable, -1);
  }
  long chosen = -1;
  EXPECT_EQ(process->ChooseControl(Point{10, 10}, &chosen), noErr);
  EXPECT_EQ(chosen, 0) << "no parameter was clicked";
  long delay = -1;
  EXPECT_EQ(process->GetDelaySamplesLong(&delay), noErr);
  EXPECT_EQ(delay, 0);
}

TEST_F(Hosted, ChosenControlIsTheLastClickedParameterOnce) {
  // Set before Make, so that the plug-in is built with its graphics attached.
  gTestPlugConfig.attachGraphics = true;
  DigiHostInstance* instance = Make();
  IFicProcess* process = instance->GetProcess();
  auto* graphics = static_cast<TestGraphics*>(mPlug->GetGraphics());
  ASSERT_NE(graphics, nullptr);
  struct Case {
    int clicked;  // -1: no parameter
    // Clicked parameters come back as control indices: kGain gives 2. No click gives 0, which is
    // not a control.
    long expected;
  } cases[] = {{kGain, 2}, {kLevel, 2 + kLevel}, {-1, 0}};
  for (const Case& c : cases) {
    graphics->ClickForAutomation(c.clicked);
    long chosen = -1;
    EXPECT_EQ(process->ChooseControl(Point{10, 10}, &chosen), noErr);
    EXPECT_EQ(chosen, c.expected) << "parameter " << c.clicked << " clicked last";
    chosen = -1;
    // The first call uses the click up, so asking again without a new click has to give 0.
    process->ChooseControl(Point{10, 10}, &chosen);
    EXPECT_EQ(chosen, 0) << "a click is reported once";
  }
}

TEST_F(Hosted, SetParameterIgnoresControlsWithoutParameter) {
  Make();
  mPlug->mChanges.clear();
  // 0 is no control, 1 is the master bypass and 7 lies just past the last parameter. All of them
  // have to be ignored silently.
  for (int index : {0, 1, kNumTestParams + 2, -1, 1000}) mPlug->SetParameter(index);
  EXPECT_TRUE(mPlug->mChanges.empty());
  mPlug->SetParameter(2);
  ASSERT_EQ(mPlug->mChanges.size(), 1u);
  EXPECT_EQ(mPlug->mChanges[0].idx, 0) << "control 2 is parameter 0";
}

TEST_F(Hosted, IdleAndDirtyStateReachThePlugIn) {
  DigiHostInstance* instance = Make();
  instance->Idle();
  EXPECT_EQ(mPlug->mIdles, 1);
  // Only the difference is checked, so changes counted earlier do not matter.
  const long changes = instance->GetNumChanges();
  mPlug->DirtyPTCompareState();
  EXPECT_EQ(instance->GetNumChanges(), changes + 1);
}

TEST_F(Hosted, FreeingTheInstanceDeletesThePlugIn) {
  DigiHostInstance* instance = Make();
  // The counter is global and goes on counting over instances, so its value is taken just before
  // the free.
  const int destroyed = gPlugsDestroyed;
  mEngine.FreeInstance(instance);
  EXPECT_EQ(gPlugsDestroyed, destroyed + 1);
  // The instance goes first and the bundle second; after that the engine has no plug-in to return.
  mEngine.UnloadBundle();
  EXPECT_EQ(mEngine.GetPlugIn(), nullptr);
}

TEST_F(Hosted, OutputParameterWrittenFromTheRenderThreadComesBackThere) {
  DigiHostInstance* instance = Make('EFN1', 48000, 256);
  instance->SetAutomationWrite(true);
  // The control is touched here and never released, which keeps automation writing active through
  // all four blocks. The touch is itself an event, so the queue is emptied afterwards.
  mPlug->BeginInformHostOfParamChange(kLevel);
  instance->TakeEvents();
  mPlug->mChanges.clear();
  // The interval equals the block length, so each block writes the level once and four blocks give
  // four events.
  mPlug->mWriteLevelEvery = 256;
  std::vector<float> in(256), out(256);
  const float* ins[] = {in.data()};
  float* outs[] = {out.data()};
  for (int b = 0; b < 4; ++b) instance->Render(ins, outs, 256);

  std::vector<DigiControlEvent> events = instance->TakeEvents();
  ASSERT_EQ(events.size(), 4u);
  for (const DigiControlEvent& e : events) {
    EXPECT_EQ(e.fIndex, kLevel + 2);
    EXPECT_TRUE(e.fOnRenderThread);
    EXPECT_TRUE(e.fAutomation) << "written into automation while touched";
  }
  // The four writes have raised Level from its default of -144 to -142.
  EXPECT_NEAR(events.back().fPlain, -142.0, 1e-6);
  ASSERT_EQ(mPlug->mChanges.size(), 4u);
  for (const ParamChange& c : mPlug->mChanges) {
    EXPECT_EQ(c.idx, kLevel);
    EXPECT_EQ(c.thread, mEngine.GetRenderThreadId()) << "reported back on the render thread";
    EXPECT_TRUE(c.inAudio) << "inside the audio callback, under the plug-in mutex it already holds";
  }
  EXPECT_NEAR(mPlug->GetParam(kLevel)->mValue, -142.0, 1e-6);
}

TEST_F(Hosted, LinearControlsGiveStepValuesBackExactly) {
  DigiHostInstance* instance = Make();
  // These are whole steps of 0.1 from the minimum: -3.5 is step 565 and 12.5 is step 725. All of
  // them are exact in binary, so strict equality can be asked for.
  for (double v : {-3.5, 12.5, 0.0, -60.0, 60.0, -0.5}) {
    ASSERT_TRUE(instance->SetControlPlain(2, v));
    EXPECT_EQ(mPlug->GetParam(kGain)->mValue, v) << "a value on the control's steps";
  }
  ASSERT_TRUE(instance->SetControlPlain(2, 59.9));
  // 59.9 has no exact binary form, so this comparison allows a difference in the last bits.
  EXPECT_DOUBLE_EQ(mPlug->GetParam(kGain)->mValue, 59.9);
  // Between the steps a value keeps the control's resolution.
  ASSERT_TRUE(instance->SetControlPlain(2, -3.537));
  EXPECT_NEAR(mPlug->GetParam(kGain)->mValue, -3.537, 1e-7);
  // The value is not pulled to a step; rounding to 0.1 would have given -3.5.
  EXPECT_NE(mPlug->GetParam(kGain)->mValue, -3.5);
}

TEST_F(Hosted, AutomationPointsAreAppliedWhenPlaybackReachesThem) {
  DigiHostInstance* instance = Make('EFN1', 48000, 256);
  // The later point is added first: playback goes by sample position, not by the order of adding.
  instance->AddAutomationPoint(2, 600, 6.0);
  instance->AddAutomationPoint(2, 100, -6.0);
  std::vector<float> in(256), out(256);
  const float* ins[] = {in.data()};
  float* outs[] = {out.data()};

  instance->Render(ins, outs, 256);
  EXPECT_EQ(mPlug->GetParam(kGain)->mValue, 0.0) << "nothing is read while the transport stands";
  mEngine.Play();
  instance->Render(ins, outs, 256);  // 0 to 255
  // The point at 100 lies in this block, and its value is in place once the block is rendered.
  EXPECT_EQ(mPlug->GetParam(kGain)->mValue, -6.0);
  instance->Render(ins, outs, 256);  // 256 to 511
  // No point lies between 256 and 511, so the last value is held without a ramp towards the next
  // one.
  EXPECT_EQ(mPlug->GetParam(kGain)->mValue, -6.0);
  instance->Render(ins, outs, 256);  // 512 to 767
  // The point at 600 falls in this third playing block.
  EXPECT_EQ(mPlug->GetParam(kGain)->mValue, 6.0);
}
