// The runner and the user's files: an output never writes over the file played, the other
// output or the runner's own streams, and is written whole; a file the library refuses or would
// hang on is said so in the runner's words, sound the library reads as none is never metered as
// silence, and the file is opened once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/inotify.h>
#endif

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ReferenceData.h"
#include "RunnerProcess.h"
#include "TempHome.h"
#include "WritesOver.h"

namespace {

namespace fs = std::filesystem;

// Whether the runner is built with a sanitizer, as the tests are.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
const bool kSanitized = true;
#else
const bool kSanitized = false;
#endif
#else
const bool kSanitized = false;
#endif

// Little-endian bytes of a number.
std::string LE(uint64_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
  return s;
}
std::string BE(uint32_t v) {
  std::string s;
  for (int i = 3; i >= 0; --i) s += static_cast<char>(v >> (8 * i) & 0xFF);
  return s;
}

// A 16-bit PCM WAV of 100 silent frames, its header's rate and channels as given.
std::string WavBytes(uint32_t rate, uint16_t channels) {
  const std::string data(400, '\0');
  const std::string fmt = LE(1, 2) + LE(channels, 2) + LE(rate, 4) + LE(rate * channels * 2, 4) +
                          LE(static_cast<uint32_t>(channels) * 2, 2) + LE(16, 2);
  const std::string body = "WAVEfmt " + LE(16, 4) + fmt + "data" + LE(400, 4) + data;
  return "RIFF" + LE(static_cast<uint32_t>(body.size()), 4) + body;
}

// A 16-bit stereo WAV format chunk at 48 kHz, and 4800 frames of a 997 Hz tone for it.
const std::string kFormat =
    "fmt " + LE(16, 4) + LE(1, 2) + LE(2, 2) + LE(48000, 4) + LE(192000, 4) + LE(4, 2) + LE(16, 2);
std::string ToneSamples() {
  std::string samples;
  for (int i = 0; i < 4800; ++i) {
    const double s = 0.25 * std::sin(2.0 * M_PI * 997.0 * i / 48000.0) + 0.5 * (i == 1000);
    samples += LE(static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767.0))), 2) +
               LE(static_cast<uint16_t>(static_cast<int16_t>(std::lround(-s * 32767.0))), 2);
  }
  return samples;
}
// A whole WAV of those: its chunks before the data, the data, its chunks after it.
std::string ToneWav(const std::string& before, const std::string& after = "") {
  const std::string body = "WAVE" + kFormat + before + "data" + LE(4800 * 4, 4) + ToneSamples() + after;
  return "RIFF" + LE(static_cast<uint32_t>(body.size()), 4) + body;
}
// A chunk of a RIFF file, with its pad byte after a body of odd length.
std::string Chunk(const std::string& id, const std::string& body) {
  return id + LE(static_cast<uint32_t>(body.size()), 4) + body + std::string(body.size() & 1, '\0');
}

class RunnerFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    mWork = mHome.Path() + "/work";
    fs::create_directories(mWork + "/sub");
  }

  // Far more than a run of a short tone takes: a runner that hangs is ended, and its case fails.
  static constexpr int kBound = 20;

  // The runner started in the work folder, so that relative paths are taken from there.
  RunResult Run(const std::vector<std::string>& args) { return RunRunner(args, mHome.Path(), mWork, kBound); }

  // What the runner writes as the output option (--csv, --editor) for tone.wav, read from a file.
  std::string Written(const std::string& option) {
    const RunResult r = Run({"--set", "WriteAutomationData=1", option, "written.out", "tone.wav"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string bytes = Slurp(mWork + "/written.out");
    fs::remove(mWork + "/written.out");
    return bytes;
  }

  std::string MakeFifo(const std::string& name) {
    const std::string path = mWork + "/" + name;
    EXPECT_EQ(mkfifo(path.c_str(), 0666), 0) << path;
    return path;
  }

  // A shell command run on a thread of its own, ended after kBound seconds where it hangs.
  std::thread Meanwhile(const std::string& command) {
    return std::thread([command] {
      const std::string bounded = "timeout -k 5 " + std::to_string(kBound) + " sh -c " + Quote(command);
      EXPECT_NE(std::system(bounded.c_str()), -1);
    });
  }

  // The runner with args and the FIFO in.fifo as the file played, fed bytes once ready() has
  // returned: the runner opens its outputs after the file played and before it reads any sound,
  // so ready() may wait for what it does with them.
  RunResult RunFed(std::vector<std::string> args, const std::string& bytes, const std::function<void()>& ready) {
    const std::string fifo = MakeFifo("in.fifo");
    std::thread writer([&] {
      // A runner that quits early is seen in its status: this thread alone takes no SIGPIPE, and
      // the runner, started from another, keeps its own.
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
      // Open once the runner has it open for reading, for at most about kBound seconds.
      int fd = -1;
      for (int tries = 0; fd < 0 && tries < kBound * 1000; ++tries) {
        fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) usleep(1000);
      }
      if (fd < 0) return;
      fcntl(fd, F_SETFL, 0);
      ready();
      for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
      }
      close(fd);
    });
    args.push_back("in.fifo");
    const RunResult r = Run(args);
    writer.join();
    fs::remove(fifo);
    return r;
  }

  // A file of these bytes in the work folder; its path.
  std::string Write(const std::string& name, const std::string& bytes) {
    std::ofstream(mWork + "/" + name, std::ios::binary) << bytes;
    return mWork + "/" + name;
  }

  // A short stereo 997 Hz tone in the work folder.
  std::string WriteTone(const std::string& name) {
    const std::string path = mWork + "/" + name;
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr) << path;
    if (f) {
      std::vector<float> frames(2 * 4800);
      for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<float>(0.1 * std::sin(2.0 * M_PI * 997.0 * static_cast<double>(i / 2) / 48000.0));
      sf_writef_float(f, frames.data(), 4800);
      sf_close(f);
    }
    return path;
  }

  // Every entry under the work folder: a file's bytes, a link's target, a folder.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(mWork)) {
      const std::string at = e.path().string();
      if (e.is_symlink()) {
        entries[at] = "link to " + fs::read_symlink(e.path()).string();
      } else if (e.is_directory()) {
        entries[at] = "folder";
      } else {
        entries[at] = Slurp(at);
      }
    }
    return entries;
  }

  TempHome mHome;
  std::string mWork;
};

}  // namespace

// An output that is the file played, or the other output, is refused before anything is written,
// however the paths name it: a message naming both, status 1, every file as it was and no file
// made. Two outputs sent to a device, or of one name in two folders, still run.
TEST_F(RunnerFiles, AnOutputNeverWritesOverTheFilePlayedOrTheOther) {
  // The files each case starts from, made afresh, so that a case that loses one loses it alone.
  auto makeFiles = [this] {
    fs::remove_all(mWork);
    fs::create_directories(mWork + "/sub");
    WriteTone("take.wav");
    fs::create_symlink("take.wav", mWork + "/link.wav");
    fs::create_hard_link(mWork + "/take.wav", mWork + "/hard.wav");
    fs::create_directory_symlink("sub", mWork + "/subl");
    std::ofstream(mWork + "/kept.csv") << "kept\n";
    fs::create_symlink("kept.csv", mWork + "/kept-link");
    fs::create_hard_link(mWork + "/kept.csv", mWork + "/kept-hard");
  };
  makeFiles();

  const std::string played = " is the file played (take.wav); an output never writes over it";
  auto apart = [](const std::string& csv, const std::string& editor) {
    return "--csv " + csv + " and --editor " + editor + " are one file; each output needs its own";
  };
  // clang-format off
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"the same path, --csv", {"--csv", "take.wav", "take.wav"}, "--csv take.wav" + played},
      {"the same path, --editor", {"--editor", "take.wav", "take.wav"}, "--editor take.wav" + played},
      {"./", {"--csv", "./take.wav", "take.wav"}, "--csv ./take.wav" + played},
      {"sub/../", {"--editor", "sub/../take.wav", "take.wav"}, "--editor sub/../take.wav" + played},
      {"through a linked folder", {"--csv", "subl/../take.wav", "take.wav"}, "--csv subl/../take.wav" + played},
      {"the absolute path", {"--csv", mWork + "/take.wav", "take.wav"}, "--csv " + mWork + "/take.wav" + played},
      {"a symbolic link", {"--csv", "link.wav", "take.wav"}, "--csv link.wav" + played},
      {"a hard link", {"--editor", "hard.wav", "take.wav"}, "--editor hard.wav" + played},
      {"the input a symbolic link", {"--csv", "take.wav", "link.wav"},
       "--csv take.wav is the file played (link.wav); an output never writes over it"},
      {"the input a hard link", {"--editor", "take.wav", "hard.wav"},
       "--editor take.wav is the file played (hard.wav); an output never writes over it"},
      {"both outputs the input", {"--csv", "take.wav", "--editor", "./take.wav", "take.wav"},
       "--csv take.wav" + played},
      {"both outputs one new name", {"--csv", "out.csv", "--editor", "out.csv", "take.wav"},
       apart("out.csv", "out.csv")},
      {"both outputs one new name, spelt two ways", {"--csv", "new.out", "--editor", "./sub/../new.out", "take.wav"},
       apart("new.out", "./sub/../new.out")},
      {"both outputs one new name through a linked folder",
       {"--editor", "subl/new.png", "--csv", "sub/new.png", "take.wav"}, apart("sub/new.png", "subl/new.png")},
      {"both outputs one file there", {"--csv", "kept.csv", "--editor", "kept.csv", "take.wav"},
       apart("kept.csv", "kept.csv")},
      {"both outputs one file there, through a link", {"--csv", "kept.csv", "--editor", "kept-link", "take.wav"},
       apart("kept.csv", "kept-link")},
      {"both outputs one file there, through a hard link",
       {"--csv", "kept-hard", "--editor", mWork + "/kept.csv", "take.wav"}, apart("kept-hard", mWork + "/kept.csv")},
  };
  // clang-format on
  const std::map<std::string, std::string> before = Snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeFiles();
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vexlora3-host: " + c.message + "\n");
    EXPECT_TRUE(Snapshot() == before) << "every file keeps its bytes, and none is made";
  }

  // Outputs that replace nothing: a device both share, and one name in two folders.
  makeFiles();
  const RunResult devices = Run({"--csv", "/dev/null", "--editor", "/dev/null", "take.wav"});
  EXPECT_EQ(devices.status, 0) << devices.err;
  EXPECT_TRUE(Snapshot() == before);
  const RunResult folders = Run({"--csv", "sub/x.out", "--editor", "x.out", "take.wav"});
  EXPECT_EQ(folders.status, 0) << folders.err;
  EXPECT_EQ(Slurp(mWork + "/sub/x.out").compare(0, 10, "block time"), 0);
  EXPECT_EQ(Slurp(mWork + "/x.out").compare(1, 3, "PNG"), 0);
  EXPECT_EQ(Slurp(mWork + "/take.wav"), before.at(mWork + "/take.wav"));
}

