// Every reply of the server reaches the models through the request engine,
// which reads it by the identifier of the request it answers. Each input
// picks an operation, a model kind and how the reply comes back (success,
// failure with a body, new terms accepted or declined), then replies with the
// rest of the input through the recording HTTP client: no network.
#include "FuzzSupport.h"
#include "NetWorld.h"
#include "core/NotificationCenter.h"
#include "core/Settings.h"
#include "data/net/NetFakes.h"
#include "data/net/SessionBridge.h"
#include "data/net/TavrelEngine.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"
#include "tests/data/net/RecordingModel.h"

using namespace tavrel;

namespace {

using Operation = void (*)(TavrelEngine&, EngineModel*);

const Operation kOperations[] = {
    [](TavrelEngine& e, EngineModel* m) { e.getTavrelItemsByQueryPath("/users/###USER_NAME###/skills/1/sources", {}, m, false); },
    [](TavrelEngine& e, EngineModel* m) { e.getTavrelItemsByQueryPath("/users/###USER_NAME###/skills/1/sources", {}, m, true); },
    [](TavrelEngine& e, EngineModel* m) { e.getTavrelItemByQueryPath("/s/1/items/9", "9", {}, m); },
    [](TavrelEngine& e, EngineModel* m) { e.executeCustomActionByQueryPath("/s/1/items/9", {}, QByteArray("<b/>"), "9", m); },
    [](TavrelEngine& e, EngineModel* m) { e.shareTavrelItemByQueryPath("/s/1/items/9", {}, "9", m); },
    [](TavrelEngine& e, EngineModel* m) { e.deleteTavrelItemByQueryPath("/s/1/items/9", {}, "9", m); },
    [](TavrelEngine& e, EngineModel* m) { e.saveTavrelItemByQueryPath("/s/1/items", {}, QByteArray("<b/>"), "-1", m); },
    [](TavrelEngine& e, EngineModel* m) { e.updateTavrelItemByQueryPath("/s/1/items/9", {}, QByteArray("<b/>"), "9", m); },
    [](TavrelEngine& e, EngineModel*) { e.getCaptchaImageByQueryPath("/captcha"); },
    [](TavrelEngine& e, EngineModel* m) { e.resetPasswordUserByQueryPath("/users/demo", {}, std::nullopt, m); },
    [](TavrelEngine& e, EngineModel* m) {
        e.registerUserByQueryPath("/users/demo", {}, QByteArray("<b/>"), QVariantList{"pw", "true"}, m);
    },
    [](TavrelEngine& e, EngineModel* m) {
        e.loginUserByQueryPath("/users/demo/sessions/dummy", {}, QByteArray("<b/>"), QVariantList{"pw", "false"}, m);
    },
    [](TavrelEngine& e, EngineModel* m) {
        e.validateUserSessionByQueryPath("/users/demo/sessions/S1", {}, std::nullopt, QVariantMap{{"k", "v"}}, m);
    },
    [](TavrelEngine& e, EngineModel* m) {
        e.updateUserByQueryPath("/users/demo", {}, QByteArray("<b/>"), QVariantMap{{"password", "pw"}}, m);
    },
    [](TavrelEngine& e, EngineModel*) { e.storeServiceInfo("facebook", {}); },
    [](TavrelEngine& e, EngineModel* m) { e.getTavrelSkillsForModel(m); },
};
constexpr int kOperationCount = int(sizeof(kOperations) / sizeof(kOperations[0]));

const EngineModel::Kind kKinds[] = {EngineModel::Kind::Plain, EngineModel::Kind::Item, EngineModel::Kind::Source,
                                    EngineModel::Kind::Skill};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpNetEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t op = data[0], how = data[1];
    const QByteArray body = fuzz::bytesOf(data + 2, size - 2);
    fuzz::resetNetStores();
    {
        fakes::InstalledFakes fakes;
        test::RecordingModel model(kKinds[(how >> 4) & 3], how & 0x40);
        TavrelEngine engine;
        // A list to update and delete from, as a model shows before its
        // single-item requests.
        if (how & 0x80) {
            engine.getTavrelItemsByQueryPath("/s/1/items", {}, &model, false);
            fakes.http.last().succeedXml("<Tavrel><tavrelItems totalItems=\"2\"><tavrelItem id=\"9\"/>"
                                         "<tavrelItem id=\"10\"/></tavrelItems></Tavrel>");
        }
        kOperations[op % kOperationCount](engine, &model);
        auto& fetch = fakes.http.last();
        switch (how & 3) {
        case 0: fetch.succeedXml(body); break;
        case 1: {
            HttpHeaders headers;
            headers.add(QStringLiteral("Content-Type"), QStringLiteral("application/xml"));
            headers.add(QStringLiteral("Captcha-Signautre"), QString::fromUtf8(body.left(16)));
            fetch.succeed(body, headers);
            break;
        }
        case 2: fetch.fail(500, body); break;
        default: fetch.fail((how & 4) ? 401 : 404, body); break;
        }
        // New terms hold the reply until the user answers.
        for (const TermsOfUseRequest& terms : fakes.alerts.terms)
            if (terms.answered) terms.answered(terms.tag, (how >> 2) & 1);
        // The server answers whatever is still waiting (the acceptance of new terms).
        for (const auto& f : fakes.http.running()) f->succeedXml("<Tavrel/>");
        engine.terminatePendingRequests();
    }
    fuzz::resetNetStores();
    return 0;
}
