/*
 * Sends each model operation as a request tagged with an identifier, then uses that identifier to
 * decide what the reply or the failure does. Each operation that takes a model stores it in
 * tavrelModel_, a plain pointer not owned here, and goes through send(). Communicator answers
 * through finishedWithData or failedWithError, and both act on the model held at that moment,
 * because the request itself carries only the identifier and userData. Replies that hold items
 * become records chosen by the model's kind, while sign-in replies also fill the process-wide
 * session. Replies that cannot be used join the transport failures by way of fail().
 */
#include "data/net/TavrelEngine.h"

#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/Settings.h"
#include "core/Xml.h"
#include "data/net/NetHooks.h"
#include "data/records/Skill.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"
#include "data/util/Util.h"

namespace tavrel {

// These texts are the dispatch keys: what a request is sent with is compared again in
// finishedWithData and failedWithError. A new identifier needs a branch there, or its successful
// reply changes nothing and its failure only shows a dialog.
const QString TavrelEngine::kGetItems = QStringLiteral("getTavrelItemsByQueryPath");
const QString TavrelEngine::kGetMoreItems = QStringLiteral("getMoreTavrelItemsByQueryPath");
const QString TavrelEngine::kGetItem = QStringLiteral("getTavrelItemByQueryPath");
const QString TavrelEngine::kCustomAction = QStringLiteral("executeCustomActionByQueryPath");
const QString TavrelEngine::kShareItem = QStringLiteral("shareTavrelItemByQueryPath");
const QString TavrelEngine::kDeleteItem = QStringLiteral("deleteTavrelItemByQueryPath");
const QString TavrelEngine::kSaveItem = QStringLiteral("saveTavrelItemByQueryPath");
const QString TavrelEngine::kUpdateItem = QStringLiteral("updateTavrelItemByQueryPath");
const QString TavrelEngine::kGetCaptcha = QStringLiteral("GET_CAPTCHA");
const QString TavrelEngine::kResetPassword = QStringLiteral("ResetPassword");
const QString TavrelEngine::kRegisterUser = QStringLiteral("registerTavrelUser");
const QString TavrelEngine::kLoginUser = QStringLiteral("loginTavrelUser");
const QString TavrelEngine::kValidateSession = QStringLiteral("validateTavrelUserSession");
const QString TavrelEngine::kUpdateUser = QStringLiteral("updateTavrelUser");
const QString TavrelEngine::kStoreServiceInfo = QStringLiteral("storeServiceInfo");
const QString TavrelEngine::kCaptchaNotification = QStringLiteral("CaptchaNotification");
const QString TavrelEngine::kModelRequestFailed = QStringLiteral("ModelRequestFailedNotification");
const QString TavrelEngine::kLoginHasBeenFailed = QStringLiteral("LOGIN_HAS_BEEN_FAILED");

namespace {

const QString kGet = QStringLiteral("GET");
const QString kPut = QStringLiteral("PUT");
const QString kPost = QStringLiteral("POST");
const QString kDelete = QStringLiteral("DELETE");
const QString kLoading = QStringLiteral("Loading ...");

// Fits replies about a single item or user; further tavrelItem elements are ignored. The result
// can be empty, so callers test it or the record built from it.
XmlElement firstItemElement(const XmlDocument& doc) {
    return doc.root().firstChild("tavrelItems").firstChild("tavrelItem");
}

// Only direct children count, and only their refID is compared, so a child with an empty value
// still counts as present.
bool hasValueChild(const XmlElement& element, const char* refId) {
    for (const XmlElement& a : element.children("attribute"))
        if (a.attribute("refID") == QLatin1String(refId)) return true;
    return false;
}

// The skill cache reads a skill's version from its "attribute" children,
// while the server may send it as an XML attribute of the element (both are
// the item's value "version"). Cache a copy that carries it as a child too,
// so that the version sent back in "preferences" is the one received.
void cacheSkillStructure(const XmlElement& element) {
    const std::optional<QString> version = element.attributeIfPresent("version");
    // With no version attribute there is nothing to carry over, and with a child already there a
    // second one would be a duplicate. Either way the element is cached as received.
    if (!version || hasValueChild(element, "version")) {
        TavrelCache::cacheSkill(element);
        return;
    }
    // The work is done on a copy because skillFromElement goes on to build the skill from the
    // received element. A version="7" on it becomes an attribute child with refID "version" and a
    // value child holding 7.
    XmlDocument copy = XmlDocument::create("Tavrel");
    XmlElement root = copy.root();
    root.appendCopy(element);
    // The new root held nothing before appendCopy, so its first child is the copied skill.
    XmlElement skill = root.firstChild();
    XmlElement attribute = skill.addChild("attribute");
    attribute.setAttribute("refID", QStringLiteral("version"));
    attribute.addChild("value", *version);
    TavrelCache::cacheSkill(skill);
}

}  // namespace

TavrelEngine::TavrelEngine(HttpClient* client) : comm_(std::make_unique<Communicator>(client)) {}

TavrelEngine::~TavrelEngine() = default;

// The one way out to the communicator. userData comes back unchanged in meaning with the reply,
// failure or cancellation, which is how an item id or a password reaches the handlers without
// being kept in a member.
void TavrelEngine::send(const QString& path, const QString& method, const RequestParams& params, const Body& data,
                        const QString& requestId, const QString& loadingMessage, bool secure, bool authenticated,
                        const QVariant& userData) {
    comm_->sendRequest(this, path, method, params, data, requestId, loadingMessage, secure, authenticated, true,
                       userData);
}

// doOverride selects the identifier, not the request's content: true sends kGetMoreItems, whose
// reply is normally appended, and false sends kGetItems, whose reply replaces the list. The two
// also differ on failure, since only kGetItems reports to listRequestFailed.
void TavrelEngine::getTavrelItemsByQueryPath(const QString& path, const RequestParams& params, EngineModel* model,
                                             bool doOverride) {
    tavrelModel_ = model;
    send(path, kGet, params, std::nullopt, doOverride ? kGetMoreItems : kGetItems, kLoading, secureFor(model), true, {});
}

// itemId is not added to the path or parameters here. It travels as userData, so that handleItem
// or setErrorItem can find the entry that was asked for.
void TavrelEngine::getTavrelItemByQueryPath(const QString& path, const QString& itemId, const RequestParams& params,
                                            EngineModel* model) {
    tavrelModel_ = model;
    send(path, kGet, params, std::nullopt, kGetItem, QString(), secureFor(model), true, itemId);
}

// The reply is expected to hold the item as it is after the action; it then takes the place of
// itemId in the model.
void TavrelEngine::executeCustomActionByQueryPath(const QString& path, const RequestParams& params, const Body& data,
                                                  const QString& itemId, EngineModel* model) {
    tavrelModel_ = model;
    send(path, kPut, params, data, kCustomAction, QStringLiteral("Executing ..."), secureFor(model), true, itemId);
}

// The model's items are not changed by the reply. The model still decides whether the connection
// is secure, and it becomes the current one.
void TavrelEngine::shareTavrelItemByQueryPath(const QString& path, const RequestParams& params, const QString& itemId,
                                              EngineModel* model) {
    tavrelModel_ = model;
    send(path, kPut, params, std::nullopt, kShareItem, QStringLiteral("Sharing ..."), secureFor(model), true, itemId);
}

// Nothing is removed at this point. The model drops the item and lowers its total when the
// successful reply comes in.
void TavrelEngine::deleteTavrelItemByQueryPath(const QString& path, const RequestParams& params,
                                               const QString& itemId, EngineModel* model) {
    tavrelModel_ = model;
    send(path, kDelete, params, std::nullopt, kDeleteItem, kLoading, secureFor(model), true, itemId);
}

void TavrelEngine::saveTavrelItemByQueryPath(const QString& path, const RequestParams& params, const Body& data,
                                             const QString& itemId, EngineModel* model) {
    tavrelModel_ = model;
    send(path, kPost, params, data, kSaveItem, kLoading, secureFor(model), true, itemId);
    // Runs as soon as the request is handed over, not on the reply, and is skipped when no
    // coordinator is installed.
    if (CoordinatorHooks* brain = NetHooks::coordinator()) brain->increaseEmotionParameter(emotion::kJoy, 20);
}

void TavrelEngine::updateTavrelItemByQueryPath(const QString& path, const RequestParams& params, const Body& data,
                                               const QString& itemId, EngineModel* model) {
    tavrelModel_ = model;
    send(path, kPut, params, data, kUpdateItem, kLoading, secureFor(model), true, itemId);
}

// Takes no model and leaves the current one in place. It is always sent secure and without
// authentication, and the outcome is announced through kCaptchaNotification.
void TavrelEngine::getCaptchaImageByQueryPath(const QString& path) {
    send(path, kGet, {}, std::nullopt, kGetCaptcha, QStringLiteral("Getting Captcha"), true, false, {});
}

// Sent without authentication, unlike updateUserByQueryPath. Success reaches the model through
// passwordHasBeenReset, and failure is posted as kModelRequestFailed.
void TavrelEngine::resetPasswordUserByQueryPath(const QString& path, const RequestParams& params, const Body&,
                                                EngineModel* model) {
    tavrelModel_ = model;
    send(path, kPut, params, std::nullopt, kResetPassword, QStringLiteral("Resetting Password ...."), true, false, {});
}

// Success is handled exactly like a login: handleUser takes the password from info and signs the
// new user in.
void TavrelEngine::registerUserByQueryPath(const QString& path, const RequestParams& params, const Body& data,
                                           const QVariant& info, EngineModel* model) {
    tavrelModel_ = model;
    send(path, kPost, params, data, kRegisterUser, QStringLiteral("Registering new user.."), true, false, info);
}

// info is not merged into the parameters or the body. It returns as userData, and handleUser
// copies the password and the silent-login flag from it into the session's user.
void TavrelEngine::loginUserByQueryPath(const QString& path, const RequestParams& params, const Body& data,
                                        const QVariant& info, EngineModel* model) {
    tavrelModel_ = model;
    send(path, kPost, params, data, kLoginUser, QString(), true, false, info);
}

// A successful reply is itself the answer: its content is not examined, and the model gets info
// back in userSessionValidated.
void TavrelEngine::validateUserSessionByQueryPath(const QString& path, const RequestParams& params, const Body& data,
                                                  const QVariant& info, EngineModel* model) {
    tavrelModel_ = model;
    send(path, kGet, params, data, kValidateSession, QStringLiteral("Validate user session.."), true, true, info);
}

// The password in info is set on the User built from the reply, which then replaces the session's
// user.
void TavrelEngine::updateUserByQueryPath(const QString& path, const RequestParams& params, const Body& data,
                                         const QVariant& info, EngineModel* model) {
    tavrelModel_ = model;
    send(path, kPut, params, data, kUpdateUser, QStringLiteral("Updating user information.."), true, true, info);
}

// Sends the parameters as an XML body, not as query parameters, and takes no model. The session is
// updated right here, so finishedWithData needs no branch for this identifier.
void TavrelEngine::storeServiceInfo(const QString& serviceName, const RequestParams& params) {
    Util::TextPairs entries;
    for (const auto& p : params) entries.emplace_back(p.first, p.second);
    const QByteArray body = Util::generateXMLBody(entries).toBytes();
    send(requesturl::joinPath({QStringLiteral("users"), QLatin1String(requesturl::kUserNamePlaceholder),
                               QStringLiteral("services"), serviceName}),
         kPut, {}, body, kStoreServiceInfo, QString(), true, true, {});
    // Known at once, without waiting for the server.
    auto service = UserService::initWithName(serviceName, -1);
    // The pairs are reduced to one entry: info_type "token" with info_value "abc" is stored as
    // token = abc. If a name occurs twice, the last one wins.
    QString type, value;
    for (const auto& p : params) {
        if (p.first == QLatin1String("info_type")) type = p.second;
        if (p.first == QLatin1String("info_value")) value = p.second;
    }
    service->data().insert(type, value);
    TavrelSession::addServiceInfo(service, serviceName);
}

// Tells the server which skill versions are cached, so the reply may hold skills without their
// structure; skillFromElement completes those from the cache.
void TavrelEngine::getTavrelSkillsForModel(EngineModel* model) {
    const QMap<QString, QString> versions = TavrelCache::getAvailableSkillsVersions();
    RequestParams params;
    if (!versions.isEmpty()) {
        QString text;
        // Builds a flat list of id and version in key order. Keys are text, so skills 7 (version
        // 1) and 12 (version 3) give "12,3,7,1," and the chop removes the last comma. With an
        // empty cache the parameter is left out entirely.
        for (auto it = versions.begin(); it != versions.end(); ++it) text += it.key() + ',' + it.value() + ',';
        text.chop(1);
        params.append({QStringLiteral("preferences"), text});
    }
    // The false makes the reply replace the model's list. The model must be of kind Skill, or the
    // elements are built as other records.
    getTavrelItemsByQueryPath(requesturl::joinPath({QStringLiteral("users"),
                                                    QLatin1String(requesturl::kUserNamePlaceholder),
                                                    QStringLiteral("skills")}),
                              params, model, false);
}

void TavrelEngine::terminatePendingRequestsExclude(const std::optional<QVariantList>& excludeIds,
                                                   const QString& requestId) {
    // A set that is present but empty is not the same as none: it spares no id but still stops
    // only requests of requestId. Without a set, requestId is ignored.
    if (excludeIds) comm_->stopAllFetchersForRequestId(requestId, *excludeIds);
    else comm_->stopAllFetchers();
}

// Builds a skill from a full element or, when the structure is left out, from the cached structure
// plus the values just received. Returns null when neither works, and the callers then skip the
// item.
TavrelItemPtr TavrelEngine::skillFromElement(const XmlElement& element) {
    std::shared_ptr<Skill> skill;
    if (element.hasChild("structure")) {
        // Keeps the structure for later replies that leave it out; the cached copy is also where
        // the fallback below finds it.
        cacheSkillStructure(element);
        skill = Skill::initWithXMLElement(element);
    } else {
        const QString id = element.attribute("id");
        const XmlDocument cached = XmlDocument::parse(TavrelCache::getCachedStructureForSkill(id));
        if (!cached.root()) {
            // Neither sent nor cached: there is nothing to build the skill from.
            logWarning("TavrelEngine", QStringLiteral("Skill %1 came without its structure and none is cached; skipped").arg(id));
            return nullptr;
        }
        // The order matters: the cached element supplies the structure and older values, then the
        // received element is laid over it so that its newer values win.
        skill = Skill::initWithXMLElement(cached.root());
        if (skill) skill->updateTavrelItemWithXMLElement(element);
    }
    if (!skill) return nullptr;
    bool newlySeen = false;
    const int skillId = skill->itemID().toInt();
    // The check must come before the store, since storing makes the id known. A hidden skill 42 is
    // therefore new in the first reply that brings it and not new in the next.
    if (!TavrelCache::isStoredSkillId(skillId)) {
        TavrelCache::storeSkillId(skillId, skill->version());
        newlySeen = true;
    }
    // Skills that are not hidden keep whatever flag they were built with, though their ids are
    // stored all the same.
    if (skill->hidden()) skill->setIsNew(newlySeen);
    return skill;
}

// The current model's kind decides the record type, so the same element can become a Skill,
// Source, Item or plain TavrelItem. Callers must expect null.
TavrelItemPtr TavrelEngine::_getRelatedItemFromXMLElement(const XmlElement& element) {
    TavrelItemPtr record;
    // With no model set, the element is still read, as a plain TavrelItem.
    const EngineModel::Kind kind = tavrelModel_ ? tavrelModel_->engineModelKind() : EngineModel::Kind::Plain;
    switch (kind) {
    case EngineModel::Kind::Skill: record = skillFromElement(element); break;
    case EngineModel::Kind::Source: record = Source::initWithXMLElement(element); break;
    case EngineModel::Kind::Item: record = Item::initWithXMLElement(element); break;
    case EngineModel::Kind::Plain: record = TavrelItem::initWithXMLElement(element); break;
    }
    // The model says which identifier its items go by, and each record is given it before being
    // handed over.
    if (record && tavrelModel_) record->setIdentifier(tavrelModel_->itemIdentifierId());
    return record;
}

// Sends a reply that arrived but made no sense down the same path as a transport failure, so the
// model and the panels handle both alike.
void TavrelEngine::fail(const QString& text, const QVariant& userData, const QString& requestId) {
    TavrelAlertMessage message;
    message.setMessage(text);
    failedWithError(message, userData, requestId);
}

void TavrelEngine::showDialog(const QString& message, const QString& title) { NetHooks::showMessage(message, title); }

void TavrelEngine::finishedWithData(const QByteArray& data, const HttpHeaders& header, const QVariant& userData,
                                    const QString& requestId) {
    // Handled before parsing because the body is the image itself, not XML. The signature that
    // belongs to it comes in a response header.
    if (requestId == kGetCaptcha) {
        auto captcha = Captcha::initCaptchaWith(header.value(QStringLiteral("Captcha-Signautre")), data);
        NotificationCenter::defaultCenter().post(kCaptchaNotification, nullptr,
                                                 {{QStringLiteral("result"), QVariant::fromValue(captcha)}});
        return;
    }
    const XmlDocument doc = XmlDocument::parse(data);
    // Can be null, so the branches that use it test it first. An identifier that matches no branch
    // is ignored.
    EngineModel* model = tavrelModel_;
    if (requestId == kGetItems || requestId == kGetMoreItems) {
        handleList(doc, requestId, userData);
    } else if (requestId == kLoginUser || requestId == kRegisterUser) {
        handleUser(doc, requestId, userData);
    } else if (requestId == kResetPassword) {
        if (model) model->passwordHasBeenReset(TavrelAlertMessage::initWithXMLElement(doc.root()));
    } else if (requestId == kUpdateUser) {
        UserPtr user = User::initWithXMLElement(firstItemElement(doc));
        // Without a user in the reply, the session keeps the one it has and the model is not told.
        if (!user) return;
        user->setPassword(userData.toMap().value(QStringLiteral("password")).toString());
        TavrelSession::setUser(user);
        if (model) model->userInfoUpdated(user);
    } else if (requestId == kValidateSession) {
        if (model) model->userSessionValidated(userData);
    } else if (requestId == kGetItem || requestId == kUpdateItem) {
        handleItem(doc, requestId, userData);
    } else if (requestId == kSaveItem) {
        // The model gains the item only if the reply contains it; a save answered without one adds
        // nothing.
        if (TavrelItemPtr record = _getRelatedItemFromXMLElement(firstItemElement(doc)); record && model)
            model->addItem(record);
    } else if (requestId == kDeleteItem) {
        if (!model) return;
        // Keeps the total from going below zero: 3 becomes 2, while 0 stays 0. The item is removed
        // by the id that was sent as userData.
        if (model->totalItems() > 0) model->setTotalItems(model->totalItems() - 1);
        model->removeItemForID(userData.toString());
    } else if (requestId == kShareItem) {
        showDialog(QStringLiteral("Item shared successfully"), QStringLiteral("Share Succeeded"));
    } else if (requestId == kCustomAction) {
        // The old item is looked up by the id the action was sent for, not by the id in the reply.
        if (TavrelItemPtr record = _getRelatedItemFromXMLElement(firstItemElement(doc)); record && model)
            model->changeItemForID(userData.toString(), record);
    }
}

// Builds all records first and then gives the model the whole list in one call, either as a
// replacement or as an addition.
void TavrelEngine::handleList(const XmlDocument& doc, const QString& requestId, const QVariant& userData) {
    if (!doc) {
        fail(QStringLiteral("Oops. failed to fetch list"), userData, requestId);
        return;
    }
    const XmlElement items = doc.root().firstChild("tavrelItems");
    if (!items) {
        // Well-formed but no list (a web page, say): not an empty list.
        fail(QStringLiteral("Oops. failed to fetch list"), userData, requestId);
        return;
    }
    const std::vector<XmlElement> elements = items.children("tavrelItem");
    auto list = TavrelIndexedDictionary::arrayWithCapacity(qsizetype(elements.size()));
    for (const XmlElement& e : elements) {
        // An element without an id yields no record; positions stay consecutive.
        if (TavrelItemPtr record = _getRelatedItemFromXMLElement(e)) list->insertObject(record, list->count());
    }
    EngineModel* model = tavrelModel_;
    if (!model) return;
    // Set before the list is handed over, so the model already has the new total when it takes the
    // items. Without the attribute the earlier total stays.
    if (const std::optional<QString> total = items.attributeIfPresent("totalItems"))
        model->setTotalItems(Util::intValue(*total));
    // Lets the server turn a request for more into a full replacement: kGetMoreItems with
    // fresh="TRUE" replaces the list. The comparison is exact, so "true" or a missing attribute
    // appends. For kGetItems the attribute makes no difference.
    const QString fresh = items.attributeIfPresent("fresh").value_or(QStringLiteral("FALSE"));
    if (requestId == kGetMoreItems && fresh != QLatin1String("TRUE")) model->addMoreItems(list);
    else model->setTavrelItemsEx(list);
}

void TavrelEngine::handleUser(const XmlDocument& doc, const QString& requestId, const QVariant& userData) {
    // A document without a user in it (a web page parses as XML too) is no
    // sign-in: taking it as one would sign in nobody.
    const XmlElement element = doc ? firstItemElement(doc) : XmlElement();
    // The element is tested before it is used, and an empty user name is refused as well, since a
    // user without a name counts as signed out.
    UserPtr user = element ? User::initWithXMLElement(element) : nullptr;
    if (!user || user->userName().isEmpty()) {
        // Garbage, a web page or half a reply: say what happened, then who helps.
        fail(QStringLiteral("The server's reply could not be read. If this keeps happening, please contact %1.")
                 .arg(DeploymentSettings::instance().string(QStringLiteral("support/contact"))),
             userData, requestId);
        return;
    }
    // The caller's info is [password, silent-login flag]; either may be missing.
    const QVariantList info = userData.toList();
    // value() gives an empty variant past the end of the list, so a list with only a password
    // leaves the flag empty instead of failing.
    user->setPassword(info.value(0).toString());
    user->setSilentLogin(info.value(1).toString());
    TavrelSession::setUser(user);
    // When the reply has no patch version, the one in the session is kept.
    if (const std::optional<QString> patch = doc.root().attributeIfPresent("patch_version"))
        TavrelSession::setAttributeForKey(TavrelSession::kPatchVersion, *patch);
    for (const XmlElement& e : doc.root().firstChild("user_services").children()) {
        const QString name = e.attribute("name");
        // One service may be spread over several elements, one for each type. Two elements named
        // "mail" with types "login" and "token" end up as two entries of one UserService; the id
        // is read only when the service is first created.
        std::shared_ptr<UserService> service = TavrelSession::getUserServiceInfoForServiceName(name);
        if (!service) {
            service = UserService::initWithName(name, e.attribute("id").toInt());
            TavrelSession::addServiceInfo(service, name);
        }
        service->data().insert(e.attribute("type"), e.text());
    }
    // Comes last, so that the model finds the user, patch version and services already in the
    // session.
    if (tavrelModel_) tavrelModel_->setUserAsTavrelItems(user);
}

void TavrelEngine::handleItem(const XmlDocument& doc, const QString& requestId, const QVariant& userData) {
    const QString itemId = userData.toString();
    const XmlElement element = firstItemElement(doc);
    EngineModel* model = tavrelModel_;
    // An unreadable reply is reported even when no model is set, while a readable one with no
    // model is dropped quietly.
    if (!doc || !model) {
        if (!doc) fail(QStringLiteral("Oops. failed to fetch content"), userData, requestId);
        return;
    }
    // An updated skill is changed in place instead of being rebuilt, so the reply need not bring
    // the structure and the cache is not consulted. If the model no longer holds it as a Skill,
    // the reply is dropped.
    if (requestId == kUpdateItem && model->engineModelKind() == EngineModel::Kind::Skill) {
        auto skill = std::dynamic_pointer_cast<Skill>(model->getItemForID(itemId));
        if (!skill) return;
        skill->setTavrelItemWithXMLElement(element);
        model->setItem(skill, itemId);
        return;
    }
    TavrelItemPtr record = _getRelatedItemFromXMLElement(element);
    if (!record) {
        // An answer without an item cannot fill the item it was asked for.
        // An update that the server accepted without sending the item back
        // went through: the listed item simply stays as it is.
        if (requestId == kGetItem) fail(QStringLiteral("Oops. failed to fetch content"), userData, requestId);
        return;
    }
    // Filed under the id that was requested, which is the one the model knows the entry by.
    model->setItem(record, itemId);
}

// Handles failures from the communicator and those raised by fail(). Each identifier picks its
// audience: the model, observers of a notification, a dialog, or several of these. The result is
// true in every case.
bool TavrelEngine::failedWithError(const TavrelAlertMessage& error, const QVariant& userData,
                                   const QString& requestId) {
    EngineModel* model = tavrelModel_;
    // Stands apart from the chain below, so a failed list request is reported to the model and
    // also reaches the dialog in the last branch.
    if (requestId == kGetItems && model) model->listRequestFailed(error.message());
    if (requestId == kGetItem) {
        logLine(LogLevel::Warning, "TavrelEngine", QStringLiteral("FAiled in item %1").arg(userData.toString()));
        // The error is put on the item itself, so no dialog is shown.
        if (model) model->setErrorItem(userData.toString(), error.message());
    } else if (requestId == kGetCaptcha) {
        showDialog(error.message(), QStringLiteral("Failed to get Captcha"));
        // Posted without a "result" entry, which is how observers can tell failure from a
        // delivered captcha.
        NotificationCenter::defaultCenter().post(kCaptchaNotification);
    } else if (requestId == kResetPassword) {
        // The model's notification object is the sender, so observers can tell which model the
        // failure belongs to. No dialog is shown here; the message travels with the notification.
        NotificationCenter::defaultCenter().post(kModelRequestFailed, model ? model->notificationObject() : nullptr,
                                                 {{QStringLiteral("message"), QVariant::fromValue(error)}});
    } else if (requestId == kLoginUser) {
        // Why it failed, so the sign-in panel can tell a server that could not
        // be reached from one that refused the name and password.
        NotificationCenter::defaultCenter().post(kLoginHasBeenFailed, model ? model->notificationObject() : nullptr,
                                                 {{QStringLiteral("message"), QVariant::fromValue(error)}});
        showDialog(error.message(), error.title());
    } else {
        showDialog(error.message(), error.title());
    }
    return true;
}

// userData is the item id for requests about one item. List requests carry none, so the model then
// receives an empty string.
void TavrelEngine::didCancelRequestforRequest(const QString&, const QVariant& userData) {
    if (tavrelModel_) tavrelModel_->didCancelTavrelItemRequest(userData.toString());
}

}  // namespace tavrel