// A file the library refuses is refused in the runner's words: the rate the header gives (read
// from the header, whatever the library makes of it), a file the library does not recognise or
// could not decode, and the library's words after them where they say more. Never that a regular
// file is missing or a pipe, nor an internal error.
TEST_F(RunnerFiles, RefusedFilesAreSaidInTheRunnersWords) {
  // A 192 kb/s MP3 as the library writes it, cut to 1000 bytes.
  const std::string mp3 = mWork + "/cut.mp3";
  {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* f = sf_open(mp3.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    int mode = SF_BITRATE_MODE_CONSTANT;
    sf_command(f, SFC_SET_BITRATE_MODE, &mode, sizeof(mode));
    double level = 0.4;
    sf_command(f, SFC_SET_COMPRESSION_LEVEL, &level, sizeof(level));
    std::vector<float> frames(2 * 44100);
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<float>(0.1 * std::sin(0.03 * i));
    sf_writef_float(f, frames.data(), 44100);
    sf_close(f);
    const std::string bytes = Slurp(mp3);
    ASSERT_GT(bytes.size(), 1000u);
    ASSERT_EQ(static_cast<unsigned char>(bytes[2]) >> 4, 11) << "192 kb/s";
    fs::resize_file(mp3, 1000);
    SF_INFO again{};
    SNDFILE* refused = sf_open(mp3.c_str(), SFM_READ, &again);
    ASSERT_EQ(refused, nullptr) << "the library refuses the cut file";
  }
  // An AU header: its data offset and size, 16-bit linear PCM, the rate and the channels.
  const std::string au = ".snd" + BE(24) + BE(400) + BE(3) + BE(0) + BE(2) + std::string(400, '\0');
  // A WAV of 0 Hz whose format chunk comes after 300 small chunks: more than the library's log holds.
  std::string behind = WavBytes(0, 2);
  for (int i = 0; i < 300; ++i) behind.insert(12, "junk" + LE(2, 4) + std::string(2, '\0'));
  behind.replace(4, 4, LE(static_cast<uint32_t>(behind.size() - 8), 4));
  // An AIFF whose COMM chunk gives 0 Hz (an extended float of all zeros): 2 channels, 100 frames of 16 bits.
  const std::string chunks = "COMM" + BE(18) + std::string("\0\2", 2) + BE(100) + std::string("\0\x10", 2) +
                             std::string(10, '\0') + "SSND" + BE(408) + BE(0) + BE(0) + std::string(400, '\0');
  const std::string aiff = "FORM" + BE(static_cast<uint32_t>(4 + chunks.size())) + "AIFF" + chunks;
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {Write("rate0.wav", WavBytes(0, 2)), "its header gives a sample rate of 0 Hz"},
      {Write("rate0.au", au), "its header gives a sample rate of 0 Hz"},
      {Write("rate0-behind-300-chunks.wav", behind), "its header gives a sample rate of 0 Hz"},
      {Write("rate0.aiff", aiff), "its header gives a sample rate of 0 Hz"},
      {Write("rate2147483648.wav", WavBytes(0x80000000u, 2)),
       "its header gives a sample rate of 2147483648 Hz, more than the library can take"},
      {mp3, "the library could not recognise or decode it"},
      {Write("channels0.wav", WavBytes(48000, 0)), "the library could not decode it: Channel count is zero."},
      {Write("text.wav", "not audio"), "the library does not recognise it as a sound file"},
      {Write("empty.wav", ""), "the library does not recognise it as a sound file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const RunResult r = Run({c.path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The library's MPEG decoder may print its own warnings first.
    const std::string line = "vexlora3-host: cannot read " + c.path + ": " + c.reason + "\n";
    EXPECT_EQ(r.err.substr(r.err.size() >= line.size() ? r.err.size() - line.size() : 0), line) << r.err;
    EXPECT_EQ(r.err.find("does not exist"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Internal error"), std::string::npos) << r.err;
  }
  // The cut MP3 again, through a pipe: there the library's words, that it may be one, are right.
  // For an MP3 through a pipe the library reads a byte before its buffer, which stops a runner
  // built with a sanitizer.
  if (!kSanitized) {
    const RunResult r = RunFed({}, Slurp(mp3), [] {});
    EXPECT_EQ(r.status, 1);
    const std::string line =
        "vexlora3-host: cannot read in.fifo: the library could not decode it: File does not exist or is not a "
        "regular file (possibly a pipe?).\n";
    EXPECT_EQ(r.err.substr(r.err.size() >= line.size() ? r.err.size() - line.size() : 0), line) << r.err;
  }
}

// An output that is a FIFO waits for its reader, as the shell's > would, and the reader gets the
// output whole.
TEST_F(RunnerFiles, AnOutputToAFifoReachesItsReaderWhole) {
  WriteTone("tone.wav");
  for (const char* option : {"--csv", "--editor"}) {
    SCOPED_TRACE(option);
    const std::string written = Written(option);
    const std::string fifo = MakeFifo("out.fifo"), got = mWork + "/got";
    std::thread reader = Meanwhile("cat " + Quote(fifo) + " > " + Quote(got));
    const RunResult r = Run({"--set", "WriteAutomationData=1", option, "out.fifo", "tone.wav"});
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Slurp(got) == written) << "the reader gets every byte: " << Slurp(got).size() << " of "
                                       << written.size();
    fs::remove(fifo);
  }
}

// A FIFO whose reader quits before the output is written has the run fail, said so.
TEST_F(RunnerFiles, AnOutputToAFifoWhoseReaderQuitsFails) {
  const std::string tone = Slurp(WriteTone("tone.wav"));
  for (const char* option : {"--csv", "--editor"}) {
    SCOPED_TRACE(option);
    const std::string fifo = MakeFifo("out.fifo");
    // The reader opens the FIFO and quits before the sound is fed.
    std::thread quitter = Meanwhile("true < " + Quote(fifo));
    const RunResult quit =
        RunFed({"--set", "WriteAutomationData=1", option, "out.fifo"}, tone, [&] { quitter.join(); });
    if (quitter.joinable()) quitter.join();
    EXPECT_EQ(quit.status, 1);
    const std::string line = "vexlora3-host: cannot write out.fifo: Broken pipe\n";
    EXPECT_EQ(quit.err.substr(quit.err.size() >= line.size() ? quit.err.size() - line.size() : 0), line) << quit.err;
    fs::remove(fifo);
  }
}

// An output that is the file the runner's stdout or stderr writes, by /dev/stdout or by its own
// name: the CSV there is printed after the readings, whole; the picture there, and either output
// where the notes go, is refused before anything is written.
TEST_F(RunnerFiles, AnOutputOnTheRunnersOwnStreamsIsNeverWrittenOver) {
  WriteTone("tone.wav");
  const std::string readings = Run({"tone.wav"}).out;
  const std::string csv = Written("--csv");
  ASSERT_NE(readings, "");
  // RunRunner's files for the streams.
  const std::string out = mHome.Path() + "/out.txt", err = mHome.Path() + "/err.txt";
  auto refused = [](const std::string& output, const char* stream, const char* where, const char* what) {
    return "vexlora3-host: " + output + " is the runner's " + stream + ", where " + where + "; " + what +
           " would be mixed with them\n";
  };
  const struct {
    std::vector<std::string> output;
    int status;
    std::string out, err;
  } cases[] = {
      {{"--csv", "/dev/stdout"}, 0, readings + csv, ""},
      {{"--csv", out}, 0, readings + csv, ""},
      {{"--editor", "/dev/stdout"},
       1,
       "",
       refused("--editor /dev/stdout", "stdout", "the readings are printed", "the picture")},
      {{"--editor", out}, 1, "", refused("--editor " + out, "stdout", "the readings are printed", "the picture")},
      {{"--csv", "/dev/stderr"}, 1, "", refused("--csv /dev/stderr", "stderr", "its notes are written", "the CSV")},
      {{"--editor", err}, 1, "", refused("--editor " + err, "stderr", "its notes are written", "the picture")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output[0] + " " + c.output[1]);
    const RunResult r = Run({"--set", "WriteAutomationData=1", c.output[0], c.output[1], "tone.wav"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.out == c.out) << "stdout has " << r.out.size() << " bytes, not " << c.out.size() << ": "
                                << r.out.substr(0, 256);
    EXPECT_EQ(r.err, c.err);
  }
}

// An inode number is a file's only on its own file system: an output on another one that has the
// number of the file played is another file. A character device is never written over.
TEST(WritesOver, AFileIsItsInodeOnItsDevice) {
  struct stat file {
  }, device{};
  ASSERT_EQ(stat(VEXLORA_RUNNER, &file), 0);
  ASSERT_EQ(stat("/dev/null", &device), 0);
  struct stat elsewhere = file, other = file;
  elsewhere.st_dev += 1;
  other.st_ino += 1;
  EXPECT_TRUE(WritesOver(file, file));
  EXPECT_FALSE(WritesOver(file, elsewhere));
  EXPECT_FALSE(WritesOver(elsewhere, file));
  EXPECT_FALSE(WritesOver(file, other));
  EXPECT_FALSE(WritesOver(device, device));
}

// A LIST chunk on which the library's open would never return is refused at once, its fault said:
// a sub-chunk whose size, near 0xFFFFFFFF, steps the library's walk of the chunk back to where it
// was, in RIFF and RF64, before the data or after, in an INFO chunk too. Sound LIST chunks, and
// damaged ones the library walks on from, play as the same file without them. Through a pipe the
// library's open is given a bound of processor time. Every run has a bound: a run that hangs fails.
TEST_F(RunnerFiles, AListChunkTheLibraryWouldGoRoundInForGoodIsRefused) {
  const RunResult plain = Run({Write("plain.wav", ToneWav(""))});
  ASSERT_EQ(plain.status, 0) << plain.err;

  // The library's own LIST and Broadcast WAV chunks, over the same samples.
  const std::string own = mWork + "/own.wav";
  {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(own.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    SF_BROADCAST_INFO bext{};
    std::snprintf(bext.description, sizeof(bext.description), "a tone");
    ASSERT_EQ(sf_command(f, SFC_SET_BROADCAST_INFO, &bext, sizeof(bext)), SF_TRUE);
    sf_set_string(f, SF_STR_TITLE, "Tone");
    sf_set_string(f, SF_STR_ARTIST, "Vexlora");
    sf_set_string(f, SF_STR_SOFTWARE, "vexlora tests");
    const std::string samples = ToneSamples();
    std::vector<short> frames(samples.size() / 2);
    std::memcpy(frames.data(), samples.data(), samples.size());
    sf_writef_short(f, frames.data(), 4800);
    sf_close(f);
    ASSERT_NE(Slurp(own).find("LIST"), std::string::npos);
  }
  const std::string lavf = Chunk("ISFT", std::string("Lavf59.27.100\0", 14));
  const std::string back8 = LE(0xFFFFFFF8u, 4), back12 = LE(0xFFFFFFF3u, 4);  // 0xFFFFFFF3 and its pad byte
  // clang-format off
  const struct {
    const char* what;
    std::string bytes;
  } sound[] = {
      {"ffmpeg's", ToneWav(Chunk("LIST", "INFO" + lavf))},
      {"the library's own, with Broadcast WAV's", Slurp(own)},
      {"labels and notes", ToneWav(Chunk("LIST", "adtl" + Chunk("labl", LE(1, 4) + "one") + Chunk("note", LE(1, 4) + "two")))},
      {"after the data", ToneWav("", Chunk("LIST", "INFO" + lavf))},
      {"a string without its pad byte", ToneWav(Chunk("LIST", "INFO" + lavf + "INAM" + LE(3, 4) + "abc"))},
      {"a size that wraps past the chunk's end", ToneWav(Chunk("LIST", "ABCD" + LE(0xFFFFFFF0u, 4) + "abcd"))},
      {"a size that steps back, but on", ToneWav(Chunk("LIST", "ABCD" + LE(0xFFFFFFFCu, 4) + LE(0, 4)))},
      {"a string longer than the library takes, the walk ending there",
       ToneWav(Chunk("LIST", "INFO" + Chunk("ISFT", std::string(3000, 0x61)) + "INF\x06" + back8 + "abcd"))},
      {"a size of 0xFFFFFFFF, its pad making it 0", ToneWav(Chunk("LIST", "ABCD" + LE(0xFFFFFFFFu, 4) + LE(0, 4)))},
  };
  // The damaged file, the byte its sub-chunk starts at, the size given and the chunk's.
  const std::string ds64 = Chunk("ds64", LE(0, 4) + LE(0, 4) + LE(4800 * 4, 4) + LE(0, 4) + LE(0, 8) + LE(0, 4));
  const std::string rf64Body = "WAVE" + ds64 + kFormat + Chunk("LIST", "INF\x06" + back8 + "abcd") + "data" +
                               LE(0xFFFFFFFFu, 4) + ToneSamples();
  const struct {
    const char* what;
    std::string bytes;
    std::string fault;
  } damaged[] = {
      {"back onto itself", ToneWav(Chunk("LIST", "INF\x06" + back8 + "abcd")),
       "its LIST chunk is damaged: a sub-chunk at byte 44 gives a size of 4294967288, more than its 12 bytes"},
      {"back over the INFO before it", ToneWav(Chunk("LIST", "INFO" + std::string("IT\x1a\0", 4) + back12 + "ab")),
       "its LIST chunk is damaged: a sub-chunk at byte 48 gives a size of 4294967283, more than its 14 bytes"},
      {"back to the sub-chunk before it", ToneWav(Chunk("LIST", "INFO" + lavf + "ABCD" + LE(0xFFFFFFE2u, 4))),
       "its LIST chunk is damaged: a sub-chunk at byte 70 gives a size of 4294967266, more than its 34 bytes"},
      {"after the data", ToneWav("", Chunk("LIST", "INF\x06" + back8 + "abcd")),
       "its LIST chunk is damaged: a sub-chunk at byte 19252 gives a size of 4294967288, more than its 12 bytes"},
      {"in an INFO chunk", ToneWav(Chunk("INFO", "INF\x06" + back8 + "abcd")),
       "its INFO chunk is damaged: a sub-chunk at byte 44 gives a size of 4294967288, more than its 12 bytes"},
      {"in an RF64", "RF64" + LE(0xFFFFFFFFu, 4) + rf64Body,
       "its LIST chunk is damaged: a sub-chunk at byte 80 gives a size of 4294967288, more than its 12 bytes"},
  };
  // clang-format on
  for (const auto& c : sound) {
    SCOPED_TRACE(c.what);
    const RunResult r = Run({Write("sound.wav", c.bytes)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(r.err, "");
  }
  for (const auto& c : damaged) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("damaged.wav", c.bytes);
    const RunResult r = Run({path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vexlora3-host: cannot read " + path + ": " + c.fault + "\n");
  }
  // Through a pipe, whose header cannot be read before the library reads it, the library's open
  // is bounded instead; an output made for the run is not left behind.
  const RunResult piped = RunFed({"--csv", "made.csv"}, damaged[0].bytes, [] {});
  EXPECT_FALSE(fs::exists(mWork + "/made.csv"));
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.out, "");
  EXPECT_EQ(piped.err,
            "vexlora3-host: cannot read in.fifo: the library did not end its reading of the header in 5 s of "
            "processor time: a damaged chunk keeps it going round\n");

  // Files found by fuzzing, kept beside the repository.
  const struct {
    const char* name;
    const char* fault;
  } found[] = {
      {"rf64-list-1.wav", "a sub-chunk at byte 80 gives a size of 4294967288, more than its 26 bytes"},
      {"riff-list-3.wav", "a sub-chunk at byte 68 gives a size of 4294967279, more than its 26 bytes"},
      {"riff-list-5.wav", "a sub-chunk at byte 64 gives a size of 4294967283, more than its 26 bytes"},
  };
  for (const auto& c : found) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string(VEXLORA_LIBRARY_HANGS) + "/" + c.name;
    if (!fs::exists(path)) REFERENCE_DATA_MISSING() << "the damaged headers not found in " << VEXLORA_LIBRARY_HANGS;
    const RunResult r = Run({path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vexlora3-host: cannot read " + path + ": its LIST chunk is damaged: " + c.fault + "\n");
  }
}

// Sound data the library reads as none, where bytes follow the header, never read as silence: a
// WAV or RF64 written to a pipe (sizes that end where the sound starts) is metered as the same
// file written whole, in either byte order; any other is refused, the bytes that follow counted.
// A header that holds nothing after it reads as nothing.
TEST_F(RunnerFiles, SoundTheLibraryReadsAsNoneIsMeteredOrRefused) {
  const std::string samples = ToneSamples();
  std::string swapped = samples;
  for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
  const RunResult whole = Run({Write("whole.wav", ToneWav(""))});
  ASSERT_EQ(whole.status, 0) << whole.err;
  // mpg123's to a pipe: the RIFF size ends at the data, whose size is 0. ffmpeg's RF64: 0 in its
  // ds64 chunk, all ones in the data chunk.
  const std::string mpg123 = "RIFF" + LE(36, 4) + "WAVE" + kFormat + "data" + LE(0, 4);
  const std::string ffmpeg = "RF64" + LE(0xFFFFFFFFu, 4) + "WAVE" + Chunk("ds64", std::string(28, '\0')) + kFormat +
                             Chunk("LIST", "INFO" + Chunk("ISFT", std::string("Lavf59.27.100\0", 14))) + "data" +
                             LE(0xFFFFFFFFu, 4);
  const std::string rifx = "RIFX" + BE(36) + "WAVEfmt " + BE(16) + std::string("\0\1\0\2", 4) + BE(48000) + BE(192000) +
                           std::string("\0\4\0\x10", 4) + "data" + BE(0);
  // sox's CAF to a pipe, as the library writes it there: its header with no sound, the same
  // again, the sound, and the header with the sound's size.
  auto caf = [](uint32_t dataBytes) {
    return "caff" + std::string("\0\1\0\0", 4) + "desc" + BE(0) + BE(32) + BE(0x40E77000) + BE(0) + "lpcm" + BE(0) +
           BE(4) + BE(1) + BE(2) + BE(16) + "data" + BE(0) + BE(4 + dataBytes) + BE(0);
  };
  const std::string soxCaf = caf(0) + caf(0) + swapped + caf(static_cast<uint32_t>(swapped.size()));
  const std::string emptyThenList =
      "RIFF" + LE(36 + 22, 4) + "WAVE" + kFormat + "data" + LE(0, 4) + Chunk("LIST", "INFO" + Chunk("ISFT", "x"));
  const struct {
    const char* name;
    std::string bytes;
    int status;
    std::string err;
  } cases[] = {
      {"mpg123.wav", mpg123 + samples, 0, ""},
      {"ffmpeg-rf64.wav", ffmpeg + samples, 0, ""},
      {"rifx.wav", rifx + swapped, 0, ""},
      {"sox.caf", soxCaf, 1,
       "the library reads no sound from it, though " + std::to_string(soxCaf.size() - 68) + " bytes follow its header"},
      {"empty-then-list.wav", emptyThenList, 1,
       "the library reads no sound from it, though 22 bytes follow its header"},
      {"empty.wav", mpg123, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.bytes);
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    sf_close(f);
    ASSERT_EQ(info.frames, 0) << "the library reads no sound";
    const RunResult r = Run({path});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err.empty() ? "" : "vexlora3-host: cannot read " + path + ": " + c.err + "\n");
    if (c.status == 0 && c.bytes.size() > mpg123.size()) {
      EXPECT_EQ(r.out, whole.out);
    }
  }

  // Through a pipe the bytes cannot be counted, nor read again: that bytes follow is said.
  const std::string pipe = mWork + "/pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::signal(SIGPIPE, SIG_IGN);  // the runner may stop reading before the writer ends
  for (const std::string& bytes : {mpg123 + samples, mpg123}) {
    std::thread writer([&] { std::ofstream(pipe, std::ios::binary) << bytes; });
    const RunResult r = RunRunner({pipe}, mHome.Path(), mWork, 60);
    writer.join();
    const bool follow = bytes.size() > mpg123.size();
    EXPECT_EQ(r.status, follow ? 1 : 0);
    EXPECT_EQ(r.err, follow ? "vexlora3-host: cannot read " + pipe +
                                  ": the library reads no sound from it, though bytes follow its header\n"
                            : "");
  }
}

#if defined(__linux__)
// The names the folder watch has seen opened since last asked, in order.
std::vector<std::string> NamesOpened(int watch) {
  std::vector<std::string> names;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; (n = read(watch, buffer, sizeof(buffer))) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      if (e->len) names.emplace_back(e->name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  return names;
}

// The header's count and the samples come from one open of the file: the runner opens the file
// played once. The opens are seen in the folder's events, one for each open of a name in the
// order they happen; two opens of the file in a row would show as one, but the outputs open their
// own names between any two.
TEST_F(RunnerFiles, TheFilePlayedIsOpenedOnce) {
  const std::string take = WriteTone("take.wav");
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, mWork.c_str(), IN_OPEN), 0);
  const RunResult r =
      Run({"--set", "WriteAutomationData=1", "--csv", mWork + "/sent.csv", "--editor", mWork + "/shown.png", take});
  EXPECT_EQ(r.status, 0) << r.err;
  std::map<std::string, int> opens;
  for (const std::string& name : NamesOpened(watch)) ++opens[name];
  close(watch);
  EXPECT_EQ(opens["take.wav"], 1);
  EXPECT_GE(opens["sent.csv"], 1);
}

// A link made at an output's name while the file plays leaves the file it leads to alone: the run
// writes the file it opened as the output before the file played. Made when the runner has its
// outputs open, before it reads any sound. Where the run fails, a file the runner made is removed
// only while its name leads to it, and a file that was there keeps its bytes.
TEST_F(RunnerFiles, ALinkMadeAtAnOutputWhileTheFilePlaysLeavesItsFileAlone) {
  const std::string tone = Slurp(WriteTone("tone.wav"));
  const std::string take = Slurp(WriteTone("take.wav"));
  const std::string out = mWork + "/out", witness = mWork + "/witness", swap = mWork + "/swap";
  const std::string kept(1 << 16, 'k');  // longer than either output: what is written replaces it all
  const struct {
    const char* option;
    bool symbolic;
    bool there;  // out a file before the run, not a new name
    bool sound;  // in.fifo fed a sound file, not a file the runner refuses
  } cases[] = {
      {"--csv", true, false, true},   {"--csv", false, true, true},   {"--editor", false, false, true},
      {"--editor", true, true, true}, {"--csv", false, false, false}, {"--editor", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + (c.symbolic ? ", a symbolic link" : ", a hard link") +
                 (c.there ? ", a file there" : ", a new name") + (c.sound ? "" : ", the run refused"));
    const std::string written = c.sound ? Written(c.option) : c.there ? kept : "";
    fs::remove(out);
    fs::remove(witness);
    // The file out names before the link, reached afterwards as witness.
    if (c.there) {
      std::ofstream(out) << kept;
      fs::create_hard_link(out, witness);
    }
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, mWork.c_str(), IN_OPEN), 0);
    const RunResult r = RunFed({"--set", "WriteAutomationData=1", c.option, "out"}, c.sound ? tone : "not audio", [&] {
      pollfd events{watch, POLLIN, 0};
      bool opened = false;
      while (!opened && poll(&events, 1, kBound * 1000) > 0)
        for (const std::string& name : NamesOpened(watch)) opened = opened || name == "out";
      if (!c.there) link(out.c_str(), witness.c_str());
      if (c.symbolic ? symlink("take.wav", swap.c_str()) : link((mWork + "/take.wav").c_str(), swap.c_str())) return;
      rename(swap.c_str(), out.c_str());
    });
    close(watch);
    EXPECT_EQ(r.status, c.sound ? 0 : 1) << r.err;
    EXPECT_EQ(Slurp(mWork + "/take.wav"), take) << "the file the link leads to keeps its bytes";
    std::error_code error;
    EXPECT_TRUE(fs::equivalent(out, mWork + "/take.wav", error)) << "the link stays";
    EXPECT_EQ(fs::is_symlink(out), c.symbolic);
    EXPECT_TRUE(Slurp(witness) == written) << "the file opened as the output has what the run wrote";
  }
}
#endif
