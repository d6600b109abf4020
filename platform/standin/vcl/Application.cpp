#include "platform/standin/vcl/Application.h"

#include "platform/standin/vcl/Errors.h"
#include "platform/standin/vcl/ScreenCentring.h"

#include <QMessageBox>

#include <new>

namespace quavera {

namespace {

QString& applicationTitle()
{
    static QString title;
    return title;
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    installEventFilter(new ScreenCentring(this));
}

void TApplication::SetTitle(const QString& title)
{
    applicationTitle() = title;
}

QString ApplicationTitle()
{
    return applicationTitle();
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    // The last line of defence: handlers catch their own errors (RunHandler), so what
    // reaches this point came from code that does not, and must still not cross the loop.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException();
        return true;
    }
}

std::optional<QString> MessageOfCurrentException()
{
    try {
        throw;
    } catch (const EAbort&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void HandleException()
{
    std::optional<QString> message;
    try {
        message = MessageOfCurrentException();
    } catch (...) {
        return;
    }
    if (!message)
        return;
    // Showing the box must not throw either: it runs inside a catch block on the way out
    // of a handler.
    try {
        QMessageBox box(QMessageBox::Critical, ApplicationTitle(),
                        *message + QLatin1Char('.'), QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.exec();
    } catch (...) {
    }
}

} // namespace quavera
