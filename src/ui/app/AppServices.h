#pragma once
#include <QPointer>
#include <QStringList>
#include <functional>

#include "brain/core/BrainSeams.h"
#include "data/models/ModelHooks.h"
#include "data/net/NetHooks.h"

namespace tavrel {

// The real implementations of the seams the lower layers leave for the
// application. Each is small; the application delegate installs them.

// The application as the coordinator sees it: the sign-in panel, short
// sounds from the resources and resource texts.
class AppApplicationHost : public ApplicationHost {
public:
    explicit AppApplicationHost(std::function<void()> showLoginWindow) : showLogin_(std::move(showLoginWindow)) {}
    void showLoginWindow() override;
    int createSystemSound(const QString& resource, const QString& type) override;
    void playSystemSound(int soundId) override;
    std::optional<QByteArray> readResource(const QString& name) override;

private:
    std::function<void()> showLogin_;
    QStringList sounds_;
};

// The coordinator's social-network account is the data layer's FaceBookAccount.
class FaceBookAccountAdapter : public SocialAccountInterface {
public:
    void disconnectFBAccount() override;
};

// The server client's calls up to the coordinator.
class BrainCoordinatorHooks : public CoordinatorHooks {
public:
    void aBlockingUIAlertWillBeShownBy(const void* by) override;
    void aBlockingUIAlertWillBeHiddenBy(const void* by) override;
    int presentDialog(const DialogRequest& request) override;
    void hideDialog(int dialog) override;
    bool isNavigationMode() const override;
    void increaseEmotionParameter(int parameter, double percentage) override;

private:
    int shown_ = 0;
    int awaited_ = 0;  // the showing whose buttons wait for the user (an announcement, an error)
};

// Announcements the server marks not viewable wait in the knowledge base
// to be spoken as the next welcome.
class KnowledgeBaseAnnouncements : public AnnouncementHooks {
public:
    void insertAnnouncement(const QString& text) override;
};

// The device facts sent with requests: the device type from the device
// settings, the rest as the system reports it.
class DeviceSettingsInfo : public DeviceInfoHooks {
public:
    explicit DeviceSettingsInfo(DeviceInfoHooks& system) : system_(system) {}
    QString deviceType() const override;
    QString osVersion() const override { return system_.osVersion(); }
    QString clientVersion() const override { return system_.clientVersion(); }
    int timeZoneOffsetSeconds() const override { return system_.timeZoneOffsetSeconds(); }

private:
    DeviceInfoHooks& system_;
};

// The configuration screen's voice settings are the coordinator's.
class BrainSoundSettings : public SoundSettingsHooks {
public:
    QMap<QString, QString> soundProperties() const override;
    void setSoundProperties(const QMap<QString, QString>& properties) override;
};

}  // namespace tavrel
