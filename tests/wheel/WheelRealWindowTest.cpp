// The mouse wheel on a real X display: a private Xvfb, the main window on it, and wheel
// clicks from xdotool (buttons 4 and 5), which reach Qt as the desktop's wheel events.

#include "app/Unit1.h"
#include "platform/mousewheel/MouseWheelSupport.h"
#include "platform/vcl/Application.h"
#include "platform/wavein/SimulatedWaveInDriver.h"

#include <QProcess>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace quavera::test {

class WheelRealWindowTest : public QObject {
    Q_OBJECT
private slots:
    void wheelClicksMoveTheCursorOneColumnEach();

private:
    // xdotool's wheel: button 4 turns away from the user, 5 towards.
    static void click(QWidget* over, int button, int times)
    {
        // xdotool takes the position relative to the window given by --window, so the widget's
        // point is mapped to its top-level window.
        const QPoint at = over->mapTo(over->window(), QPoint(10, 10));
        const int status = QProcess::execute(
            QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--window"),
             QString::number(over->window()->winId()), QString::number(at.x()),
             QString::number(at.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
             QString::number(times), QString::number(button)});
        QCOMPARE(status, 0);
    }
};

void WheelRealWindowTest::wheelClicksMoveTheCursorOneColumnEach()
{
    MouseWheelSupport support;
    SimulatedWaveInDriver driver;
    TForm1 form(driver);
    support.Watch(&form, form.Handle());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    form.RadioButton2->click();
    form.BTOpen->click();
    // Delivers MM_WIM_OPEN, on which the buffers are queued; sound fed before that would find none
    // and be lost. The second call delivers the filled data.
    QCoreApplication::sendPostedEvents();
    driver.feedSine(1000, 0.5, 512);
    QCoreApplication::sendPostedEvents();
    form.BTClose->click();

    click(form.wave, 4, 3);
    QTRY_COMPARE(CursorPos, 3);
    QCOMPARE(form.Edit1->text(), QStringLiteral("129"));
    click(form.SpinEdit1->Editor(), 5, 1);
    QTRY_COMPARE(CursorPos, 2);
    // Four clicks down from 2 would reach -2, but the cursor must stop at 0. It is there after two
    // clicks, so the wait below gives the other two time to arrive before the second check.
    click(form.wave, 5, 4);
    QTRY_COMPARE(CursorPos, 0);
    QTest::qWait(100);
    QCOMPARE(CursorPos, 0);
    QCOMPARE(form.SpinEdit1->Value(), 0);
}

} // namespace quavera::test

namespace {

// Starts a private X server; its display name, or nothing when it does not come up.
std::optional<std::string> StartXvfb(pid_t& server)
{
    int displayPipe[2];
    if (::pipe(displayPipe) != 0)
        return std::nullopt;
    server = ::fork();
    if (server == 0) {
        ::close(displayPipe[0]);
        const std::string fd = std::to_string(displayPipe[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                 "-nolisten", "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(displayPipe[1]);
    std::string number;
    char c;
    // Xvfb writes its chosen display number and a newline once it is ready, so this read also
    // waits for the start. If it exits first, the pipe has no writer left and the loop ends with
    // an empty number.
    while (::read(displayPipe[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(displayPipe[0]);
    if (server < 0 || number.empty())
        return std::nullopt;
    return ":" + number;
}

} // namespace

int main(int argc, char** argv)
{
    pid_t server = -1;
    const std::optional<std::string> display = StartXvfb(server);
    if (!display) {
        std::fprintf(stderr, "FAIL: the private X server (Xvfb) did not start\n");
        return 1;
    }
    ::setenv("DISPLAY", display->c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    int status;
    {
        // Made after the environment is set, since Qt reads it here, and destroyed at the end of
        // this block so that its X connection is closed before the server is killed.
        quavera::TApplication application(argc, argv);
        application.SetTitle(QStringLiteral("Quavera"));
        quavera::test::WheelRealWindowTest test;
        status = QTest::qExec(&test, argc, argv);
    }
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    return status;
}

#include "WheelRealWindowTest.moc"
