// The status line's texts and the CSV texts of the measuring window.

#include "display/meter/MeterCsv.h"
#include "display/meter/MeterStatus.h"
#include "display/meter/SpectrogramCsv.h"
#include "tests/analysis/meter/ToneBlocks.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace quavera::meter {
namespace {

// Checks status strings and CSV exports against texts worked out by hand. The status test is a
// table: each case pairs input values with the four strings they must give, and one loop compares
// them. The CSV tests build an analyser or a spectrogram, give most of them blocks with known
// levels, split the exported text into lines and look lines up by index. A header line added or
// removed therefore shifts the indices after it, so a change of the header means changing the
// numbers here too.
struct StatusCase {
    const char* name;
    StatusValues values;
    StatusTexts texts;
};

// The healthy baseline that most cases copy and then spoil in one or two fields, so that a changed
// text can be traced to those fields. The 0.01 s since the last block keeps it well below the 1 s
// at which the quiet alert starts.
StatusValues recordingValues()
{
    StatusValues values;
    values.recording = true;
    values.sourceDescription = "Monitor of Speakers";
    values.rateHz = 44100;
    values.secondsSinceBlock = 0.01;
    return values;
}

TEST(StatusTexts, EachTextFromItsValues)
{
    std::vector<StatusCase> cases;
    cases.push_back({"Recording", recordingValues(), {"Monitor of Speakers at 44100 Hz", "", "", ""}});
    StatusValues idle;
    cases.push_back({"NotRecording", idle, {"Not recording", "", "", ""}});
    // Three reasons for an alert hold at once: no server, a missing chosen source and 12 s without
    // a block. Only the server's text may show, while the source text stays as it was.
    StatusValues noServer = recordingValues();
    noServer.serverAnswers = false;
    noServer.secondsSinceBlock = 12;
    noServer.chosenMissing = true;
    noServer.chosenDescription = "USB Microphone";
    cases.push_back({"NoServerComesFirst", noServer, {"Monitor of Speakers at 44100 Hz", "No audio server: retrying", "", ""}});
    StatusValues idleNoServer;
    idleNoServer.serverAnswers = false;
    cases.push_back({"NoServerWhileIdle", idleNoServer, {"Not recording", "No audio server: retrying", "", ""}});
    // The 3 s without a block would be enough for the quiet alert, so this case also fixes that a
    // missing chosen source goes before it.
    StatusValues fallback = recordingValues();
    fallback.chosenMissing = true;
    fallback.chosenDescription = "USB Microphone";
    fallback.secondsSinceBlock = 3;
    cases.push_back({"ChosenSourceGone", fallback,
                     {"Monitor of Speakers at 44100 Hz", "USB Microphone went away: recording the server's fallback", "", ""}});
    // The chosen one is still there: the server moved the recording, the user or with the
    // default; the alert says where, not that it went away.
    StatusValues moved = fallback;
    moved.chosenListed = true;
    cases.push_back({"ChosenSourceMoved", moved, {"Monitor of Speakers at 44100 Hz", "Moved to Monitor of Speakers", "", ""}});
    // Builds on the case before: the chosen source is still listed, and this flag alone changes
    // the wording to name the default.
    moved.recordingDefault = true;
    cases.push_back({"ChosenSourceMovedWithTheDefault", moved,
                     {"Monitor of Speakers at 44100 Hz", "Moved to the default, Monitor of Speakers", "", ""}});
    StatusValues quiet = recordingValues();
    // Seconds are cut off, not rounded: 2.99 must read 2 s, where rounding would give 3 s. The
    // next two cases fix the threshold, with 1.0 already quiet and 0.99 not yet.
    quiet.secondsSinceBlock = 2.99;
    cases.push_back({"QuietWholeSeconds", quiet, {"Monitor of Speakers at 44100 Hz", "No audio for 2 s", "", ""}});
    quiet.secondsSinceBlock = 1.0;
    cases.push_back({"QuietFromOneSecond", quiet, {"Monitor of Speakers at 44100 Hz", "No audio for 1 s", "", ""}});
    quiet.secondsSinceBlock = 0.99;
    cases.push_back({"NotQuietYet", quiet, {"Monitor of Speakers at 44100 Hz", "", "", ""}});
    // Without a recording, 30 s since the last block is no cause for an alert, but the loss stays
    // on show. The rate has to be set as well, since the loss is turned into time with it: 441 *
    // 1000 / 44100 = 10 ms.
    StatusValues stopped = idle;
    stopped.secondsSinceBlock = 30;
    stopped.lostBytes = 441;
    stopped.rateHz = 44100;
    cases.push_back({"StoppedIsNotQuietButKeepsItsLoss", stopped, {"Not recording", "", "Lost 10 ms of audio since Start", ""}});
    StatusValues unknown = recordingValues();
    unknown.sourceDescription = "";
    unknown.rateHz = 8000;
    // The smallest loss: 1 * 1000 / 8000 = 0.125 ms, which is rounded up to 1 ms so that it
    // doesn't vanish as 0. The single clipped sample tests the singular.
    unknown.lostBytes = 1;
    unknown.clippedSamples = 1;
    cases.push_back({"DefaultOneByteOneSample", unknown,
                     {"Default input at 8000 Hz", "", "Lost 1 ms of audio since Start", "Clipping: 1 sample"}});
    StatusValues lossy = recordingValues();
    // 134348 * 1000 / 44100 = 3046.4, rounded up to 3047 ms.
    lossy.lostBytes = 44100 * 3 + 2048;
    lossy.clippedSamples = 1234567;
    cases.push_back({"ManySamples", lossy,
                     {"Monitor of Speakers at 44100 Hz", "", "Lost 3047 ms of audio since Start", "Clipping: 1234567 samples"}});
    StatusValues stereoFloat = recordingValues();
    stereoFloat.sourceDescription = "Line In";
    stereoFloat.rateHz = 48000;
    // Float samples switch the source text to its longer form, which adds the channel count and
    // the sample format after the rate.
    stereoFloat.floatSamples = true;
    stereoFloat.channels = 2;
    stereoFloat.lostBytes = 480;
    stereoFloat.clippedSamples = 2;
    cases.push_back({"FloatStereo", stereoFloat,
                     {"Line In: 48000 Hz, 2 channels, 32-bit float", "", "Lost 10 ms of audio since Start", "Clipping: 2 samples"}});
    // Copied from the stereo case, so every field that would add a text of its own is reset. One
    // channel tests the singular, and the 5 s without a block show that a problem goes before the
    // quiet alert.
    StatusValues monoFloat = stereoFloat;
    monoFloat.channels = 1;
    monoFloat.rateHz = 192000;
    monoFloat.lostBytes = 0;
    monoFloat.clippedSamples = 0;
    monoFloat.secondsSinceBlock = 5;
    monoFloat.problem = "Line In records at 4000 Hz: the measuring window takes 8000 to 192000 Hz";
    cases.push_back({"FloatProblemBeforeQuiet", monoFloat,
                     {"Line In: 192000 Hz, 1 channel, 32-bit float",
                      "Line In records at 4000 Hz: the measuring window takes 8000 to 192000 Hz", "", ""}});
    // The copy still carries the problem text and the 5 s of silence, so the missing server is
    // shown to go before both.
    StatusValues problemNoServer = monoFloat;
    problemNoServer.serverAnswers = false;
    problemNoServer.recording = false;
    cases.push_back({"NoServerBeforeProblem", problemNoServer, {"Not recording", "No audio server: retrying", "", ""}});
    // The expectations don't stop the test at a failure, so one run reports every case that
    // differs, each by its name.
    for (const StatusCase& c : cases) {
        const StatusTexts texts = statusTexts(c.values);
        EXPECT_EQ(texts.source, c.texts.source) << c.name;
        EXPECT_EQ(texts.alert, c.texts.alert) << c.name;
        EXPECT_EQ(texts.lost, c.texts.lost) << c.name;
        EXPECT_EQ(texts.clipping, c.texts.clipping) << c.name;
    }
}

TEST(LostMilliseconds, RoundedUpSoThatAnyLossShows)
{
    // Each row is the loss, the rate and the milliseconds, rounded up: 441 at 44100 is exactly 10,
    // and one more makes 11. In the last row the ull suffix makes the whole product 64-bit,
    // because 44100 * 86400 is already more than a 32-bit int can hold.
    const std::tuple<std::uint64_t, int, std::uint64_t> cases[] = {
        {0, 8000, 0},       {1, 44100, 1},     {441, 44100, 10},   {442, 44100, 11},
        {8000, 8000, 1000}, {8001, 8000, 1001}, {512, 8000, 64},    {2048, 11025, 186},
        // No overflow for a week of loss at the highest rate.
        {44100ull * 86400 * 7, 44100, 604800000ull},
    };
    for (const auto& [bytes, rate, ms] : cases) EXPECT_EQ(lostMilliseconds(bytes, rate), ms) << bytes << " at " << rate;
}

// Splits at CR LF only, so a bare LF stays inside its line and spoils the comparison there. Each
// pair ends a line rather than separating two, so a text that ends in CR LF gives no empty last
// line.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    // After the loop, start is just past the last CR LF. If it isn't the end of the text, the last
    // line lacks its line end and is missing from the result.
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

TEST(MeterCsv, SettingsHeaderAndOneLinePerBin)
{
    SpectrumAnalyser analyser(8000, 512, WindowFunction::Hann);
    analyser.setAveraging({AveragingMode::Blocks, 1, 16});
    // A constant of -128/127.5: +3.04 dBFS at DC; Hann leaks half of it into bin 1 (+0.03).
    analyser.takeBlock(testing::repeated({0}, 512));
    const auto lines = linesOf(meterCsv(analyser, "Monitor of Speakers"));
    // Nine header lines, then 512 / 2 + 1 = 257 bins from DC to half the rate. This one must stop
    // the test at a failure, since the iterators and indices below rely on the lines being there.
    ASSERT_EQ(lines.size(), 9u + 257u);
    const std::vector<std::string> header(lines.begin(), lines.begin() + 9);
    EXPECT_EQ(header, (std::vector<std::string>{
                          "# Quavera Meter",
                          "# source: Monitor of Speakers",
                          "# rate: 8000 Hz",
                          "# transform: 512 points; 15.625 Hz a bin",
                          "# window: Hann",
                          "# averaging: power mean of the last 16 blocks of 512 frames, 1.024 s",
                          "# view: live",
                          "# levels: dBFS in each bin; 0 dBFS = a full-scale sine; noise bandwidth 1.50 bins = "
                          "23.44 Hz; -200 = no power",
                          "Frequency (Hz),Level (dBFS),Average (dBFS),Hold (dBFS)",
                      }));
    // After a single block the average and the hold have nothing else to draw on, so all three
    // columns agree. Bin 2 is already at the floor, because a Hann window spreads a constant no
    // further than bin 1.
    EXPECT_EQ(lines[9], "0.000,3.04,3.04,3.04");
    EXPECT_EQ(lines[10], "15.625,0.03,0.03,0.03");
    EXPECT_EQ(lines[11], "31.250,-200.00,-200.00,-200.00");
    EXPECT_EQ(lines.back(), "4000.000,-200.00,-200.00,-200.00");
}

TEST(MeterCsv, HeaderNamesEverySetting)
{
    SpectrumAnalyser analyser(44100, 8192, WindowFunction::BlackmanHarris);
    analyser.setAveraging({AveragingMode::Exponential, 0.25, 16});
    // No block is taken in this test, so each level read below is the -200 floor, and the
    // averaging lines give neither a block length nor a time between transforms.
    analyser.setFrozen(true);
    auto lines = linesOf(meterCsv(analyser, ""));
    ASSERT_EQ(lines.size(), 9u + 4097u);
    EXPECT_EQ(lines[1], "# source: default input");
    EXPECT_EQ(lines[2], "# rate: 44100 Hz");
    EXPECT_EQ(lines[3], "# transform: 8192 points; 5.383 Hz a bin");
    EXPECT_EQ(lines[4], "# window: Blackman-Harris");
    EXPECT_EQ(lines[5], "# averaging: exponential; time constant 0.25 s");
    EXPECT_EQ(lines[6], "# view: frozen");
    // Blackman-Harris: 2.0044 bins of 5.383 Hz.
    EXPECT_EQ(lines[7], "# levels: dBFS in each bin; 0 dBFS = a full-scale sine; noise bandwidth 2.00 bins = "
                        "10.79 Hz; -200 = no power");
    EXPECT_EQ(lines[10], "5.383,-200.00,-200.00,-200.00");
    EXPECT_EQ(lines.back(), "22050.000,-200.00,-200.00,-200.00");

    // The same analyser is exported again after each change, so the header has to follow the
    // current settings and not those it was built with.
    analyser.setAveraging({AveragingMode::Off, 1, 1});
    analyser.setWindow(WindowFunction::FlatTop);
    lines = linesOf(meterCsv(analyser, "x"));
    EXPECT_EQ(lines[4], "# window: Flat-top");
    EXPECT_EQ(lines[5], "# averaging: off");
    analyser.setAveraging({AveragingMode::Blocks, 1, 1});
    EXPECT_EQ(linesOf(meterCsv(analyser, "x"))[5], "# averaging: power mean of the last 1 block");
}

// How long the averaging is, in seconds of the stream: a block average the length of its
// blocks (the last one's, as the stream delivers them), an exponential one its time constant
// and the hop between its transforms. Before a block the length is not known.
TEST(MeterCsv, AveragingSaysHowLongInSeconds)
{
    struct Case {
        const char* name;
        double rate;
        int channels;
        Averaging averaging;
        int blockFrames; // 0: none taken
        const char* line;
    };
    // The averaging values are the mode, the time constant in seconds and the number of blocks. A
    // block average lasts blocks * frames / rate: 16 * 512 / 22050 = 0.372 s. Frames are counted
    // once whatever the channels: 10 * 2400 / 48000 = 0.5 s in stereo.
    const Case cases[] = {
        {"8-bit Frequency blocks at 22050 Hz", 22050, 1, {AveragingMode::Blocks, 1, 16}, 512,
         "# averaging: power mean of the last 16 blocks of 512 frames, 0.372 s"},
        {"8-bit Time blocks at 22050 Hz", 22050, 1, {AveragingMode::Blocks, 1, 16}, 2048,
         "# averaging: power mean of the last 16 blocks of 2048 frames, 1.486 s"},
        {"float fragments of 50 ms", 48000, 2, {AveragingMode::Blocks, 1, 10}, 2400,
         "# averaging: power mean of the last 10 blocks of 2400 frames, 0.5 s"},
        {"one block", 8000, 1, {AveragingMode::Blocks, 1, 1}, 4000,
         "# averaging: power mean of the last 1 block of 4000 frames, 0.5 s"},
        {"no block yet", 8000, 1, {AveragingMode::Blocks, 1, 16}, 0, "# averaging: power mean of the last 16 blocks"},
        {"exponential, a quarter of 4096 points a hop", 44100, 1, {AveragingMode::Exponential, 2.5, 16}, 1024,
         "# averaging: exponential; time constant 2.5 s; a transform every 0.0232 s"},
        {"exponential before a block", 44100, 1, {AveragingMode::Exponential, 0.5, 16}, 0,
         "# averaging: exponential; time constant 0.5 s"},
        {"off", 44100, 1, {AveragingMode::Off, 1, 16}, 1024, "# averaging: off"},
    };
    for (const Case& test : cases) {
        SpectrumAnalyser analyser(test.rate, 4096, WindowFunction::Hann, test.channels);
        analyser.setAveraging(test.averaging);
        // Only the length of the block matters to the header, so zeros will do. The vector holds
        // one value per channel and frame, hence the product.
        if (test.blockFrames > 0)
            analyser.takeFloatBlock(std::vector<float>(std::size_t(test.blockFrames * test.channels), 0.0f));
        // Passing a format adds a header line after the rate, which moves the averaging line from
        // index 5 to 6.
        const std::vector<std::string> lines = linesOf(meterCsv(analyser, "x", {"32-bit float", {}}));
        EXPECT_EQ(lines[6], test.line) << test.name;
    }
}

// A source's description comes from the sound server: one that carries line breaks, a tab
// and a terminal's escape stays on its header line in both CSV files, no forged data row
// and no bare LF among the CR LF lines; the file reads as one written for a plain
// description.
TEST(MeterCsv, DescriptionFromTheServerStaysOnItsLine)
{
    const std::string hostile = "First line\nSecond line\n9999.000,0.00,0.00,0.00\r\n\x1b[2J\tend";
    // Each control character becomes one space and runs are not merged: CR, LF and the escape give
    // the three spaces before the bracket. Printable characters, the commas among them, stay as
    // they are.
    const std::string asWritten = "First line Second line 9999.000,0.00,0.00,0.00   [2J end";
    // Every line of a file as a reader that splits at LF sees it: each ends in CR, and
    // holds no other control character.
    const auto readLines = [](const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            EXPECT_TRUE(!line.empty() && line.back() == '\r') << line;
            line.pop_back();
            // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would
            // be negative there and count as control characters.
            for (const char c : line)
                EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20) << line;
            lines.push_back(line);
        }
        return lines;
    };

    SpectrumAnalyser analyser(8000, 512, WindowFunction::Hann);
    // 128 is the zero of the 8-bit samples, so this block is pure silence and each genuine row
    // reads -200. A row made from the description would show 0.00 instead.
    analyser.takeBlock(testing::repeated({128}, 512));
    const auto lines = readLines(meterCsv(analyser, hostile));
    ASSERT_EQ(lines.size(), 9u + 257u) << "the header's nine lines and a line per bin, no more";
    EXPECT_EQ(lines[1], "# source: " + asWritten);
    EXPECT_EQ(lines[2], "# rate: 8000 Hz");
    EXPECT_EQ(lines[9], "0.000,-200.00,-200.00,-200.00") << "the first data row is the first bin's";
    EXPECT_EQ(readLines(meterCsv(analyser, hostile, {"32-bit float", {"Mono"}}))[1], "# source: " + asWritten);

    testing::Recording tone(8000, {{1000, -6.0206}});
    Spectrogram spectrogram(8000, 512, WindowFunction::Hann);
    spectrogram.takeBlock(tone.next(1024));
    // Bins are 15.625 Hz apart, so 900 to 1100 Hz holds bins 58 (906.25 Hz) to 70 (1093.75 Hz),
    // which makes 13. Each line is one bin of one frame, hence the product below.
    const auto frames = readLines(spectrogramCsv(spectrogram, {4, 8}, 900, 1100, hostile));
    ASSERT_EQ(frames.size(), 7u + 4 * 13) << "the header's seven lines, 4 frames of 13 bins";
    EXPECT_EQ(frames[1], "# source: " + asWritten);
    EXPECT_EQ(frames[2], "# rate: 8000 Hz");
}

