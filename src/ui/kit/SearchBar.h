#pragma once
// The search field over a list (a table's header view): typed text, a
// search key (Enter) and a Cancel button that shows while it is being edited.
//
//   auto* bar = new kit::SearchBar;  bar->setPlaceholder("Search");
//   table->setTableHeaderView(bar);
//   connect(bar, &kit::SearchBar::textChanged, ...);
//   connect(bar, &kit::SearchBar::searchButtonClicked, ...);
//   connect(bar, &kit::SearchBar::cancelButtonClicked, ...);
#include <QWidget>

class QLineEdit;

namespace tavrel::kit {

class Button;

class SearchBar : public QWidget {
    Q_OBJECT
public:
    explicit SearchBar(QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& t);
    void setPlaceholder(const QString& p);
    void setShowsCancelButton(bool on);
    bool showsCancelButton() const;
    QLineEdit* field() const { return field_; }
    Button* cancelButton() const { return cancel_; }
    // Gives up the keyboard (and hides Cancel).
    void resignFirstResponder();

signals:
    void textChanged(const QString& text);
    void searchButtonClicked(const QString& text);
    void cancelButtonClicked();
    void editingBegan();
    void editingEnded();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void relayout();
    QLineEdit* field_;
    Button* cancel_;
};

}  // namespace tavrel::kit
