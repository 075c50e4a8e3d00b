#pragma once
// A knowledge base, mood, user, place and clock of the language targets' own,
// rebuilt for every input so that no run sees what an earlier one changed.
#include <QLocale>
#include <QStringList>
#include <memory>

#include "brain/language/FormattedSentence.h"
#include "brain/language/KnowledgeBase.h"
#include "brain/language/LanguageServices.h"
#include "brain/language/SentenceGenerator.h"
#include "brain/personality/EmotionEngine.h"
#include "brain/personality/Sensors.h"
#include "tests/brain/language/FakeKnowledgeStore.h"

namespace tavrel::fuzz {

struct LanguageWorld {
    std::shared_ptr<test::FakeKnowledgeStore> store = std::make_shared<test::FakeKnowledgeStore>();
    EmotionEngine engine{std::make_unique<NullEmotionStateStore>(), [] { return 1783155907.0; }};
    QDateTime clock{QDate(2026, 7, 4), QTime(21, 5, 7)};
    std::optional<LocationSensorData> place;
    int locationStatus = 0;
    QString firstName, userName;

    // `how`: bit 0 someone is signed in, bit 1 with a first name, bit 2 the
    // place is known, bit 3 location is denied.
    explicit LanguageWorld(uint8_t how) {
        KnowledgeBase::finalizeClass();
        KnowledgeBase::setStore(store);
        SentenceGenerator::finalizeClass();
        SentenceGenerator::setEmotionEngine(&engine);
        if (how & 1) userName = QStringLiteral("jdoe");
        if (how & 2) firstName = QStringLiteral("Jane");
        if (how & 4) {
            LocationSensorData p;
            p.coordinate = {38.7223, -9.1393};
            p.cityName = QStringLiteral("Lisbon");
            p.countryName = QStringLiteral("Portugal");
            place = p;
        }
        locationStatus = (how & 8) ? 2 : 1;
        LanguageServices& s = LanguageServices::instance();
        s.firstName = [this] { return firstName; };
        s.userName = [this] { return userName; };
        s.currentPlace = [this] { return place; };
        s.sessionLocation = [] { return std::optional<LocationSensorData>(); };
        s.storeSessionLocation = [](const LocationSensorData&) {};
        s.locationStatus = [this] { return locationStatus; };
        s.now = [this] { return clock; };
        s.traceAction = [](int, int, const QString&, const QString&) {};
        s.increaseEmotion = [this](int p, int n) {
            engine.tavrelPersonality().currentEmotionState().increaseEmotionParameter(p, n);
        };
        TavrelTimeSensor::setClock([this] { return clock; });
        // Sentences the behaviours' location alternatives may name.
        store->add(900, 3, 1, 0, "0", "I cannot see where you are, ###USER_NAME###.", QString(), "GPS_ALT");
        store->add(901, 3, 1, 0, "0", "Somewhere in ###CURRENT_LOCATION_CITY###", "!GPS(alt,fail,GPS_ALT)", "LOOP");
    }
    ~LanguageWorld() {
        LanguageServices::reset();
        TavrelTimeSensor::setClock({});
        KnowledgeBase::finalizeClass();
        SentenceGenerator::finalizeClass();
        SentenceGenerator::setEmotionEngine(nullptr);
    }
    LanguageWorld(const LanguageWorld&) = delete;
    LanguageWorld& operator=(const LanguageWorld&) = delete;
};

// Fixed locale and word lists for every run.
inline void setUpLanguage() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EnglishNoun::initialize();
}

}  // namespace tavrel::fuzz
