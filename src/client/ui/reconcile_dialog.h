#pragma once

#include "client/session/dataset_events.h"

#include <QDialog>

class QButtonGroup;
class QTableWidget;

namespace lumo::client {

// Asks what to do with one row the server refused: shows the server's message and, per
// field, the original, the changed and the server's current value; the changed values can
// be corrected in place.
class ReconcileDialog : public QDialog {
    Q_OBJECT
public:
    ReconcileDialog(const QString& dataSetName, ReconcileError& error, QWidget* parent = nullptr);

    ReconcileAction action() const;
    void setAction(ReconcileAction action);

    // The prompt TData uses: shows the dialog modally and returns the choice.
    static ReconcileAction ask(ClientDataSet& dataSet, ReconcileError& error);
    static void install();

    void accept() override;

private:
    ReconcileError& m_error;
    QTableWidget* m_table = nullptr;
    QButtonGroup* m_actions = nullptr;
};

} // namespace lumo::client
