#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "brain/core/BrainSeams.h"

namespace tavrel {

// Makes the coordinator's shared dialog and question panel over the
// application's window.
class TavrelDialogFactory : public DialogFactory {
public:
    // `clock` gives the dialogs' notion of now (the coordinator's own).
    explicit TavrelDialogFactory(QWidget* window, std::shared_ptr<BrainClock> clock = nullptr);

    std::shared_ptr<DialogInterface> createDialog(const QString& title, const QString& message,
                                                  DialogDelegate* delegate, const QString& spokenSentence) override;
    std::shared_ptr<OptionsViewInterface> createOptionsView(const QString& question,
                                                            DialogDelegate* delegate) override;
    void setWindow(QWidget* window) { window_ = window; }
    // Whether what the dialogs say is heard (there is a speaker); unset: it is.
    void setSpeechHeard(std::function<bool()> heard) { speechHeard_ = std::move(heard); }

private:
    QPointer<QWidget> window_;
    std::function<bool()> speechHeard_;
    std::shared_ptr<BrainClock> clock_;
};

}  // namespace tavrel
