#include "app/shared/InputMenu.h"

#include "platform/standin/vcl/Application.h"
#include "platform/backend/SourceDirectory.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace quavera {

namespace {

// Menu texts take "&" as the mark of an access key; a description shows it as written.
QString menuText(const std::string& text)
{
    return QString::fromStdString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

InputMenu::InputMenu(QMenu& menu, SourceDirectory& directory)
    : directory_(directory), submenu_(menu.addMenu(tr("Input")))
{
    submenu_->setObjectName(QStringLiteral("InputMenu"));
    listener_ = directory_.addChangeListener([this] { RunHandler([this] { rebuild(); }); });
    rebuild();
}

InputMenu::~InputMenu()
{
    directory_.removeChangeListener(listener_);
}

void InputMenu::rebuild()
{
    if (submenu_ == nullptr)
        return;
    // The entries go later, not at once: a choice rebuilds the list from inside its own
    // entry's signal.
    for (QAction* action : submenu_->actions()) {
        submenu_->removeAction(action);
        action->deleteLater();
    }
    if (group_ != nullptr)
        group_->deleteLater();
    auto* group = new QActionGroup(submenu_);
    group_ = group;
    const std::string chosen = directory_.chosenSource();
    const auto add = [&](const QString& text, const std::string& name) {
        QAction* action = submenu_->addAction(text);
        action->setCheckable(true);
        action->setChecked(name == chosen);
        action->setActionGroup(group);
        connect(action, &QAction::triggered, this,
                Guarded([this, name] { directory_.chooseSource(name); }));
        return action;
    };

    const std::vector<AudioSource> sources = directory_.sources();
    std::string defaultDescription;
    for (const AudioSource& source : sources) {
        if (source.name == directory_.defaultSourceName())
            defaultDescription = source.description;
    }
    add(defaultDescription.empty() ? tr("Default") : tr("Default (%1)").arg(menuText(defaultDescription)),
        std::string());

    bool chosenListed = chosen.empty();
    for (const AudioSource& source : sources) {
        add(menuText(source.description.empty() ? source.name : source.description), source.name);
        if (source.name == chosen) {
            chosenListed = true;
            chosenDescription_ = source.description;
        }
    }
    if (!chosenListed) {
        const std::string shown = chosenDescription_.empty() ? chosen : chosenDescription_;
        add(menuText(shown) + QStringLiteral(" (gone)"), chosen)->setEnabled(false);
    }
}

} // namespace quavera
