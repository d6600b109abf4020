#pragma once
// The "Input" submenu of the plot's menu: which source the next "Start" records. First
// "Default (<the server's default>)", then every source the server lists, monitors of
// outputs included, by its description; the choice is checked. It follows the server's
// changes. A choice applies at the next "Start" (the driver opens the chosen source then)
// and is not kept between runs; without one the server's default is recorded, as always.
// A chosen source that goes away stays in the list, checked and disabled, marked
// "(gone)", while the recording follows the server's fallback.

#include <QActionGroup>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <string>

namespace quavera {

class SourceDirectory;

class InputMenu : public QObject {
    Q_OBJECT
public:
    // Adds the submenu to `menu`; the directory must outlive this object, which removes its
    // listener as it goes.
    InputMenu(QMenu& menu, SourceDirectory& directory);
    ~InputMenu() override;

    QMenu* submenu() const { return submenu_; }

private:
    void rebuild();

    SourceDirectory& directory_;
    QPointer<QMenu> submenu_;
    QPointer<QActionGroup> group_;
    std::size_t listener_;
    // The chosen source's description when last listed, for its entry once it has gone.
    std::string chosenDescription_;
};

} // namespace quavera
