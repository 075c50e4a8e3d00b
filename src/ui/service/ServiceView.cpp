/*
 * Joins a service query to a two-section table: input fields on top, results below. Each
 * appearance builds fresh fields, and sending reads their values through a callback by parameter
 * id. Replies reach the table through the query's change signal. Both ways out, picking a result
 * and cancelling, first clear the form and then tell the controller.
 */
#include "ui/service/ServiceView.h"

#include <QLabel>

#include "data/records/TavrelValidator.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"
#include "ui/settings/FormFieldCell.h"

namespace tavrel {

ServiceView::ServiceView(const ServiceDefinition& definition, QWidget* parent, HttpClient* client)
    : QWidget(parent) {
    setObjectName(QStringLiteral("serviceView"));
    query_ = new ServiceQuery(definition, client);
    query_->setParent(this);
    table_ = new kit::TableView(kit::TableView::Grouped, this);
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->setAllowsSelectionDuringEditing(false);
    // A hidden parent for the fields: they start here, and a cell hands its field back here when
    // it lets go of it.
    holder_ = new QWidget(this);
    holder_->hide();
    request_ = new QAction(query_->requestLabel(), this);
    connect(request_, &QAction::triggered, this, [this] { performRequest(); });
    cancel_ = new QAction(QStringLiteral("Cancel"), this);
    connect(cancel_, &QAction::triggered, this, [this] { cancelRequest(); });
    connect(query_, &ServiceQuery::resultsChanged, this, [this] { table_->reloadData(); });
}

// Runs before Qt deletes the child widgets, so the container lets go of the fields while they
// still exist.
ServiceView::~ServiceView() { container_.releaseFormFields(); }

void ServiceView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    table_->setGeometry(rect());
}

// The reload has to follow the rebuild, so that the rows pick up the new fields instead of the
// ones just replaced.
void ServiceView::viewDidAppear() {
    buildFormFieldContainer();
    table_->reloadData();
}

void ServiceView::viewWillDisappear() {
    // Nothing of this query is kept for the next showing, nor a late reply.
    query_->cancel();
    container_.resetFormFields();
    query_->clearResults();
    table_->reloadData();
}

void ServiceView::buildFormFieldContainer() {
    container_.releaseFormFields();
    // The container releases the fields before they are scheduled for deletion. A QPointer turns
    // null once its field is destroyed elsewhere, hence the check.
    for (const QPointer<FormField>& f : fields_)
        if (f) f->deleteLater();
    fields_.clear();
    for (const ServiceQuery::Param& p : query_->params()) {
        if (p.id.isEmpty()) continue;
        auto* field = new FormField(QRectF(), this, holder_);
        field->configureControlWithType(TavrelControlTypeTable::controlTypeForAttributeType(p.type));
        kit::setTag(field, FormFieldCell::kFieldTag);
        FormFieldCell::styleForRow(field);
        field->setFieldID(p.id);
        field->setLabelText(p.label);
        field->tavrelControl()->setContentValue(p.type == QLatin1String("Url") ? QStringLiteral("http://") : QString(""));
        // Validated after the start value is set, so the field's state matches what it holds.
        field->validate();
        container_.addFormFieldToContainer(field);
        fields_.append(field);
    }
}

int ServiceView::numberOfRows(kit::TableView*, int section) {
    // Counts every parameter, including those without an id, which get a row but no field.
    if (section == 0) return int(query_->params().size());
    return int(query_->results().size());
}

kit::TableViewCell* ServiceView::cellForRow(kit::TableView* table, kit::IndexPath path) {
    if (path.section == 0) {
        // The cast relies on "ParamCell" being used for FormFieldCell objects alone.
        auto* cell = static_cast<FormFieldCell*>(table->dequeueReusableCell(QStringLiteral("ParamCell")));
        if (!cell) cell = new FormFieldCell(QStringLiteral("ParamCell"), holder_);
        const QString id = query_->params().value(path.row).id;
        // Before the first viewDidAppear() there are no fields yet, so the cell is given null and
        // stays empty.
        cell->putField(id.isEmpty() || path.row >= fields_.size() ? nullptr : container_.getFormFieldForFieldID(id));
        return cell;
    }
    kit::TableViewCell* cell = table->dequeueReusableCell(QStringLiteral("ResultCell"));
    if (!cell) cell = new kit::TableViewCell(kit::TableViewCell::Default, QStringLiteral("ResultCell"));
    cell->textLabel()->setText(query_->resultText(path.row));
    cell->setAccessibleName(query_->resultText(path.row));
    return cell;
}

QWidget* ServiceView::viewForHeader(kit::TableView*, int section) {
    auto* label = new QLabel(section == 0 ? QStringLiteral("Parameters") : QStringLiteral("Result"));
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setContentsMargins(20, 12, 10, 4);
    label->setFont(kit::font(15, true));
    label->setStyleSheet(QStringLiteral("color: #4c566c; background: transparent;"));
    return label;
}

void ServiceView::didSelectRow(kit::TableView*, kit::IndexPath path) {
    // Parameter rows do nothing when tapped, and the index is checked against the current results.
    if (path.section != 1 || path.row < 0 || path.row >= query_->results().size()) return;
    // Has to be a copy: viewWillDisappear() empties the result list, and a reference into it would
    // dangle before the controller gets it.
    const ServiceQuery::Result chosen = query_->results().at(path.row);
    viewWillDisappear();
    if (controller_) controller_->dismissService(this, chosen);
}

void ServiceView::performRequest() {
    query_->perform([this](const QString& id) -> std::optional<QString> {
        FormField* field = container_.getFormFieldForFieldID(id);
        // A parameter with no field yields no value, and the query then leaves it out of the
        // request.
        if (!field) return std::nullopt;
        return field->tavrelControl()->getContentValue();
    });
}

void ServiceView::cancelRequest() {
    viewWillDisappear();
    if (controller_) controller_->hideService(this);
}

}  // namespace tavrel
