// The runner on the repository's sample file and on EBU test signals, and its refusals.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ReferenceData.h"
#include "RunnerProcess.h"
#include "TempHome.h"
#include "TestPictures.h"
#include "lice.h"

namespace {

class Runner : public ::testing::Test {
 protected:
  RunResult Run(const std::vector<std::string>& args) { return RunRunner(args, mHome.Path()); }

  // "NAME VALUE UNIT" lines by name; the value is the text as shown.
  static std::map<std::string, std::pair<std::string, std::string>> Readings(const std::string& out) {
    std::map<std::string, std::pair<std::string, std::string>> readings;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
      const size_t unitAt = line.rfind(' ');
      const size_t valueAt = line.rfind(' ', unitAt - 1);
      if (unitAt == std::string::npos || valueAt == std::string::npos) continue;
      readings[line.substr(0, valueAt)] = {line.substr(valueAt + 1, unitAt - valueAt - 1), line.substr(unitAt + 1)};
    }
    return readings;
  }

  // A WAV file (or one of another container) of the interleaved frames in the test's folder;
  // its path.
  std::string WriteWav(const std::string& name, int rate, int channels, const std::vector<float>& frames,
                       int format = SF_FORMAT_FLOAT, int container = SF_FORMAT_WAV) {
    const std::string path = mHome.Path() + "/" + name;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = container | format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr) << path;
    if (f) {
      sf_writef_float(f, frames.data(), static_cast<sf_count_t>(frames.size() / static_cast<size_t>(channels)));
      sf_close(f);
    }
    return path;
  }

  static std::string EBUFile(const char* name) { return std::string(VEXLORA_EBU_TESTDATA) + "/" + name; }
  static bool HaveEBUFiles() { return std::filesystem::exists(EBUFile("seq-3341-1-16bit.wav")); }

  TempHome mHome;
};

}  // namespace

TEST_F(Runner, SampleFileReadsMinus23InBothMeterTypes) {
  RunResult rms = Run({VEXLORA_SAMPLE});
  ASSERT_EQ(rms.status, 0) << rms.err;
  EXPECT_EQ(rms.out,
            "OUT:RMS IL -23.0 dBFS\n"
            "OUT:RMS ML -23.0 dBFS\n"
            "OUT:RMS ML Max -23.0 dBFS\n"
            "OUT:RMS Peak Max -23.0 dBFS\n"
            "OUT:RMS TP Max -22.9 dBTP\n"
            "OUT:RMS Crest 0.0 dB\n");

  RunResult ebu = Run({"--set", "Type=EBU", VEXLORA_SAMPLE});
  ASSERT_EQ(ebu.status, 0) << ebu.err;
  EXPECT_EQ(ebu.out,
            "OUT:EBU IL -23.0 LUFS\n"
            "OUT:EBU ML -23.0 LUFS\n"
            "OUT:EBU ML Max -23.0 LUFS\n"
            "OUT:EBU SL -23.0 LUFS\n"
            "OUT:EBU SL Max -23.0 LUFS\n"
            "OUT:EBU TP Max -22.9 dBTP\n"
            "OUT:EBU LRA 0.0 LU\n");
}

namespace {

// The colour of a pixel as 0xRRGGBB.
int RGB(LICE_IBitmap* picture, int x, int y) {
  const LICE_pixel p = *LICE_PixelAt(picture, x, y);
  return LICE_GETR(p) << 16 | LICE_GETG(p) << 8 | LICE_GETB(p);
}

bool Near(int rgb, int expected) {
  for (int shift : {0, 8, 16}) {
    if (std::abs((rgb >> shift & 0xFF) - (expected >> shift & 0xFF)) > 12) return false;
  }
  return true;
}

}  // namespace

TEST_F(Runner, EditorPicturesOfTheSampleFileInBothViewsAtScalesOneAndTwo) {
  struct Case {
    const char* type;
    int scale;
    int background;
  };
  const Case cases[] = {{"EBU", 1, 0x4E79A3}, {"RMS", 1, 0xF09135}, {"EBU", 2, 0x4E79A3}, {"RMS", 2, 0xF09135}};
  for (const Case& c : cases) {
    const std::string name = std::string("runner-editor-") + c.type + "-" + std::to_string(c.scale) + ".png";
    SCOPED_TRACE(name);
    const std::string path = PicturePath(name);
    std::filesystem::remove(path);
    const std::vector<std::string> settings = {"--set", std::string("Type=") + c.type, "--set",
                                               "GUI Scale=" + std::to_string(c.scale)};
    std::vector<std::string> args = settings;
    args.insert(args.end(), {"--editor", path, VEXLORA_SAMPLE});
    const RunResult shown = Run(args);
    ASSERT_EQ(shown.status, 0) << shown.err;
    args = settings;
    args.push_back(VEXLORA_SAMPLE);
    EXPECT_EQ(shown.out, Run(args).out) << "the open editor changes no reading";

    std::unique_ptr<LICE_IBitmap> picture(LICE_LoadPNG(path.c_str()));
    ASSERT_NE(picture, nullptr);
    const int s = c.scale;
    ASSERT_EQ(picture->getWidth(), 616 * s);
    ASSERT_EQ(picture->getHeight(), 352 * s);
    // Points of the 616 x 352 editor, scaled: the background beside the readouts and at the
    // bottom, the two channels' bars lit at -23 dB and dark above it, the third channel's bar
    // dark, a readout's field.
    EXPECT_TRUE(Near(RGB(picture.get(), 8 * s, 200 * s), c.background));
    EXPECT_TRUE(Near(RGB(picture.get(), 300 * s, 340 * s), c.background));
    for (int x : {415, 447}) {
      EXPECT_TRUE(Near(RGB(picture.get(), x * s, 300 * s), 0xF0A938)) << "lit at x " << x;
      EXPECT_TRUE(Near(RGB(picture.get(), x * s, 150 * s), 0x3E3E3E)) << "dark at x " << x;
    }
    EXPECT_TRUE(Near(RGB(picture.get(), 478 * s, 300 * s), 0x3E3E3E));
    EXPECT_TRUE(Near(RGB(picture.get(), 25 * s, 150 * s), 0x242424));
  }
}

