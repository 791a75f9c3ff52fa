// vexlora3-host: plays an audio file through the plug-in inside the simulated host and prints
// the readings of the active meter type as the editor shows them; with --editor, the editor is
// open in the host's window while the file plays, and the window is written as a picture.
#include <fcntl.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AnnouncedFrames.h"
#include "DigiHostEngine.h"
#include "IPlugProcess.h"
#include "PcmPieces.h"
#include "Vexlora3.h"
#include "Vexlora3Readings.h"
#include "WritesOver.h"

namespace {

const char* const kProgram = "vexlora3-host";
// The exit status of a run whose file ended before the frames its header announced.
const int kShortFile = 3;
const int kMaxBlock = 65536;
// Frames the file is read in at a time (rounded down to whole blocks, at least one).
const size_t kReadFrames = 16384;
// The host's event loop turns as often as the editor's frame timer fires: 30 times a second.
const int kEditorTicksPerSecond = 30;

struct Options {
  std::string file;
  std::string preset;
  bool hasPreset = false;
  std::vector<std::pair<std::string, std::string>> sets;
  int block = 512;
  std::string csv;
  std::string editor;
};

struct Failure {
  std::string message;
  int code;
};

void Usage(FILE* out) {
  std::fprintf(out,
               "usage: %s [--preset NAME] [--set NAME=VALUE]... [--block N] [--csv PATH] [--editor PATH.png] FILE\n"
               "  --preset NAME     a factory preset by its name\n"
               "  --set NAME=VALUE  a parameter by its name, as a plain value or display text\n"
               "  --block N         the block size (default 512)\n"
               "  --csv PATH        every OUT-parameter value sent to the host, with its block time:\n"
               "                    a host records a value a plug-in sends during a block at the\n"
               "                    time the block starts, in seconds from the start of the file\n"
               "  --editor PATH.png the editor open in the host's window while the file plays, its\n"
               "                    timer running 30 times per second of audio; the window as it\n"
               "                    shows at the end, written as a PNG picture\n"
               "  --version         the name, version and build, as the editor shows them\n"
               "A file of 1, 4, 5 or 6 channels is metered in the channel configurations that\n"
               "cover its channels unless --preset or --set chooses them; a note says when a\n"
               "configuration leaves some of the file's channels out or has inputs the file has\n"
               "no channel for, which read silence, naming them. Samples that are not numbers\n"
               "(NaN or infinite), and a file's doubles beyond a float's range, are metered as\n"
               "silence, and a note counts each.\n"
               "Exit status:\n"
               "  0  the readings printed\n"
               "  1  a refusal or a failure, said on stderr\n"
               "  2  a bad command line\n"
               "  3  the readings of the frames there printed, but the file ended before the\n"
               "     frames its header announced, or before the bytes of sound data it announced\n"
               "     (both counts said on stderr). The headers read for it: WAV, W64 and RF64\n"
               "     (samples of a fixed width, IMA and MS ADPCM, GSM 6.10), AIFF and AIFF-C\n"
               "     (samples of a fixed width, GSM 6.10, and IMA ADPCM's bytes), FLAC, and MP3\n"
               "     with a Xing or Info frame. Ogg and other MP3 files announce no length, nor\n"
               "     does a header whose writer did not know the length (sox, ffmpeg, lame,\n"
               "     opusdec, oggdec, GStreamer's wavenc, arecord, mplayer, mpv or espeak-ng\n"
               "     writing to a pipe); other containers, and a file read through a pipe, are\n"
               "     not checked.\n",
               kProgram);
}

bool ParseInt(const std::string& text, long* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (errno || *end) return false;
  *value = v;
  return true;
}

bool ParseNumber(const std::string& text, double* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (errno || *end || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

Options ParseArgs(int argc, char** argv) {
  Options options;
  auto needValue = [&](int& i) -> std::string {
    if (i + 1 >= argc) throw Failure{std::string(argv[i]) + " needs a value", 2};
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      std::exit(0);
    } else if (arg == "--version") {
      // As the editor's captions show them.
      std::printf("%s V%s Build: %s\n", kVexlora3Name, kVexlora3VersionText, kVexlora3BuildDate);
      std::exit(0);
    } else if (arg == "--preset") {
      options.preset = needValue(i);
      options.hasPreset = true;
    } else if (arg == "--set") {
      const std::string assignment = needValue(i);
      const size_t eq = assignment.find('=');
      if (eq == std::string::npos || eq == 0) throw Failure{"--set takes NAME=VALUE, not '" + assignment + "'", 2};
      options.sets.emplace_back(assignment.substr(0, eq), assignment.substr(eq + 1));
    } else if (arg == "--block") {
      const std::string text = needValue(i);
      long n = 0;
      if (!ParseInt(text, &n) || n < 1 || n > kMaxBlock) {
        throw Failure{"bad block size '" + text + "' (1 to " + std::to_string(kMaxBlock) + ")", 2};
      }
      options.block = static_cast<int>(n);
    } else if (arg == "--csv") {
      options.csv = needValue(i);
    } else if (arg == "--editor") {
      options.editor = needValue(i);
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw Failure{"unknown option " + arg, 2};
    } else if (options.file.empty()) {
      options.file = arg;
    } else {
      throw Failure{"only one FILE is played", 2};
    }
  }
  if (options.file.empty()) throw Failure{"no FILE given", 2};
  return options;
}

// Names as a list for a refusal: "a", "b", "c".
std::string Names(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "\"" : ", \"") + name + "\"";
  return list;
}

// The host control value for a text typed for a parameter's control.
double PlainValueFor(DigiHostInstance* instance, long index, const std::string& name, const std::string& text) {
  SFicControlInfo info;
  instance->GetControlInfo(index, &info);
  std::vector<std::string> entries;
  if (info.fKind == kFicControl_List) {
    entries = instance->GetControlEntries(index);
    for (size_t n = 0; n < entries.size(); ++n) {
      if (entries[n] == text) return static_cast<double>(n);
    }
  }
  double value = 0.0;
  if (!ParseNumber(text, &value)) {
    throw Failure{"bad value '" + text + "' for " + name + (entries.empty() ? "" : "; its entries: " + Names(entries)),
                  1};
  }
  if (value < info.fMin || value > info.fMax) {
    char range[96];
    std::snprintf(range, sizeof(range), "%g to %g", info.fMin, info.fMax);
    throw Failure{"value " + text + " for " + name + " is outside " + range, 1};
  }
  if (info.fKind != kFicControl_Linear && value != std::floor(value)) {
    throw Failure{"value " + text + " for " + name + " is not a whole number", 1};
  }
  return value;
}

// "OUT:" parameters are the plug-in's readings, which it writes itself.
bool IsOutParameter(const std::string& name) { return name.compare(0, 4, "OUT:") == 0; }

long ParameterControl(DigiHostInstance* instance, const std::string& name) {
  std::vector<std::string> settable;
  for (long index = PARAM_CONTROL_OFFSET; index <= instance->GetNumControls(); ++index) {
    const std::string control = instance->GetControlName(index);
    if (control == name) return index;
    if (!IsOutParameter(control)) settable.push_back(control);
  }
  throw Failure{"unknown parameter '" + name + "'; the parameters that can be set: " + Names(settable), 1};
}

void ApplyPreset(Vexlora3* plug, const std::string& name) {
  if (plug->RestoreFactoryPreset(name)) return;
  std::vector<std::string> names;
  for (int i = 0; i < plug->mFactoryPresetCount; ++i) names.push_back(plug->GetPresetName(i));
  throw Failure{"unknown factory preset '" + name + "'; the factory presets: " + Names(names), 1};
}

// The channel configurations that cover a file's channels, for both meter types.
struct ChannelChoice {
  int channels;
  int ebu;
  int rms;
};
const ChannelChoice kChannelChoices[] = {
    {1, EBU_CH_1_0, RMS_CH_LEFT},
    {4, EBU_CH_4_0, RMS_CH_4},
    {5, EBU_CH_4_1, RMS_CH_6},
    {6, EBU_CH_5_1, RMS_CH_6},
};

const char* const kEBUConfig = "EBU Channel Config";
const char* const kRMSConfig = "RMS Channel Config";

// Numbers as a list: "2", "1 and 3", "3, 4 and 5".
std::string List(const std::vector<int>& numbers) {
  std::string list;
  for (size_t i = 0; i < numbers.size(); ++i)
    list += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") + std::to_string(numbers[i]);
  return list;
}

// A mono file, or one of 4 to 6 channels, is metered as a whole (the default "Stereo" would
// average a silent second input into a mono file's level) unless the options choose a
// configuration; a note says which the active meter type uses, for those files and for any
// file whose channels that configuration does not all meter or that has inputs the file has no
// channel for (they read silence, and take an average down with them), naming the channels
// metered and both of those. It gives back the run of the file's channels that are metered.
rms::ChannelRun ChooseChannelConfigs(DigiHostInstance* instance, Vexlora3* plug, const Options& options, int channels) {
  const ChannelChoice* choice = nullptr;
  for (const ChannelChoice& c : kChannelChoices)
    if (c.channels == channels) choice = &c;
  bool chosenEBU = options.hasPreset;
  bool chosenRMS = options.hasPreset;
  for (const auto& set : options.sets) {
    chosenEBU = chosenEBU || set.first == kEBUConfig;
    chosenRMS = chosenRMS || set.first == kRMSConfig;
  }
  const long ebuControl = ParameterControl(instance, kEBUConfig);
  const long rmsControl = ParameterControl(instance, kRMSConfig);
  if (choice && !chosenEBU) instance->SetControlPlain(ebuControl, choice->ebu);
  if (choice && !chosenRMS) instance->SetControlPlain(rmsControl, choice->rms);

  const bool ebu = plug->mMeterType.Get() == METER_TYPE_EBU;
  const long control = ebu ? ebuControl : rmsControl;
  const std::vector<std::string> entries = instance->GetControlEntries(control);
  const size_t config = static_cast<size_t>(instance->GetControlPlain(control));
  // The inputs the configuration meters: a run of them, from the first on in every one but "Right".
  const rms::ChannelRun inputs =
      ebu ? rms::ChannelRun{0, config < static_cast<size_t>(ebu::kConfigCount) ? ebu::kChannelsUsed[config] : 0}
          : rms::SetOf(static_cast<int>(config));
  const int end = inputs.first + inputs.count;
  const int from = inputs.first < channels ? inputs.first : channels, to = end < channels ? end : channels;
  const rms::ChannelRun metered{from, to - from};
  std::vector<int> leftOut, silent;
  for (int c = 0; c < channels; ++c)
    if (c < from || c >= to) leftOut.push_back(c + 1);
  for (int c = inputs.first > channels ? inputs.first : channels; c < end; ++c) silent.push_back(c + 1);
  if (!choice && leftOut.empty() && silent.empty()) return metered;
  // Each clause names only the channels it is true of: those metered, those not, and the
  // inputs that read silence.
  std::vector<int> meteredChannels;
  for (int c = from; c < to; ++c) meteredChannels.push_back(c + 1);
  std::string clauses;
  auto clause = [&](const std::vector<int>& numbers, const char* what, const char* one, const char* many) {
    if (numbers.empty()) return;
    const bool several = numbers.size() > 1;
    clauses += std::string("; ") + what + (several ? "s " : " ") + List(numbers) + (several ? many : one);
  };
  clause(meteredChannels, "channel", " is metered", " are metered");
  clause(leftOut, "channel", " is not metered", " are not metered");
  clause(silent, "input", " is not in the file and reads silence", " are not in the file and read silence");
  const char* const name = config < entries.size() ? entries[config].c_str() : "?";
  const char* const chosen = (ebu ? chosenEBU : chosenRMS) ? ", as chosen" : "";
  std::fprintf(stderr, "%s: note: %s \"%s\" is used%s%s\n", kProgram, ebu ? kEBUConfig : kRMSConfig, name, chosen,
               clauses.c_str());
  return metered;
}

// A missing or unreadable file, or a folder, is refused in the runner's words, not the library's.
// The one open of the file: its header's own counts are read from it, and the library reads the
// sound from it (a FIFO waits here for its writer, as the library's own open would).
struct ReadableFile {
  explicit ReadableFile(const std::string& path) : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd < 0) throw Failure{"cannot read " + path + ": " + std::strerror(errno), 1};
    if (fstat(fd, &status) != 0) {
      const int error = errno;
      close(fd);
      throw Failure{"cannot read " + path + ": " + std::strerror(error), 1};
    }
    if (S_ISDIR(status.st_mode)) {
      close(fd);
      throw Failure{"cannot read " + path + ": " + std::strerror(EISDIR), 1};
    }
  }
  ~ReadableFile() { close(fd); }
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;
  int fd;
  struct stat status;
};

