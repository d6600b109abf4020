#pragma once
// The application object: a QApplication whose event delivery never lets an exception
// through. Whatever a handler raises ends that handler; the error box reports it (titled
// with the application's title) and the program goes on with the next event. Every window
// and box it shows is centred on the screen (ScreenCentring).

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quavera {

class SurfacePresenter;
class TPaintBox;

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    // The title of the application: the error box's title. It is not Qt's display name,
    // which the window system would append to every other window's title.
    void SetTitle(const QString& title);

    // How the paint boxes bring their pixels to the screen: the platform's presenters,
    // given by whoever sets the application up. Without them a paint box shows nothing.
    using PresenterFactory = std::function<std::unique_ptr<SurfacePresenter>(TPaintBox& surface)>;
    void SetSurfacePresenters(PresenterFactory factory) { presenters_ = std::move(factory); }
    const PresenterFactory& SurfacePresenters() const { return presenters_; }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    PresenterFactory presenters_;
};

// The title the running application was given (empty before SetTitle).
QString ApplicationTitle();

// The application's standard handling of an error that escaped a handler: the silent kind
// shows nothing; any other shows the message box titled with the application's title,
// whose text is the error's message and ".", with the error icon and one OK button.
// Called from inside a catch block (it rethrows the current exception to tell the kinds
// apart).
void HandleException();

// The message the error box shows for the current exception, without the full stop; none
// for the silent kind. Called from inside a catch block.
std::optional<QString> MessageOfCurrentException();

// Runs a handler so that nothing it raises leaves it: the error goes to HandleException.
// Every handler wired to a Qt signal or event runs through this, so no exception unwinds
// through Qt's own frames.
template <class Handler>
void RunHandler(Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        HandleException();
    }
}

// A slot that runs `handler` under RunHandler, for connect().
template <class Handler>
auto Guarded(Handler handler)
{
    return [handler = std::move(handler)](auto&&...) { RunHandler(handler); };
}

} // namespace quavera
