#pragma once
// Host identification, time stamps and the logging entry.
#include <ctime>

enum EHost {
  kHostNotIdentified = -1,
  HOST_UNKNOWN = 0,
  HOST_REAPER = 1,
  HOST_PROTOOLS = 2,
  HOST_CUBASE = 3,
  HOST_NUENDO = 4,
  HOST_SONAR = 5,
  HOST_FL = 7,
  HOST_SAMPLITUDE = 8,
  HOST_ABLETONLIVE = 9,
  HOST_MELODYNE = 12,
  HOST_VSTSCANNER = 13,
  HOST_AULAB = 14,
  HOST_FORTE = 15,
  HOST_CHAINER = 16,
  HOST_AUDITION = 17,
  HOST_ORION = 18,
  HOST_SAWSTUDIO = 20,
  HOST_LOGIC = 21,
  HOST_GARAGEBAND = 22,
  HOST_DIGITALPERFORMER = 23,
  HOST_STANDALONE = 24,
  HOST_AUDIOMULCH = 25,
  HOST_STUDIOONE = 26,
  HOST_VST3TESTHOST = 27,
  HOST_ARDOUR = 28,
  HOST_WAVELAB = 29,
  HOST_REASON = 30,
  HOST_GWVST = 31,
};

// Host id of a host application's name: the first known text the lower-cased name contains.
int LookUpHost(const char* hostName);

// Lower-cases in into out byte by byte; out holds strlen(in) + 1 bytes.
void ToLower(char* out, const char* in);

// "YYYYMMDD HH:MM +HHMM" in local time with its offset from UTC, in a static buffer that
// the next call overwrites.
const char* CurrentTime();
// The same stamp for a given time into out, which holds 32 bytes.
void FormatTimeStamp(time_t when, char* out);

// The framework's logging entry. It writes nothing anywhere.
void Trace(const char* function, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

#define TRACE_ARGS __FUNCTION__, __LINE__
