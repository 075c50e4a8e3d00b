#pragma once
// The volume slider of the sound bar with the audio route button and the
// loudspeaker toggle that stands in its place when there is no route to
// choose.
//
//   auto* v = new DrovoMPVolumeView(QRectF(60, 10, 180, 30), bar, volumeControl);
//   v->slider();       // the output volume, 0..1, through the VolumeControl
//   v->srcBtn();       // the route button: opens the list of outputs when there are two or more
//   v->speakerBtn();   // the loudspeaker toggle ("speaker_mp.png" / "speaker_mp_active.png")
//
// Route changes come from the audio session (AudioManager's listeners) on
// whatever thread reports them; the view handles them on the main thread.
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/audio/AudioManager.h"

#include <QMenu>

namespace tavrel {

namespace kit {
class Button;
class Slider;
}  // namespace kit

// The output volume the slider moves (0..1). The application gives the one
// that reaches the assistant's voice; the default only keeps the value.
class VolumeControl {
public:
    virtual ~VolumeControl() = default;
    virtual double volume() const = 0;
    virtual void setVolume(double value) = 0;
};
std::shared_ptr<VolumeControl> makeStoredVolumeControl(double initial = 0.8);

// An output the user can send the sound to.
struct AudioOutput {
    QString id;
    QString description;
};

class DrovoMPVolumeView : public QWidget, public AudioListener {
    Q_OBJECT
public:
    using OutputList = std::function<QList<AudioOutput>()>;

    // `outputs` lists the outputs (default: Qt Multimedia's devices).
    DrovoMPVolumeView(const QRectF& frame, QWidget* parent, std::shared_ptr<VolumeControl> volume = {},
                      OutputList outputs = {});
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
    // The output list changed: the route button's picture follows.
    void outputsChanged();
    // A route change reported by the audio session, from any thread.
    void routeChanged();

    // AudioListener: every route notice means "read the route again".
    void audioSourceChangedFromBluetooth() override { routeChanged(); }
    void audioSourceChangedToInternal() override { routeChanged(); }
    void audioSourceChangedToHeadset() override { routeChanged(); }
    void audioSourceChangedToSpeaker() override { routeChanged(); }
    void audioSourceChangedToBluetooth() override { routeChanged(); }

signals:
    // The user picked an output in the route list.
    void outputChosen(const QString& id);

private:
    void showRouteChoice();
    kit::Slider* slider_;
    kit::Button* srcBtn_;
    kit::Button* speakerBtn_;
    QPointer<QMenu> menu_;
    std::shared_ptr<VolumeControl> volume_;
    OutputList outputs_;
    QByteArray whiteRouteBtnImage_;
};

}  // namespace tavrel
