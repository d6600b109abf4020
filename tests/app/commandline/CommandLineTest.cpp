// What the command line asks of the program: the action, and the one line of a refusal.
#include "app/commandline/CommandLine.h"
#include "app/commandline/SourceRuns.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace quavera {
namespace {

using Action = CommandLine::Action;

// Puts the program's name in front, so that a test lists its options only and an empty list stands
// for a start without arguments. The first entry is not read as an argument itself: a bare word
// after it, such as recording.wav, is refused as unexpected.
CommandLine read(const QStringList& options)
{
    return ReadCommandLine(QStringList{QStringLiteral("quavera")} + options);
}

// One start and the action it must give. The arguments leave out the program's name, which read()
// adds.
struct ActionCase {
    QStringList arguments;
    Action action;
};

// Only the action is compared here; the values that come with --rate, --band and the like are
// checked in the tests of the settings below. No row expects Refuse, so these are also the
// combinations that must stay accepted.
TEST(CommandLineTest, EachStartAsksForItsAction)
{
    const std::vector<ActionCase> cases = {
        {{}, Action::OpenWindow},
        {{"--help"}, Action::ShowHelp},
        {{"-h"}, Action::ShowHelp},
        {{"--version"}, Action::ShowVersion},
        {{"-version"}, Action::ShowVersion},
        // Help and version end the start before any window opens, whatever else is asked.
        {{"--version", "--help"}, Action::ShowHelp},
        // Qt's own options open the window, with or without a value after them.
        {{"-platform", "xcb"}, Action::OpenWindow},
        {{"--platform=offscreen"}, Action::OpenWindow},
        {{"-display", ":3", "-style", "fusion", "-reverse"}, Action::OpenWindow},
        {{"--source", "mic"}, Action::OpenWindow},
        {{"--list-sources"}, Action::ListSources},
        {{"--peaks"}, Action::PrintPeaks},
        {{"--peaks", "--source", "mic", "--rate", "8000", "--seconds", "2", "--size", "1024"},
         Action::PrintPeaks},
        {{"--measure"}, Action::MeasureTone},
        {{"--measure", "--source", "mic", "--seconds", "2", "--fundamental", "997", "--band", "400-7000",
          "--weighting", "A", "--format", "csv", "--limit", "thdn-db=-80", "--limit", "snr-db=90"},
         Action::MeasureTone},
    };
    for (const ActionCase& test : cases) {
        const CommandLine line = read(test.arguments);
        // The refusal is printed along with the arguments, so a row refused by mistake shows its
        // reason at once.
        EXPECT_EQ(line.action, test.action)
            << test.arguments.join(' ').toStdString() << ": " << line.refusal().toStdString();
    }
}

// refusal is the bare sentence. The program's name in front of it and the hint after it are added
// in the test, where RefusalLines() is compared.
struct RefusalCase {
    QStringList arguments;
    QString refusal;
};

// Where a row has more than one thing to act on, it also fixes which one counts. With --help and
// --bogus together the unknown option is refused, so asking for help does not hide a mistyped
// option, although help does win over --version.
TEST(CommandLineTest, AMistypedStartIsRefusedInOneLine)
{
    const std::vector<RefusalCase> cases = {
        // The option as it was written, dashes and all; a value after "=" left out.
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--bogus=3"}, "unknown option '--bogus'"},
        // One dash reads a word, as Qt's options are read, not a row of letters.
        {{"-hv"}, "unknown option '-hv'"},
        {{"--help", "--bogus"}, "unknown option '--bogus'"},
        // After a value option, the next argument is its value, whatever it looks like.
        {{"--source", "--bogus", "--bogus"}, "unknown option '--bogus'"},
        {{"-platform"}, "-platform needs a value"},
        {{"--meter=yes"}, "--meter takes no value"},
        {{"--peaks", "-reverse=1"}, "-reverse takes no value"},
        {{"recording.wav"}, "unexpected argument 'recording.wav'"},
        {{"--version", "extra"}, "unexpected argument 'extra'"},
        {{"--source"}, "--source needs a value"},
        {{"--peaks", "--rate"}, "--rate needs a value"},
        // "--" ends the options: what follows is an argument.
        {{"--", "--bogus"}, "unexpected argument '--bogus'"},
        {{"--source="}, "--source needs the name of a source"},
        {{"--list-sources", "--peaks"}, "--list-sources and --peaks do not go together"},
        {{"--list-sources", "--source", "mic"}, "--source does not go with --list-sources"},
        // The settings of --peaks alone would be silently lost on the window.
        {{"--rate", "8000"}, "--rate goes with --peaks only"},
        {{"--seconds", "2"}, "--seconds goes with --peaks or --measure only"},
        {{"--measure", "--rate", "8000"}, "--rate goes with --peaks only"},
        {{"--measure", "--size", "1024"}, "--size goes with --peaks only"},
        {{"--measure", "--peaks"}, "--measure does not go with --list-sources or --peaks"},
        {{"--list-sources", "--measure"}, "--measure does not go with --list-sources or --peaks"},
        {{"--measure", "--meter"}, "--meter opens the window, which --measure does not"},
        // The settings of --measure alone, on the window or --peaks.
        {{"--fundamental", "1000"}, "--fundamental goes with --measure only"},
        {{"--peaks", "--band", "20-20000"}, "--band goes with --measure only"},
        {{"--weighting", "A"}, "--weighting goes with --measure only"},
        {{"--format", "json"}, "--format goes with --measure only"},
        {{"--peaks", "--limit", "thd-db=-80"}, "--limit goes with --measure only"},
        {{"--measure", "--fundamental", "0"}, "--fundamental takes a frequency in Hz above 0, not '0'"},
        {{"--measure", "--fundamental", "1kHz"}, "--fundamental takes a frequency in Hz above 0, not '1kHz'"},
        {{"--measure", "--fundamental", "inf"}, "--fundamental takes a frequency in Hz above 0, not 'inf'"},
        {{"--measure", "--band", "20000-20"}, "--band takes LO-HI in Hz, LO below HI, not '20000-20'"},
        {{"--measure", "--band", "20"}, "--band takes LO-HI in Hz, LO below HI, not '20'"},
        {{"--measure", "--band", "20-"}, "--band takes LO-HI in Hz, LO below HI, not '20-'"},
        {{"--measure", "--band", "100-100"}, "--band takes LO-HI in Hz, LO below HI, not '100-100'"},
        {{"--measure", "--band", "-20-20000"}, "--band takes LO-HI in Hz, LO below HI, not '-20-20000'"},
        {{"--measure", "--weighting", "C"}, "--weighting takes A or Z, not 'C'"},
        {{"--measure", "--format", "xml"}, "--format takes json or csv, not 'xml'"},
        {{"--measure", "--format", "JSON"}, "--format takes json or csv, not 'JSON'"},
        {{"--measure", "--limit", "thdn-db=low"}, "--limit takes a number after NAME=, not 'thdn-db=low'"},
        {{"--measure", "--limit", "thd=-80"},
         "--limit takes NAME=VALUE with NAME one of thd-percent, thd-db, thdn-percent, thdn-db, "
         "sinad-db, snr-db, sfdr-db, enob-bits, not 'thd=-80'"},
        {{"--measure", "--seconds", "0"}, "--seconds takes a number of seconds above 0, not '0'"},
        {{"--list-sources", "--size", "1024"}, "--size goes with --peaks only"},
        {{"--peaks", "--meter"}, "--meter opens the window, which --list-sources and --peaks do not"},
        // Rates: the six of the window, written as it writes them.
        {{"--peaks", "--rate", "48000"},
         "--rate takes 2000, 4000, 8000, 11025, 22050 or 44100, not '48000'"},
        {{"--peaks", "--rate", "8000.0"},
         "--rate takes 2000, 4000, 8000, 11025, 22050 or 44100, not '8000.0'"},
        {{"--peaks", "--rate", "8k"},
         "--rate takes 2000, 4000, 8000, 11025, 22050 or 44100, not '8k'"},
        {{"--peaks", "--seconds", "0"}, "--seconds takes a number of seconds above 0, not '0'"},
        {{"--peaks", "--seconds", "-1"}, "--seconds takes a number of seconds above 0, not '-1'"},
        {{"--peaks", "--seconds", "inf"}, "--seconds takes a number of seconds above 0, not 'inf'"},
        {{"--peaks", "--seconds", "nan"}, "--seconds takes a number of seconds above 0, not 'nan'"},
        {{"--peaks", "--seconds", "2s"}, "--seconds takes a number of seconds above 0, not '2s'"},
        // Sizes: powers of two from 512 to 8192, the first outside on either side refused.
        {{"--peaks", "--size", "256"}, "--size takes a power of two from 512 to 8192, not '256'"},
        {{"--peaks", "--size", "16384"},
         "--size takes a power of two from 512 to 8192, not '16384'"},
        {{"--peaks", "--size", "1000"}, "--size takes a power of two from 512 to 8192, not '1000'"},
        {{"--peaks", "--size", "-512"}, "--size takes a power of two from 512 to 8192, not '-512'"},
        // The source itself: larger sizes, a channel, no rate of the window's.
        {{"--native"}, "--native goes with --peaks only"},
        {{"--peaks", "--channel", "2"}, "--channel goes with --peaks --native or --measure only"},
        {{"--measure", "--channel", "9"}, "--channel takes a channel from 1 to 8, not '9'"},
        {{"--peaks", "--native", "--rate", "8000"},
         "--rate does not go with --native, which records at the source's own rate"},
        {{"--peaks", "--native", "--size", "131072"},
         "--size takes a power of two from 512 to 65536 with --native, not '131072'"},
        {{"--peaks", "--native", "--size", "24576"},
         "--size takes a power of two from 512 to 65536 with --native, not '24576'"},
        {{"--peaks", "--native", "--channel", "0"}, "--channel takes a channel from 1 to 8, not '0'"},
        {{"--peaks", "--native", "--channel", "9"}, "--channel takes a channel from 1 to 8, not '9'"},
        {{"--peaks", "--native", "--channel", "left"}, "--channel takes a channel from 1 to 8, not 'left'"},
        {{"--peaks", "--native", "--meter"}, "--meter opens the window, which --list-sources and --peaks do not"},
    };
    // The checks are EXPECTs, so one wrong sentence does not keep the remaining rows from being
    // tried.
    for (const RefusalCase& test : cases) {
        const CommandLine line = read(test.arguments);
        EXPECT_EQ(line.action, Action::Refuse) << test.arguments.join(' ').toStdString();
        EXPECT_EQ(line.refusal().toStdString(), test.refusal.toStdString())
            << test.arguments.join(' ').toStdString();
        // The text for the terminal is two complete lines, each with its line break: for --bogus,
        // "quavera: unknown option '--bogus'" and then the hint to --help.
        EXPECT_EQ(RefusalLines(line).toStdString(),
                  "quavera: " + test.refusal.toStdString() +
                      "\nTry 'quavera --help' for more information.\n");
    }
}

// Goes from the defaults to a start with every setting changed, then through the accepted rates
// and sizes, and last to --native. The given values differ from the defaults, 2000 against 22050
// and 8192 against 512, so a setting that was read but not stored would show.
TEST(CommandLineTest, PeaksTakeTheirSettingsOrTheirDefaults)
{
    const CommandLine plain = read({"--peaks"});
    EXPECT_EQ(plain.rate, 22050);
    // No value means that --seconds was not given. That cannot be confused with a given number,
    // since 0 is refused.
    EXPECT_FALSE(plain.seconds.has_value());
    EXPECT_EQ(plain.size, 512);
    EXPECT_TRUE(plain.source.isEmpty());

    // --source has its value after "=" and the other options have theirs as the next argument, so
    // both spellings are read in one start. The space and the dot are part of the source's name,
    // which must arrive whole.
    const CommandLine given = read({"--peaks", "--source=Line In.2", "--rate", "2000",
                                    "--seconds", "0.5", "--size", "8192"});
    EXPECT_EQ(given.action, Action::PrintPeaks) << given.refusal().toStdString();
    EXPECT_EQ(given.source.toStdString(), "Line In.2");
    EXPECT_EQ(given.rate, 2000);
    // An optional equals a plain number only if it holds one, so this also fails when nothing was
    // stored.
    EXPECT_EQ(given.seconds, 0.5);
    EXPECT_EQ(given.size, 8192);

    // The six rates named in the refusal of 48000. Each must be accepted and kept as it is, so a
    // rate dropped from the parser fails here even though the message still lists it.
    for (const int rate : {2000, 4000, 8000, 11025, 22050, 44100}) {
        const CommandLine line = read({"--peaks", "--rate", QString::number(rate)});
        EXPECT_EQ(line.action, Action::PrintPeaks) << rate;
        EXPECT_EQ(line.rate, rate);
    }
    // 2^9 to 2^13. Together with the refusals of 256 and 16384 above, this fixes both ends of the
    // range.
    for (const int size : {512, 1024, 2048, 4096, 8192}) {
        const CommandLine line = read({"--peaks", "--size", QString::number(size)});
        EXPECT_EQ(line.action, Action::PrintPeaks) << size;
        EXPECT_EQ(line.size, size);
    }
    // Still the bare --peaks from the top of the test. Channels count from 1 on the command line,
    // so the default is the first one and 0 is refused.
    EXPECT_FALSE(plain.native);
    EXPECT_EQ(plain.channel, 1);
    // The upper end of two ranges at once: channel 8, and 65536 points, which only --native
    // allows, as sizes stop at 8192 without it. The limit on --size therefore depends on another
    // option of the same start.
    const CommandLine native = read({"--peaks", "--native", "--channel", "8", "--size", "65536", "--seconds", "1"});
    EXPECT_EQ(native.action, Action::PrintPeaks) << native.refusal().toStdString();
    EXPECT_TRUE(native.native);
    EXPECT_EQ(native.channel, 8);
    EXPECT_EQ(native.size, 65536);
}

// The settings of the tone measurement are kept in line.measure, while source, seconds and channel
// are the same members that --peaks fills.
TEST(CommandLineTest, MeasureTakesItsSettingsOrItsDefaults)
{
    const CommandLine plain = read({"--measure"});
    EXPECT_FALSE(plain.seconds.has_value());
    // 0 can only come from leaving the option out, because --fundamental 0 is refused. It
    // therefore marks a fundamental that was not given.
    EXPECT_EQ(plain.measure.settings.fundamentalHz, 0);
    EXPECT_EQ(plain.measure.settings.bandLowHz, 20);
    EXPECT_EQ(plain.measure.settings.bandHighHz, 20000);
    EXPECT_EQ(plain.measure.settings.weighting, meter::Weighting::Z);
    EXPECT_EQ(plain.measure.format, MeasureRequest::Format::Json);
    EXPECT_TRUE(plain.measure.bounds.empty());

    // A lower-case "a" is accepted for the weighting, whereas --format refuses "JSON". In
    // --limit=snr-db=90.5 only the first "=" ends the option's name, and the value is snr-db=90.5,
    // which is then split again at its own "=".
    const CommandLine given = read({"--measure", "--source=fmic", "--seconds", "2.5", "--fundamental", "997.5",
                                    "--band", "22.4-22400", "--weighting", "a", "--format", "csv",
                                    "--limit", "thdn-db=-80", "--limit=snr-db=90.5"});
    // Stops the test on a refusal, since the settings below would then say nothing about how they
    // are read.
    ASSERT_EQ(given.action, Action::MeasureTone) << given.refusal().toStdString();
    EXPECT_EQ(given.source.toStdString(), "fmic");
    EXPECT_EQ(given.seconds, 2.5);
    EXPECT_EQ(given.measure.settings.fundamentalHz, 997.5);
    // 22.4 has no exact double, but == holds because the text and the literal are both rounded to
    // the nearest one.
    EXPECT_EQ(given.measure.settings.bandLowHz, 22.4);
    EXPECT_EQ(given.measure.settings.bandHighHz, 22400);
    EXPECT_EQ(given.measure.settings.weighting, meter::Weighting::A);
    EXPECT_EQ(given.measure.format, MeasureRequest::Format::Csv);
    // An ASSERT, because going on with fewer than two bounds would index past the end of the
    // vector.
    ASSERT_EQ(given.measure.bounds.size(), 2u);
    // Repeated limits add up in the order given; the last does not replace the first. The minus
    // sign stays with the number, so thdn-db=-80 becomes the name thdn-db and the value -80.
    EXPECT_EQ(given.measure.bounds[0].name, "thdn-db");
    EXPECT_EQ(given.measure.bounds[0].value, -80);
    EXPECT_EQ(given.measure.bounds[1].name, "snr-db");
    EXPECT_EQ(given.measure.bounds[1].value, 90.5);
    EXPECT_EQ(read({"--measure", "--weighting", "Z"}).measure.settings.weighting, meter::Weighting::Z);
    EXPECT_EQ(plain.channel, 1);
    EXPECT_EQ(read({"--measure", "--channel", "2"}).channel, 2);
}

// Each option is looked for together with its value's placeholder, so changing either in the help
// text fails with the name of the option.
TEST(CommandLineTest, HelpListsTheOptionsAndHidesQtsOwn)
{
    const std::string help = HelpText().toStdString();
    // Searching backwards from position 0 can match only at the start, so this tests that the text
    // begins with "Usage: ".
    EXPECT_EQ(help.rfind("Usage: ", 0), 0u) << help;
    for (const char* option : {"-h, --help", "--version", "--meter", "--source <NAME>",
                               "--list-sources", "--peaks", "--rate <HZ>", "--seconds <S>",
                               "--size <N>", "--native", "--channel <N>", "--measure", "--fundamental <HZ>",
                               "--band <LO-HI>", "--weighting <A|Z>", "--format <json|csv>", "--limit <NAME=VALUE>"})
        EXPECT_NE(help.find(option), std::string::npos) << option << " in\n" << help;
    // Qt's options are named in the description, not listed one by one as ours are.
    EXPECT_EQ(help.find("--platform"), std::string::npos) << help;
    // Looked for with two dashes, the form in which the program's own options are listed. The
    // description may still name it as -reverse.
    EXPECT_EQ(help.find("--reverse"), std::string::npos) << help;
}

// --meter does not have an action of its own: the start stays OpenWindow, and has("meter") is what
// sets it apart. The name is asked for without dashes, and -meter and --meter count as the same
// option.
TEST(CommandLineTest, MeterOpensTheWindowWithTheMeasuringWindow)
{
    EXPECT_FALSE(read({}).has("meter"));
    for (const QStringList& arguments : {QStringList{"--meter"}, QStringList{"-meter"},
                                         QStringList{"--meter", "-platform", "xcb"}}) {
        const CommandLine line = read(arguments);
        EXPECT_EQ(line.action, Action::OpenWindow) << arguments.join(' ').toStdString();
        EXPECT_TRUE(line.has("meter")) << arguments.join(' ').toStdString();
    }
    // A switch takes no value; help still ends the start.
    EXPECT_EQ(read({"--meter=yes"}).action, Action::Refuse);
    EXPECT_EQ(read({"--meter", "--help"}).action, Action::ShowHelp);
}

// A line on stderr stays one line whatever the server's text in it holds: a source
// described with a line break and a terminal's escape, as a problem of the float stream
// names it.
TEST(Say, OneLineOnStderrWhateverTheDescriptionHolds)
{
    // A temporary file takes the place of stderr for one call of Say() and is read back
    // afterwards. It is removed when closed.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // Sends out whatever stdio still holds, so that earlier output does not end up in the captured
    // text.
    std::fflush(stderr);
    // Keeps the real stderr reachable under a second descriptor, since dup2() closes the one it
    // replaces.
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(file), STDERR_FILENO);
    // The hex escape ends at "[", which is no hex digit, so the string holds the single character
    // 0x1B followed by "[2J".
    Say("Evil\nquavera: forged\x1b[2J records at 4000 Hz");
    // Must come before stderr is put back; text still in the buffer would otherwise go to the real
    // stderr and be missing from the file.
    std::fflush(stderr);
    // Put back before the comparison, so that stderr works again for later tests even if this one
    // fails.
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    // The descriptors joined by dup2() share one file position, which the writing left at the end.
    std::rewind(file);
    // c is an int so that EOF stays distinct from a byte of value 0xFF.
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(file);
    // The line break and the escape character have each become one space, and the rest of the text
    // is unchanged. The only line break left is the one that ends the line.
    EXPECT_EQ(text, "quavera: Evil quavera: forged [2J records at 4000 Hz\n");
}

} // namespace
} // namespace quavera
