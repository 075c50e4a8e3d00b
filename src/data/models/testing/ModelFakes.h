#pragma once
// Recording stand-ins for the models' upward hooks, for tests of the models
// and of the layers above them. Header only.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

#include "data/models/ModelHooks.h"

namespace tavrel::fakes {

class FakeAdvertising : public AdvertisingHooks {
public:
    QStringList adRequests;  // the delays asked with
    int infoChanges = 0;
    // Called at every getAd (for checking what had been sent by then).
    std::function<void()> onGetAd;
    void getAd(const QString& delay) override {
        adRequests.append(delay);
        if (onGetAd) onGetAd();
    }
    void infoChanged() override { ++infoChanges; }
};

class FakeSoundSettings : public SoundSettingsHooks {
public:
    QMap<QString, QString> saved;
    QList<QMap<QString, QString>> applied;
    QMap<QString, QString> soundProperties() const override { return saved; }
    void setSoundProperties(const QMap<QString, QString>& p) override {
        applied.append(p);
        saved = p;
    }
};

class FakeModelAlerts : public ModelAlertHooks {
public:
    QList<ModelAlertRequest> shown;
    void showAlert(const ModelAlertRequest& request) override { shown.append(request); }
    // Dismisses the last alert with a button.
    void answerLast(int buttonIndex) {
        const ModelAlertRequest r = shown.last();
        if (r.answered) r.answered(buttonIndex);
    }
};

// Installs the three for its lifetime.
class InstalledModelFakes {
public:
    InstalledModelFakes() {
        ModelHooks::setAdvertising(&advertising);
        ModelHooks::setSoundSettings(&sound);
        ModelHooks::setAlerts(&alerts);
    }
    ~InstalledModelFakes() {
        ModelHooks::setAdvertising(nullptr);
        ModelHooks::setSoundSettings(nullptr);
        ModelHooks::setAlerts(nullptr);
    }
    InstalledModelFakes(const InstalledModelFakes&) = delete;
    InstalledModelFakes& operator=(const InstalledModelFakes&) = delete;

    FakeAdvertising advertising;
    FakeSoundSettings sound;
    FakeModelAlerts alerts;
};

}  // namespace tavrel::fakes
