#pragma once
// The sound bar: a translucent panel over the toolbar with stop, volume and
// pause/continue for the assistant's reading, plus the two toolbar items
// every screen shows: the speaker (opens the panel for 4 s) and the
// microphone (makes the assistant listen; its picture shows the hearing status).
//
//   auto* bar = new SoundControlView(nav);          // a child of nav->view(), above the content
//   screen->setToolbarItems({..., kit::BarItem::flexibleSpace(screen), bar->soundBarItem(), bar->micBtn()});
//   bar->hideSoundCrtl();                           // on every push, pop and edit mode
//   bar->showMicHint();                             // after sign-in
//
// It registers itself as the coordinator's sound listener for its lifetime.
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "brain/core/SoundChangeListener.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Navigation.h"
#include "ui/sound/DrovoMPVolumeView.h"
#include "ui/sound/SoundBarHost.h"

namespace tavrel {


class SoundControlView : public QWidget, public SoundChangeListener {
    Q_OBJECT
public:
    static constexpr int kSoundBarItemTag = 2000;
    static constexpr int kMicItemTag = 2002;
    static constexpr int kShowSeconds = 4;
    static constexpr int kHintSeconds = 10;

    explicit SoundControlView(kit::NavigationController* delegate);
    // On any host (the skill screens' navigation controller); the host outlives the bar.
    explicit SoundControlView(SoundBarHost* host);
    ~SoundControlView() override;

    // The panel.
    void toggleSoundCrtl();
    void showSoundCrtlWithInerval(int seconds);
    void showSoundCrtl();
    void hideSoundCrtl();
    bool isSoundVCVisible() const { return soundCVVisible_; }

    // Buttons.
    void stopButtonPressed();
    void pauseButtonPressed();
    void toggleMic(QObject* sender);
    void turnOnMic(bool on);

    // The hint balloon over the microphone. It shows only where it covers
    // nothing (no content of the screen under it, no dialog or panel over
    // it), goes at once when something comes there, and never shows without
    // a microphone.
    void showMicHint();
    void hideMicHint();
    void setListeningAvailable(bool available);
    bool isListeningAvailable() const { return listeningAvailable_; }
    bool isMicHintSpotFree() const;

    // SoundChangeListener.
    bool readingStarted() override;
    bool readingStopped() override;
    bool readingPaused() override;
    bool hearingStatus(int status) override;

    kit::BarItem* soundBarItem() const { return soundBarItem_; }
    kit::BarItem* micBtn() const { return micBtn_; }
    bool isMicOn() const { return micOn_; }
    kit::NavigationController* delegate() const { return delegate_; }
    kit::Button* stopBtn() const { return stopBtn_; }
    kit::Button* pauseResumeBtn() const { return pauseResumeBtn_; }
    DrovoMPVolumeView* volumeView() const { return volumeView_; }
    kit::ImageView* micHintView() const { return micHintView_; }
    QTimer* hideTimer() { return &hideSoundCrtlTimer_; }
    QTimer* hintTimer() { return &hintTimer_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void micHintDidHide();
    void dropMicHint();
    void watchMicHintSpot(bool on);
    void checkMicHintSpot();
    void build();
    void raiseToolbar();
    QPointer<kit::NavigationController> delegate_;
    SoundBarHost* host_ = nullptr;
    kit::Button* stopBtn_;
    kit::Button* pauseResumeBtn_;
    DrovoMPVolumeView* volumeView_;
    kit::BarItem* soundBarItem_;
    kit::BarItem* micBtn_;
    QPointer<kit::ImageView> micHintView_;
    bool micOn_ = true;
    bool soundCVVisible_ = false;
    bool listeningAvailable_ = true;
    bool watchingSpot_ = false;
    bool spotCheckPending_ = false;
    QTimer hideSoundCrtlTimer_;
    QTimer hintTimer_;
};

}  // namespace tavrel
