/*
 * Builds a volume slider with one button slot beside it and keeps both in step with the audio
 * session. User input goes straight to AudioManager; the session's notices come back through
 * queued calls, which run on the widget's thread and are dropped if it is destroyed first. Output
 * changes decide which of the two overlapping buttons is visible, while route changes set only the
 * loudspeaker toggle's picture and selection.
 */
#include "ui/sound/DrovoMPVolumeView.h"

#include <algorithm>
#include <QApplication>
#include <QSignalBlocker>
#include <QMenu>
#include <QMessageBox>

#include "core/Log.h"
#include "ui/kit/Artwork.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"

namespace tavrel {

namespace {
// True while a popup is open, or when the active window is a message box or has "Alert" in its
// class name. toggleSpeaker relies on it after clicking the route button.
bool alertInFront() {
    if (QApplication::activePopupWidget()) return true;  // the route choice is up
    QWidget* key = QApplication::activeWindow();
    return key && (qobject_cast<QMessageBox*>(key) ||
                   QString::fromLatin1(key->metaObject()->className()).contains(QLatin1String("Alert")));
}

const QString kNoRoute = QStringLiteral("no.png");
const QString kRoute = QStringLiteral("route.png");
const QSize kRouteImageSize(25, 25);
}  // namespace

DrovoMPVolumeView::DrovoMPVolumeView(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DrovoMPVolumeView"));
    kit::setFrame(this, frame);
    const int h = int(frame.height());
    // The platform's volume view: the slider and, at its right end, the route button.
    slider_ = new kit::Slider(this);
    slider_->setGeometry(0, 0, int(frame.width()) - 30, h);
    slider_->setAccessibleName(tr("Volume"));
    showVolume(AudioManager::outputVolume());
    connect(slider_, &kit::Slider::valueChanged, this, [](double v) { AudioManager::setOutputVolume(v); });

    srcBtn_ = new kit::Button(this);
    srcBtn_->setGeometry(int(frame.width()) - 25, (h - 20) / 2, 25, 20);
    srcBtn_->setAccessibleName(tr("Audio output"));
    connect(srcBtn_, &QAbstractButton::clicked, this, &DrovoMPVolumeView::showRouteChoice);

    // The loudspeaker toggle takes the route button's place, a little larger.
    speakerBtn_ = new kit::Button(this);
    // In a 180 by 30 frame the route button sits at (155, 5) and is 25 by 20, so the toggle lands
    // at (155, 0) and is 30 by 30.
    const QRect r = srcBtn_->geometry();
    speakerBtn_->setGeometry(r.x(), r.y() - 5, r.width() + 5, r.height() + 10);
    speakerBtn_->setAccessibleName(tr("Loudspeaker"));
    connect(speakerBtn_, &QAbstractButton::pressed, this, &DrovoMPVolumeView::toggleSpeaker);

    AudioManager::addAudioListener(this);
    // This picture must be loaded before outputsChanged runs, which compares against it to choose
    // the visible button.
    whiteRouteBtnImage_ = kit::Artwork::pngData(kNoRoute, kRouteImageSize);
    adaptToNewRoute();
    outputsChanged();
}

DrovoMPVolumeView::~DrovoMPVolumeView() { AudioManager::removeAudioListener(this); }

void DrovoMPVolumeView::outputsChanged() {
    srcBtn_->setImageName(AudioManager::availableOutputs().size() >= 2 ? kRoute : kNoRoute);
    adaptToNewRouteBtnImage(srcBtn_->imageName());
}

void DrovoMPVolumeView::audioOutputsChanged() {
    // The platform reports from its own thread; widgets change on the main thread only.
    QMetaObject::invokeMethod(this, &DrovoMPVolumeView::outputsChanged, Qt::QueuedConnection);
}

void DrovoMPVolumeView::audioOutputVolumeChanged(double volume) {
    QMetaObject::invokeMethod(this, [this, volume] { showVolume(volume); }, Qt::QueuedConnection);
}

void DrovoMPVolumeView::showVolume(double volume) {
    const QSignalBlocker quiet(slider_);  // showing the session's volume does not set it again
    slider_->setValue(volume);
}

void DrovoMPVolumeView::adaptToNewRouteBtnImage(const QString& imageName) {
    // Picture data is compared rather than names, so another name with the same picture at this
    // size also counts as no choice. The two buttons always get opposite visibility.
    const bool noChoice = kit::Artwork::pngData(imageName, kRouteImageSize) == whiteRouteBtnImage_;
    speakerBtn_->setVisible(noChoice);
    srcBtn_->setVisible(!noChoice);
}

void DrovoMPVolumeView::adaptToNewRoute() {
    // If the route cannot be read this placeholder stays, and since it does not start with
    // "Speaker" the toggle shows as off.
    QString name = QStringLiteral("EMPTY");
    QString read;
    const int32_t rc = AudioManager::getCurrentRouteName(&read);
    if (rc != 0)
        log(QStringLiteral("DrovoMPVolumeView:(ERROR) error in getting route info : %1").arg(rc));
    else
        name = read;
    const bool speaker = name.startsWith(QLatin1String("Speaker"));
    speakerBtn_->setImageName(speaker ? QStringLiteral("speaker_mp_active.png") : QStringLiteral("speaker_mp.png"));
    speakerBtn_->setSelected(speaker);
}

void DrovoMPVolumeView::routeChanged() {
    // The session may report from its own thread; widgets change on the main thread only.
    QMetaObject::invokeMethod(this, &DrovoMPVolumeView::adaptToNewRoute, Qt::QueuedConnection);
}

void DrovoMPVolumeView::showRouteChoice() {
    const QList<AudioOutputDevice> outs = AudioManager::availableOutputs();
    if (outs.size() < 2) return;
    const QByteArray chosen = AudioManager::chosenOutput();
    if (!menu_) menu_ = new QMenu(this);
    // The one menu is reused; clearing it deletes the actions it owns, and their connections with
    // them.
    menu_->clear();
    for (const AudioOutputDevice& o : outs) {
        // Two of one name (two headsets of one make) need their device names.
        const auto sameName = [&](const AudioOutputDevice& other) { return other.description == o.description; };
        const bool shared = std::count_if(outs.begin(), outs.end(), sameName) > 1;
        const QString name = shared ? QStringLiteral("%1 (%2)").arg(o.description, QString::fromUtf8(o.id)) : o.description;
        QAction* a = menu_->addAction(name);  // QAction text is never markup
        a->setCheckable(true);
        a->setChecked(chosen.isEmpty() ? o.isDefault : o.id == chosen);
        // The lambda needs its own copy, since popup returns at once and the local list is gone by
        // the time the user picks.
        const QByteArray id = o.id;
        connect(a, &QAction::triggered, this, [this, id] {
            if (AudioManager::chooseOutput(id)) emit outputChosen(id);
        });
    }
    menu_->popup(srcBtn_->mapToGlobal(QPoint(0, srcBtn_->height())));
}

void DrovoMPVolumeView::toggleSpeaker() {
    // The click runs showRouteChoice before returning. With two or more outputs its menu is now
    // open and the override is left alone; with fewer it does nothing, and the code below flips
    // the loudspeaker unless some other alert is in front.
    srcBtn_->click();
    if (alertInFront()) return;
    const bool wasSelected = speakerBtn_->isSelected();
    AudioManager::setRouteType(wasSelected ? AudioManager::RouteReceiver : AudioManager::RouteSpeaker);
    // The new state is shown without waiting for a route notice; a later adaptToNewRoute sets it
    // again from the route it reads.
    speakerBtn_->setSelected(!wasSelected);
    speakerBtn_->setImageName(!wasSelected ? QStringLiteral("speaker_mp_active.png") : QStringLiteral("speaker_mp.png"));
}

}  // namespace tavrel
