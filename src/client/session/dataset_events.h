#pragma once

#include <QStringList>
#include <QVariant>

#include <exception>
#include <functional>

namespace lumo::client {

class ClientDataSet;

enum class DataSetState { Inactive, Browse, Edit, Insert };
enum class UpdateKind { Modify, Insert, Delete };
enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };

// What an OnDeleteError/OnEditError/OnPostError handler decides.
enum class DataAction { Fail, Abort, Retry };

// What an OnReconcileError handler decides for a row the server refused.
enum class ReconcileAction {
    Skip,    // leave the change in the log and go on
    Abort,   // leave it and stop handling the remaining errors
    Merge,   // take the server's row as the new original and keep the local changes on top
    Correct, // keep the change with the values the handler put into newValues
    Cancel,  // revert the row to its original values
    Refresh, // revert the row and read the server's current values
};

// One refused row: what was sent, what the server said, and room for corrected values.
struct ReconcileError {
    UpdateKind kind = UpdateKind::Modify;
    QString message;
    QStringList fields;        // data fields, in field order
    QVariantList oldValues;    // originals as fetched (null for inserts)
    QVariantList newValues;    // the row's current values; Correct writes these back
    QVariantList serverValues; // the server's current row when it could be read, else empty

    int indexOf(const QString& field) const { return static_cast<int>(fields.indexOf(field, 0)); }
};

// Every event of a client dataset, as one record a window can save, replace and restore.
struct DataSetEvents {
    using Notify = std::function<void(ClientDataSet&)>;
    using ErrorHandler = std::function<DataAction(ClientDataSet&, const std::exception&)>;

    Notify BeforeCancel, AfterCancel;
    Notify BeforeClose, AfterClose;
    Notify BeforeDelete, AfterDelete;
    Notify BeforeEdit, AfterEdit;
    Notify BeforeInsert, AfterInsert;
    Notify BeforeOpen, AfterOpen;
    Notify BeforePost, AfterPost;
    Notify BeforeRefresh, AfterRefresh;
    Notify BeforeScroll, AfterScroll;
    Notify OnCalcFields;
    Notify OnNewRecord;
    ErrorHandler OnDeleteError, OnEditError, OnPostError;
    std::function<bool(ClientDataSet&)> OnFilterRecord; // true accepts the row

    Notify BeforeApplyUpdates, AfterApplyUpdates;
    Notify BeforeGetRecords, AfterGetRecords;
    Notify BeforeRowRequest, AfterRowRequest;
    Notify BeforeExecute, AfterExecute;
    Notify BeforeGetParams, AfterGetParams;
    std::function<ReconcileAction(ClientDataSet&, ReconcileError&)> OnReconcileError;
};

// Thrown by a Before* handler (or anything inside an operation) to end the operation
// quietly: the caller sees no message.
class AbortOperation : public std::exception {
public:
    const char* what() const noexcept override { return "operation aborted"; }
};

[[noreturn]] inline void Abort()
{
    throw AbortOperation();
}

} // namespace lumo::client