// Why a write just failed, when the system says.
std::string Reason() { return errno ? std::string(": ") + std::strerror(errno) : std::string(); }

// An output, open from before the file plays until the run writes it, so that the run writes the
// very file that was checked: nothing done to its name meanwhile (a link made there to the file
// played) reaches another file. One that cannot be opened is refused before the file plays. A file
// already there keeps its bytes until the run writes it; a file the runner made is removed again
// when the run ends without writing it, if its name still leads to it.
struct Output {
  Output(const char* option, const std::string& path) : option(option), path(path) {
    if (path.empty()) return;
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    made = fd >= 0;
    // A FIFO waits here for its reader, as the shell's > would.
    if (!made && errno == EEXIST) fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) throw Failure{"cannot write " + path + Reason(), 1};
    if (fstat(fd, &status) != 0) {
      const std::string reason = Reason();
      close(fd);
      if (made) unlink(path.c_str());
      throw Failure{"cannot write " + path + reason, 1};
    }
  }
  ~Output() {
    if (fd >= 0) close(fd);
    RemoveIfMade();
  }
  // Removes the file the runner made, unwritten, while its name leads to it. Safe in a signal
  // handler.
  void RemoveIfMade() const {
    struct stat there;
    if (made && !written && stat(path.c_str(), &there) == 0 && WritesOver(there, status)) unlink(path.c_str());
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Writes the output whole with write(FILE*), through its descriptor or through stdout; a file
  // there is emptied first.
  template <typename Writer>
  void Write(Writer write) {
    errno = 0;
    FILE* file = stdout;
    if (!throughStdout) {
      if (S_ISREG(status.st_mode) && ftruncate(fd, 0) != 0) throw Failure{"cannot write " + path + Reason(), 1};
      file = fdopen(fd, "w");
      if (!file) throw Failure{"cannot write " + path + Reason(), 1};
      fd = -1;  // closed with the stream
    }
    const bool whole = write(file) && std::fflush(file) == 0 && !std::ferror(file);
    if ((file != stdout && std::fclose(file) != 0) || !whole) throw Failure{"cannot write " + path + Reason(), 1};
    written = true;
  }

  const char* option;
  std::string path;
  int fd = -1;
  bool made = false;
  bool written = false;
  bool throughStdout = false;  // the file stdout writes: what goes there goes after the readings
  struct stat status {};
};

