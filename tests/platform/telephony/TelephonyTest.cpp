#include <gtest/gtest.h>

#include <QDesktopServices>

#include "brain/core/QtPrinters.h"
#include "TelHandler.h"
#include "core/Settings.h"
#include "platform/telephony/Telephony.h"
#include "platform/telephony/testing/FakeTelephony.h"

using namespace tavrel;

TEST(DesktopTelephony, CarrierComesFromTheDeploymentSettings) {
    auto& settings = DeploymentSettings::instance();
    DesktopTelephony telephony(std::make_shared<fakes::FakeUrlOpener>());
    settings.setOverride("telephony/carrier", QString());
    EXPECT_TRUE(telephony.carrierName().isEmpty());
    settings.setOverride("telephony/carrier", "Tavrel Mobile");
    EXPECT_EQ(telephony.carrierName().toStdString(), "Tavrel Mobile");
    settings.clearOverrides();
}

TEST(DesktopTelephony, CallsGoThroughTheOpener) {
    auto opener = std::make_shared<fakes::FakeUrlOpener>();
    DesktopTelephony telephony(opener);
    EXPECT_TRUE(telephony.openURL(QUrl("tel:5551234")));
    opener->accept = false;
    EXPECT_FALSE(telephony.openURL(QUrl("tel:5550000")));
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
    Telephony::setShared(nullptr);
    EXPECT_NE(dynamic_cast<DesktopTelephony*>(Telephony::shared().get()), nullptr);
}
