#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

namespace tavrel {

// Calls from the models up to the layers above them. Each upper layer
// implements its interface and installs it with ModelHooks; until then the
// calls do nothing.

// The advertising side: a list fetch may bring an advertisement, and a
// changed profile re-sends the targeting profile.
class AdvertisingHooks {
public:
    virtual ~AdvertisingHooks() = default;
    // `fetchingListDelay` is the model's "short", "long" or other text.
    virtual void getAd(const QString& fetchingListDelay) = 0;
    virtual void infoChanged() = 0;
};

// The coordinator's saved sound properties ("speed"...).
class SoundSettingsHooks {
public:
    virtual ~SoundSettingsHooks() = default;
    virtual QMap<QString, QString> soundProperties() const = 0;
    virtual void setSoundProperties(const QMap<QString, QString>& properties) = 0;
};

// A plain alert with buttons. `answered` gets the index of the button that
// dismissed it (0 the cancel button, then the others in order), once the
// alert has left the screen.
struct ModelAlertRequest {
    QString title;
    QString message;
    QString cancelButtonTitle;
    QStringList otherButtonTitles;
    bool speakable = false;
    std::function<void(int buttonIndex)> answered;
};

class ModelAlertHooks {
public:
    virtual ~ModelAlertHooks() = default;
    virtual void showAlert(const ModelAlertRequest& request) = 0;
};

// The installed hooks. Not owned; the installer keeps them alive and removes
// them (passes nullptr) before they go.
class ModelHooks {
public:
    static AdvertisingHooks* advertising();
    static SoundSettingsHooks* soundSettings();
    static ModelAlertHooks* alerts();

    static void setAdvertising(AdvertisingHooks* hooks);
    static void setSoundSettings(SoundSettingsHooks* hooks);
    static void setAlerts(ModelAlertHooks* hooks);
};

}  // namespace tavrel