// Processor time the library's open of a file may take: a header takes a tiny part of it, and
// a damaged one that sends the library round for good (through a pipe, whose header cannot be
// read first, or in a fault not foreseen) is refused when it is spent. Waiting for a pipe's
// writer takes none.
const int kOpenSeconds = 5;

// The refusal said when that time is spent: made before the library is called, as a signal
// handler may only write it.
char gStuckWords[512];
size_t gStuckLength = 0;
// The outputs, whose files the runner made are removed then, as at any refusal.
const Output* gOutputs[2] = {};

void StuckInHeader(int) {
  if (write(STDERR_FILENO, gStuckWords, gStuckLength) < 0) {
  }
  for (const Output* output : gOutputs)
    if (output) output->RemoveIfMade();
  _exit(1);
}

// The bound on the library's open of path, from its making to its end.
struct OpenBound {
  explicit OpenBound(const std::string& path) {
    const int n = std::snprintf(gStuckWords, sizeof(gStuckWords),
                                "%s: cannot read %s: the library did not end its reading of the header in %d s "
                                "of processor time: a damaged chunk keeps it going round\n",
                                kProgram, path.c_str(), kOpenSeconds);
    gStuckLength = n < 0 ? 0 : static_cast<size_t>(n) < sizeof(gStuckWords) ? n : sizeof(gStuckWords) - 1;
    signal(SIGPROF, StuckInHeader);
    Arm(kOpenSeconds);
  }
  ~OpenBound() {
    Arm(0);
    signal(SIGPROF, SIG_DFL);
  }
  OpenBound(const OpenBound&) = delete;
  OpenBound& operator=(const OpenBound&) = delete;
  static void Arm(int seconds) {
    itimerval timer{};
    timer.it_value.tv_sec = seconds;
    setitimer(ITIMER_PROF, &timer, nullptr);
  }
};

