// The state chunk: one chunk with the plug-in ID, the library's header and the serialised state.
#include <cstring>

#include "HostedFixture.h"

namespace {

// Copies the four bytes out rather than casting the pointer, because reading an int32_t through a
// byte buffer would break the aliasing rules. The offset is not checked, so callers keep offset +
// 4 within the chunk; tests assert that the save succeeded before they read words.
int32_t Word(const std::vector<unsigned char>& chunk, size_t offset) {
  int32_t w;
  std::memcpy(&w, chunk.data() + offset, sizeof(w));
  return w;
}

void SetWord(std::vector<unsigned char>* chunk, size_t offset, int32_t w) {
  std::memcpy(chunk->data() + offset, &w, sizeof(w));
}

// State begins at byte 56, behind the header, with one double per parameter in enum order: kLevel
// (4) is read from 56 + 32 = 88.
double StateValue(const std::vector<unsigned char>& chunk, int i) {
  double v;
  std::memcpy(&v, chunk.data() + 56 + 8 * i, sizeof(v));
  return v;
}

// Five parameters of 8 bytes make 40, so a whole chunk is 56 + 40 = 96 bytes.
const int kStateBytes = kNumTestParams * 8;

}  // namespace

TEST_F(Hosted, OneChunkWithThePlugInID) {
  DigiHostInstance* instance = Make();
  IFicProcess* process = instance->GetProcess();
  long count = 0;
  EXPECT_EQ(process->GetNumChunks(&count), noErr);
  EXPECT_EQ(count, 1);
  OSType id = 0;
  EXPECT_EQ(process->GetIndexedChunkID(1, &id), noErr);
  EXPECT_EQ(id, static_cast<OSType>('QV17'));
  // Indices count from 1, so 0 and 2 lie on either side of the one valid index. Clearing id first
  // makes a refused call that still wrote an ID show up.
  for (long index : {0L, 2L}) {
    id = 0;
    EXPECT_EQ(process->GetIndexedChunkID(index, &id), kFicChunkErr) << "chunk index " << index;
    EXPECT_EQ(id, 0u);
  }
  long size = 0;
  EXPECT_EQ(process->GetChunkSize('QV17', &size), noErr);
  EXPECT_EQ(size, 56 + kStateBytes);
  EXPECT_EQ(process->GetChunkSize('XXXX', &size), kFicChunkErr);
}

TEST_F(Hosted, SavedChunkHoldsTheLibraryHeaderAndTheParameterValues) {
  DigiHostInstance* instance = Make('EFN3');
  // Control indices run two ahead of parameter indices: control 2 sets kGain and control 3 sets
  // kMode.
  instance->SetControlPlain(2, -3.5);
  instance->SetControlPlain(3, 2.0);
  std::vector<unsigned char> chunk;
  ASSERT_EQ(instance->SaveChunk(&chunk), noErr);
  ASSERT_EQ(chunk.size(), 56u + kStateBytes);
  EXPECT_EQ(Word(chunk, 0), 56 + kStateBytes);
  EXPECT_EQ(Word(chunk, 4), 1) << "the group's version";
  EXPECT_EQ(static_cast<OSType>(Word(chunk, 8)), static_cast<OSType>('QVSN'));
  EXPECT_EQ(static_cast<OSType>(Word(chunk, 12)), static_cast<OSType>('QV17'));
  EXPECT_EQ(static_cast<OSType>(Word(chunk, 16)), static_cast<OSType>('EFN3'));
  EXPECT_EQ(static_cast<OSType>(Word(chunk, 20)), static_cast<OSType>('QV17'));
  EXPECT_EQ(Word(chunk, 24), 0);
  // Compared exactly, because the chunk must carry the plug-in's own doubles unrounded. The
  // tolerance below is for the gain that was set through the host's control.
  for (int i = 0; i < kNumTestParams; ++i) EXPECT_EQ(StateValue(chunk, i), mPlug->GetParam(i)->mValue) << i;
  EXPECT_NEAR(StateValue(chunk, kGain), -3.5, 1e-6);
  EXPECT_EQ(StateValue(chunk, kMode), 2.0);

  // Every call serialises afresh; a foreign ID leaves the block alone.
  std::vector<unsigned char> block(chunk.size(), 0xAB);
  EXPECT_EQ(instance->GetProcess()->GetChunk('XXXX', reinterpret_cast<SFicPlugInChunk*>(block.data())), kFicChunkErr);
}