// Levels that stand from the first refresh on, and a file shorter than one bar refresh, end
// with their bars lit and, above 0 dBFS, the over LED with them.
TEST_F(Runner, EditorPicturesOfSteadyAndShortFilesShowTheirBarsAndOverLEDs) {
  auto stereo = [this](const std::string& name, int frames, float (*sample)(int)) {
    std::vector<float> data(2 * static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) data[2 * i] = data[2 * i + 1] = sample(i);
    return WriteWav(name, 48000, 2, data);
  };
  struct Case {
    const char* name;
    std::string file;
    const char* hold;
    bool over;
  };
  const Case cases[] = {
      {"square", stereo("square.wav", 96000, [](int i) { return (i / 24) % 2 ? -0.8913f : 0.8913f; }), "-1.0", false},
      {"dc", stereo("dc.wav", 48000, [](int) { return 2.0f; }), "6.0", true},
      {"plus6",
       stereo("plus6.wav", 48000,
              [](int i) { return static_cast<float>(2.0 * std::sin(2.0 * M_PI * 997.0 * i / 48000.0)); }),
       "6.0", true},
      {"one-frame", stereo("one-frame.wav", 1, [](int) { return 0.5f; }), "-6.0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PicturePath(std::string("runner-editor-") + c.name + ".png");
    std::filesystem::remove(path);
    const RunResult shown = Run({"--editor", path, c.file});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(Readings(shown.out)["OUT:RMS Peak Max"].first, c.hold);
    EXPECT_EQ(shown.out, Run({c.file}).out) << "the open editor changes no reading";
    std::unique_ptr<LICE_IBitmap> picture(LICE_LoadPNG(path.c_str()));
    ASSERT_NE(picture, nullptr);
    for (int x : {415, 447}) {
      EXPECT_TRUE(Near(RGB(picture.get(), x, 300), 0xF0A938)) << "lit at x " << x;
      EXPECT_EQ(Near(RGB(picture.get(), x, 109), 0xFFC245), c.over) << "the over LED at x " << x;
    }
    EXPECT_TRUE(Near(RGB(picture.get(), 479, 300), 0x3E3E3E)) << "no third channel";
  }

  // In the EBU view the one frame's bars reach the true peak its drained filters give (-6.2 dBTP
  // at about y 176), as its readout does, not the -18 dB of its own sample (about y 211).
  const std::string path = PicturePath("runner-editor-one-frame-ebu.png");
  std::filesystem::remove(path);
  const RunResult ebu = Run({"--set", "Type=EBU", "--editor", path, cases[3].file});
  ASSERT_EQ(ebu.status, 0) << ebu.err;
  EXPECT_EQ(Readings(ebu.out)["OUT:EBU TP Max"].first, "-6.2");
  std::unique_ptr<LICE_IBitmap> picture(LICE_LoadPNG(path.c_str()));
  ASSERT_NE(picture, nullptr);
  for (int x : {415, 447}) {
    EXPECT_TRUE(Near(RGB(picture.get(), x, 190), 0xF0A938)) << "lit at x " << x;
    EXPECT_FALSE(Near(RGB(picture.get(), x, 165), 0xF0A938)) << "not above -6.2 at x " << x;
  }
}

TEST_F(Runner, PresetAndSettingsByNameAndDisplayText) {
  RunResult relative = Run({"--preset", "LU EBU R128", "--block", "333", VEXLORA_SAMPLE});
  ASSERT_EQ(relative.status, 0) << relative.err;
  auto readings = Readings(relative.out);
  EXPECT_EQ(readings["OUT:EBU IL"], std::make_pair(std::string("0.0"), std::string("LU"))) << "relative to -23 LUFS:\n"
                                                                                           << relative.out;

  RunResult gained = Run({"--set", "Type=1", "--set", "EBU Gain=-10", "--set", "EBU Offset=1", VEXLORA_SAMPLE});
  ASSERT_EQ(gained.status, 0) << gained.err;
  readings = Readings(gained.out);
  EXPECT_EQ(readings["OUT:EBU IL"].first, "-10.0");
  EXPECT_EQ(readings["OUT:EBU SL Max"].first, "-10.0");
}

TEST_F(Runner, CsvHoldsEveryOutValueSentWithItsTime) {
  const std::string csv = mHome.Path() + "/sent.csv";
  RunResult r = Run({"--set", "Type=EBU", "--set", "WriteAutomationData=1", "--csv", csv, VEXLORA_SAMPLE});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(Slurp(csv));
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "block time,parameter,value");
  int rows = 0;
  std::string lastIL;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string time, name, value;
    std::getline(fields, time, ',');
    std::getline(fields, name, ',');
    std::getline(fields, value, ',');
    EXPECT_EQ(name.compare(0, 8, "OUT:EBU "), 0) << line;
    // The k-th seven go after the file's frame 2400 k - 1, in the block of 512 that holds it.
    const long k = rows / 7 + 1;
    EXPECT_EQ(std::lround(std::stod(time) * 48000.0), (2400 * k - 1) / 512 * 512) << line;
    if (name == "OUT:EBU IL") lastIL = value;
    ++rows;
  }
  EXPECT_EQ(rows, 7 * 100) << "seven values every 50 ms for 5 s";
  EXPECT_NEAR(std::stod(lastIL), -23.0, 1e-3);
}

// A host records what a plug-in sends during a block at the block's time: every time in the
// file is the start of a block, and blocks longer than the 50 ms between values are pointed out.
TEST_F(Runner, CsvTimesAreBlockTimes) {
  const std::string csv = mHome.Path() + "/sent.csv";
  for (int block : {512, 4096}) {
    SCOPED_TRACE("blocks of " + std::to_string(block));
    RunResult r =
        Run({"--set", "WriteAutomationData=1", "--block", std::to_string(block), "--csv", csv, VEXLORA_SAMPLE});
    ASSERT_EQ(r.status, 0) << r.err;
    const bool noted = r.err.find("several values share one block time") != std::string::npos;
    EXPECT_EQ(noted, block > 2400) << r.err;
    std::istringstream lines(Slurp(csv));
    std::string line;
    std::getline(lines, line);
    std::map<double, int> valuesAt;
    while (std::getline(lines, line)) {
      const double seconds = std::stod(line.substr(0, line.find(',')));
      const double frames = seconds * 48000.0;
      EXPECT_NEAR(std::fmod(frames + 0.5, block) - 0.5, 0.0, 0.05) << line;  // printed to the microsecond
      ++valuesAt[seconds];
    }
    ASSERT_FALSE(valuesAt.empty());
    int most = 0;
    for (const auto& [seconds, n] : valuesAt) most = std::max(most, n);
    EXPECT_EQ(most, block > 2400 ? 12 : 6) << "six RMS values every 50 ms";
  }
  RunResult help = Run({"--help"});
  EXPECT_NE(help.out.find("time the block starts"), std::string::npos) << help.out;
}

