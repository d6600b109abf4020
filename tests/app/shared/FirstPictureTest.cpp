// What the start builds after the main window's first picture: built once, after the
// window was painted, yet before any input is handled, and built at last for a window that
// is never exposed.
#include "app/shared/StartUp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace quavera::test {
namespace {

// Notes its paints and the keys it is handed, in one log with what the test adds.
class LoggingWidget : public QWidget {
public:
    explicit LoggingWidget(std::vector<std::string>& log) : log_(log) { resize(120, 80); }

protected:
    void paintEvent(QPaintEvent*) override { log_.push_back("paint"); }
    void keyPressEvent(QKeyEvent*) override { log_.push_back("key"); }

private:
    std::vector<std::string>& log_;
};

int count(const std::vector<std::string>& log, const std::string& entry)
{
    return int(std::count(log.begin(), log.end(), entry));
}

TEST(FirstPictureTest, RunsOnceAfterTheFirstPaint)
{
    std::vector<std::string> log;
    LoggingWidget window(log);
    window.show();
    AfterFirstPicture(window, [&log] { log.push_back("rest"); });
    EXPECT_EQ(count(log, "rest"), 0) << "ran before the event loop";
    ASSERT_TRUE(QTest::qWaitFor([&log] { return count(log, "rest") == 1; }, 3000));
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front(), "paint");
    EXPECT_LT(std::find(log.begin(), log.end(), "paint"), std::find(log.begin(), log.end(), "rest"));

    // Nothing later runs it again: another exposure, a key, the never-exposed limit.
    window.hide();
    window.show();
    QTest::keyClick(&window, Qt::Key_A);
    QTest::qWait(1300);
    EXPECT_EQ(count(log, "rest"), 1);
}

TEST(FirstPictureTest, AKeyBeforeTheFirstPictureRunsItFirst)
{
    std::vector<std::string> log;
    LoggingWidget window(log); // not shown: no picture comes
    AfterFirstPicture(window, [&log] { log.push_back("rest"); });
    QTest::keyClick(&window, Qt::Key_A);
    const std::vector<std::string> expected{"rest", "key"};
    EXPECT_EQ(log, expected);
    QTest::keyClick(&window, Qt::Key_B);
    EXPECT_EQ(count(log, "rest"), 1);
}

TEST(FirstPictureTest, AButtonPressedBeforeTheFirstPictureRunsItFirst)
{
    std::vector<std::string> log;
    LoggingWidget window(log);
    bool ranBeforePress = false;
    QWidget other; // the press may reach any window
    AfterFirstPicture(window, [&] { ranBeforePress = true; });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&other, &press);
    EXPECT_TRUE(ranBeforePress);
}

TEST(FirstPictureTest, AWindowNeverExposedGetsItAllTheSame)
{
    std::vector<std::string> log;
    LoggingWidget window(log);
    AfterFirstPicture(window, [&log] { log.push_back("rest"); });
    QTest::qWait(200);
    EXPECT_EQ(count(log, "rest"), 0);
    EXPECT_TRUE(QTest::qWaitFor([&log] { return count(log, "rest") == 1; }, 3000));
}

} // namespace
} // namespace quavera::test