TEST_F(Hosted, RestoredChunkSetsEveryParameterAndPushesEveryControl) {
  DigiHostInstance* a = Make();
  a->SetControlPlain(2, 7.5);
  a->SetControlPlain(4, 1.0);
  std::vector<unsigned char> chunk;
  ASSERT_EQ(a->SaveChunk(&chunk), noErr);

  // The checks from here on read the second instance's plug-in through mPlug, so a match with the
  // chunk cannot come from the first one's settings.
  DigiHostInstance* b = Make();
  // Drops what creating the instance queued, so that the events counted below are those of the
  // restore alone.
  b->TakeEvents();
  mPlug->mChanges.clear();
  const long changes = b->GetNumChanges();
  ASSERT_EQ(b->RestoreChunk(chunk), noErr);
  for (int i = 0; i < kNumTestParams; ++i) EXPECT_NEAR(mPlug->GetParam(i)->mValue, StateValue(chunk, i), 1e-6) << i;

  std::vector<DigiControlEvent> events = b->TakeEvents();
  // One event per parameter in index order, although just two of the five were moved before
  // saving: a restore pushes unchanged controls too.
  ASSERT_EQ(events.size(), static_cast<size_t>(kNumTestParams));
  for (int i = 0; i < kNumTestParams; ++i) EXPECT_EQ(events[i].fIndex, i + 2);
  EXPECT_NEAR(b->GetControlPlain(2), 7.5, 1e-6);
  // The whole restore counts as a single change, not as one per parameter.
  EXPECT_EQ(b->GetNumChanges(), changes + 1);

  bool equal = false;
  ASSERT_EQ(b->CompareChunk(chunk, &equal), noErr);
  EXPECT_TRUE(equal);
  b->SetControlPlain(2, 7.6);
  ASSERT_EQ(b->CompareChunk(chunk, &equal), noErr);
  EXPECT_FALSE(equal) << "a parameter moved by 0.1";
}

TEST_F(Hosted, CompareToleratesLessThan1e5) {
  DigiHostInstance* instance = Make();
  std::vector<unsigned char> chunk;
  ASSERT_EQ(instance->SaveChunk(&chunk), noErr);
  // The two values straddle the tolerance of 1e-5: a difference of 0.000001 is below it, 0.00002
  // is above.
  double v = 0.000001;  // against a gain of 0.0
  std::memcpy(chunk.data() + 56, &v, sizeof(v));
  bool equal = false;
  ASSERT_EQ(instance->CompareChunk(chunk, &equal), noErr);
  EXPECT_TRUE(equal);
  v = 0.00002;
  std::memcpy(chunk.data() + 56, &v, sizeof(v));
  ASSERT_EQ(instance->CompareChunk(chunk, &equal), noErr);
  EXPECT_FALSE(equal);
}