// A file of 4 to 6 channels is metered in the configurations that cover all of them unless the
// options choose one, and the runner says which it used, which of the file's channels it meters
// and which it leaves out (each clause naming only those it is true of), and which of its inputs
// the file has no channel for. A 997 Hz sine at -20 dBFS on every
// channel: 10 log10 of the channel weights' sum above -20 LUFS, the LFE not counted.
TEST_F(Runner, MonoAndMultichannelFilesAreMeteredWhole) {
  auto sines = [this](int channels) {
    const int n = 4 * 48000;
    std::vector<float> frames(static_cast<size_t>(n) * channels);
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c)
        frames[static_cast<size_t>(i) * channels + c] =
            static_cast<float>(0.1 * std::sin(2.0 * M_PI * 997.0 * i / 48000.0));
    return WriteWav("sine" + std::to_string(channels) + ".wav", 48000, channels, frames);
  };
  // clang-format off
  struct Case {
    int channels;
    std::vector<std::string> options;
    const char* reading;
    const char* shown;
    const char* note;
  } cases[] = {
      // A mono file in "Left": its "AVG" level is its own, not halved by a silent second input.
      {1, {"--set", "RMS Meter Mode=AVG"}, "OUT:RMS IL", "-23.0",
       "RMS Channel Config \"Left\" is used; channel 1 is metered\n"},
      {1, {"--set", "RMS Meter Mode=AVG", "--set", "RMS Channel Config=Stereo"}, "OUT:RMS IL", "-26.0",
       "RMS Channel Config \"Stereo\" is used, as chosen; channel 1 is metered; input 2 is not in the file and reads "
       "silence\n"},
      {1, {}, "OUT:RMS IL", "-23.0", "RMS Channel Config \"Left\" is used; channel 1 is metered\n"},
      {1, {"--set", "Type=EBU"}, "OUT:EBU IL", "-23.0", "EBU Channel Config \"1.0\" is used; channel 1 is metered\n"},
      {1, {"--set", "Type=EBU", "--set", "EBU Channel Config=2.0"}, "OUT:EBU IL", "-23.0",
       "EBU Channel Config \"2.0\" is used, as chosen; channel 1 is metered; input 2 is not in the file and reads "
       "silence\n"},
      {4, {"--set", "Type=EBU"}, "OUT:EBU IL", "-16.2",
       "EBU Channel Config \"4.0\" is used; channels 1, 2, 3 and 4 are metered\n"},
      {5, {"--set", "Type=EBU"}, "OUT:EBU IL", "-16.2",
       "EBU Channel Config \"4.1\" is used; channels 1, 2, 3, 4 and 5 are metered\n"},
      {6, {"--set", "Type=EBU"}, "OUT:EBU IL", "-15.4",
       "EBU Channel Config \"5.1\" is used; channels 1, 2, 3, 4, 5 and 6 are metered\n"},
      {4, {}, "OUT:RMS IL", "-17.0", "RMS Channel Config \"4 Ch.\" is used; channels 1, 2, 3 and 4 are metered\n"},
      {5, {}, "OUT:RMS IL", "-16.0",
       "RMS Channel Config \"6 Ch.\" is used; channels 1, 2, 3, 4 and 5 are metered; input 6 is not in the file and "
       "reads silence\n"},
      {6, {}, "OUT:RMS IL", "-15.2",
       "RMS Channel Config \"6 Ch.\" is used; channels 1, 2, 3, 4, 5 and 6 are metered\n"},
      {6, {"--set", "Type=EBU", "--set", "EBU Channel Config=2.0"}, "OUT:EBU IL", "-20.0",
       "EBU Channel Config \"2.0\" is used, as chosen; channels 1 and 2 are metered; channels 3, 4, 5 and 6 are not "
       "metered\n"},
      {6, {"--preset", "LUFS EBU R128"}, "OUT:EBU IL", "-20.0",
       "EBU Channel Config \"2.0\" is used, as chosen; channels 1 and 2 are metered; channels 3, 4, 5 and 6 are not "
       "metered\n"},
      {6, {"--set", "RMS Channel Config=Stereo"}, "OUT:RMS IL", "-20.0",
       "RMS Channel Config \"Stereo\" is used, as chosen; channels 1 and 2 are metered; channels 3, 4, 5 and 6 are not "
       "metered\n"},
      {6, {"--set", "EBU Channel Config=2.0"}, "OUT:RMS IL", "-15.2",
       "RMS Channel Config \"6 Ch.\" is used; channels 1, 2, 3, 4, 5 and 6 are metered\n"},
      // A file in a configuration that leaves a channel out, whoever chose it; a mono file in
      // "Right" is not metered at all.
      {2, {"--set", "Type=EBU", "--set", "EBU Channel Config=1.0"}, "OUT:EBU IL", "-23.0",
       "EBU Channel Config \"1.0\" is used, as chosen; channel 1 is metered; channel 2 is not metered\n"},
      {2, {"--preset", "dB K-20", "--set", "Type=EBU"}, "OUT:EBU IL", "-23.0",
       "EBU Channel Config \"1.0\" is used, as chosen; channel 1 is metered; channel 2 is not metered\n"},
      {2, {"--preset", "TASA Leq(M)", "--set", "Type=EBU"}, "OUT:EBU IL", "-23.0",
       "EBU Channel Config \"1.0\" is used, as chosen; channel 1 is metered; channel 2 is not metered\n"},
      {2, {"--set", "RMS Channel Config=Left"}, "OUT:RMS IL", "-23.0",
       "RMS Channel Config \"Left\" is used, as chosen; channel 1 is metered; channel 2 is not metered\n"},
      {2, {"--set", "RMS Channel Config=Right"}, "OUT:RMS IL", "-23.0",
       "RMS Channel Config \"Right\" is used, as chosen; channel 2 is metered; channel 1 is not metered\n"},
      {6, {"--set", "RMS Channel Config=Right"}, "OUT:RMS IL", "-23.0",
       "RMS Channel Config \"Right\" is used, as chosen; channel 2 is metered; channels 1, 3, 4, 5 and 6 are not "
       "metered\n"},
      {1, {"--set", "RMS Channel Config=Right"}, "OUT:RMS IL", "-inf",
       "RMS Channel Config \"Right\" is used, as chosen; channel 1 is not metered; input 2 is not in the file and "
       "reads silence\n"},
      // A file in a configuration with more inputs than it has channels, whoever chose it: the
      // silent inputs take its "AVG" level down.
      {2, {"--set", "RMS Meter Mode=AVG", "--set", "RMS Channel Config=4 Ch."}, "OUT:RMS IL", "-26.0",
       "RMS Channel Config \"4 Ch.\" is used, as chosen; channels 1 and 2 are metered; inputs 3 and 4 are not in the "
       "file and read silence\n"},
      {2, {"--set", "RMS Meter Mode=AVG", "--set", "RMS Channel Config=6 Ch."}, "OUT:RMS IL", "-27.8",
       "RMS Channel Config \"6 Ch.\" is used, as chosen; channels 1 and 2 are metered; inputs 3, 4, 5 and 6 are not "
       "in the file and read silence\n"},
      {2, {"--set", "Type=EBU", "--set", "EBU Channel Config=4.1"}, "OUT:EBU IL", "-20.0",
       "EBU Channel Config \"4.1\" is used, as chosen; channels 1 and 2 are metered; inputs 3, 4 and 5 are not in the "
       "file and read silence\n"},
      {4, {"--set", "Type=EBU", "--set", "EBU Channel Config=5.1"}, "OUT:EBU IL", "-18.2",
       "EBU Channel Config \"5.1\" is used, as chosen; channels 1, 2, 3 and 4 are metered; inputs 5 and 6 are not in "
       "the file and read silence\n"},
      {5, {"--set", "RMS Channel Config=4 Ch."}, "OUT:RMS IL", "-17.0",
       "RMS Channel Config \"4 Ch.\" is used, as chosen; channels 1, 2, 3 and 4 are metered; channel 5 is not "
       "metered\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.push_back(sines(c.channels));
    SCOPED_TRACE(args.front() + " ... on " + std::to_string(c.channels) + " channels");
    RunResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Readings(r.out)[c.reading].first, c.shown) << r.out;
    EXPECT_EQ(r.err, std::string("vexlora3-host: note: ") + c.note);
  }
  // A stereo file in the configurations that cover both channels exactly is metered as it
  // always was.
  const std::vector<std::vector<std::string>> covering = {{},
                                                          {"--set", "Type=EBU"},
                                                          {"--preset", "dB K-20"},
                                                          {"--preset", "LUFS EBU R128"},
                                                          {"--set", "RMS Channel Config=Stereo"}};
  for (std::vector<std::string> args : covering) {
    args.push_back(sines(2));
    RunResult stereo = Run(args);
    ASSERT_EQ(stereo.status, 0) << stereo.err;
    EXPECT_TRUE(stereo.err.empty()) << args.front() << ":\n" << stereo.err;
  }
}

