/*
 * Declares the About box tests as private slots, which Qt Test runs in turn, the _data slot
 * feeding its namesake.
 */
#pragma once
#include <QObject>

namespace quavera::test {

class AboutBoxTest : public QObject {
    Q_OBJECT
private slots:
    void showsNameVersionAndThanks();
    void closesByEnterSpaceOkAndTheCloseButton_data();
    void closesByEnterSpaceOkAndTheCloseButton();
    void escapeDoesNothing();
    void memoTextIsKeptBetweenShowings();
    void isADialogToAssistiveTools();
};

} // namespace quavera::test
