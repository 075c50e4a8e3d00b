/*
 * Fetches one advertisement at a time and keeps the targeting profile and mapping answer that
 * shape its request. Setting a delegate loads a fresh cached answer, or collects the profile and
 * asks the mapping service for a new one; fetchAd then builds its URL from that answer. Reply
 * bytes go to the player when they are audio and to the delegate as text otherwise. Network and
 * player callbacks can arrive off the main thread, so each is tied to a request number, and the
 * outcomes of a started request meet in finishWithStatus, which reports once per number and makes
 * the fetcher idle again.
 */
#include "ads/service/QRBFetcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "ads/net/HTTPConnector.h"
#include "ads/service/AdTargeting.h"
#include "core/Log.h"
#include "core/MainThread.h"
#include "data/util/Util.h"

namespace tavrel {

namespace {
// The profile's parameters, in the order they are collected and sent.
const char* const kParamNames[] = {
    "agegroup",  "gender", "ethnicity", "educationlevel", "maritalstatus", "householdincome", "interest",
    "jobs",      "timeperiod", "dayofweek", "xy", "language", "devicetype", "circle", "EducationType",
    "AppList",   "Religion", "appcriteria", "TravelDistance", "homeCity",
};

// Maps a preference key to its file name pattern; filePath puts "QRB" in for %1, so "cache"
// becomes "QRB_cache.txt".
const QMap<QString, QString>& fileFormats() {
    static const QMap<QString, QString> formats{
        {QStringLiteral("cache"), QStringLiteral("%1_cache.txt")},
        {QStringLiteral("counter"), QStringLiteral("%1_counter.txt")},
        {QStringLiteral("download_pref"), QStringLiteral("%1_download_pref.txt")},
        {QStringLiteral("_params"), QStringLiteral("%1_pref.txt")},
    };
    return formats;
}

// Keeps two answers apart: `implemented` false means the caller must leave the parameter as it
// was, while true with no value means it must be cleared. An empty but non-null text counts as a
// value.
std::optional<QString> textAnswer(QRBDelegate& d, bool (QRBDelegate::*getter)(QString*), bool* implemented) {
    QString value;
    *implemented = (d.*getter)(&value);
    if (value.isNull()) return std::nullopt;
    return value;
}
}  // namespace

// The clock is filled in first because later code calls options_.now without checking it. The
// player gets this object as its listener and reports through the playerDid methods.
QRBFetcher::QRBFetcher(std::shared_ptr<QRBNetwork> network, QRBFetcherOptions options)
    : network_(std::move(network)), options_(std::move(options)) {
    if (!options_.now) options_.now = [] { return QDateTime::currentDateTime(); };
    initializeTargettedParamValues();
    aqPlayer_ = AQPlayer::create(this, options_.sinkFactory);
}

QRBFetcher::~QRBFetcher() {
    // A connector blocked on a full player wakes, the network stops calling
    // in, and the player's threads are joined before the fields they use go.
    if (aqPlayer_) aqPlayer_->stop(false);
    if (network_) network_->cancelAll();
    aqPlayer_.reset();
}

// setParam only changes entries that already exist, so a new parameter must be added to
// kParamNames before it can be set or sent.
void QRBFetcher::initializeTargettedParamValues() {
    targettedParamValues_.clear();
    for (const char* name : kParamNames) targettedParamValues_.append({QString::fromLatin1(name), std::nullopt});
}

QString QRBFetcher::filePath(const QString& key) const {
    return QDir(options_.documentsDir).filePath(fileFormats().value(key).arg(QStringLiteral("QRB")));
}

// QSaveFile replaces the old file only on commit, so a write that fails halfway leaves the
// previous contents whole.
void QRBFetcher::writePreferences(const QString& key, const QString& value) {
    QSaveFile f(filePath(key));
    if (!f.open(QIODevice::WriteOnly)) return;  // write errors are not worth a failure
    f.write(value.toUtf8());
    f.commit();
}

// No value means the file could not be opened, which callers treat as never written.
std::optional<QString> QRBFetcher::readPreferences(const QString& key) const {
    QFile f(filePath(key));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(f.readAll());
}

// ---- start-up and delegate ----

void QRBFetcher::setAppDelegate(const std::weak_ptr<QRBDelegate>& delegate) {
    // The same delegate again changes nothing.
    if (!appDelegate_.owner_before(delegate) && !delegate.owner_before(appDelegate_)) return;
    appDelegate_ = delegate;
    // A fresh cache spares both the questions to the delegate and the mapping request. An expired
    // or empty delegate is stored but starts nothing.
    if (delegate.lock() && !readCache()) collectInfo();
}

// A missing counter file leaves adCount_ alone, and text that is not a number reads as 0. A
// missing preferences file leaves the pattern null, which makes fetchAd omit that parameter.
void QRBFetcher::readCachedCounter() {
    if (auto counter = readPreferences(QStringLiteral("counter"))) adCount_ = counter->trimmed().toInt();
    qrbPreferencesPattern_ = readPreferences(QStringLiteral("_params")).value_or(QString());
}

bool QRBFetcher::readCache() {
    // Comes before the cache checks so that the counter and preferences are restored even when the
    // cache is missing or too old.
    readCachedCounter();
    const QFileInfo cache(filePath(QStringLiteral("cache")));
    if (!cache.exists()) return false;
    // Dividing by 60.0 keeps fractions: a file written 90 seconds ago is 1.5 minutes old.
    const double minutes = cache.lastModified().secsTo(options_.now()) / 60.0;
    if (minutes >= kCacheMinutes) return false;
    extractParams(readPreferences(QStringLiteral("cache")).value_or(QString()));
    return true;
}

void QRBFetcher::cacheCounter() { writePreferences(QStringLiteral("counter"), QString::number(adCount_)); }

// ---- targeting profile ----

void QRBFetcher::setParam(const QString& name, const std::optional<QString>& value) {
    // An unknown name is ignored; passing no value clears the parameter, and targetingProfile then
    // leaves it out.
    for (auto& p : targettedParamValues_)
        if (p.first == name) p.second = value;
}

QRBParams QRBFetcher::targetingProfile() const {
    QRBParams out;
    for (const auto& p : targettedParamValues_)
        if (p.second) out.append({p.first, *p.second});
    return out;
}

// Builds the mapping request's parameters. The key is called "apikey" here but "apiKey" in
// fetchAd's URL, and it is left out when there is no live delegate or the key is empty.
QRBParams QRBFetcher::generateDict() const {
    QRBParams out = targetingProfile();
    out.append({QStringLiteral("version"), QStringLiteral("2.0")});
    if (auto d = appDelegate_.lock()) {
        const QString key = d->getApiKey();
        if (!key.isEmpty()) out.append({QStringLiteral("apikey"), key});
    }
    return out;
}

QString QRBFetcher::getSystemLanguage() const {
    return ads::languageName(options_.preferredLanguage ? options_.preferredLanguage() : QString());
}

// Asks the delegate for the profile, adds what the device itself knows and sends it all to the
// mapping service. The answer comes back later through mappingFinished, so this returns before any
// category or template is updated.
void QRBFetcher::collectInfo() {
    const auto d = appDelegate_.lock();
    bool streaming = true;
    if (d) {
        // Streaming stays on unless the delegate implements the question and answers no.
        bool enabled = true;
        if (d->streamingEnabled(&enabled)) streaming = enabled;
    }
    // Writes "1," or "0,". The flag must stay the first character, because fetchAd overwrites that
    // position when there is no player.
    writePreferences(QStringLiteral("_params"), QStringLiteral("%1,").arg(streaming ? 1 : 0));
    if (d) {
        bool implemented = false;
        int number = -1;
        // An age below 1, including the -1 that means nothing, clears the parameter instead of
        // being sent.
        if (d->getAge(&number)) setParam(QStringLiteral("agegroup"), number >= 1 ? std::optional(QString::number(number)) : std::nullopt);
        auto text = textAnswer(*d, &QRBDelegate::getGender, &implemented);
        if (implemented) setParam(QStringLiteral("gender"), text);
        text = textAnswer(*d, &QRBDelegate::getEthnicity, &implemented);
        if (implemented) setParam(QStringLiteral("ethnicity"), text);
        text = textAnswer(*d, &QRBDelegate::getEducation, &implemented);
        if (implemented) setParam(QStringLiteral("educationlevel"), text);
        text = textAnswer(*d, &QRBDelegate::getMaritalStatus, &implemented);
        if (implemented) setParam(QStringLiteral("maritalstatus"), text);
        number = -1;
        // Unlike the age, 0 is a real answer here; only negative numbers clear the parameter.
        if (d->getHHI(&number))
            setParam(QStringLiteral("householdincome"), number >= 0 ? std::optional(QString::number(number)) : std::nullopt);
        text = textAnswer(*d, &QRBDelegate::getInterest, &implemented);
        if (implemented) setParam(QStringLiteral("interest"), text);
        text = textAnswer(*d, &QRBDelegate::getJob, &implemented);
        if (implemented) setParam(QStringLiteral("jobs"), text);
    }
    // The hour and weekday are sent as 0 because the answer is cached and reused;
    // calculateRequestParams fills in the real ones for each advertisement.
    setParam(QStringLiteral("timeperiod"), QStringLiteral("0"));
    setParam(QStringLiteral("dayofweek"), QStringLiteral("0"));
    // The location is kept for the advertisement's own parameters; the mapping service gets 0 in
    // "xy".
    location_ = network_ ? network_->currentLocation() : QString();
    setParam(QStringLiteral("xy"), QStringLiteral("0"));
    setParam(QStringLiteral("language"), getSystemLanguage());
    const QString model = options_.deviceModel ? options_.deviceModel() : QString();
    // Only the first word of the model is sent, so "Tablet 5 Pro" becomes "Tablet".
    setParam(QStringLiteral("devicetype"), model.section(QLatin1Char(' '), 0, 0));
    if (network_)
        network_->sendMappingRequest(options_.mappingHost + QStringLiteral("/QuilMappingService.php"), generateDict(),
                                     QString::fromLatin1(kMappingRequestId), this);
}

// Answers to other request ids are ignored. The body is cached as received, so readCache can put
// it through the same extractParams later.
void QRBFetcher::mappingFinished(const QByteArray& body, const QString& requestId) {
    if (requestId != QLatin1String(kMappingRequestId)) return;
    const QString text = QString::fromUtf8(body);
    extractParams(text);
    writePreferences(QStringLiteral("cache"), text);
}

void QRBFetcher::mappingFailed(int code, const QString& requestId) {
    // The last answer stays; advertisements go on without a fresh one.
    if (requestId == QLatin1String(kMappingRequestId))
        logDebug("QRB", QStringLiteral("mapping service failed (%1)").arg(code));
}

// An answer with fewer than two lines changes nothing, so the category and template are replaced
// together or not at all.
void QRBFetcher::extractParams(const QString& text) {
    if (auto answer = ads::readMappingAnswer(text)) {
        mappedCategory_ = answer->first;
        mappedParams_ = answer->second;
    }
}

// ---- one advertisement ----

QRBParams QRBFetcher::calculateRequestParams() {
    // Before any mapping answer has arrived, the request goes out with an empty template and
    // category 0. A later answer replaces both.
    if (!mappedParams_) {
        mappedParams_ = QString();
        mappedCategory_ = QStringLiteral("0");
    }
    // One reading of the clock serves both values, so the weekday and the hour agree even around
    // midnight.
    const QDateTime now = options_.now();
    QRBParams out;
    out.append({QStringLiteral("parameters"),
                ads::fillTemplate(*mappedParams_, ads::dayOfWeekValue(now.date(), options_.firstDayOfWeek),
                                  ads::timePeriodValue(now), location_)});
    out.append({QStringLiteral("category"), ads::categoryText(mappedCategory_.value_or(QString()))});
    out.append({QStringLiteral("count"), QString::number(adCount_)});
    return out;
}

// Checks run in order: busy, muted, no key, then the request is sent. The busy answer goes
// straight to the delegate and not through finishWithStatus, which would end the advertisement
// still running.
void QRBFetcher::fetchAd(int length) {
    if (isSpeaking_ || isBusy_) {
        // Answered at once; the advertisement in hand goes on untouched.
        if (auto d = appDelegate_.lock()) d->finishedWithStatus(qrb::kStatusBusy);
        return;
    }
    isBusy_ = true;
    // The new number makes callbacks still on their way from the previous request stale; they
    // compare their own number with request_ and give up.
    const quint64 request = ++request_;
    if (options_.isDeviceMuted && options_.isDeviceMuted()) {
        finishWithStatus(qrb::kStatusMuted, request);
        return;
    }
    // Back to text until the connector says otherwise, so a failure before any reply is not taken
    // for a failure of the previous audio.
    currentConnectionResult_ = 0;
    QRBParams params = calculateRequestParams();
    params.append({QStringLiteral("adLength"), QString::number(length)});
    const auto d = appDelegate_.lock();
    const QString key = d ? d->getApiKey() : QString();
    if (key.isEmpty()) {
        finishWithStatus(qrb::kStatusKeyRefused, request);
        return;
    }
    params.append({QStringLiteral("apiKey"), key});
    if (!qrbPreferencesPattern_.isNull()) {
        // The change is made on a copy, so "1," is sent as "0," while the stored pattern stays as
        // it was read.
        QString pattern = qrbPreferencesPattern_;
        // No player: the service is told this device cannot play streams.
        if (!aqPlayer_ && !pattern.isEmpty()) pattern[0] = QLatin1Char('0');
        params.append({QStringLiteral("preferences"), pattern});
    }
    QString url = QStringLiteral("http://") + options_.adHost + QStringLiteral("/Quil/getAd?type=Text&");
    // Only the values are escaped; the names are fixed words from this code.
    for (const auto& p : params) url += p.first + QLatin1Char('=') + Util::escapeURLString(p.second) + QLatin1Char('&');
    if (network_)
        network_->sendAdRequest(url, kChunkSize, kAdTimeout, this);
    else
        finishWithStatus(qrb::kStatusFailed, request);
    // Counted after the URL was built, so the "count" sent is the number of earlier requests.
    // Busy, muted and keyless calls return before this and are not counted.
    ++adCount_;
    cacheCounter();
}

void QRBFetcher::httpConnectorStartReceivingData(int audio) {
    // Remembered for the whole reply: it decides where each chunk goes and who reports the end.
    currentConnectionResult_ = audio ? 1 : 0;
    if (audio && aqPlayer_) {
        // The content type's format counts only where the bytes do not tell.
        aqPlayer_->start(audio == ads::HTTPConnector::kAudioAac ? AdStreamFormat::Aac : AdStreamFormat::Mp3);
        // The player's callbacks carry no request number, so this copy ties them to the
        // advertisement they belong to.
        playerRequest_ = request_.load();
    }
}

void QRBFetcher::httpConnectorChunckReady(const QByteArray& bytes) {
    if (currentConnectionResult_ == 1) {
        if (aqPlayer_) aqPlayer_->writeData(bytes);
        return;
    }
    const QString text = ads::substitueBGMusic(QString::fromUtf8(bytes), options_.resourcesDir);
    // Taken now, not when the work runs: if a new request starts in between, the check on the main
    // thread drops this text.
    const quint64 request = request_.load();
    runOnMainThread(
        [this, text, request] {
            if (request != request_.load()) return;
            if (auto d = appDelegate_.lock()) d->adReady(text);
        },
        &context_);
}

void QRBFetcher::httpConnectorFinishedSuccessfully() {
    if (currentConnectionResult_ == 1) {
        if (aqPlayer_) {
            // The download ends before the sound does, so the status has to wait for the player.
            aqPlayer_->finalizeData();  // the player reports the end
            return;
        }
        // An audio reply with no player to play it.
        finishWithStatus(qrb::kStatusFailed, request_.load());
        return;
    }
    finishWithStatus(qrb::kStatusDone, request_.load());
}

// 500 shares the status of a lost connection, and a code not listed, such as 404, becomes
// kStatusFailed.
int QRBFetcher::statusForFailure(int code) {
    switch (code) {
    case -1005:
    case -1009:
    case 500: return qrb::kStatusNetwork;
    case -1001: return qrb::kStatusTimedOut;
    case 403: return qrb::kStatusKeyRefused;
    default: return qrb::kStatusFailed;
    }
}

void QRBFetcher::httpConnectorFailed(int code) {
    // Read before the player is stopped, so the failure stays tied to this request whatever
    // follows from the stop.
    const quint64 request = request_.load();
    if (currentConnectionResult_ == 1 && aqPlayer_) {
        if (aqPlayer_->hasStarted()) {
            // Part of it has played: the player reports the stop.
            if (aqPlayer_->stop()) return;
        } else {
            // Nothing played: the failure is the news, not a stop.
            aqPlayer_->stop(false);
        }
    }
    // Reached for text replies, for failures before playback and when stop() returns false. If the
    // player has already reported this request, finishWithStatus ignores the call.
    finishWithStatus(statusForFailure(code), request);
}

void QRBFetcher::playerDidStartPlaying() {
    const quint64 request = playerRequest_.load();
    if (request != request_.load()) return;
    // Set at once, not in the queued work, so fetchAd answers busy from the moment playback
    // starts.
    isSpeaking_ = true;
    runOnMainThread(
        [this, request] {
            // A short advertisement may have ended before this runs; announcing its start after
            // its final status would leave the delegate believing it still plays.
            if (request != request_.load() || reported_.load() == request) return;
            if (auto d = appDelegate_.lock()) d->adReady(QString());
        },
        &context_);
}

// Uses playerRequest_ and not request_, so a late end of earlier audio cannot finish a newer
// request.
void QRBFetcher::playerDidFinishPlayingOrStopped() { finishWithStatus(qrb::kStatusDone, playerRequest_.load()); }

void QRBFetcher::playerDidError() { finishWithStatus(qrb::kStatusFailed, playerRequest_.load()); }

// The single way out for a started request. With request 5 in hand, a late report for 4 is
// dropped, the first for 5 goes through and a second for 5 is ignored. Zero stands for no request.
void QRBFetcher::finishWithStatus(int status, quint64 request) {
    if (request == 0 || request != request_.load()) return;
    // The exchange is one atomic step, so when the player and the connector report from different
    // threads at the same time only one of them goes on.
    if (reported_.exchange(request) == request) return;
    auto finish = [this, status] {
        if (auto d = appDelegate_.lock()) d->finishedWithStatus(status);
        // Idle only once the delegate has had its say.
        isBusy_ = false;
        // Because both flags fall after the delegate call, a fetchAd made from inside
        // finishedWithStatus is answered with kStatusBusy; the delegate has to ask again later.
        isSpeaking_ = false;
    };
    // On the main thread the status is delivered at once, so a muted device or a missing key is
    // reported before fetchAd returns.
    if (isMainThread())
        finish();
    else
        runOnMainThread(finish, &context_);
}

}  // namespace tavrel
