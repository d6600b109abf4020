// The plot menu's "Input" submenu on a directory of sources the test sets: its entries,
// the check on the choice, what a choice asks of the directory, and how it follows changes.
#include "app/shared/InputMenu.h"
#include "platform/backend/SourceDirectory.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTextDocument>

#include <map>
#include <string>
#include <vector>

namespace quavera::test {
namespace {

// Tells its listeners of every change, as the driver does.
class FakeDirectory : public SourceDirectory {
public:
    bool answers = true;
    std::vector<AudioSource> listed;
    std::string defaultName;
    std::string chosen;
    std::vector<std::string> choices; // every chooseSource call

    bool serverAnswers() const override { return answers; }
    bool sourcesListed() const override { return answers; }
    std::vector<AudioSource> sources() const override { return listed; }
    std::string defaultSourceName() const override { return defaultName; }
    void chooseSource(std::string name) override
    {
        choices.push_back(name);
        chosen = std::move(name);
        changed();
    }
    std::string chosenSource() const override { return chosen; }
    std::string recordingSourceName() const override { return {}; }
    ListenerId addChangeListener(std::function<void()> listener) override
    {
        listeners[++lastId] = std::move(listener);
        return lastId;
    }
    void removeChangeListener(ListenerId id) override { listeners.erase(id); }

    void changed()
    {
        for (auto& [id, listener] : listeners)
            listener();
    }

