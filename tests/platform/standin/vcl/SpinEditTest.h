/*
 * Declares the Qt Test cases for a spin edit. A slot whose name ends in _data fills the table of
 * rows, and the slot of the same name without the ending then runs once for each row.
 */
#pragma once
#include <QObject>

namespace quavera::test {

class SpinEditTest : public QObject {
    Q_OBJECT
private slots:
    void readsTextAsAWholeNumber_data();
    void readsTextAsAWholeNumber();
    void settingClampsAndReplacesOnlyADifferentText_data();
    void settingClampsAndReplacesOnlyADifferentText();
    void everyWayOfChangingTheTextFiresTheChangeEvent();
    void arrowsAndKeysStepWithinTheBounds();
    void leavingReplacesAnOutOfRangeNumberByTheNearerBound_data();
    void leavingReplacesAnOutOfRangeNumberByTheNearerBound();
    void anotherWindowTakingTheFocusLeavesTheTextAsTyped();
    void typingAcceptsOnlyNumberCharacters();
};

} // namespace quavera::test