// The float recording's CSV names its format and channels, and gives each channel its own
// three columns.
TEST(MeterCsv, FloatChannelsEachInTheirColumns)
{
    SpectrumAnalyser analyser(48000, 512, WindowFunction::Hann, 2);
    // 1500 Hz is bin 16: a half-scale tone on the left, one 20 dB under it on the right.
    testing::FloatRecording recording(48000, {{{1500, -6.0206}}, {{1500, -26.0206}}});
    analyser.takeFloatBlock(recording.next(512));
    const auto lines = linesOf(meterCsv(analyser, "Line In", {"32-bit float", {"Front Left", "Front Right"}}));
    // One header line more than without a format, so the column names are at index 9 and bin n is
    // at 10 + n.
    ASSERT_EQ(lines.size(), 10u + 257u);
    EXPECT_EQ(lines[2], "# rate: 48000 Hz");
    EXPECT_EQ(lines[3], "# format: 32-bit float, 2 channels: Front Left, Front Right");
    EXPECT_EQ(lines[9], "Frequency (Hz),Front Left level (dBFS),Front Left average (dBFS),Front Left hold (dBFS),"
                        "Front Right level (dBFS),Front Right average (dBFS),Front Right hold (dBFS)");
    EXPECT_EQ(lines[10 + 16], "1500.000,-6.02,-6.02,-6.02,-26.02,-26.02,-26.02");
    // 48000 / 512 = 93.75 Hz a bin puts the tone exactly on bin 16. With a Hann window it then
    // reaches only the bins beside it, and bin 40 stays at the floor on both channels.
    EXPECT_EQ(lines[10 + 40], "3750.000,-200.00,-200.00,-200.00,-200.00,-200.00,-200.00");

    SpectrumAnalyser mono(96000, 1024, WindowFunction::Hann, 1);
    // A lone channel is named in the format line, but its columns keep the plain headings without
    // the channel's name.
    const auto monoLines = linesOf(meterCsv(mono, "Mic", {"32-bit float", {"Mono"}}));
    EXPECT_EQ(monoLines[3], "# format: 32-bit float, 1 channel: Mono");
    EXPECT_EQ(monoLines[9], "Frequency (Hz),Level (dBFS),Average (dBFS),Hold (dBFS)");
}