// Samples that are no number reach the meters as silence: the readings are those of the file
// with silence in their place, the status stays 0, and a note counts those in the channels
// metered, wherever the run of them starts and ends in the file's channels. A file's doubles
// beyond a float's range reach the plug-in as infinite floats: a note of their own says so.
TEST_F(Runner, SamplesThatAreNotNumbersAreMeteredAsSilenceAndCounted) {
  struct Sample {
    int frame;
    int channel;
    double value;
    bool silenced = true;  // false: in the file beside it too (a value a float holds)
  };
  // A 997 Hz sine on every channel with the samples put in, or silence in their place.
  auto write = [this](const std::string& name, int channels, const std::vector<Sample>& samples, bool broken,
                      int format, int container = SF_FORMAT_WAV) {
    const int n = 2 * 48000;
    std::vector<double> frames(static_cast<size_t>(n) * channels);
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c)
        frames[static_cast<size_t>(i) * channels + c] = 0.1 * std::sin(2.0 * M_PI * 997.0 * i / 48000.0);
    for (const Sample& s : samples)
      frames[static_cast<size_t>(s.frame) * channels + s.channel] = broken || !s.silenced ? s.value : 0.0;
    const std::string path = mHome.Path() + "/" + name + (broken ? "-broken" : "-silenced");
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = channels;
    info.format = container | format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr) << path;
    if (f) {
      sf_writef_double(f, frames.data(), n);
      sf_close(f);
    }
    return path;
  };
  struct File {
    std::string broken, clean;
  };
  auto files = [&](const std::string& name, int channels, const std::vector<Sample>& samples, int format,
                   int container = SF_FORMAT_WAV) {
    return File{write(name, channels, samples, true, format, container),
                write(name, channels, samples, false, format, container)};
  };
  // Three in the first channel, one in the second.
  const std::vector<Sample> stereo = {{500, 0, NAN}, {30000, 0, -INFINITY}, {60001, 0, NAN}, {1000, 1, INFINITY}};
  const File floats = files("floats", 2, stereo, SF_FORMAT_FLOAT);
  // Channel by channel 1, 2, 1, 1, 1 and 2.
  // clang-format off
  const File six = files("six", 6, {{700, 0, NAN}, {800, 1, INFINITY}, {900, 1, NAN}, {1000, 2, -INFINITY},
                                    {1100, 3, NAN}, {1200, 4, INFINITY}, {1300, 5, NAN}, {1301, 5, -INFINITY}},
                         SF_FORMAT_FLOAT);
  // clang-format on
  // Doubles: in the first channel NaN, infinite and 1e300; in the second -1e39; and the largest
  // values a float holds, one rounded down to it, which are no note's.
  const std::vector<Sample> wide = {{500, 0, 1e300},
                                    {600, 1, -1e39},
                                    {700, 0, NAN},
                                    {800, 0, INFINITY},
                                    {900, 0, 3.4028234663852886e38, false},
                                    {1000, 1, 3.4028235e38, false},
                                    {1100, 1, -3.4e38, false}};
  const File doubles = files("doubles", 2, wide, SF_FORMAT_DOUBLE);
  const File bigEndian = files("doubles.aiff", 2, wide, SF_FORMAT_DOUBLE, SF_FORMAT_AIFF);
  // The smallest double a float cannot hold, half a float's last step above its largest value:
  // the note shows it in digits enough to be seen beyond the bound, not as "3.4e+38".
  const File justBeyond = files("beyond", 2, {{500, 0, 3.4028235677973366e38}}, SF_FORMAT_DOUBLE);
  auto notes = [](int notNumbers, int outOfRange, const char* largest) {
    std::string text;
    if (notNumbers > 0) {
      text += "vexlora3-host: note: " + std::to_string(notNumbers) +
              (notNumbers == 1 ? " sample that is not a number (NaN or infinite) was"
                               : " samples that are not numbers (NaN or infinite) were") +
              " metered as silence\n";
    }
    if (outOfRange > 0) {
      text += "vexlora3-host: note: " + std::to_string(outOfRange) +
              (outOfRange == 1
                   ? std::string(" sample out of a float's range (above 3.4e38 in magnitude: ") + largest + ") was"
                   : std::string(" samples out of a float's range (magnitudes above 3.4e38, as large as ") + largest +
                         ") were") +
              " metered as silence\n";
    }
    return text;
  };
  // clang-format off
  struct Case {
    std::vector<std::string> options;
    File file;
    int notNumbers;
    int outOfRange;
    const char* largest;
  } cases[] = {
      {{}, floats, 4, 0, ""},
      {{"--set", "Type=EBU"}, floats, 4, 0, ""},
      {{}, files("double", 2, stereo, SF_FORMAT_DOUBLE), 4, 0, ""},
      {{"--set", "Type=EBU", "--set", "EBU Channel Config=1.0"}, floats, 3, 0, ""},
      {{"--set", "RMS Channel Config=Right"}, floats, 1, 0, ""},
      {{"--set", "RMS Channel Config=Left", "--block", "7"}, floats, 3, 0, ""},
      // More channels in the file than metered, the run from the first channel or from the second.
      {{}, six, 8, 0, ""},
      {{"--set", "RMS Channel Config=Right"}, six, 2, 0, ""},
      {{"--set", "RMS Channel Config=Right", "--block", "7"}, six, 2, 0, ""},
      {{"--set", "Type=EBU", "--set", "EBU Channel Config=2.0"}, six, 3, 0, ""},
      {{"--set", "RMS Channel Config=4 Ch."}, six, 5, 0, ""},
      {{"--set", "Type=EBU", "--set", "EBU Channel Config=4.1"}, six, 6, 0, ""},
      {{}, doubles, 2, 2, "1e+300"},
      {{"--set", "Type=EBU", "--block", "7"}, doubles, 2, 2, "1e+300"},
      {{}, bigEndian, 2, 2, "1e+300"},
      {{"--set", "RMS Channel Config=Right"}, doubles, 0, 1, "1e+39"},
      {{"--set", "Type=EBU", "--set", "EBU Channel Config=1.0"}, doubles, 2, 1, "1e+300"},
      {{}, justBeyond, 0, 1, "3.403e+38"},
  };
  // clang-format on
  auto silenceNotes = [](const std::string& err) {
    std::istringstream lines(err);
    std::string line, found;
    while (std::getline(lines, line))
      if (line.find("metered as silence") != std::string::npos) found += line + "\n";
    return found;
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.push_back(c.file.broken);
    SCOPED_TRACE(c.file.broken + " with " + std::to_string(c.options.size()) + " options, " +
                 std::to_string(c.notNumbers) + " and " + std::to_string(c.outOfRange));
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(silenceNotes(r.err), notes(c.notNumbers, c.outOfRange, c.largest)) << r.err;
    args.back() = c.file.clean;
    const RunResult same = Run(args);
    EXPECT_EQ(r.out, same.out);
    EXPECT_EQ(silenceNotes(same.err), "") << same.err;
  }
}

