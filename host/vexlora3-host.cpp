// vexlora3-host: plays an audio file through the plug-in inside the simulated host and prints
// the readings of the active meter type as the editor shows them; with --editor, the editor is
// open in the host's window while the file plays, and the window is written as a picture.
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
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
               "A file of 1, 4, 5 or 6 channels is metered in the channel configurations that\n"
               "cover its channels unless --preset or --set chooses them; a note says when a\n"
               "configuration leaves some of the file's channels out, naming them and the\n"
               "inputs the file has no channel for, which read silence. Samples that are not\n"
               "numbers (NaN or infinite) are metered as silence, and a note counts them.\n"
               "Exit status:\n"
               "  0  the readings printed\n"
               "  1  a refusal or a failure, said on stderr\n"
               "  2  a bad command line\n"
               "  3  the readings of the frames there printed, but the file ended before the\n"
               "     frames its header announced, or before the bytes of sound data it announced\n"
               "     (both counts said on stderr). The headers read for it: WAV, W64 and RF64\n"
               "     (samples of a fixed width, IMA and MS ADPCM, GSM 6.10), AIFF and AIFF-C\n"
               "     (samples of a fixed width, GSM 6.10), FLAC, and MP3 with a Xing or Info\n"
               "     frame. Ogg and other MP3 files announce no length, nor does a header whose\n"
               "     writer did not know the length (sox or ffmpeg writing to a pipe); other\n"
               "     containers are not checked.\n",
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

// The host control value for a text typed for a parameter's control.
double PlainValueFor(DigiHostInstance* instance, long index, const std::string& name, const std::string& text) {
  SFicControlInfo info;
  instance->GetControlInfo(index, &info);
  if (info.fKind == kFicControl_List) {
    const std::vector<std::string> entries = instance->GetControlEntries(index);
    for (size_t n = 0; n < entries.size(); ++n) {
      if (entries[n] == text) return static_cast<double>(n);
    }
  }
  double value = 0.0;
  if (!ParseNumber(text, &value)) throw Failure{"bad value '" + text + "' for " + name, 1};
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

long ParameterControl(DigiHostInstance* instance, const std::string& name) {
  for (long index = PARAM_CONTROL_OFFSET; index <= instance->GetNumControls(); ++index) {
    if (instance->GetControlName(index) == name) return index;
  }
  throw Failure{"unknown parameter '" + name + "'", 1};
}

// "OUT:" parameters are the plug-in's readings, which it writes itself.
bool IsOutParameter(const std::string& name) { return name.compare(0, 4, "OUT:") == 0; }

void ApplyPreset(Vexlora3* plug, const std::string& name) {
  const int factoryPresets =
      plug->mFactoryPresetCount < plug->GetNPresets() ? plug->mFactoryPresetCount : plug->GetNPresets();
  for (int i = 0; i < factoryPresets; ++i) {
    if (name == plug->GetPresetName(i)) {
      // As the editor's preset menu restores a factory preset.
      IPlugBase::ParamChanges changes(plug);
      plug->RestorePreset(i, true);
      plug->InformHostOfProgramChange();
      plug->DirtyParameters();
      return;
    }
  }
  throw Failure{"unknown factory preset '" + name + "'", 1};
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
// file whose channels that configuration does not all meter, and which channels it leaves out
// and which of its inputs the file has no channel for. It gives back the run of the file's
// channels that are metered.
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
  const bool covered = inputs.first == 0 && inputs.count >= channels;
  if (!choice && covered) return metered;
  std::vector<int> leftOut, silent;
  for (int c = 0; c < channels; ++c)
    if (c < from || c >= to) leftOut.push_back(c + 1);
  for (int c = inputs.first > channels ? inputs.first : channels; c < end; ++c) silent.push_back(c + 1);
  std::string more;
  if (!leftOut.empty()) {
    more += (leftOut.size() > 1 ? "; channels " : "; channel ") + List(leftOut) +
            (leftOut.size() > 1 ? " are not metered" : " is not metered");
  }
  if (!silent.empty()) {
    more += (silent.size() > 1 ? "; inputs " : "; input ") + List(silent) +
            (silent.size() > 1 ? " are not in the file and read silence" : " is not in the file and reads silence");
  }
  std::fprintf(stderr, "%s: note: the file's %d %s metered as %s \"%s\"%s%s\n", kProgram, channels,
               channels == 1 ? "channel is" : "channels are", ebu ? kEBUConfig : kRMSConfig,
               config < entries.size() ? entries[config].c_str() : "?",
               (ebu ? chosenEBU : chosenRMS) ? ", as chosen" : "", more.c_str());
  return metered;
}

// A missing or unreadable file, or a folder, is refused in the runner's words, not the library's.
// The file stays open for its header's own counts.
struct ReadableFile {
  explicit ReadableFile(const std::string& path) : fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    if (fd < 0) throw Failure{"cannot read " + path + ": " + std::strerror(errno), 1};
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
      close(fd);
      throw Failure{"cannot read " + path + ": " + std::strerror(EISDIR), 1};
    }
  }
  ~ReadableFile() { close(fd); }
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;
  int fd;
};

