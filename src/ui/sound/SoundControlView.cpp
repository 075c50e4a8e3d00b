/*
 * Slides a translucent sound panel in and out above the toolbar, forwards its buttons to
 * TavrelBrain, and floats a hint balloon over the view while its place is free. Both constructors
 * end in build(), which wires buttons, toolbar items and timers and then registers for sound news.
 * The panel's state is soundCVVisible_ plus a single-shot timer. The balloon's is hintTimer_ plus
 * watchingSpot_: while that is set, an application-wide event filter queues checkMicHintSpot(),
 * which shows or hides it. News from the brain comes back through the listener methods, which
 * change the pictures.
 */
#include "ui/sound/SoundControlView.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsEffect>
#include <QPainter>
#include <QPainterPath>

#include "brain/core/TavrelBrain.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Navigation.h"

namespace tavrel {

namespace {
const QRectF kHiddenFrame(10, 500, 300, 50);
// Same x and size as kHiddenFrame, so animating "pos" is enough: the slide is 115 up, from y 500
// to 385.
const QRectF kShownFrame(10, 385, 300, 50);
const QRectF kHintFrame(195, 265, 128, 128);
constexpr int kSlideMs = 500;
constexpr int kHintFadeMs = 500;
}  // namespace

SoundControlView::SoundControlView(kit::NavigationController* delegate)
    : QWidget(delegate ? delegate->view() : nullptr), delegate_(delegate) {
    build();
}

SoundControlView::SoundControlView(SoundBarHost* host) : QWidget(host ? host->soundBarParent() : nullptr), host_(host) {
    build();
}

// delegate_ is a QPointer and reads null once the controller is gone; host_ is a plain pointer, so
// the host must outlive the bar.
void SoundControlView::raiseToolbar() {
    if (delegate_) delegate_->toolbar()->raise();
    else if (host_ && host_->soundBarToolbar()) host_->soundBarToolbar()->raise();
}

void SoundControlView::build() {
    QWidget* onView = parentWidget();
    setObjectName(QStringLiteral("SoundControlView"));
    setAccessibleName(tr("Sound controls"));
    // Matches soundCVVisible_ == false: the panel starts down and transparent, and showing it
    // later only animates opacity and position.
    kit::setFrame(this, kHiddenFrame);
    kit::setOpacity(this, 0.0);

    stopBtn_ = new kit::Button(this);
    stopBtn_->setImageName(QStringLiteral("stop.png"));
    stopBtn_->setFrame(QRectF(10, 0, 40, 50));
    stopBtn_->setAccessibleName(tr("Stop reading"));
    connect(stopBtn_, &QAbstractButton::pressed, this, &SoundControlView::stopButtonPressed);

    volumeView_ = new DrovoMPVolumeView(QRectF(60, 10, 180, 30), this);

    pauseResumeBtn_ = new kit::Button(this);
    pauseResumeBtn_->setImageName(QStringLiteral("resume.png"));
    pauseResumeBtn_->setFrame(QRectF(250, 0, 40, 50));
    pauseResumeBtn_->setAccessibleName(tr("Pause or continue reading"));
    connect(pauseResumeBtn_, &QAbstractButton::pressed, this, &SoundControlView::pauseButtonPressed);

    soundBarItem_ = new kit::BarItem(QStringLiteral("SpeakerIcon_small.png"), this);
    soundBarItem_->setTag(kSoundBarItemTag);
    soundBarItem_->setAccessibleName(tr("Sound controls"));
    connect(soundBarItem_, &kit::BarItem::triggered, this, &SoundControlView::toggleSoundCrtl);

    micOn_ = true;
    micBtn_ = new kit::BarItem(QStringLiteral("MicOn_Icon.png"), this);
    micBtn_->setTag(kMicItemTag);
    micBtn_->setAccessibleName(tr("Microphone"));
    // Passes the item itself, since toggleMic() ignores a sender that is not a BarItem.
    connect(micBtn_, &kit::BarItem::triggered, this, [this] { toggleMic(micBtn_); });

    // The balloon points at the microphone from above the toolbar, so it lives
    // on the navigation view: inside the bar it would be cut off.
    micHintView_ = new kit::ImageView(QStringLiteral("mic_ballon.png"), onView ? onView : this);
    micHintView_->setFrame(kHintFrame);
    micHintView_->setAccessibleName(tr("Tap the microphone to talk"));
    micHintView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    kit::setOpacity(micHintView_, 0.0);
    micHintView_->hide();

    hideSoundCrtlTimer_.setSingleShot(true);
    connect(&hideSoundCrtlTimer_, &QTimer::timeout, this, &SoundControlView::hideSoundCrtl);
    hintTimer_.setSingleShot(true);
    hintTimer_.setInterval(kHintSeconds * 1000);
    connect(&hintTimer_, &QTimer::timeout, this, &SoundControlView::hideMicHint);

    // Without a parent, show() would open the bar as a window of its own.
    if (onView) {
        show();
        raiseToolbar();
    }
    // Comes last because the listener methods use pauseResumeBtn_ and micBtn_ without a null
    // check.
    TavrelBrain::addSoundChangeListener(this);
}

SoundControlView::~SoundControlView() {
    watchMicHintSpot(false);
    TavrelBrain::removeSoundChangeListener(this);
    // The balloon normally belongs to the navigation view, which would keep it after the bar is
    // gone. The QPointer is null if that view has already deleted it; a balloon parented to the
    // bar goes with the bar's children.
    if (micHintView_ && micHintView_->parentWidget() != this) delete micHintView_.data();
}

void SoundControlView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 7, 7);
    p.fillPath(path, QColor(0, 0, 0, 128));
}

