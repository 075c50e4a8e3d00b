#pragma once
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

namespace tavrel {

class LocationManager;

// The part of the day an hour falls in.
enum TimeCategory : int { TimeMorning = 1, TimeAfterNoon = 2, TimeEvening = 3, TimeNight = 4 };

// Morning 6-11, afternoon 12-15, evening 16-22, night 23 and 0-5.
int timeCategoryForHour(int hour);

class SensorData {
public:
    virtual ~SensorData() = default;
};

class TimeSensorData : public SensorData {
public:
    TimeSensorData() = default;
    explicit TimeSensorData(const QDateTime& date) { initWithDate(date); }
    void initWithDate(const QDateTime& date);

    QDateTime dateInfo;
    int day = 0, month = 0, year = 0;
    int hour = 0;  // 0 to 23, local time
    int min = 0, second = 0;
};

class LocationSensorData : public SensorData {
public:
    struct Coordinate {
        double latitude = 0;
        double longitude = 0;
    };
    Coordinate coordinate;
    QString cityName;     // null until the place has been named
    QString countryName;
};

// A sensor hands out a plain record of what it senses.
class TavrelSensor {
public:
    virtual ~TavrelSensor() = default;
    virtual TavrelSensor* initSensor() { return this; }
    virtual int getDataCategory() { return 0; }
};

class TavrelTimeSensor : public TavrelSensor {
public:
    TavrelTimeSensor() { initSensor(); }
    TavrelSensor* initSensor() override;
    const TimeSensorData& getData() const { return data_; }
    // Samples the time again and answers its TimeCategory.
    int getDataCategory() override;

    // The time source (tests set a fixed one; an empty function restores the clock).
    static void setClock(std::function<QDateTime()> clock);
    static QDateTime now();

private:
    TimeSensorData data_;
};

// The battery, read from the machine's power-supply information.
class TavrelEnvironmentalSensor : public TavrelSensor {
public:
    // A fraction from 0 to 1, or -1 when the machine cannot tell (no battery).
    float getBatterLevel();
    // Where the power-supply folders are (tests point it at their own).
    static void setPowerSupplyRoot(const QString& root);
};

}  // namespace tavrel
