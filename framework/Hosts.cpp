/*
 * Matches a host application's name against a table of lower-case texts to get its id, and builds
 * local time stamps that carry their offset from UTC. CurrentTime only supplies the present moment
 * and a static buffer; FormatTimeStamp does the work. Trace discards its arguments.
 */
#include "Hosts.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

struct HostName {
  const char* text;
  int id;
};

// Order decides overlapping names ("cubase" before "nuendo", "logic" before "digital").
// clang-format off
const HostName kHostNames[] = {
    {"cubase", HOST_CUBASE},
    {"reaper", HOST_REAPER},
    {"nuendo", HOST_NUENDO},
    {"cakewalk", HOST_SONAR},
    {"samplitude", HOST_SAMPLITUDE},
    {"fruity", HOST_FL},
    {"live", HOST_ABLETONLIVE},
    {"melodyne", HOST_MELODYNE},
    {"vstmanlib", HOST_VSTSCANNER},
    {"aulab", HOST_AULAB},
    {"garageband", HOST_GARAGEBAND},
    {"forte", HOST_FORTE},
    {"chainer", HOST_CHAINER},
    {"audition", HOST_AUDITION},
    {"orion", HOST_ORION},
    {"sawstudio", HOST_SAWSTUDIO},
    {"logic", HOST_LOGIC},
    {"digital", HOST_DIGITALPERFORMER},
    {"audiomulch", HOST_AUDIOMULCH},
    {"presonus", HOST_STUDIOONE},
    {"vst3plugintesthost", HOST_VST3TESTHOST},
    {"protools", HOST_PROTOOLS},
    {"ardour", HOST_ARDOUR},
    {"standalone", HOST_STANDALONE},
    {"wavelab", HOST_WAVELAB},
    {"reason", HOST_REASON},
    {"gwvst", HOST_GWVST},
};
// clang-format on

const int kHostNameBufferSize = 256;

}  // namespace

void ToLower(char* out, const char* in) {
  while (*in) *out++ = static_cast<char>(std::tolower(static_cast<unsigned char>(*in++)));
  *out = '\0';
}

int LookUpHost(const char* hostName) {
  if (!hostName) return HOST_UNKNOWN;
  // Longer names are cut to the buffer: every known text is far shorter.
  char bounded[kHostNameBufferSize];
  std::snprintf(bounded, sizeof(bounded), "%s", hostName);
  char lower[kHostNameBufferSize];
  ToLower(lower, bounded);
  // The first hit in table order wins, wherever the text sits in the name. An empty name contains
  // none of the texts and ends as HOST_UNKNOWN.
  for (const HostName& h : kHostNames) {
    if (std::strstr(lower, h.text)) return h.id;
  }
  return HOST_UNKNOWN;
}

const char* CurrentTime() {
  static char sTimeStamp[32];
  FormatTimeStamp(std::time(nullptr), sTimeStamp);
  return sTimeStamp;
}

void FormatTimeStamp(time_t when, char* out) {
  struct tm local;
  struct tm utc;
  localtime_r(&when, &local);
  gmtime_r(&when, &utc);

  char text[32];
  std::strftime(text, sizeof(text), "%Y%m%d %H:%M ", &local);

  // Minutes between the two clock readings, still ignoring the date: local 01:30 against UTC 23:30
  // gives 90 - 1410 = -1320.
  int offset = (local.tm_hour * 60 + local.tm_min) - (utc.tm_hour * 60 + utc.tm_min);
  if (local.tm_yday != utc.tm_yday) {
    int dayDiff = local.tm_yday - utc.tm_yday;
    if (dayDiff == 1 || dayDiff == -1) {
      // One day apart shifts the difference by a whole day: the -1320 above becomes 120, printed
      // as "+0200".
      offset += 1440 * dayDiff;
    } else if (dayDiff > 1) {
      offset -= 1440;  // local is still in the old year
    } else {
      offset += 1440;  // local is already in the new year
    }
  }
  int absOffset = offset < 0 ? -offset : offset;
  size_t len = std::strlen(text);
  // The sign is printed apart from the digits, so the division works on a non-negative number:
  // -210 gives "-0330".
  std::snprintf(text + len, sizeof(text) - len, "%s%02d%02d", offset < 0 ? "-" : "+", absOffset / 60, absOffset % 60);
  // Copies the full 32 bytes, not just the 20 characters of the stamp, so a shorter out would be
  // overrun.
  std::memcpy(out, text, sizeof(text));
}

void Trace(const char*, int, const char*, ...) {}