    std::map<ListenerId, std::function<void()>> listeners;
    ListenerId lastId = 0;
};

// "text", with " [x]" when checked and " (disabled)" when it cannot be chosen.
std::vector<std::string> entries(const InputMenu& input)
{
    std::vector<std::string> shown;
    for (const QAction* action : input.submenu()->actions()) {
        shown.push_back(action->text().toStdString() + (action->isChecked() ? " [x]" : "") +
                        (action->isEnabled() ? "" : " (disabled)"));
    }
    return shown;
}

QAction* entry(const InputMenu& input, const QString& text)
{
    for (QAction* action : input.submenu()->actions()) {
        if (action->text() == text)
            return action;
    }
    ADD_FAILURE() << "no entry " << text.toStdString();
    return nullptr;
}

struct InputMenuTest : ::testing::Test {
    InputMenuTest()
    {
        directory.listed = {{"alsa_input.pci", "Built-in Audio Analog Stereo"},
                            {"alsa_output.pci.monitor", "Monitor of Built-in Audio Analog Stereo"},
                            {"usb_line", "Line & Mic"}};
        directory.defaultName = "alsa_input.pci";
    }
    QMenu plotMenu;
    FakeDirectory directory;
};

TEST_F(InputMenuTest, ListsTheDefaultFirstThenEverySourceByItsDescription)
{
    plotMenu.addAction(QStringLiteral("Measuring Window"));
    InputMenu input(plotMenu, directory);
    EXPECT_EQ(plotMenu.actions().size(), 2);
    EXPECT_EQ(plotMenu.actions().last()->menu(), input.submenu());
    EXPECT_EQ(input.submenu()->title().toStdString(), "Input");
    // An ampersand in a description is shown as written, not taken for an access key.
    EXPECT_EQ(entries(input), (std::vector<std::string>{
                                  "Default (Built-in Audio Analog Stereo) [x]",
                                  "Built-in Audio Analog Stereo",
                                  "Monitor of Built-in Audio Analog Stereo",
                                  "Line && Mic",
                              }));
    EXPECT_TRUE(directory.choices.empty()) << "opening the menu chooses nothing";
}

TEST_F(InputMenuTest, AChoiceNamesTheSourceAndIsCheckedAlone)
{
    InputMenu input(plotMenu, directory);
    entry(input, QStringLiteral("Monitor of Built-in Audio Analog Stereo"))->trigger();
    EXPECT_EQ(directory.choices, (std::vector<std::string>{"alsa_output.pci.monitor"}));
    EXPECT_EQ(entries(input), (std::vector<std::string>{
                                  "Default (Built-in Audio Analog Stereo)",
                                  "Built-in Audio Analog Stereo",
                                  "Monitor of Built-in Audio Analog Stereo [x]",
                                  "Line && Mic",
                              }));
    // The default's own source chosen by name is a choice of its own: it stays when the
    // server's default moves.
    entry(input, QStringLiteral("Built-in Audio Analog Stereo"))->trigger();
    entry(input, QStringLiteral("Default (Built-in Audio Analog Stereo)"))->trigger();
    EXPECT_EQ(directory.choices,
              (std::vector<std::string>{"alsa_output.pci.monitor", "alsa_input.pci", ""}));
    EXPECT_EQ(entries(input).front(), "Default (Built-in Audio Analog Stereo) [x]");
}

TEST_F(InputMenuTest, FollowsTheServersChanges)
{
    InputMenu input(plotMenu, directory);
    directory.listed.push_back({"bluetooth_headset", "Headset"});
    directory.defaultName = "bluetooth_headset";
    directory.changed();
    EXPECT_EQ(entries(input), (std::vector<std::string>{
                                  "Default (Headset) [x]",
                                  "Built-in Audio Analog Stereo",
                                  "Monitor of Built-in Audio Analog Stereo",
                                  "Line && Mic",
                                  "Headset",
                              }));

    // No server: the default alone, described by nothing.
    directory.answers = false;
    directory.listed.clear();
    directory.defaultName.clear();
    directory.changed();
    EXPECT_EQ(entries(input), (std::vector<std::string>{"Default [x]"}));
}

TEST_F(InputMenuTest, AChosenSourceThatWentAwayStaysCheckedAndDisabled)
{
    InputMenu input(plotMenu, directory);
    entry(input, QStringLiteral("Line && Mic"))->trigger();
    directory.listed.pop_back();
    directory.changed();
    EXPECT_EQ(entries(input), (std::vector<std::string>{
                                  "Default (Built-in Audio Analog Stereo)",
                                  "Built-in Audio Analog Stereo",
                                  "Monitor of Built-in Audio Analog Stereo",
                                  "Line && Mic (gone) [x] (disabled)",
                              }));
    // Back again: an entry of its own as before.
    directory.listed.push_back({"usb_line", "Line & Mic"});
    directory.changed();
    EXPECT_EQ(entries(input).back(), "Line && Mic [x]");
}

// A description is the server's: a tab (which a menu takes for the start of a key), line
// breaks and markup stay text on the entry's one line, and a long one is cut, so that the
// menu does not grow with it; the tooltip has it whole.
TEST_F(InputMenuTest, ADescriptionFromTheServerIsOneLineCutToFitAndWholeInItsTooltip)
{
    const std::string hostile = "R&D\tCtrl+Q <b>Bold</b>\nline";
    std::string longOne;
    while (longOne.size() < 2000)
        longOne += "Very long description ";
    directory.listed = {{"hostile", hostile}, {"long", longOne}, {"plain", "Line"}};
    directory.defaultName = "plain";
    InputMenu input(plotMenu, directory);
    const QList<QAction*> actions = input.submenu()->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[1]->text().toStdString(), "R&&D Ctrl+Q <b>Bold</b> line");
    EXPECT_TRUE(actions[1]->shortcut().isEmpty());
    const QString cut = actions[2]->text();
    EXPECT_TRUE(cut.startsWith(QStringLiteral("Very long description Very"))) << cut.toStdString();
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
    EXPECT_LT(cut.size(), 100);
    // The tooltip is markup whose text is the whole description.
    const auto tooltipText = [](const QAction* action) {
        QTextDocument document;
        document.setHtml(action->toolTip());
        return document.toPlainText().toStdString();
    };
    EXPECT_EQ(tooltipText(actions[1]), "R&D Ctrl+Q <b>Bold</b>\nline"); // the tab as a space
    EXPECT_EQ(tooltipText(actions[2]), longOne);
    EXPECT_LT(input.submenu()->sizeHint().width(), 1000);
}

// Two inputs described alike at length are told apart still: the description is cut, not
// the name beside it.
TEST_F(InputMenuTest, TwoLongDescriptionsAlikeKeepTheNamesThatTellThemApart)
{
    std::string longOne;
    while (longOne.size() < 200)
        longOne += "Monitor of Built-in Audio Analog Stereo ";
    directory.listed = {{"alsa_output.one.monitor", longOne}, {"alsa_output.two.monitor", longOne}};
    directory.defaultName = "alsa_output.one.monitor";
    InputMenu input(plotMenu, directory);
    const QList<QAction*> actions = input.submenu()->actions();
    ASSERT_EQ(actions.size(), 3);
    for (const auto& [action, name] : {std::pair{actions[1], "alsa_output.one.monitor"}, std::pair{actions[2], "alsa_output.two.monitor"}}) {
        const std::string text = action->text().toStdString();
        EXPECT_EQ(text.rfind("Monitor of Built-in", 0), 0u) << text;
        EXPECT_TRUE(text.ends_with(std::string("\u2026 (") + name + ")")) << text;
        EXPECT_LT(text.size(), 100u) << text;
    }
    EXPECT_LT(input.submenu()->sizeHint().width(), 1000);
}

TEST_F(InputMenuTest, StopsListeningWhenItGoes)
{
    {
        InputMenu input(plotMenu, directory);
        EXPECT_EQ(directory.listeners.size(), 1u);
    }
    EXPECT_TRUE(directory.listeners.empty());
    directory.changed(); // nothing left to call into
}

} // namespace
} // namespace quavera::test
