/*
 * Thin adapters that let other parts of the program reach the coordinator, the sounds, the
 * resources and the device settings through small interfaces. Most forward a call and convert its
 * types. The dialog calls do more: they number each showing of the one shared dialog, so that a
 * caller can hide only its own.
 */
#include "ui/app/AppServices.h"

#include <QFile>

#include "brain/core/TavrelBrain.h"
#include "brain/language/KnowledgeBase.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "data/models/FaceBookAccount.h"
#include "platform/audio/AudioManager.h"
#include "platform/device/DeviceSettingsManager.h"

namespace tavrel {

void AppApplicationHost::showLoginWindow() {
    if (showLogin_) showLogin_();
}

// The id is the position in the list counted from 1, so the first sound gets 1 and 0 is never a
// valid id. Registering the same resource twice gives two ids.
int AppApplicationHost::createSystemSound(const QString& resource, const QString&) {
    sounds_.append(resource);
    return int(sounds_.size());
}

void AppApplicationHost::playSystemSound(int soundId) {
    if (soundId < 1 || soundId > sounds_.size()) return;
    AudioManager::playSound(sounds_.at(soundId - 1));
}

std::optional<QByteArray> AppApplicationHost::readResource(const QString& name) {
    QFile f(DeploymentSettings::resourcePath(name));
    // A resource that cannot be opened gives no value, which differs from an empty file's empty
    // array.
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

void FaceBookAccountAdapter::disconnectFBAccount() { FaceBookAccount::disconnectFBAccount(); }

void BrainCoordinatorHooks::aBlockingUIAlertWillBeShownBy(const void*) { TavrelBrain::aBlockingUIAlertWillBeShownBy(); }
void BrainCoordinatorHooks::aBlockingUIAlertWillBeHiddenBy(const void*) { TavrelBrain::aBlockingUIAlertWillBeHiddenBy(); }

int BrainCoordinatorHooks::presentDialog(const DialogRequest& r) {
    // A loading message (no buttons) does not take the one shared dialog from
    // a message still waiting to be read and dismissed: the message would be
    // gone for good when the loading ends.
    DialogInterface* alert = TavrelBrain::getTheAlert();
    // Example: a message with a button is showing 1 and is awaited. A loading message arriving
    // meanwhile gets 0, and hiding 0 does nothing, so the message stays. Once it is dismissed, the
    // next loading message is shown as 2.
    if (r.buttonTitles.isEmpty() && awaited_ != 0 && awaited_ == shown_ && alert && alert->isShown()) return 0;
    TavrelBrain::presentDialogWithMessage(r.message, r.title, nullptr, r.speakable, r.autoDismiss, r.dialogType,
                                          r.enableInput, r.spokenSentence, r.buttonTitles);
    ++shown_;
    // Only a showing with buttons is awaited; a loading message may be replaced by anything.
    awaited_ = r.buttonTitles.isEmpty() ? 0 : shown_;
    return shown_;
}

void BrainCoordinatorHooks::hideDialog(int dialog) {
    if (dialog == 0 || dialog != shown_) return;  // never shown, or a later showing replaced it
    if (DialogInterface* alert = TavrelBrain::getTheAlert()) alert->hide();
}

bool BrainCoordinatorHooks::isNavigationMode() const { return TavrelBrain::isNavigationMode(); }

void BrainCoordinatorHooks::increaseEmotionParameter(int parameter, double percentage) {
    // The fraction is cut off, not rounded: 12.9 becomes 12.
    TavrelBrain::increaseEmotionParameter(parameter, int(percentage));
}

void KnowledgeBaseAnnouncements::insertAnnouncement(const QString& text) { KnowledgeBase::insertAnnouncement(text); }

QString DeviceSettingsInfo::deviceType() const { return DeviceSettingsManager::getDeviceType(); }

QMap<QString, QString> BrainSoundSettings::soundProperties() const {
    QMap<QString, QString> out;
    const QVariantMap saved = TavrelBrain::getSavedSoundProperties();
    // Values come out as text whatever type they were saved with; a saved number 3 reads as the
    // text 3.
    for (auto it = saved.begin(); it != saved.end(); ++it) out.insert(it.key(), it.value().toString());
    return out;
}

void BrainSoundSettings::setSoundProperties(const QMap<QString, QString>& properties) {
    QVariantMap values;
    for (auto it = properties.begin(); it != properties.end(); ++it) values.insert(it.key(), it.value());
    TavrelBrain::setSoundProperties(values);
}

}  // namespace tavrel
