#pragma once
// The volume slider of the sound bar with the audio route button and the
// loudspeaker toggle that stands in its place when there is no route to
// choose. All three act on the audio session (AudioManager): the slider is
// its output volume, which the speaker plays at; the route button lists its
// outputs and the one picked is where the speaker plays; the toggle is its
// loudspeaker override.
//
//   auto* v = new DrovoMPVolumeView(QRectF(60, 10, 180, 30), bar);
//   v->slider();       // the output volume, 0..1
//   v->srcBtn();       // the route button: opens the list of outputs when there are two or more
//   v->speakerBtn();   // the loudspeaker toggle ("speaker_mp.png" / "speaker_mp_active.png")
//
// The session's notices (route, outputs, volume) may come on whatever thread
// reports them; the view handles them on the main thread.
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include "platform/audio/AudioManager.h"

#include <QMenu>

namespace tavrel {

namespace kit {
class Button;
class Slider;
}  // namespace kit

class DrovoMPVolumeView : public QWidget, public AudioListener {
    Q_OBJECT
public:
    DrovoMPVolumeView(const QRectF& frame, QWidget* parent);
    ~DrovoMPVolumeView() override;

    kit::Slider* slider() const { return slider_; }
    kit::Button* srcBtn() const { return srcBtn_; }
    kit::Button* speakerBtn() const { return speakerBtn_; }
    QMenu* routeMenu() const { return menu_; }

    void toggleSpeaker();
    // Reads the current route and sets the loudspeaker toggle's picture and selection.
    void adaptToNewRoute();
    // Shows the loudspeaker toggle when the route button shows `imageName`'s
    // picture equal to "no.png", the route button otherwise.
    void adaptToNewRouteBtnImage(const QString& imageName);
    // Reads the session's outputs again: the route button's picture follows.
    void outputsChanged();
    // A route change reported by the audio session, from any thread.
    void routeChanged();

    // AudioListener: every route notice means "read the route again".
    void audioSourceChangedFromBluetooth() override { routeChanged(); }
    void audioSourceChangedToInternal() override { routeChanged(); }
    void audioSourceChangedToHeadset() override { routeChanged(); }
    void audioSourceChangedToSpeaker() override { routeChanged(); }
    void audioSourceChangedToBluetooth() override { routeChanged(); }
    void audioOutputVolumeChanged(double volume) override;
    void audioOutputsChanged() override;

signals:
    // The user picked an output in the route list (the session has been told).
    void outputChosen(const QByteArray& id);

private:
    void showRouteChoice();
    void showVolume(double volume);
    kit::Slider* slider_;
    kit::Button* srcBtn_;
    kit::Button* speakerBtn_;
    QPointer<QMenu> menu_;
    QByteArray whiteRouteBtnImage_;
};

}  // namespace tavrel
