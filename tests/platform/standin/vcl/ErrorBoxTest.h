/*
 * Declares the checks of what a failing handler shows; each _data slot supplies rows to its
 * namesake.
 */
#pragma once
#include <QObject>

namespace quavera::test {

class ErrorBoxTest : public QObject {
    Q_OBJECT
private slots:
    void eachErrorKindShowsItsMessageWithAFullStop_data();
    void eachErrorKindShowsItsMessageWithAFullStop();
    void silentAbortShowsNothing();
    void errorInAnEventHandlerIsCaughtByTheApplication();
};

} // namespace quavera::test
