/*
 * Tells the time of day and the battery level from sources that can be swapped while running. The
 * clock and the power-supply root live in function-local statics, so one setter call affects every
 * sensor object.
 */
#include "brain/personality/Sensors.h"

#include "core/Log.h"
#include "platform/power/PowerSupply.h"

namespace tavrel {
namespace {
std::function<QDateTime()>& clockFunction() {
    static std::function<QDateTime()> clock;
    return clock;
}
// The default root is looked up once, at first use, and kept until setPowerSupplyRoot() replaces
// it.
QString& powerRoot() {
    static QString root = PowerSupply::defaultRoot();
    return root;
}
}  // namespace

// Night is the fall-through, so an hour outside 0 to 23 also lands there.
int timeCategoryForHour(int hour) {
    if (hour >= 6 && hour <= 11) return TimeMorning;
    if (hour >= 12 && hour <= 15) return TimeAfterNoon;
    if (hour >= 16 && hour <= 22) return TimeEvening;
    return TimeNight;
}

// dateInfo keeps the date as given while the fields are local: 23:30 UTC in a UTC+2 zone gives
// hour 1 of the next day.
void TimeSensorData::initWithDate(const QDateTime& date) {
    dateInfo = date;
    const QDateTime local = date.toLocalTime();
    year = local.date().year();
    month = local.date().month();
    day = local.date().day();
    hour = local.time().hour();
    min = local.time().minute();
    second = local.time().second();
}

void TavrelTimeSensor::setClock(std::function<QDateTime()> clock) { clockFunction() = std::move(clock); }

QDateTime TavrelTimeSensor::now() {
    const auto& clock = clockFunction();
    return clock ? clock() : QDateTime::currentDateTime();
}

TavrelSensor* TavrelTimeSensor::initSensor() {
    data_.initWithDate(now());
    return this;
}

// Storing the new sample keeps getData() in step with the category returned.
int TavrelTimeSensor::getDataCategory() {
    data_.initWithDate(now());
    return timeCategoryForHour(data_.hour);
}

void TavrelEnvironmentalSensor::setPowerSupplyRoot(const QString& root) {
    powerRoot() = root.isEmpty() ? PowerSupply::defaultRoot() : root;
}

float TavrelEnvironmentalSensor::getBatterLevel() {
    const float level = PowerSupply::batteryLevel(powerRoot());
    logLine(LogLevel::Debug, "Sensors", QString::asprintf("BatteryLevel === %f", double(level)));
    return level;
}

}  // namespace tavrel