// The file reaches the plug-in whole whatever the block size, however the blocks fall on the
// pieces the runner reads: the same readings for blocks of every size, the last frame's click
// among them; each input keeps its place (input 2's peak is its own).
TEST_F(Runner, BlocksOfEverySizeTakeTheWholeFileOnce) {
  for (int channels : {1, 2, 5, 6}) {
    const int n = 3 * 16384 + 1001;
    std::vector<float> frames(static_cast<size_t>(n) * channels);
    unsigned noise = 7;
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c) {
        noise = noise * 1664525u + 1013904223u;
        const double u = static_cast<double>(noise >> 8) / 16777216.0 - 0.5;
        frames[static_cast<size_t>(i) * channels + c] = static_cast<float>(u * 0.4 / (1 + c));
      }
    frames[static_cast<size_t>(n - 1) * channels] = 1.0f;
    if (channels > 1) frames[static_cast<size_t>(n / 2) * channels + 1] = 0.5f;  // input 2's peak, -6.0 dBFS
    const std::string path = WriteWav("whole" + std::to_string(channels) + ".wav", 44100, channels, frames);
    for (const char* type : {"RMS", "EBU"}) {
      std::string first;
      for (int block : {1, 37, 512, 16383, 16385, 65536}) {
        SCOPED_TRACE(std::to_string(channels) + " channels, " + type + ", blocks of " + std::to_string(block));
        RunResult r = Run({"--set", std::string("Type=") + type, "--block", std::to_string(block), path});
        ASSERT_EQ(r.status, 0) << r.err;
        if (first.empty()) first = r.out;
        EXPECT_EQ(r.out, first);
        if (type[0] == 'R') {
          EXPECT_EQ(Readings(r.out)["OUT:RMS Peak Max"].first, "0.0") << r.out;
        }
      }
    }
    if (channels == 1) continue;
    for (int block : {37, 65536}) {
      SCOPED_TRACE(std::to_string(channels) + " channels, input 2 alone, blocks of " + std::to_string(block));
      RunResult r = Run({"--set", "RMS Channel Config=Right", "--block", std::to_string(block), path});
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(Readings(r.out)["OUT:RMS Peak Max"].first, "-6.0") << r.out;
    }
  }
}

// The EBU integrators keep the newest 36000 blocks above the gate, about an hour of them: of a
// longer programme "IL" and "LRA" cover only the last hour or so, and a note says so with the
// spans. A minute of a 1 kHz tone at -10 dBFS, then an hour and 10 s of it at -30 dBFS, mono at
// 8 kHz: the loud minute has given way, so "IL" reads the quiet tone as "ML" does at the end.
// Blocks are 801 samples apart in the momentary window, 800 in the short-term one.
TEST_F(Runner, AProgrammeLongerThanTheIntegratorsHoldIsPointedOut) {
  const std::string path = mHome.Path() + "/long.wav";
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  std::vector<short> second(8000);
  for (int seconds = 0; seconds < 60 + 3610; ++seconds) {
    const double amplitude = seconds < 60 ? 10362.0 : 1036.2;  // -10 and -30 dBFS peak
    for (int i = 0; i < 8000; ++i) second[i] = static_cast<short>(std::lround(amplitude * std::sin(M_PI / 4 * i)));
    ASSERT_EQ(sf_writef_short(f, second.data(), 8000), 8000);
  }
  sf_close(f);

  const RunResult ebu = Run({"--set", "Type=EBU", path});
  ASSERT_EQ(ebu.status, 0) << ebu.err;
  EXPECT_EQ(ebu.err,
            "vexlora3-host: note: EBU Channel Config \"1.0\" is used; channel 1 is metered\n"
            "vexlora3-host: note: the EBU meter keeps the newest 36000 blocks above the gate: IL covers only the "
            "last 60.1 of the file's 61.2, LRA only the last 60.0 of 61.1 minutes above the gate\n");
  auto readings = Readings(ebu.out);
  EXPECT_EQ(readings["OUT:EBU IL"].first, readings["OUT:EBU ML"].first) << ebu.out;
  EXPECT_EQ(readings["OUT:EBU LRA"].first, "0.0") << ebu.out;
  // The RMS meter's "IL" covers the whole file, and no note says otherwise.
  const RunResult rms = Run({path});
  ASSERT_EQ(rms.status, 0) << rms.err;
  EXPECT_EQ(rms.err, "vexlora3-host: note: RMS Channel Config \"Left\" is used; channel 1 is metered\n");
}

// As command-line tools do: the name, the version and the build as the editor's captions show
// them ("V1.2.0", " Build: " and the date it was built), and a status of 0.
TEST_F(Runner, VersionIsAsTheEditorShowsIt) {
  const RunResult r = Run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string caption = "Vexlora3 V1.2.0 Build: ";
  EXPECT_EQ(r.out.compare(0, caption.size(), caption), 0) << r.out;
  EXPECT_EQ(r.out.size(), caption.size() + std::strlen("Dec 19 2026\n")) << r.out;
}

// A click in the last samples of a file reaches the true-peak reading, as the silence after it
// would bring it there; nothing else changes. A one-frame file at 0.5 (-6.0 dBFS) reads the
// interpolator's 4 x 0.9722 / 3.95 of it, -6.2 dBTP.
TEST_F(Runner, TransientAtTheEndReachesTheTruePeak) {
  const std::string path = WriteWav("click.wav", 48000, 2, {0.5f, 0.5f});
  RunResult rms = Run({path});
  ASSERT_EQ(rms.status, 0) << rms.err;
  EXPECT_EQ(Readings(rms.out)["OUT:RMS Peak Max"].first, "-6.0");
  EXPECT_EQ(Readings(rms.out)["OUT:RMS TP Max"].first, "-6.2");
  RunResult ebu = Run({"--set", "Type=EBU", path});
  ASSERT_EQ(ebu.status, 0) << ebu.err;
  EXPECT_EQ(Readings(ebu.out)["OUT:EBU TP Max"].first, "-6.2");
}

TEST_F(Runner, EBUTestSignalsReadAsTheTestSetSays) {
  if (!HaveEBUFiles()) REFERENCE_DATA_MISSING() << "EBU test signals not found in " << VEXLORA_EBU_TESTDATA;
  RunResult r = Run({"--set", "Type=EBU", "--block", "1024", EBUFile("seq-3341-1-16bit.wav")});
  ASSERT_EQ(r.status, 0) << r.err;
  auto readings = Readings(r.out);
  for (const char* name : {"OUT:EBU IL", "OUT:EBU ML", "OUT:EBU SL"}) {
    EXPECT_NEAR(std::stod(readings[name].first), -23.0, 0.1) << name;
    EXPECT_EQ(readings[name].second, "LUFS");
  }

  RunResult peak = Run({"--set", "Type=EBU", EBUFile("seq-3341-19-24bit.wav")});
  ASSERT_EQ(peak.status, 0) << peak.err;
  const double tp = std::stod(Readings(peak.out)["OUT:EBU TP Max"].first);
  EXPECT_GE(tp, 3.0 - 0.4);
  EXPECT_LE(tp, 3.0 + 0.2);
}