// Why the library refused a file, in the runner's words where the library's are wrong or say
// little: a regular file that its MPEG decoder gives up on it calls a file that does not exist
// or a pipe.
std::string LibraryRefusal(bool regular) {
  const std::string words = sf_strerror(nullptr);
  const int code = sf_error(nullptr);
  if (code == SF_ERR_UNRECOGNISED_FORMAT) return "the library does not recognise it as a sound file";
  if (code == SF_ERR_SYSTEM) return words;
  if (regular && words.find("not a regular file") != std::string::npos)
    return "the library could not recognise or decode it";
  return "the library could not decode it: " + words;
}

// The sound of the file open at readable, read by the library. It takes a descriptor of the same
// open (sharing its offset, at the start: nothing has read it) and closes that descriptor itself,
// also when it refuses the file. A regular file's header is read first for what the library
// would never return from or would misread. Sound data that the library reads as none, where
// bytes follow its header, are read as a stream's samples from where they start (the descriptor's
// offset, where the library leaves it), or refused: a run never shows silence for sound unread.
SNDFILE* OpenSound(const ReadableFile& readable, const std::string& path, SF_INFO* format) {
  const bool regular = S_ISREG(readable.status.st_mode);
  if (regular) {
    const std::string fault = HeaderFault(readable.fd);
    if (!fault.empty()) throw Failure{"cannot read " + path + ": " + fault, 1};
  }
  auto open = [&](SF_INFO* info) {
    const int fd = fcntl(readable.fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) throw Failure{"cannot read " + path + ": " + std::strerror(errno), 1};
    const OpenBound bound(path);
    SNDFILE* file = sf_open_fd(fd, SFM_READ, info, SF_TRUE);
    if (!file) throw Failure{"cannot read " + path + ": " + LibraryRefusal(regular), 1};
    return file;
  };
  SNDFILE* file = open(format);
  if (format->frames != 0) return file;
  auto unread = [&](const std::string& bytes) {
    sf_close(file);
    return Failure{
        "cannot read " + path + ": the library reads no sound from it, though " + bytes + " follow its header", 1};
  };
  if (!regular) {
    // A pipe's bytes are the library's to read: one more after its header is sound it did not read.
    char byte;
    ssize_t got;
    while ((got = read(readable.fd, &byte, 1)) < 0 && errno == EINTR) {
    }
    if (got > 0) throw unread("bytes");
    return file;
  }
  const off_t at = lseek(readable.fd, 0, SEEK_CUR);
  const uint64_t size = static_cast<uint64_t>(readable.status.st_size);
  if (at < 0 || static_cast<uint64_t>(at) >= size) return file;  // a file that holds nothing
  const sf_count_t frames = StreamedFrames(readable.fd, *format, static_cast<uint64_t>(at));
  if (frames == 0) throw unread(std::to_string(size - static_cast<uint64_t>(at)) + " bytes");
  // The same samples from the same bytes, as the library reads a file of samples alone.
  const bool swap = sf_command(file, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE;
  const int cpu = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? SF_ENDIAN_LITTLE : SF_ENDIAN_BIG;
  SF_INFO raw{};
  raw.samplerate = format->samplerate;
  raw.channels = format->channels;
  const int other = cpu == SF_ENDIAN_LITTLE ? SF_ENDIAN_BIG : SF_ENDIAN_LITTLE;
  raw.format = SF_FORMAT_RAW | (format->format & SF_FORMAT_SUBMASK) | (swap ? other : cpu);
  sf_close(file);
  // The library takes a descriptor's offset for where a file within a file starts.
  if (lseek(readable.fd, 0, SEEK_SET) != 0) throw Failure{"cannot read " + path + ": " + std::strerror(errno), 1};
  file = open(&raw);
  sf_count_t start = at;
  // Setting the start does not move the reading there; a seek to the first frame does.
  if (sf_command(file, SFC_SET_RAW_START_OFFSET, &start, sizeof(start)) != 0 || sf_seek(file, 0, SEEK_SET) != 0) {
    const std::string words = sf_strerror(file);
    sf_close(file);
    throw Failure{"cannot read " + path + ": " + words, 1};
  }
  raw.frames = frames;
  *format = raw;
  return file;
}

// An output that is the file played, or the other output, would replace it: refused before the
// file plays, by the files open (a link, a hard link, or any spelling of the path is the file it
// leads to). An output that is the file stdout writes goes through stdout, after the readings,
// which an open of its own would write over: the CSV; the picture would be mixed with the
// readings and is refused, as is an output on the file stderr writes, where the notes go.
void CheckOutputsApart(const Options& options, const ReadableFile& readable, Output& csv, Output& editor) {
  struct stat out, err;
  const bool outThere = fstat(STDOUT_FILENO, &out) == 0, errThere = fstat(STDERR_FILENO, &err) == 0;
  for (Output* o : {&csv, &editor}) {
    if (o->fd < 0) continue;
    const std::string output = std::string(o->option) + " " + o->path;
    const char* const what = o == &csv ? "the CSV" : "the picture";
    if (WritesOver(o->status, readable.status))
      throw Failure{output + " is the file played (" + options.file + "); an output never writes over it", 1};
    o->throughStdout = outThere && WritesOver(o->status, out);
    if (o->throughStdout && o == &editor)
      throw Failure{
          output + " is the runner's stdout, where the readings are printed; " + what + " would be mixed with them", 1};
    if (!o->throughStdout && errThere && WritesOver(o->status, err))
      throw Failure{
          output + " is the runner's stderr, where its notes are written; " + what + " would be mixed with them", 1};
  }
  if (csv.fd >= 0 && editor.fd >= 0 && WritesOver(csv.status, editor.status)) {
    throw Failure{
        "--csv " + options.csv + " and --editor " + options.editor + " are one file; each output needs its own", 1};
  }
}

// count frames of Channels interleaved samples into the channels' buffers from frame at on.
template <int Channels>
void Deinterleave(const float* from, float** in, int at, int count) {
  for (int c = 0; c < Channels; ++c) {
    float* to = in[c] + at;
    for (int s = 0; s < count; ++s) to[s] = from[s * Channels + c];
  }
}

// The samples of the run's channels that are no number, counted apart from those that a float
// cannot hold: a file's doubles of such a size reach the plug-in as infinite floats.
struct NotNumberCounts {
  long long notNumbers = 0;  // NaN or infinite in the file
  long long outOfRange = 0;  // finite in the file, beyond a float's range
  double largest = 0.0;      // the largest magnitude of those
};

// Adds to counts those in count frames of channels interleaved (all bits of a float's exponent
// set), told apart by the file's own doubles where there are any. Every channel first, in one
// pass the compiler vectorizes; the run's alone only where that finds any.
void NotNumbers(const float* frames, const double* doubles, sf_count_t count, int channels, rms::ChannelRun run,
                NotNumberCounts& counts) {
  auto broken = [](float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    return (bits & 0x7F800000u) == 0x7F800000u;
  };
  const size_t samples = static_cast<size_t>(count) * static_cast<size_t>(channels);
  uint32_t all = 0;  // a piece holds fewer than 2^32 samples
  for (size_t i = 0; i < samples; ++i) all += broken(frames[i]);
  if (all == 0) return;
  if (!doubles && run.first == 0 && run.count == channels) {
    counts.notNumbers += all;
    return;
  }
  for (sf_count_t s = 0; s < count; ++s)
    for (int c = run.first; c < run.first + run.count; ++c) {
      const size_t i = static_cast<size_t>(s * channels + c);
      if (!broken(frames[i])) continue;
      if (doubles && std::isfinite(doubles[i])) {
        ++counts.outOfRange;
        counts.largest = std::fmax(counts.largest, std::fabs(doubles[i]));
      } else {
        ++counts.notNumbers;
      }
    }
}

// A magnitude beyond a float's range in the fewest digits that still read as beyond it, so that
// one just beyond is not shown as the bound. The range ends half a float's last step above its
// largest value: from there on a double rounds to infinity.
std::string BeyondAFloat(double magnitude) {
  const double kBeyond = 0x1.ffffffp127;
  char text[32];
  for (int digits = 3;; ++digits) {
    std::snprintf(text, sizeof(text), "%.*g", digits, magnitude);
    if (digits >= 17 || std::strtod(text, nullptr) >= kBeyond) return text;
  }
}

// The EBU integrators keep the newest blocks above the gate, about an hour of them: in a longer
// programme the oldest have given way, and "IL" and "LRA" cover only its last hour or so, unlike
// the RMS meter's "IL". A note says so, with the minutes above the gate each covers and those of
// the whole file, counted in the steps of its window's blocks.
void NoteBlocksLetGo(const EBUMM6& meter, double rate) {
  std::string spans;
  auto span = [&](const char* reading, long long stored, int capacity, const RMS_MS& window) {
    if (stored <= capacity) return;
    const double minutes = WindowRuns::BlockStep(window.mWindowSamples, window.mUpdateRatio) / rate / 60.0;
    char text[96];
    if (spans.empty()) {
      std::snprintf(text, sizeof(text), "%s covers only the last %.1f of the file's %.1f", reading, capacity * minutes,
                    stored * minutes);
    } else {
      std::snprintf(text, sizeof(text), ", %s only the last %.1f of %.1f", reading, capacity * minutes,
                    stored * minutes);
    }
    spans += text;
  };
  span("IL", BlocksStored(meter.mIntegrated), meter.mIntegrated.mCapacity, meter.mMomentary);
  span("LRA", BlocksStored(meter.mRange), meter.mRange.mCapacity, meter.mShortTerm);
  if (spans.empty()) return;
  std::fprintf(stderr, "%s: note: the EBU meter keeps the newest %d blocks above the gate: %s minutes above the gate\n",
               kProgram, meter.mIntegrated.mCapacity, spans.c_str());
}

struct SentValue {
  double seconds;
  std::string name;
  double value;
};

int Run(const Options& options) {
  const ReadableFile readable(options.file);
  Output csvOut("--csv", options.csv), editorOut("--editor", options.editor);
  gOutputs[0] = &csvOut;
  gOutputs[1] = &editorOut;
  CheckOutputsApart(options, readable, csvOut, editorOut);
  SF_INFO format{};
  SNDFILE* file = OpenSound(readable, options.file, &format);
  struct Closer {
    SNDFILE* f;
    ~Closer() { sf_close(f); }
  } closer{file};
  const int channels = format.channels;
  const Announced announced = AnnouncedFrames(readable.fd, format);

  DigiHostEngine engine;
  std::string error;
  if (!engine.LoadBundle(SFicBundleEntries{NewMachOPlugIn, CloseMachOPlugIn, FicGetPlugIn}, &error)) {
    throw Failure{error, 1};
  }
  OSType typeID = 0;
  for (const SFicEffectTypeInfo& type : engine.GetEffectTypes()) {
    if (type.fNumInputs == channels && type.fNumOutputs == channels) typeID = type.fTypeID;
  }
  if (!typeID) {
    throw Failure{options.file + " has " + std::to_string(channels) + " channels; the plug-in takes 1, 2, 4, 5 or 6",
                  1};
  }
  DigiHostInstance* instance = engine.CreateInstance(typeID, format.samplerate, options.block, &error);
  if (!instance) throw Failure{options.file + ": " + error, 1};
  IPlugProcess* process = static_cast<IPlugProcess*>(instance->GetMidiRefCon());
  Vexlora3* plug = process ? dynamic_cast<Vexlora3*>(process->GetPlug()) : nullptr;
  if (!plug) throw Failure{"the plug-in instance is not reachable", 1};

  if (options.hasPreset) ApplyPreset(plug, options.preset);
  for (const auto& set : options.sets) {
    const long index = ParameterControl(instance, set.first);
    if (IsOutParameter(set.first)) throw Failure{set.first + " is a reading the plug-in writes; it cannot be set", 1};
    instance->SetControlPlain(index, PlainValueFor(instance, index, set.first, set.second));
  }
  const rms::ChannelRun metered = ChooseChannelConfigs(instance, plug, options, channels);
  if (!options.editor.empty()) {
    if (!instance->OpenEditor(&error)) throw Failure{"the editor cannot be shown: " + error, 1};
    // A scale set before the first opening has the editor open once more at its size.
    engine.RunEventLoop(1);
  }

  if (!options.csv.empty()) {
    if (plug->mWriteAutomation.Get() == 0) {
      std::fprintf(stderr, "%s: note: WriteAutomationData is 0, so the plug-in sends no OUT values\n", kProgram);
    }
    if (options.block > plug->mAutomationPeriod) {
      std::fprintf(stderr,
                   "%s: note: blocks of %d samples are longer than the %g ms (%d samples) between OUT values: "
                   "several values share one block time\n",
                   kProgram, options.block, plug->mAutomationPeriodMs, plug->mAutomationPeriod);
    }
  }
  instance->TakeEvents();

  // Play the file with the transport running, block by block. The file is read a piece of many
  // blocks at a time: one call into the library and the system per piece, not per block.
  const size_t block = static_cast<size_t>(options.block);
  const size_t pieceFrames = block * (kReadFrames > block ? kReadFrames / block : 1);
  std::vector<float> interleaved(pieceFrames * static_cast<size_t>(channels));
  PcmPieces pieces(file, format);
  sf_count_t pieceHas = 0;    // frames in the piece
  sf_count_t pieceTaken = 0;  // of them handed on
  sf_count_t framesRead = 0;
  NotNumberCounts notNumbers;
  bool fileEnded = false;
  auto read = [&](float** in, int maxFrames) {
    int n = 0;
    while (n < maxFrames) {
      if (pieceTaken == pieceHas) {
        if (fileEnded) break;
        pieceHas = pieces.Read(interleaved.data(), static_cast<sf_count_t>(pieceFrames));
        pieceTaken = 0;
        if (pieceHas <= 0) {
          pieceHas = 0;
          fileEnded = true;
          break;
        }
        framesRead += pieceHas;
        // The plug-in meters a sample that is no number as silence: such samples are counted
        // here for a note. Those converted from 16- and 24-bit PCM are all numbers.
        if (!pieces.Direct()) NotNumbers(interleaved.data(), pieces.Doubles(), pieceHas, channels, metered, notNumbers);
      }
      const sf_count_t left = pieceHas - pieceTaken;
      const int take = left < maxFrames - n ? static_cast<int>(left) : maxFrames - n;
      const float* from = interleaved.data() + pieceTaken * channels;
      // The usual layouts with their channel count known to the compiler.
      switch (channels) {
        case 1:
          std::memcpy(in[0] + n, from, sizeof(float) * static_cast<size_t>(take));
          break;
        case 2:
          Deinterleave<2>(from, in, n, take);
          break;
        case 6:
          Deinterleave<6>(from, in, n, take);
          break;
        default:
          for (int c = 0; c < channels; ++c)
            for (int s = 0; s < take; ++s) in[c][n + s] = from[s * channels + c];
      }
      pieceTaken += take;
      n += take;
    }
    return n;
  };
  std::vector<SentValue> sent;
  auto collect = [&] {
    std::vector<DigiControlEvent> events = instance->TakeEvents();
    if (options.csv.empty()) return;
    for (const DigiControlEvent& e : events) {
      if (e.fKind != DigiControlEvent::kSet) continue;
      const std::string name = instance->GetControlName(e.fIndex);
      if (!IsOutParameter(name)) continue;
      sent.push_back({static_cast<double>(e.fSamplePos) / format.samplerate, name, e.fPlain});
    }
  };
  engine.Locate(0);
  engine.Play();
  if (options.editor.empty()) {
    // On the host's render thread as a host bounces a track.
    instance->Play(
        options.block, [&](float** in, int, int maxFrames) { return read(in, maxFrames); }, collect);
  } else {
    // The blocks between two of the editor's ticks handed to the render thread together, the
    // host's event loop turning on this thread, the editor's, after the block in which a tick
    // falls, in step with the audio.
    const long tick = format.samplerate / kEditorTicksPerSecond > 0 ? format.samplerate / kEditorTicksPerSecond : 1;
    long sinceTick = 0;
    int frames = 0;
    int turns = 0;
    auto source = [&](float** in, int, int maxFrames) { return frames = read(in, maxFrames); };
    auto pause = [&] {
      collect();
      for (sinceTick += frames; sinceTick >= tick; sinceTick -= tick) ++turns;
      return turns > 0;
    };
    while (instance->PlayPart(options.block, source, pause)) {
      engine.RunEventLoop(turns);
      turns = 0;
    }
  }
  engine.Stop();
  {
    // The file has ended: what is still in the true-peak filters reaches the readings, as the
    // silence after it would, and so the EBU meter's true-peak holds and bars (the RMS meter's
    // hold sample peaks, which silence leaves alone). Nothing else moves.
    WDL_MutexLock lock(plug->GetMutex());
    if (plug->mMeterType.Get() == METER_TYPE_EBU) {
      plug->mEBUMeter->DrainTruePeak(plug->mEBUChannelConfig.Get());
    } else {
      for (ISPD_ITU& detector : plug->mRMSMeter->mTruePeak) detector.Drain();
    }
  }
  if (!options.editor.empty()) {
    // The editor's next tick shows the file's end as the next blocks would: the readouts take
    // the drained peaks, and the bars show a file shorter than their refresh period.
    plug->mBarsDue = true;
    plug->mReadoutsDue = true;
    engine.RunEventLoop(1);
  }

  // The readings of the active meter type as the editor shows them, named as their OUT parameters.
  const ShownReadings shown = ReadActiveShown(*plug);
  for (int i = 0; i < shown.count; ++i) {
    const ShownReading& r = shown.items[i];
    char text[20];
    FormatShown(r, text, sizeof(text));
    std::printf("%s %s %s\n", plug->GetParam(r.param)->GetNameForHost(), text, r.unit);
  }

  // While the outputs are written, a reader that quits has the write fail, said so, not the
  // runner end without a word.
  signal(SIGPIPE, SIG_IGN);
  if (!options.editor.empty()) {
    const MacWindowPixels* pixels = instance->GetEditorPixels();
    editorOut.Write([&](FILE* file) { return pixels && pixels->WritePNG(file); });
  }
  if (!options.csv.empty()) {
    csvOut.Write([&](FILE* file) {
      std::fprintf(file, "block time,parameter,value\n");
      for (const SentValue& v : sent) std::fprintf(file, "%.6f,%s,%.6f\n", v.seconds, v.name.c_str(), v.value);
      return true;
    });
  }
  signal(SIGPIPE, SIG_DFL);

  if (notNumbers.notNumbers > 0) {
    const bool one = notNumbers.notNumbers == 1;
    std::fprintf(stderr, "%s: note: %lld %s (NaN or infinite) %s metered as silence\n", kProgram, notNumbers.notNumbers,
                 one ? "sample that is not a number" : "samples that are not numbers", one ? "was" : "were");
  }
  if (notNumbers.outOfRange > 0) {
    const bool one = notNumbers.outOfRange == 1;
    std::fprintf(stderr, "%s: note: %lld %s out of a float's range (%s %s) %s metered as silence\n", kProgram,
                 notNumbers.outOfRange, one ? "sample" : "samples",
                 one ? "above 3.4e38 in magnitude:" : "magnitudes above 3.4e38, as large as",
                 BeyondAFloat(notNumbers.largest).c_str(), one ? "was" : "were");
  }
  if (plug->mMeterType.Get() == METER_TYPE_EBU) NoteBlocksLetGo(*plug->mEBUMeter, format.samplerate);
  if (framesRead < announced.frames) {
    std::fprintf(stderr, "%s: %s ended after %lld frames; its header announced %lld\n", kProgram, options.file.c_str(),
                 static_cast<long long>(framesRead), static_cast<long long>(announced.frames));
    return kShortFile;
  }
  if (announced.dataBytesThere < announced.dataBytes) {
    std::fprintf(stderr, "%s: %s ended after %llu bytes of sound data; its header announced %llu\n", kProgram,
                 options.file.c_str(), static_cast<unsigned long long>(announced.dataBytesThere),
                 static_cast<unsigned long long>(announced.dataBytes));
    return kShortFile;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(ParseArgs(argc, argv));
  } catch (const Failure& failure) {
    std::fprintf(stderr, "%s: %s\n", kProgram, failure.message.c_str());
    if (failure.code == 2) std::fprintf(stderr, "try '%s --help'\n", kProgram);
    return failure.code;
  }
}
