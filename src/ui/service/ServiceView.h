#pragma once
#include <QAction>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include "data/records/SkillRegistries.h"
#include "ui/forms/FormField.h"
#include "ui/kit/TableView.h"
#include "ui/screens/TavrelBaseView.h"
#include "ui/service/ServiceQuery.h"

namespace tavrel {

class ServiceView;

// What a service form asks of the screen that shows it.
class ServiceViewProtocol {
public:
    virtual ~ServiceViewProtocol() = default;
    virtual void hideService(ServiceView* view) = 0;
    virtual void dismissService(ServiceView* view, const QMap<QString, QString>& selectedResult) = 0;
};

// A skill's service form: a "Parameters" section of input fields and a
// "Result" section listing what the server returned; the send button sends
// the query, a tapped result goes back to the screen whole. Its fields have
// no checks and no choice lists, and it follows none of their events (the
// send button stays enabled whatever they hold).
class ServiceView : public QWidget,
                    public TavrelSecondaryView,
                    public FormFieldDelegate,
                    public kit::TableDataSource,
                    public kit::TableDelegate {
    Q_OBJECT
public:
    explicit ServiceView(const ServiceDefinition& definition, QWidget* parent = nullptr, HttpClient* client = nullptr);
    ~ServiceView() override;

    void setTavrelController(ServiceViewProtocol* controller) { controller_ = controller; }
    ServiceViewProtocol* tavrelController() const { return controller_; }
    ServiceQuery* query() const { return query_; }
    const QString& serviceID() const { return query_->serviceID(); }
    FormFieldContainer& formFieldContainer() { return container_; }
    kit::TableView* table() const { return table_; }

    void performRequest();
    void cancelRequest();

    // TavrelSecondaryView.
    QWidget* widget() override { return this; }
    void viewDidAppear() override;
    void viewWillDisappear() override;
    QAction* leftBarButton() override { return cancel_; }
    QAction* rightBarButton() override { return request_; }

    // kit::TableDataSource and kit::TableDelegate.
    int numberOfSections(kit::TableView*) override { return 2; }
    int numberOfRows(kit::TableView*, int section) override;
    kit::TableViewCell* cellForRow(kit::TableView* table, kit::IndexPath path) override;
    QWidget* viewForHeader(kit::TableView*, int section) override;
    int heightForHeader(kit::TableView*, int) override { return 44; }
    void didSelectRow(kit::TableView* table, kit::IndexPath path) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildFormFieldContainer();

    ServiceViewProtocol* controller_ = nullptr;  // not owned
    ServiceQuery* query_ = nullptr;
    FormFieldContainer container_;
    QList<QPointer<FormField>> fields_;
    QWidget* holder_ = nullptr;
    kit::TableView* table_ = nullptr;
    QAction* request_ = nullptr;
    QAction* cancel_ = nullptr;
};

}  // namespace tavrel
