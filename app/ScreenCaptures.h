#pragma once
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace tavrel {

namespace sample {
class SampleServer;
}

class AppDriver;
class TavrelAppDelegate;

// What a capture gets: the running program signed in to the sample server
// (the login capture runs first, before the sign-in).
struct CaptureContext {
    TavrelAppDelegate& app;
    AppDriver& driver;
    sample::SampleServer& server;
};

// One picture of the tour: brings its screen up and answers the widget to
// grab, or null with `error` set when the screen cannot be reached. It
// leaves the program as it found it (signed in, at the root screen).
struct ScreenCapture {
    QString name;  // the PNG's name, without ".png"
    int order = 0; // captures run in this order (then by name)
    bool beforeSignIn = false;
    std::function<QWidget*(CaptureContext&, QString* error)> capture;
};

// Adds a capture to the tour; use one TAVREL_SCREEN_CAPTURE per screen in a
// file of its own under app/captures/.
bool registerScreenCapture(ScreenCapture capture);
// Runs what is posted: text boxes lay new text out, and show their scroll
// bars, on posted events, and what a capture put away goes with them.
void runPostedEvents();
std::vector<ScreenCapture> screenCaptures();

// Signs in to the sample server, runs every capture and writes DIR/NAME.png
// for each; prints one line per picture and fails when any screen could not
// be reached.
int runScreenshots(const QString& dir);

}  // namespace tavrel

#define TAVREL_CAPTURE_CAT2(a, b) a##b
#define TAVREL_CAPTURE_CAT(a, b) TAVREL_CAPTURE_CAT2(a, b)
#define TAVREL_SCREEN_CAPTURE(...) \
    static const bool TAVREL_CAPTURE_CAT(tavrelCapture_, __LINE__) = ::tavrel::registerScreenCapture(__VA_ARGS__)