// Readings at their floors and before their meters hold data read as the editor shows them:
// "-inf" without signal, "---"; a low level shows its number under any reference.
TEST_F(Runner, FloorsAndMissingDataReadAsTheEditorShowsThem) {
  // A stereo 1 kHz sine, both channels alike, as floats: its "SUM" level is its peak level.
  auto sine = [this](const std::string& name, double seconds, double peakDb) {
    const double amplitude = peakDb > -300.0 ? std::pow(10.0, peakDb / 20.0) : 0.0;
    const int n = static_cast<int>(seconds * 48000);
    std::vector<float> frames(2 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      frames[2 * i] = frames[2 * i + 1] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0));
    }
    return WriteWav(name, 48000, 2, frames);
  };
  const std::string shortTone = sine("short.wav", 0.3, -20.0);
  const std::string silence1 = sine("silence1.wav", 1.0, -1000.0);
  const std::string silence4 = sine("silence4.wav", 4.0, -1000.0);
  const std::string at130 = sine("at130.wav", 2.0, -130.0);
  const std::string at120 = sine("at120.wav", 2.0, -120.0);
  const std::string at45 = sine("at45.wav", 4.0, -45.0);

  using Shown = std::pair<std::string, std::string>;
  // clang-format off
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, Shown>> want;
  } cases[] = {
      {"EBU before 400 ms", {"--set", "Type=EBU", shortTone},
       {{"OUT:EBU IL", {"---", "LUFS"}}, {"OUT:EBU ML", {"---", "LUFS"}}, {"OUT:EBU ML Max", {"---", "LUFS"}},
        {"OUT:EBU SL", {"---", "LUFS"}}, {"OUT:EBU SL Max", {"---", "LUFS"}}, {"OUT:EBU LRA", {"---", "LU"}}}},
      {"EBU before 400 ms, relative", {"--set", "Type=EBU", "--set", "EBU Offset=1", shortTone},
       {{"OUT:EBU IL", {"---", "LU"}}, {"OUT:EBU ML", {"---", "LU"}}, {"OUT:EBU SL Max", {"---", "LU"}}}},
      {"EBU silence for 1 s", {"--set", "Type=EBU", silence1},
       {{"OUT:EBU IL", {"---", "LUFS"}}, {"OUT:EBU ML", {"-inf", "LUFS"}}, {"OUT:EBU ML Max", {"-inf", "LUFS"}},
        {"OUT:EBU SL", {"---", "LUFS"}}, {"OUT:EBU TP Max", {"-inf", "dBTP"}}}},
      {"EBU silence for 4 s", {"--set", "Type=EBU", "--set", "EBU Offset=1", silence4},
       {{"OUT:EBU SL", {"-inf", "LU"}}, {"OUT:EBU SL Max", {"-inf", "LU"}}, {"OUT:EBU ML", {"-inf", "LU"}}}},
      {"RMS silence", {silence1},
       {{"OUT:RMS IL", {"-inf", "dBFS"}}, {"OUT:RMS ML", {"-inf", "dBFS"}}, {"OUT:RMS ML Max", {"-inf", "dBFS"}},
        {"OUT:RMS Peak Max", {"-inf", "dBFS"}}, {"OUT:RMS TP Max", {"-inf", "dBTP"}},
        {"OUT:RMS Crest", {"0.0", "dB"}}}},
      {"RMS at -130 dBFS", {at130},
       {{"OUT:RMS IL", {"-130.0", "dBFS"}}, {"OUT:RMS ML Max", {"-130.0", "dBFS"}},
        {"OUT:RMS Peak Max", {"-130.0", "dBFS"}}}},
      {"RMS at -130 dBFS, relative", {"--set", "RMS Offset=1", at130}, {{"OUT:RMS IL", {"-112.0", "dB"}}}},
      {"RMS silence, AVG+3, reference +10", {"--set", "RMS Meter Mode=AVG+3", "--set", "RMS RefLevel=10", silence1},
       {{"OUT:RMS IL", {"-inf", "dBFS"}}, {"OUT:RMS ML", {"-inf", "dBFS"}}}},
      // Relative to -108 dBFS, through the Leq(M) weighting (5.6 dB down at 1 kHz).
      {"TASA Leq(M), -45 dBFS", {"--preset", "TASA Leq(M)", at45},
       {{"OUT:RMS IL", {"57.3", "dB"}}, {"OUT:RMS ML Max", {"57.3", "dB"}}, {"OUT:RMS Peak Max", {"-45.0", "dBFS"}}}},
      {"RMS at -130 dBFS, reference +10", {"--set", "RMS RefLevel=10", at130}, {{"OUT:RMS IL", {"-130.0", "dBFS"}}}},
      {"RMS at -120 dBFS, relative to -18", {"--set", "RMS Offset=1", at120},
       {{"OUT:RMS IL", {"-102.0", "dB"}}, {"OUT:RMS Peak Max", {"-120.0", "dBFS"}}}},
      {"RMS at -120 dBFS, AVG+3", {"--set", "RMS Meter Mode=AVG+3", at120}, {{"OUT:RMS IL", {"-120.0", "dBFS"}}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult r = Run(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    auto readings = Readings(r.out);
    for (const auto& [name, shown] : c.want) EXPECT_EQ(readings[name], shown) << name << " in\n" << r.out;
  }
}

namespace {

// The frames the library reads from a file; -1 if it refuses it.
long long LibraryFrames(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return -1;
  std::vector<float> piece(4096 * static_cast<size_t>(info.channels));
  long long read = 0;
  for (sf_count_t n; (n = sf_readf_float(f, piece.data(), 4096)) > 0;) read += n;
  sf_close(f);
  return read;
}

// A constant-bit-rate MP3 as the library writes it, its first frame the encoder's Info frame;
// without it, as a streaming encoder writes one: no frame of the file states a count.
void WriteMp3(const std::string& path, int rate, int channels, const std::vector<float>& frames, bool infoFrame) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  int mode = SF_BITRATE_MODE_CONSTANT;
  sf_command(f, SFC_SET_BITRATE_MODE, &mode, sizeof(mode));
  sf_writef_float(f, frames.data(), static_cast<sf_count_t>(frames.size() / static_cast<size_t>(channels)));
  sf_close(f);
  if (infoFrame) return;
  std::string bytes = Slurp(path);
  // An MPEG-1 Layer III frame: 144 x bit rate / rate bytes, and one of padding where flagged.
  ASSERT_GE(bytes.size(), 40u);
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  ASSERT_EQ(b[0], 0xFF);
  ASSERT_EQ(b[1] & 0xFE, 0xFA) << "MPEG-1 Layer III";
  ASSERT_EQ(bytes.compare(36, 4, "Info"), 0) << "the library's encoder writes its Info frame first";
  const int kbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  const int rates[] = {44100, 48000, 32000};
  ASSERT_LT(b[2] >> 4, 15);
  ASSERT_LT(b[2] >> 2 & 3, 3);
  const size_t frameBytes = 144 * 1000 * static_cast<size_t>(kbps[b[2] >> 4]) / rates[b[2] >> 2 & 3] + (b[2] >> 1 & 1);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(frameBytes);
}

}  // namespace

// A file whose data stop before the frames its header announces is metered for the frames it
// holds, and says so: the readings of those frames, one line naming both counts, a status of
// its own; a whole file, and a file whose header states no count, neither. A 997 Hz tone of
// 10 s cut to about 1 s, in every container whose header the runner reads, and in those that
// state no count; and cut inside its last block, where the library decodes the partial block
// as a whole one and reads all the frames announced, so the line names the bytes.
TEST_F(Runner, AFileShorterThanItsHeaderSaysIsMeteredAndPointedOutInEveryContainer) {
  const int rate = 44100;
  auto tone = [](int channels, int frames) {
    std::vector<float> data(static_cast<size_t>(channels) * frames);
    for (size_t i = 0; i < data.size(); ++i)
      data[i] = static_cast<float>(0.1 * std::sin(2.0 * M_PI * 997.0 * static_cast<double>(i / channels) / rate));
    return data;
  };
  // clang-format off
  struct Case {
    const char* name;
    int container;  // 0: MP3 with its Info frame, -1: without
    int subtype;
    int channels;
    int frameBytes;  // the bytes of a frame, to cut at 1 s exactly; 0: cut to a tenth
    bool states;     // whether its header states a count
    bool cut = true;  // false: the library refuses the file cut short, as it does an Ogg file
    int trim = 0;     // the bytes cut off the end instead, inside the last block
    bool bytesOnly = false;  // whether its header states the bytes of sound data alone
  } cases[] = {
      {"pcm16.wav", SF_FORMAT_WAV, SF_FORMAT_PCM_16, 2, 4, true},
      {"float.wav", SF_FORMAT_WAV, SF_FORMAT_FLOAT, 2, 8, true},
      {"pcm24.wavex", SF_FORMAT_WAVEX, SF_FORMAT_PCM_24, 2, 6, true},
      {"pcm16-rifx.wav", SF_FORMAT_WAV | SF_ENDIAN_BIG, SF_FORMAT_PCM_16, 2, 4, true},
      {"ima.wav", SF_FORMAT_WAV, SF_FORMAT_IMA_ADPCM, 2, 0, true},
      {"ms.wav", SF_FORMAT_WAV, SF_FORMAT_MS_ADPCM, 2, 0, true},
      {"gsm.wav", SF_FORMAT_WAV, SF_FORMAT_GSM610, 1, 0, true},
      {"pcm16.w64", SF_FORMAT_W64, SF_FORMAT_PCM_16, 2, 4, true},
      {"ima.w64", SF_FORMAT_W64, SF_FORMAT_IMA_ADPCM, 2, 0, true},
      {"pcm16.rf64", SF_FORMAT_RF64, SF_FORMAT_PCM_16, 2, 4, true},
      {"float.rf64", SF_FORMAT_RF64, SF_FORMAT_FLOAT, 2, 8, true},
      {"pcm16.aiff", SF_FORMAT_AIFF, SF_FORMAT_PCM_16, 2, 4, true},
      {"float.aifc", SF_FORMAT_AIFF, SF_FORMAT_FLOAT, 2, 8, true},
      {"gsm.aifc", SF_FORMAT_AIFF, SF_FORMAT_GSM610, 1, 0, true},
      {"ima-1.wav", SF_FORMAT_WAV, SF_FORMAT_IMA_ADPCM, 1, 0, true, true, 1},
      {"ima-2047.wav", SF_FORMAT_WAV, SF_FORMAT_IMA_ADPCM, 1, 0, true, true, 2047},
      {"ima-100.wav", SF_FORMAT_WAV, SF_FORMAT_IMA_ADPCM, 2, 0, true, true, 100},
      {"ima-1.w64", SF_FORMAT_W64, SF_FORMAT_IMA_ADPCM, 2, 0, true, true, 1},
      {"gsm-64.w64", SF_FORMAT_W64, SF_FORMAT_GSM610, 1, 0, true, true, 64},
      {"gsm-32.aifc", SF_FORMAT_AIFF, SF_FORMAT_GSM610, 1, 0, true, true, 32},
      {"ima.aifc", SF_FORMAT_AIFF, SF_FORMAT_IMA_ADPCM, 2, 0, true, true, 0, true},
      {"ima-1.aifc", SF_FORMAT_AIFF, SF_FORMAT_IMA_ADPCM, 2, 0, true, true, 1, true},
      {"ima-33.aifc", SF_FORMAT_AIFF, SF_FORMAT_IMA_ADPCM, 1, 0, true, true, 33, true},
      // Its data of odd size, and the pad byte after them cut off: whole.
      {"gsm-pad.wav", SF_FORMAT_WAV, SF_FORMAT_GSM610, 1, 0, false, true, 1},
      {"pcm16.flac", SF_FORMAT_FLAC, SF_FORMAT_PCM_16, 2, 0, true},
      {"info.mp3", 0, 0, 2, 0, true},
      {"cbr.mp3", -1, 0, 2, 0, false},
      {"vorbis.ogg", SF_FORMAT_OGG, SF_FORMAT_VORBIS, 2, 0, false, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> whole = tone(c.channels, rate), tenSeconds = tone(c.channels, 10 * rate);
    const std::string wholePath = mHome.Path() + "/whole-" + c.name, cut = mHome.Path() + "/cut-" + c.name;
    if (c.container <= 0) {
      WriteMp3(wholePath, rate, c.channels, whole, c.container == 0);
      WriteMp3(cut, rate, c.channels, tenSeconds, c.container == 0);
    } else {
      WriteWav("whole-" + std::string(c.name), rate, c.channels, whole, c.subtype, c.container);
      WriteWav("cut-" + std::string(c.name), rate, c.channels, tenSeconds, c.subtype, c.container);
    }
    const long long wholeReads = LibraryFrames(cut);  // all of the 10 s, as the library reads them
    uintmax_t cutOff = 0;
    if (c.cut) {
      const auto size = std::filesystem::file_size(cut);
      cutOff = c.trim         ? static_cast<uintmax_t>(c.trim)
               : c.frameBytes ? 9 * static_cast<uintmax_t>(rate) * c.frameBytes
                              : size - size / 10;
      std::filesystem::resize_file(cut, size - cutOff);
    }
    const long long held = LibraryFrames(cut);
    ASSERT_GT(held, 0);
    if (c.trim) {
      ASSERT_EQ(held, wholeReads);
    } else if (c.cut) {
      ASSERT_LT(held, wholeReads / 5);
    }

    const RunResult intact = Run({"--set", "Type=EBU", wholePath});
    EXPECT_EQ(intact.status, 0) << intact.err;
    EXPECT_EQ(intact.err.find("announced"), std::string::npos) << intact.err;
    const RunResult r = Run({"--set", "Type=EBU", cut});
    if ((c.trim || c.bytesOnly) && c.states) {
      // The bytes there: those the header states less the bytes cut off.
      EXPECT_EQ(r.status, 3) << r.err;
      const std::string line = "vexlora3-host: " + cut + " ended after ";
      const size_t at = r.err.find(line);
      long long there = 0, stated = 0;
      EXPECT_TRUE(at != std::string::npos &&
                  std::sscanf(r.err.c_str() + at + line.size(), "%lld bytes of sound data; its header announced %lld",
                              &there, &stated) == 2)
          << r.err;
      EXPECT_EQ(static_cast<uintmax_t>(stated - there), cutOff) << r.err;
    } else if (c.states) {
      // The count announced: no fewer than the frames written, no more than the whole file reads.
      EXPECT_EQ(r.status, 3) << r.err;
      const std::string line =
          "vexlora3-host: " + cut + " ended after " + std::to_string(held) + " frames; its header announced ";
      const size_t at = r.err.find(line);
      EXPECT_NE(at, std::string::npos) << r.err;
      const long long announced = at == std::string::npos ? 0 : std::stoll(r.err.substr(at + line.size()));
      EXPECT_GE(announced, 10 * rate);
      EXPECT_LE(announced, wholeReads);
      if (c.frameBytes) {
        EXPECT_EQ(announced, 10 * rate);
      }
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err.find("announced"), std::string::npos) << r.err;
    }
    EXPECT_NE(Readings(r.out)["OUT:EBU IL"].first, "") << r.out;
    if (c.frameBytes) {
      EXPECT_EQ(held, rate);
      EXPECT_EQ(r.out, intact.out) << "the frames there are metered";
    }
  }
  EXPECT_NE(Run({"--help"}).out.find("frames its header announced"), std::string::npos) << "the status is documented";
}

// A path that cannot be written is refused before the file plays, and the other output is left
// as it was: a file there keeps its bytes, and none is made where there was none.
TEST_F(Runner, AnOutputThatCannotBeWrittenLeavesTheOtherAsItWas) {
  const std::string missing = mHome.Path() + "/no/such/folder";
  const std::string csv = mHome.Path() + "/kept.csv";
  const std::string png = mHome.Path() + "/kept.png";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string other;
    bool there;
  } cases[] = {
      {"the picture's folder missing, a table there", {"--csv", csv, "--editor", missing + "/x.png"}, csv, true},
      {"the picture's folder missing, no table", {"--csv", csv, "--editor", missing + "/x.png"}, csv, false},
      {"the picture onto a folder, a table there", {"--csv", csv, "--editor", mHome.Path()}, csv, true},
      {"the table's folder missing, a picture there", {"--editor", png, "--csv", missing + "/x.csv"}, png, true},
      {"the table's folder missing, no picture", {"--editor", png, "--csv", missing + "/x.csv"}, png, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(c.other);
    if (c.there) std::ofstream(c.other) << "kept\n";
    std::vector<std::string> args = c.args;
    args.push_back(VEXLORA_SAMPLE);
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find("cannot write "), std::string::npos) << r.err;
    if (c.there) {
      EXPECT_EQ(Slurp(c.other), "kept\n");
    } else {
      EXPECT_FALSE(std::filesystem::exists(c.other));
    }
  }
}

