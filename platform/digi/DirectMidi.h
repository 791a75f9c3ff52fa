#pragma once
// The host's direct-MIDI client: a MIDI node, the receive buffers the host fills before each
// block, and the host's transport time.
#include <cstdint>

#include "FicTypes.h"

class CProcess;

// One received MIDI event, 16 bytes.
struct DirectMidiPacket {
  int32_t fSampleOffset;  // in the block
  int32_t fReserved;
  uint8_t fStatus;
  uint8_t fData1;
  uint8_t fData2;
  uint8_t fReserved2[5];
};
static_assert(sizeof(DirectMidiPacket) == 16, "a direct-MIDI packet is 16 bytes");

struct DirectMidiPacketList {
  int32_t fCount;
  DirectMidiPacket* fPackets;
};

const int kDirectMidiMaxPacketLists = 8;

// A count, followed by that many packet lists.
struct DirectMidiReceiveBuffers {
  int32_t fCount;
  DirectMidiPacketList* fLists[kDirectMidiMaxPacketLists];
};

const int64_t kDirectMidiTicksPerQuarter = 960000;

// The host's client object. Its first word is the operation table, its second points to the
// receive buffers.
class DirectMidiClient {
 public:
  // Makes the client's MIDI node.
  virtual ComponentResult CreateNode(int32_t port, const char* name, int32_t isInput, int32_t flags) = 0;
  virtual void GetTempo(double* bpm) = 0;
  virtual void GetMeter(int32_t* numerator, int32_t* denominator) = 0;
  virtual void IsPlaying(Boolean* playing) = 0;
  virtual void GetStoppedSampleLocation(int64_t* location) = 0;
  virtual void GetCurrentSampleLocation(int64_t* location) = 0;
  virtual void GetTickPosition(int64_t location, int64_t* ticks) = 0;

  DirectMidiReceiveBuffers* fReceiveBuffers = nullptr;

 protected:
  virtual ~DirectMidiClient() {}
};

// Registers a client of the given interface version for a process; 0 and a client on success.
ComponentResult DirectMidi_RegisterClient(int32_t version, CProcess* process, void* refCon, DirectMidiClient** client);
void DirectMidi_FreeClient(DirectMidiClient* client);