void SoundControlView::toggleSoundCrtl() {
    if (soundCVVisible_) hideSoundCrtl();
    else showSoundCrtlWithInerval(kShowSeconds);
}

// Restarts the countdown even when the panel is already up: a second call with 4, made 3 s after
// the first, keeps it until second 7. showSoundCrtl() called directly starts no countdown.
void SoundControlView::showSoundCrtlWithInerval(int seconds) {
    hideSoundCrtlTimer_.stop();
    hideSoundCrtlTimer_.start(seconds * 1000);
    if (!soundCVVisible_) showSoundCrtl();
}

void SoundControlView::showSoundCrtl() {
    if (soundCVVisible_) return;
    soundCVVisible_ = true;
    // The order matters: the toolbar is raised last, so the bar slides out from behind it.
    raise();
    raiseToolbar();
    kit::fade(this, 1.0, kSlideMs);
    kit::animate(this, "pos", kit::toRect(kShownFrame).topLeft(), kSlideMs);
}

void SoundControlView::hideSoundCrtl() {
    if (!soundCVVisible_) return;
    hideSoundCrtlTimer_.stop();
    // Changes when the slide starts, not when it ends, so a toggle during the slide already turns
    // it round.
    soundCVVisible_ = false;
    kit::fade(this, 0.0, kSlideMs);
    kit::animate(this, "pos", kit::toRect(kHiddenFrame).topLeft(), kSlideMs);
}

void SoundControlView::stopButtonPressed() { TavrelBrain::userInitiateAction(1, 0); }

// Leaves the picture alone; it changes when readingStarted(), readingStopped() or readingPaused()
// is called.
void SoundControlView::pauseButtonPressed() { TavrelBrain::userInitiateAction(1, 1); }

void SoundControlView::toggleMic(QObject* sender) {
    if (!qobject_cast<kit::BarItem*>(sender)) return;
    turnOnMic(!micOn_);
}

void SoundControlView::turnOnMic(bool on) {
    (void)on;  // listening is asked for either way; the icon follows the hearing status
    TavrelBrain::userInitiateAction(0, 0);
}

// The balloon is wanted for its ten seconds; meanwhile it shows whenever its
// place is free and goes at once when something comes under or over it.
void SoundControlView::showMicHint() {
    if (!micHintView_ || !listeningAvailable_) return;
    // Starting again while it runs gives the balloon a fresh ten seconds. Watching must be on
    // before the check, which does nothing otherwise.
    hintTimer_.start();
    watchMicHintSpot(true);
    checkMicHintSpot();
}

// Becoming available shows nothing by itself; the balloon waits for the next showMicHint().
void SoundControlView::setListeningAvailable(bool available) {
    listeningAvailable_ = available;
    if (!available) dropMicHint();
}

bool SoundControlView::isMicHintSpotFree() const {
    QWidget* hint = micHintView_;
    if (!hint || !hint->parentWidget()) return false;
    QWidget* onView = hint->parentWidget();
    QWidget* window = hint->window();
    // In window coordinates, to be comparable with the geometry of the window's direct children.
    const QRect spot(hint->mapTo(window, QPoint(0, 0)), hint->size());
    // Nothing over it: a dialog, a panel, the lock screen or an alert stacked
    // above the view it lives on.
    QWidget* branch = onView;
    while (branch != window && branch->parentWidget() != window) branch = branch->parentWidget();
    bool above = false;
    // Qt keeps child widgets in stacking order, bottom first, so only those after the branch
    // holding the balloon lie over it.
    for (QObject* child : window->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w) continue;
        if (w == branch) {
            above = true;
            continue;
        }
        // A child that is a window itself is passed over: its geometry is in screen coordinates.
        if (above && !w->isWindow() && w->isVisible() && w->geometry().intersects(spot)) return false;
    }
    // Nothing under it.
    if (host_) return host_->isAreaFree(hint->geometry());
    // With a navigation controller there is no isAreaFree() to ask, so only what lies over the
    // balloon counts.
    return true;
}