TEST_F(Runner, RefusalsGetOneLineAndAFailingStatus) {
  // A three-channel file: no effect type takes it.
  const std::string threeChannels =
      WriteWav("three.wav", 48000, 3, std::vector<float>(3 * 480, 0.1f), SF_FORMAT_PCM_16);
  // Files at rates the plug-in's effect types do not take, one claiming more than an int
  // of samples per 10 s.
  std::vector<std::string> badRates;
  for (int rate : {3000, 7999, 384001, 214748365}) {
    badRates.push_back(
        WriteWav("rate" + std::to_string(rate) + ".wav", rate, 2, std::vector<float>(2 * 480, 0.1f), SF_FORMAT_PCM_16));
  }
  const std::string notAudio = mHome.Path() + "/text.wav";
  std::ofstream(notAudio) << "not audio";

  // clang-format off
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{mHome.Path() + "/missing.wav"}, "cannot read " + mHome.Path() + "/missing.wav: No such file or directory"},
      {{mHome.Path()}, "cannot read " + mHome.Path() + ": Is a directory"},
      {{notAudio}, "cannot read"},
      {{threeChannels}, "has 3 channels; the plug-in takes 1, 2, 4, 5 or 6"},
      {{badRates[0]}, "does not run at 3000 Hz (it takes 8000 to 384000 Hz)"},
      {{badRates[1]}, "does not run at 7999 Hz"},
      {{badRates[2]}, "does not run at 384001 Hz"},
      {{badRates[3]}, "does not run at 214748365 Hz"},
      {{"--set", "OUT:EBU IL=-23", VEXLORA_SAMPLE}, "OUT:EBU IL is a reading the plug-in writes; it cannot be set"},
      {{"--set", "OUT:RMS Crest=3", VEXLORA_SAMPLE}, "OUT:RMS Crest is a reading the plug-in writes"},
      // The names that would be taken, so that nobody needs the source to find them.
      {{"--preset", "No Such Preset", VEXLORA_SAMPLE},
       "unknown factory preset 'No Such Preset'; the factory presets: \"Init\", \"Factory Default\", "
       "\"LUFS EBU R128\", \"LU EBU R128\", "},
      {{"--preset", "Nope", VEXLORA_SAMPLE}, "\"dB K-10\", \"TASA Leq(M)\""},
      {{"--set", "Volume=3", VEXLORA_SAMPLE},
       "unknown parameter 'Volume'; the parameters that can be set: \"GUI Scale\", \"GUI Layout\", \"Type\", "},
      {{"--set", "Volume=3", VEXLORA_SAMPLE}, "\"RMS Weighting Filer Mode\", \"EBU Channel Config\", "},
      {{"--set", "Type=Peak", VEXLORA_SAMPLE}, "bad value 'Peak' for Type; its entries: \"RMS\", \"EBU\""},
      {{"--set", "RMS Weighting Filer Mode=A", VEXLORA_SAMPLE},
       "bad value 'A' for RMS Weighting Filer Mode; its entries: \"---\", \"BS1770\", \"Leq(A)\", "},
      {{"--set", "RMS Gain=61", VEXLORA_SAMPLE}, "outside -60 to 60"},
      {{"--set", "RMS Gain=nan", VEXLORA_SAMPLE}, "bad value 'nan' for RMS Gain"},
      {{"--set", "Sync=0.5", VEXLORA_SAMPLE}, "not a whole number"},
      {{"--set", "Sync", VEXLORA_SAMPLE}, "--set takes NAME=VALUE"},
      {{"--block", "0", VEXLORA_SAMPLE}, "bad block size '0'"},
      {{"--block", "12x", VEXLORA_SAMPLE}, "bad block size '12x'"},
      {{"--csv", mHome.Path() + "/no/such/folder.csv", VEXLORA_SAMPLE},
       "cannot write " + mHome.Path() + "/no/such/folder.csv: No such file or directory"},
      {{"--editor", mHome.Path() + "/no/such/folder.png", VEXLORA_SAMPLE},
       "cannot write " + mHome.Path() + "/no/such/folder.png: No such file or directory"},
      {{"--csv", mHome.Path(), VEXLORA_SAMPLE}, "cannot write " + mHome.Path() + ": Is a directory"},
      {{"--editor", mHome.Path(), VEXLORA_SAMPLE}, "cannot write " + mHome.Path() + ": Is a directory"},
      {{"--frobnicate", VEXLORA_SAMPLE}, "unknown option --frobnicate"},
      {{}, "no FILE given"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    RunResult r = Run(c.args);
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.out.empty()) << r.out;
    const std::string firstLine = r.err.substr(0, r.err.find('\n'));
    EXPECT_EQ(firstLine.compare(0, 15, "vexlora3-host: "), 0) << r.err;
    EXPECT_NE(firstLine.find(c.message), std::string::npos) << r.err;
  }
}
