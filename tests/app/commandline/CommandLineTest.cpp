// What the command line asks of the program: the action, and the one line of a refusal.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace quavera {
namespace {

using Action = CommandLine::Action;

CommandLine read(const QStringList& options)
{
    return ReadCommandLine(QStringList{QStringLiteral("quavera")} + options);
}

struct ActionCase {
    QStringList arguments;
    Action action;
};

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
    };
    for (const ActionCase& test : cases) {
        const CommandLine line = read(test.arguments);
        EXPECT_EQ(line.action, test.action)
            << test.arguments.join(' ').toStdString() << ": " << line.refusal.toStdString();
    }
}

struct RefusalCase {
    QStringList arguments;
    QString refusal;
};

TEST(CommandLineTest, AMistypedStartIsRefusedInOneLine)
{
    const std::vector<RefusalCase> cases = {
        {{"--bogus"}, "Unknown option 'bogus'."},
        // One dash reads a word, as Qt's options are read, not a row of letters.
        {{"-hv"}, "Unknown option 'hv'."},
        {{"--help", "--bogus"}, "Unknown option 'bogus'."},
        {{"-platform"}, "Missing value after '-platform'."},
        {{"recording.wav"}, "unexpected argument 'recording.wav'"},
        {{"--version", "extra"}, "unexpected argument 'extra'"},
    };
    for (const RefusalCase& test : cases) {
        const CommandLine line = read(test.arguments);
        EXPECT_EQ(line.action, Action::Refuse) << test.arguments.join(' ').toStdString();
        EXPECT_EQ(line.refusal.toStdString(), test.refusal.toStdString())
            << test.arguments.join(' ').toStdString();
        EXPECT_FALSE(line.refusal.contains('\n'));
    }
}

TEST(CommandLineTest, HelpListsTheOptionsAndHidesQtsOwn)
{
    const std::string help = HelpText().toStdString();
    EXPECT_EQ(help.rfind("Usage: ", 0), 0u) << help;
    for (const char* option : {"-h, --help", "--version", "--meter"})
        EXPECT_NE(help.find(option), std::string::npos) << option << " in\n" << help;
    // Qt's options are named in the description, not listed one by one as ours are.
    EXPECT_EQ(help.find("--platform"), std::string::npos) << help;
    EXPECT_EQ(help.find("--reverse"), std::string::npos) << help;
}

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

} // namespace
} // namespace quavera
