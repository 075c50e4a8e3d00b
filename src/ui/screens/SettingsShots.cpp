/*
 * Walks a live navigation controller through the configuration screen and then the Places skill,
 * saving a picture at each stop. The Places part depends on order: the list must have loaded
 * before a city is edited, and the service form is reached only by choosing from the presets
 * sheet. Each form is cancelled after its picture, and the run ends back on the dashboard.
 */
#include "ui/screens/SettingsShots.h"

#include <QDir>
#include <QScrollBar>

#include "ui/forms/FormField.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TutorialViewController.h"

namespace tavrel::screens {

namespace {

// Takes the first dashboard skill whose name matches exactly, skipping items that are not skills;
// null when there is none.
SkillPtr skillNamed(DashboardViewController* dash, const QString& name) {
    for (int i = 0; i < dash->numberOfItemsToShow(); ++i) {
        auto skill = std::dynamic_pointer_cast<Skill>(dash->tavrelItemForIndex(i));
        if (skill && skill->valueText(QStringLiteral("name")) == name) return skill;
    }
    return nullptr;
}

}  // namespace

QStringList captureSettingsScreens(TavrelNavigationController& nav, const QString& dir, const WaitFor& waitFor) {
    // Starts with every name and strikes one off when its picture is saved, so an early return
    // already reports the right list.
    QStringList missing{"settings_page.png", "presets_sheet.png", "service_form.png", "configuration.png"};
    QDir().mkpath(dir);
    DashboardViewController* dash = nav.dashBoardViewController();
    nav.popToRootViewControllerAnimated(false);
    if (nav.tutorialVC()->isShown()) nav.tutorialVC()->close();
    if (!waitFor([&] { return dash->numberOfItemsToShow() > 0; }, 20000)) return missing;

    // The configuration screen, at its footer.
    dash->showConfiguration();
    if (TavrelConfigurationViewController* conf = dash->configurationController()) {
        conf->table()->verticalScrollBar()->setValue(conf->table()->verticalScrollBar()->maximum());
        if (savePicture(&nav, dir, "configuration.png", waitFor)) missing.removeAll("configuration.png");
        // Scrolled back to the top so the table is not left at its footer.
        conf->table()->verticalScrollBar()->setValue(0);
    }
    dash->hideConfiguration(false);

    SkillPtr places = skillNamed(dash, QStringLiteral("Places"));
    if (!places) return missing;
    nav.activateSkill(places);
    TavrelViewController* cities = nav.topViewController();
    if (cities == dash || !waitFor([&] { return cities->model() && cities->model()->getTavrelItemsCount() > 0; }, 20000)) {
        nav.popToRootViewControllerAnimated(false);
        return missing;
    }

    // A city being edited.
    cities->startEditing();
    // Editing must be on before the selection, which is then expected to bring up the setting
    // view; if another view is current, no picture is taken.
    cities->selectItemAtIndex(0);
    if (cities->currentView() == cities->settingView() && savePicture(&nav, dir, "settings_page.png", waitFor))
        missing.removeAll("settings_page.png");
    if (TavrelSettingView* form = cities->settingsForm()) form->cancelSettings();

    // A new city: the presets, then the look-up with its results.
    cities->addItemAtLastIndex();
    // Asked for again because adding an item may bring a different form from the one just
    // cancelled.
    TavrelSettingView* form = cities->settingsForm();
    if (form && form->actionSheet() && form->actionSheet()->isPresented()) {
        if (savePicture(&nav, dir, "presets_sheet.png", waitFor)) missing.removeAll("presets_sheet.png");
        // Picks the first preset without animation, so the current view can be examined on the
        // next line.
        form->actionSheet()->dismissWithClickedButtonIndex(0, false);
        if (auto* service = dynamic_cast<ServiceView*>(cities->currentView())) {
            if (FormField* country = service->formFieldContainer().getFormFieldForID(QStringLiteral("country")))
                country->setValue(QStringLiteral("Portugal"));
            service->performRequest();
            // The look-up answers later, so the picture waits until rows appear under index 1 of
            // the table.
            if (waitFor([&] { return service->table()->numberOfRows(1) > 0; }, 20000) &&
                savePicture(&nav, dir, "service_form.png", waitFor))
                missing.removeAll("service_form.png");
            service->cancelRequest();
        }
    }
    if (!cities->isShowingMainView()) cities->switchBackToMainView();
    nav.popToRootViewControllerAnimated(false);
    return missing;
}

}  // namespace tavrel::screens