// An output that cannot be written is refused before the file plays. Nothing is left where
// nothing was, and a file already there keeps its bytes until the run writes it.
void CheckWritable(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    close(fd);
    unlink(path.c_str());
    return;
  }
  if (errno == EEXIST) fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw Failure{"cannot write " + path + ": " + std::strerror(errno), 1};
  close(fd);
}

// Why a write just failed, when the system says.
std::string Reason() { return errno ? std::string(": ") + std::strerror(errno) : std::string(); }

// count frames of Channels interleaved samples into the channels' buffers from frame at on.
template <int Channels>
void Deinterleave(const float* from, float** in, int at, int count) {
  for (int c = 0; c < Channels; ++c) {
    float* to = in[c] + at;
    for (int s = 0; s < count; ++s) to[s] = from[s * Channels + c];
  }
}

// The samples of the run's channels in count frames of channels interleaved that are no number
// (all bits of the exponent set). Every channel first, in one pass the compiler vectorizes; the
// run's alone only where that finds any.
long long NotNumbers(const float* frames, sf_count_t count, int channels, rms::ChannelRun run) {
  auto broken = [](float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    return (bits & 0x7F800000u) == 0x7F800000u;
  };
  const size_t samples = static_cast<size_t>(count) * static_cast<size_t>(channels);
  uint32_t all = 0;  // a piece holds fewer than 2^32 samples
  for (size_t i = 0; i < samples; ++i) all += broken(frames[i]);
  if (all == 0 || (run.first == 0 && run.count == channels)) return all;
  long long inRun = 0;
  for (sf_count_t s = 0; s < count; ++s)
    for (int c = run.first; c < run.first + run.count; ++c) inRun += broken(frames[s * channels + c]);
  return inRun;
}

struct SentValue {
  double seconds;
  std::string name;
  double value;
};

int Run(const Options& options) {
  const ReadableFile readable(options.file);
  if (!options.csv.empty()) CheckWritable(options.csv);
  if (!options.editor.empty()) CheckWritable(options.editor);
  SF_INFO format{};
  SNDFILE* file = sf_open(options.file.c_str(), SFM_READ, &format);
  if (!file) throw Failure{"cannot read " + options.file + ": " + sf_strerror(nullptr), 1};
  struct Closer {
    SNDFILE* f;
    ~Closer() { sf_close(f); }
  } closer{file};
  const int channels = format.channels;
  const sf_count_t announced = AnnouncedFrames(readable.fd, format);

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
  long long notNumbers = 0;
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
        if (!pieces.Direct()) notNumbers += NotNumbers(interleaved.data(), pieceHas, channels, metered);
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

  if (!options.editor.empty()) {
    const MacWindowPixels* pixels = instance->GetEditorPixels();
    errno = 0;
    if (!pixels || !pixels->WritePNG(options.editor)) throw Failure{"cannot write " + options.editor + Reason(), 1};
  }
  if (!options.csv.empty()) {
    errno = 0;
    FILE* csv = std::fopen(options.csv.c_str(), "w");
    if (!csv) throw Failure{"cannot write " + options.csv + Reason(), 1};
    errno = 0;
    std::fprintf(csv, "block time,parameter,value\n");
    for (const SentValue& v : sent) std::fprintf(csv, "%.6f,%s,%.6f\n", v.seconds, v.name.c_str(), v.value);
    const bool written = !std::ferror(csv);
    if (std::fclose(csv) != 0 || !written) throw Failure{"cannot write " + options.csv + Reason(), 1};
  }

  if (notNumbers > 0) {
    const bool one = notNumbers == 1;
    std::fprintf(stderr, "%s: note: %lld %s (NaN or infinite) %s metered as silence\n", kProgram, notNumbers,
                 one ? "sample that is not a number" : "samples that are not numbers", one ? "was" : "were");
  }
  if (framesRead < announced) {
    std::fprintf(stderr, "%s: %s ended after %lld frames; its header announced %lld\n", kProgram, options.file.c_str(),
                 static_cast<long long>(framesRead), static_cast<long long>(announced));
    return kShortFile;
  }
  const AnnouncedBytes data = AnnouncedDataBytes(readable.fd, format);
  if (data.there < data.stated) {
    std::fprintf(stderr, "%s: %s ended after %llu bytes of sound data; its header announced %llu\n", kProgram,
                 options.file.c_str(), static_cast<unsigned long long>(data.there),
                 static_cast<unsigned long long>(data.stated));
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
