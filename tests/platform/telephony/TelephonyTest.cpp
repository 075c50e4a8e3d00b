#include <gtest/gtest.h>

#include <QDesktopServices>

#include "brain/core/QtPrinters.h"
#include "TelHandler.h"
#include "core/Settings.h"
#include "platform/telephony/Telephony.h"
#include "platform/telephony/testing/FakeTelephony.h"

using namespace tavrel;

TEST(DesktopTelephony, CarrierComesFromTheSettingElseFromARegisteredTelHandler) {
    auto& settings = DeploymentSettings::instance();
    struct Case {
        const char* name;
        QString setting;
        QString handler;  // the desktop's default for x-scheme-handler/tel
        QString carrier;
        bool handlerAsked;
    };
    // Only the ".desktop" ending is dropped: "org.gnome.Calls.desktop" gives "org.gnome.Calls",
    // its inner dots kept.
    const Case cases[] = {
        {"neither", "", "", "", true},
        {"a handler", "", "org.gnome.Calls.desktop", "org.gnome.Calls", true},
        {"the setting wins", "Tavrel Mobile", "org.gnome.Calls.desktop", "Tavrel Mobile", false},
        {"the setting alone", "Tavrel Mobile", "", "Tavrel Mobile", false},
        {"a blank setting is none", "  ", "softphone.desktop", "softphone", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList asked;
        // Built before the override is set, so the cases pass only if carrierName() reads the
        // setting when it is called.
        DesktopTelephony telephony(std::make_shared<fakes::FakeUrlOpener>(), [&](const QString& scheme) {
            asked.append(scheme);
            return c.handler;
        });
        settings.setOverride("telephony/carrier", c.setting);
        EXPECT_EQ(telephony.carrierName(), c.carrier);
        EXPECT_EQ(asked, c.handlerAsked ? QStringList{"tel"} : QStringList{});
    }
    settings.clearOverrides();
}

TEST(DesktopTelephony, CallsGoThroughTheOpener) {
    auto opener = std::make_shared<fakes::FakeUrlOpener>();
    DesktopTelephony telephony(opener);
    EXPECT_TRUE(telephony.openURL(QUrl("tel:5551234")));
    opener->accept = false;
    EXPECT_FALSE(telephony.openURL(QUrl("tel:5550000")));
    // The refused address is recorded too: `accept` decides the result, not whether the opener is
    // asked.
    EXPECT_EQ(opener->opened, QStringList({"tel:5551234", "tel:5550000"}));
}

TEST(DesktopUrlOpener, RefusesWhenNoHandlerIsRegistered) {
    TelHandler handler;
    QDesktopServices::setUrlHandler("tel", &handler, "handle");
    QStringList asked;
    DesktopUrlOpener none([&asked](const QString& scheme) {
        asked.append(scheme);
        return false;
    });
    EXPECT_FALSE(none.openUrl(QUrl("tel:5551234")));
    EXPECT_EQ(asked, QStringList({"tel"}));
    // Nothing received shows that a lookup answering false ends the attempt before
    // QDesktopServices is reached.
    EXPECT_TRUE(handler.received.isEmpty());

    DesktopUrlOpener registered([](const QString&) { return true; });
    EXPECT_TRUE(registered.openUrl(QUrl("tel:5551234")));
    EXPECT_EQ(handler.received, QStringList({"tel:5551234"}));
    QDesktopServices::unsetUrlHandler("tel");
}

TEST(Telephony, SharedTelephonyCanBeReplaced) {
    auto fake = std::make_shared<fakes::FakeTelephony>();
    Telephony::setShared(fake);
    EXPECT_EQ(Telephony::shared().get(), fake.get());
    // Null drops the fake; the next shared() gives a DesktopTelephony again.
    Telephony::setShared(nullptr);
    EXPECT_NE(dynamic_cast<DesktopTelephony*>(Telephony::shared().get()), nullptr);
}
