#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "core/Xml.h"
#include "data/models/TavrelBaseModel.h"
#include "data/records/User.h"

namespace tavrel {

class HttpClient;
class TavrelEngine;

// The class operations that configuration data may name for a choice list
// ("class" and "method" of an external data source). Only registered pairs
// can be called; any other name gives no list.
class DataSourceOperationRegistry {
public:
    using Operation = std::function<QStringList()>;
    static void registerOperation(const QString& className, const QString& method, Operation operation);
    static void unregisterAll();
    static bool answers(const QString& className, const QString& method);
    // Empty when the pair is not registered.
    static QStringList call(const QString& className, const QString& method);
};

// The model behind the configuration screen: the field definitions and
// choice lists of the settings pages, each page's current values, and
// saving a page (locally, through other services, or as an account update).
class ConfigurationModel : public TavrelBaseModel {
public:
    // Page names.
    static const QString kTavrelSettings;   // "tavrelSettings"
    static const QString kUserInfo;         // "userInfo"
    static const QString kChangePassword;   // "changePassword"
    static const QString kClearCache;       // "clearCache"
    static const QString kVoiceSettings;    // "voiceSettings"
    static const QString kFacebook;         // "FacebookGrb"
    // The position every change of this model is announced with.
    static constexpr int kChangeIndex = -1;

    explicit ConfigurationModel(HttpClient* client = nullptr);
    ~ConfigurationModel() override;
    ConfigurationModel(const ConfigurationModel&) = delete;
    ConfigurationModel& operator=(const ConfigurationModel&) = delete;

    // Reads the "settingsModel" element: attributes with their default and
    // declared validators, and the data sources.
    void initWithXMLElement(XmlElement element);

    // The choices of one "dataSource" element.
    static QList<DataSourceItemPtr> readDataSource(XmlElement dataSource);

    AttributePtr getAttributeWithID(const QString& attributeID) const override { return attributes_.value(attributeID); }
    AttributeMap attributes() const override { return attributes_; }
    DataSources dataSources() const override { return dataSources_; }
    TavrelEngine* engine() const override { return engine_.get(); }

    std::optional<SettingValues> getSettingInfoForType(const QString& type) override;
    void updateSettingInfoForType(const QString& type, const SettingValues& values) override;
    void cancelRequests() override;

    // Sends the user as an account update.
    void updateUser(const UserPtr& user);

    // EngineModel.
    const void* notificationObject() const override { return static_cast<const TavrelBaseModel*>(this); }
    bool getConnectionType() const override { return true; }
    void userInfoUpdated(std::shared_ptr<User> user) override;
    void userSessionValidated(const QVariant& info) override;

private:
    void announceChange() const { postWithIndex(kModelItemChanged, kChangeIndex); }
    void saveProfile(const SettingValues& values);
    void changePassword(const SettingValues& values);

    std::unique_ptr<TavrelEngine> engine_;
    AttributeMap attributes_;
    DataSources dataSources_;
};

}  // namespace tavrel
