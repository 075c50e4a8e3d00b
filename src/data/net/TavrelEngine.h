#pragma once
#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <optional>

#include "data/net/Communicator.h"
#include "data/net/EngineModel.h"
#include "data/records/TavrelAlertMessage.h"
#include "data/records/User.h"

namespace tavrel {

// Turns each server operation of the models into one request of its own
// request layer, and each reply into updates of the model that asked.
class TavrelEngine : public CommunicatorDelegate {
public:
    // Request identifiers.
    static const QString kGetItems;         // "getTavrelItemsByQueryPath"
    static const QString kGetMoreItems;     // "getMoreTavrelItemsByQueryPath"
    static const QString kGetItem;          // "getTavrelItemByQueryPath"
    static const QString kCustomAction;     // "executeCustomActionByQueryPath"
    static const QString kShareItem;        // "shareTavrelItemByQueryPath"
    static const QString kDeleteItem;       // "deleteTavrelItemByQueryPath"
    static const QString kSaveItem;         // "saveTavrelItemByQueryPath"
    static const QString kUpdateItem;       // "updateTavrelItemByQueryPath"
    static const QString kGetCaptcha;       // "GET_CAPTCHA"
    static const QString kResetPassword;    // "ResetPassword"
    static const QString kRegisterUser;     // "registerTavrelUser"
    static const QString kLoginUser;        // "loginTavrelUser"
    static const QString kValidateSession;  // "validateTavrelUserSession"
    static const QString kUpdateUser;       // "updateTavrelUser"
    static const QString kStoreServiceInfo; // "storeServiceInfo"

    // Notifications the engine posts.
    static const QString kCaptchaNotification;         // "CaptchaNotification", user info {"result": Captcha}
    static const QString kModelRequestFailed;          // "ModelRequestFailedNotification", {"message": TavrelAlertMessage}
    static const QString kLoginHasBeenFailed;          // "LOGIN_HAS_BEEN_FAILED", {"message": TavrelAlertMessage}

    explicit TavrelEngine(HttpClient* client = nullptr);
    ~TavrelEngine() override;
    TavrelEngine(const TavrelEngine&) = delete;
    TavrelEngine& operator=(const TavrelEngine&) = delete;

    using Body = std::optional<QByteArray>;

    void getTavrelItemsByQueryPath(const QString& path, const RequestParams& params, EngineModel* model, bool doOverride);
    void getTavrelItemByQueryPath(const QString& path, const QString& itemId, const RequestParams& params,
                                  EngineModel* model);
    void executeCustomActionByQueryPath(const QString& path, const RequestParams& params, const Body& data,
                                        const QString& itemId, EngineModel* model);
    void shareTavrelItemByQueryPath(const QString& path, const RequestParams& params, const QString& itemId,
                                    EngineModel* model);
    void deleteTavrelItemByQueryPath(const QString& path, const RequestParams& params, const QString& itemId,
                                     EngineModel* model);
    void saveTavrelItemByQueryPath(const QString& path, const RequestParams& params, const Body& data,
                                   const QString& itemId, EngineModel* model);
    void updateTavrelItemByQueryPath(const QString& path, const RequestParams& params, const Body& data,
                                     const QString& itemId, EngineModel* model);
    void getCaptchaImageByQueryPath(const QString& path);
    // The data argument is not sent (the server reads the parameters).
    void resetPasswordUserByQueryPath(const QString& path, const RequestParams& params, const Body& data,
                                      EngineModel* model);
    // info: [password, "true"]
    void registerUserByQueryPath(const QString& path, const RequestParams& params, const Body& data,
                                 const QVariant& info, EngineModel* model);
    // info: [password, silent-login flag]
    void loginUserByQueryPath(const QString& path, const RequestParams& params, const Body& data, const QVariant& info,
                              EngineModel* model);
    void validateUserSessionByQueryPath(const QString& path, const RequestParams& params, const Body& data,
                                        const QVariant& info, EngineModel* model);
    // info: {"password": password}
    void updateUserByQueryPath(const QString& path, const RequestParams& params, const Body& data,
                               const QVariant& info, EngineModel* model);
    void storeServiceInfo(const QString& serviceName, const RequestParams& params);
    void getTavrelSkillsForModel(EngineModel* model);

    // With a set: stops the requests of that identifier except those for the
    // ids in the set. Without: stops every request of this engine.
    void terminatePendingRequestsExclude(const std::optional<QVariantList>& excludeIds, const QString& requestId);
    void terminatePendingRequests() { terminatePendingRequestsExclude(std::nullopt, QString()); }

    // CommunicatorDelegate.
    void finishedWithData(const QByteArray& data, const HttpHeaders& header, const QVariant& userData,
                          const QString& requestId) override;
    bool failedWithError(const TavrelAlertMessage& error, const QVariant& userData, const QString& requestId) override;
    void didCancelRequestforRequest(const QString& requestId, const QVariant& userData) override;

    // The record an item element of a reply becomes for the current model;
    // null when it yields none.
    TavrelItemPtr _getRelatedItemFromXMLElement(const XmlElement& element);

    EngineModel* tavrelModel() const { return tavrelModel_; }
    void setTavrelModel(EngineModel* model) { tavrelModel_ = model; }
    Communicator& comm() { return *comm_; }
    void setComm(std::unique_ptr<Communicator> comm) { comm_ = std::move(comm); }

private:
    void send(const QString& path, const QString& method, const RequestParams& params, const Body& data,
              const QString& requestId, const QString& loadingMessage, bool secure, bool authenticated,
              const QVariant& userData);
    bool secureFor(EngineModel* model) const { return model && model->getConnectionType(); }
    void fail(const QString& text, const QVariant& userData, const QString& requestId);
    void showDialog(const QString& message, const QString& title);
    void handleList(const XmlDocument& doc, const QString& requestId, const QVariant& userData);
    void handleUser(const XmlDocument& doc, const QString& requestId, const QVariant& userData);
    void handleItem(const XmlDocument& doc, const QString& requestId, const QVariant& userData);
    TavrelItemPtr skillFromElement(const XmlElement& element);

    std::unique_ptr<Communicator> comm_;
    EngineModel* tavrelModel_ = nullptr;
};

}  // namespace tavrel

Q_DECLARE_METATYPE(std::shared_ptr<tavrel::Captcha>)
Q_DECLARE_METATYPE(tavrel::TavrelAlertMessage)