// Ends the hint at once, without the fade of hideMicHint().
void SoundControlView::dropMicHint() {
    hintTimer_.stop();
    watchMicHintSpot(false);
    if (!micHintView_) return;
    // A fade still running would bring it back.
    if (QGraphicsEffect* effect = micHintView_->graphicsEffect()) kit::stopAnimation(effect, "opacity");
    kit::setOpacity(micHintView_, 0.0);
    micHintView_->hide();
}

// While the balloon is wanted, whatever appears, moves or goes in its
// window may now lie under or over it, or leave its place free: the place is
// checked again once the event loop comes round.
void SoundControlView::watchMicHintSpot(bool on) {
    if (on == watchingSpot_) return;
    watchingSpot_ = on;
    if (on) qApp->installEventFilter(this);
    else qApp->removeEventFilter(this);
}

// Only observes: it returns false every time, so each event still reaches its receiver.
bool SoundControlView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ZOrderChange: break;
        default: return false;
    }
    auto* w = qobject_cast<QWidget*>(watched);
    // One queued check serves a whole burst of events. The balloon's own events are left out, as
    // the check itself shows and raises it.
    if (!w || spotCheckPending_ || !micHintView_ || w == micHintView_ || w->window() != micHintView_->window())
        return false;
    spotCheckPending_ = true;
    // The filter runs before the receiver handles the event, so the check waits for the new state
    // to settle. With this as context, it is dropped if the bar is destroyed first.
    QTimer::singleShot(0, this, &SoundControlView::checkMicHintSpot);
    return false;
}

void SoundControlView::checkMicHintSpot() {
    spotCheckPending_ = false;
    // A check queued earlier can arrive after the hint has ended; it must not bring the balloon
    // back.
    if (!watchingSpot_ || !micHintView_) return;
    if (isMicHintSpotFree()) {
        if (micHintView_->isHidden()) {
            micHintView_->show();
            micHintView_->raise();
        }
        if (kit::opacity(micHintView_) < 1.0) kit::fade(micHintView_, 1.0, kHintFadeMs);
        return;
    }
    // Unlike dropMicHint(), this leaves the timer and the watching on, so the balloon can return
    // within its ten seconds.
    if (QGraphicsEffect* effect = micHintView_->graphicsEffect()) kit::stopAnimation(effect, "opacity");
    kit::setOpacity(micHintView_, 0.0);
    micHintView_->hide();
}

void SoundControlView::hideMicHint() {
    if (!micHintView_) return;
    hintTimer_.stop();
    // Off before the fade, or a check would fade the balloon in again.
    watchMicHintSpot(false);
    QPointer<SoundControlView> self(this);
    kit::fade(micHintView_, 0.0, kHintFadeMs, [self] {
        if (self) self->micHintDidHide();
    });
}

void SoundControlView::micHintDidHide() {
    // If showMicHint() came during the fade-out, watchingSpot_ is on again and the balloon stays.
    if (micHintView_ && !watchingSpot_ && kit::opacity(micHintView_) <= 0.0) micHintView_->hide();
}

bool SoundControlView::readingStarted() {
    pauseResumeBtn_->setImageName(QStringLiteral("pause_btn.png"));
    return true;
}

bool SoundControlView::readingStopped() {
    // The picture offers what a press does next: resume when stopped or paused, pause while
    // reading.
    pauseResumeBtn_->setImageName(QStringLiteral("resume.png"));
    return true;
}

bool SoundControlView::readingPaused() {
    pauseResumeBtn_->setImageName(QStringLiteral("resume.png"));
    return true;
}

bool SoundControlView::hearingStatus(int status) {
    switch (status) {
        case 0: micBtn_->setImageName(QStringLiteral("MicOFF_Icon.png")); break;
        case 1:
            showMicHint();
            micBtn_->setImageName(QStringLiteral("MicOn_Icon_partial.png"));
            break;
        case 2: micBtn_->setImageName(QStringLiteral("MicOn_Icon.png")); break;
        // An unknown status keeps the current picture.
        default: break;
    }
    return true;
}

}  // namespace tavrel