// The average and the hold columns are their own traces, not copies of the level.
TEST(MeterCsv, ColumnsCarryLevelAverageAndHold)
{
    SpectrumAnalyser analyser(8000, 512, WindowFunction::Hann);
    // A mean of two blocks with one of them silent halves the power, which is 3.01 dB less: -6.02
    // becomes -9.03. That sets the average apart from both the level and the hold.
    analyser.setAveraging({AveragingMode::Blocks, 1, 2});
    testing::Recording loud(8000, {{1000, -6.0206}});
    analyser.takeBlock(loud.next(512));
    // As long as the transform, so the tone is pushed out completely and the level falls to the
    // floor.
    analyser.takeBlock(testing::repeated({128}, 512));
    const auto lines = linesOf(meterCsv(analyser, "x"));
    // Bin 64 = 1000 Hz: silence now, the mean of -6.02 dB and nothing (-9.03), held -6.02.
    const std::string& line = lines[9 + 64];
    EXPECT_EQ(line.substr(0, line.find(',')), "1000.000");
    std::istringstream fields(line.substr(line.find(',') + 1));
    std::string level, average, hold;
    std::getline(fields, level, ',');
    std::getline(fields, average, ',');
    std::getline(fields, hold, ',');
    EXPECT_EQ(level, "-200.00");
    // Compared as numbers with a tolerance, not as text: the tone goes in as 8-bit samples, whose
    // rounding can shift the last decimals. The silent level above has no such error and is
    // matched exactly.
    EXPECT_NEAR(std::stod(average), -9.03, 0.03);
    EXPECT_NEAR(std::stod(hold), -6.02, 0.03);
}

} // namespace
} // namespace quavera::meter