TEST_F(Hosted, ChunksThatCannotHoldTheStateAreRefusedAndChangeNothing) {
  DigiHostInstance* instance = Make();
  instance->SetControlPlain(2, 4.0);
  std::vector<unsigned char> good;
  ASSERT_EQ(instance->SaveChunk(&good), noErr);

  // clang-format off
  struct Case {
    const char* what;
    // What the chunk claims as its size; the vector itself keeps its 96 bytes in every case.
    int sizeWord;
    int offset;      // a header word to spoil, or -1
    int32_t spoiled;
  } cases[] = {
      {"size word below the header", 40, -1, 0},
      {"size word 0", 0, -1, 0},
      {"negative size word", -1000, -1, 0},
      {"state one double short", 56 + kStateBytes - 8, -1, 0},
      {"state of one byte", 57, -1, 0},
      {"size word past the bytes held", 56 + kStateBytes + 4096, -1, 0},
      {"foreign chunk ID", 56 + kStateBytes, 20, 'XXXX'},
      {"foreign plug-in ID", 56 + kStateBytes, 12, 'XXXX'},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> bad(good);
    // Every parameter gets a value unlike the current one, so that even a partly applied restore
    // would move the gain from 4.0 or leave an entry in mChanges.
    for (int i = 0; i < kNumTestParams; ++i) {
      double v = -50.0;
      std::memcpy(bad.data() + 56 + 8 * i, &v, sizeof(v));
    }
    SetWord(&bad, 0, c.sizeWord);
    if (c.offset >= 0) SetWord(&bad, static_cast<size_t>(c.offset), c.spoiled);
    instance->TakeEvents();
    mPlug->mChanges.clear();
    const long changes = instance->GetNumChanges();

    EXPECT_EQ(instance->RestoreChunk(bad), kFicChunkErr);
    EXPECT_NEAR(mPlug->GetParam(kGain)->mValue, 4.0, 1e-6) << "the setting is kept";
    EXPECT_TRUE(mPlug->mChanges.empty());
    EXPECT_TRUE(instance->TakeEvents().empty()) << "no control was pushed";
    EXPECT_EQ(instance->GetNumChanges(), changes);

    // Starts as true so that a refused comparison that still wrote a result of false would be
    // noticed.
    bool equal = true;
    EXPECT_EQ(instance->CompareChunk(bad, &equal), kFicChunkErr);
    EXPECT_TRUE(equal) << "nothing compared";
  }
}

TEST_F(Hosted, LongerStateRestoresTheParametersItCovers) {
  DigiHostInstance* instance = Make();
  std::vector<unsigned char> chunk;
  ASSERT_EQ(instance->SaveChunk(&chunk), noErr);
  double v = 9.0;
  std::memcpy(chunk.data() + 56, &v, sizeof(v));
  // Two more doubles of zeros make 112 bytes. The size word has to grow with them, or the chunk
  // would still claim 96 and the longer state would go untested.
  chunk.resize(chunk.size() + 16, 0);
  SetWord(&chunk, 0, static_cast<int32_t>(chunk.size()));
  EXPECT_EQ(instance->RestoreChunk(chunk), noErr);
  EXPECT_NEAR(mPlug->GetParam(kGain)->mValue, 9.0, 1e-6);
}

// Called as the library would for a chunk the host got from elsewhere: whatever its size
// word claims, the plug-in reads its own state and no more.
TEST_F(Hosted, RestoreReadsNoMoreThanThePlugInsOwnState) {
  // SetChunk is called on the process directly, with a bare pointer. RestoreChunk is given the
  // vector, whose length it can compare, and refuses a size word past the bytes held, so it could
  // not bring this case to the plug-in.
  DigiHostInstance* instance = Make();
  std::vector<unsigned char> chunk;
  ASSERT_EQ(instance->SaveChunk(&chunk), noErr);
  double v = 9.0;
  std::memcpy(chunk.data() + 56, &v, sizeof(v));
  // Claims 1,073,741,824 bytes where 96 exist; a reader that followed the word would run far off
  // the end of the vector.
  SetWord(&chunk, 0, 1 << 30);
  auto* c = reinterpret_cast<SFicPlugInChunk*>(chunk.data());
  EXPECT_EQ(instance->GetProcess()->SetChunk('QV17', c), noErr);
  EXPECT_NEAR(mPlug->GetParam(kGain)->mValue, 9.0, 1e-6);
  Boolean equal = 0;
  EXPECT_EQ(instance->GetProcess()->CompareActiveChunk(c, &equal), noErr);
  EXPECT_TRUE(equal);
}
