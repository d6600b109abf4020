#include "app/shared/InputMenu.h"

#include "app/shared/OutsideText.h"
#include "app/shared/SourceLabels.h"

#include "platform/standin/vcl/Application.h"
#include "platform/backend/SourceDirectory.h"

#include <QAction>
#include <QActionGroup>
#include <QFontMetrics>
#include <QMenu>

namespace quavera {

InputMenu::InputMenu(QMenu& menu, SourceDirectory& directory)
    : directory_(directory), submenu_(menu.addMenu(tr("Input")))
{
    submenu_->setObjectName(QStringLiteral("InputMenu"));
    // The entries' descriptions, cut to fit, are whole in their tooltips.
    submenu_->setToolTipsVisible(true);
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
    // Descriptions as the server gives them: cut to a width of their own, so that a long
    // one does not make the menu as wide.
    const QFontMetrics metrics = submenu_->fontMetrics();
    const int widest = metrics.averageCharWidth() * OutsideTextLabel::kWidestCharacters;
    const auto menuText = [&](const std::string& text) { return OutsideMenuText(text, metrics, widest); };
    const auto add = [&](const QString& text, const std::string& name, const std::string& whole) {
        QAction* action = submenu_->addAction(text);
        action->setToolTip(OutsideToolTip(QString::fromStdString(whole)));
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
    // Its text cut to the menu's room, whole in its tooltip.
    const QString defaultWhole =
        defaultDescription.empty() ? tr("Default") : tr("Default (%1)").arg(QString::fromStdString(defaultDescription));
    add(defaultDescription.empty() ? defaultWhole : tr("Default (%1)").arg(menuText(defaultDescription)), std::string(),
        defaultWhole.toStdString());

    bool chosenListed = chosen.empty();
    const std::vector<SourceLabel> labels = sourceLabels(sources);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const AudioSource& source = sources[i];
        add(OutsideMenuText(labels[i], metrics, widest), source.name, labels[i].whole());
        if (source.name == chosen) {
            chosenListed = true;
            chosenDescription_ = source.description;
        }
    }
    if (!chosenListed) {
        const std::string shown = chosenDescription_.empty() ? chosen : chosenDescription_;
        add(tr("%1 (gone)").arg(menuText(shown)), chosen, tr("%1 (gone)").arg(QString::fromStdString(shown)).toStdString())
            ->setEnabled(false);
    }
}

} // namespace quavera
