/*
 * Connects Qt editors to fields of a ClientDataSet's current row, in both directions. bind,
 * bindLookup and bindRadioGroup each record a Binding and connect the editor's change signal to
 * write, which puts the row into edit and stores the value. setDataSet connects the dataset's row,
 * state, data and reset signals to refresh, which calls show for every binding. The m_updating
 * flag breaks the loop between the two: editor signals raised while show fills an editor, and
 * dataset signals raised while write stores a value, are both ignored.
 */
#include "client/masterdata/field_binder.h"

#include "client/session/client_dataset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

namespace lumo::client {

FieldBinder::FieldBinder(QObject* parent)
    : QObject(parent)
{
}

void FieldBinder::setDataSet(ClientDataSet* dataSet)
{
    // Connections to an earlier dataset are dropped first, so a replaced dataset no longer
    // triggers refresh.
    for (const auto& connection : m_dataSetConnections)
        disconnect(connection);
    m_dataSetConnections.clear();
    m_dataSet = dataSet;
    if (!dataSet)
        return;
    m_dataSetConnections.append(connect(dataSet, &ClientDataSet::currentRowChanged, this, [this] { refresh(); }));
    m_dataSetConnections.append(connect(dataSet, &ClientDataSet::stateChanged, this, [this] { refresh(); }));
    m_dataSetConnections.append(connect(dataSet, &ClientDataSet::dataChanged, this, [this] { refresh(); }));
    m_dataSetConnections.append(connect(dataSet, &ClientDataSet::modelReset, this, [this] { refresh(); }));
    refresh();
}

void FieldBinder::bind(QWidget* editor, const QString& field)
{
    Binding binding{editor, field, {}};
    m_bindings.append(binding);
    // Line edits use textEdited and check boxes use clicked, which fire only on user changes. Date
    // edits and plain combos use dateChanged and currentTextChanged, which also fire when show
    // sets them, and they rely on m_updating to drop those. Editors of other types are shown but
    // never write back.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        connect(line, &QLineEdit::textEdited, this, [this, binding](const QString& text) { write(binding, text); });
    } else if (auto* check = qobject_cast<QCheckBox*>(editor)) {
        connect(check, &QCheckBox::clicked, this, [this, binding](bool on) { write(binding, on); });
    } else if (auto* date = qobject_cast<QDateEdit*>(editor)) {
        // The date is stored as a QDateTime at midnight.
        connect(date, &QDateEdit::dateChanged, this,
                [this, binding](const QDate& value) { write(binding, QDateTime(value, QTime(0, 0))); });
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        connect(combo, &QComboBox::currentTextChanged, this,
                [this, binding](const QString& text) { write(binding, text); });
    }
    show(binding);
}

void FieldBinder::bindLookup(QComboBox* combo, const QString& field, const QList<QVariant>& keys,
                             const QStringList& names)
{
    // The combo is refilled from names, so entry i stands for keys[i]. activated fires only on a
    // user choice, and an index past the end of keys writes an invalid QVariant.
    combo->clear();
    combo->addItems(names);
    Binding binding{combo, field, keys};
    m_bindings.append(binding);
    connect(combo, &QComboBox::activated, this,
            [this, binding](int index) { write(binding, binding.keys.value(index)); });
    show(binding);
}

void FieldBinder::bindRadioGroup(QGroupBox* group, const QString& field, const QList<QVariant>& keys)
{
    Binding binding{group, field, keys};
    m_bindings.append(binding);
    // Only radio buttons that are direct children count, and they are paired with keys by order.
    // Buttons beyond the last key get no handler.
    const QList<QRadioButton*> buttons = group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < buttons.size() && i < keys.size(); ++i) {
        connect(buttons[i], &QRadioButton::clicked, this,
                [this, binding, i] { write(binding, binding.keys.value(i)); });
    }
    show(binding);
}

void FieldBinder::write(const Binding& binding, const QVariant& value)
{
    // The value is dropped while show is filling editors, when there is no open dataset, or when
    // the field name is not found.
    if (m_updating || !m_dataSet || !m_dataSet->Active())
        return;
    const Field field = m_dataSet->FindField(binding.field);
    if (!field.isValid())
        return;
    // From Browse, the row is put into Edit first. An empty dataset has no row to edit, so the
    // value is dropped. In other states the value is stored directly.
    if (m_dataSet->State() == DataSetState::Browse) {
        if (m_dataSet->IsEmpty())
            return;
        m_dataSet->Edit();
    }
    m_updating = true;
    // Strings go through SetAsString so the field converts the text itself. The flag is reset
    // before an exception is rethrown, so a failed store does not block later edits or refreshes.
    try {
        if (value.typeId() == QMetaType::QString)
            field.SetAsString(value.toString());
        else
            field.SetValue(value);
    } catch (...) {
        m_updating = false;
        throw;
    }
    m_updating = false;
    emit fieldEdited(binding.field);
}

void FieldBinder::show(const Binding& binding)
{
    QWidget* editor = binding.editor;
    if (!editor)
        return;
    Field field;
    // Without an active, non-empty dataset the field stays invalid, and each editor shows its
    // empty state. Date edits are the exception: they keep their last date.
    const bool hasRow = m_dataSet && m_dataSet->Active() && !m_dataSet->IsEmpty();
    if (hasRow)
        field = m_dataSet->FindField(binding.field);
    const bool ok = field.isValid();
    // The previous flag is restored rather than cleared, so a show run while the flag is already
    // set leaves it set.
    const bool old = m_updating;
    m_updating = true;
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        const QString text = ok ? field.Text() : QString();
        // The text is set only when it differs, so an unchanged value does not reset the cursor or
        // the undo history.
        if (line->text() != text)
            line->setText(text);
    } else if (auto* check = qobject_cast<QCheckBox*>(editor)) {
        check->setChecked(ok && !field.IsNull() && field.AsBoolean());
    } else if (auto* date = qobject_cast<QDateEdit*>(editor)) {
        if (ok && !field.IsNull())
            date->setDate(field.AsDateTime().date());
    } else if (auto* group = qobject_cast<QGroupBox*>(editor)) {
        const QList<QRadioButton*> buttons = group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
        for (int i = 0; i < buttons.size(); ++i) {
            const QVariant key = binding.keys.value(i);
            // A Bool key matches the field by truth value. Any other key matches when its string
            // equals the field's string.
            const bool chosen = ok && !field.IsNull() &&
                                (key.typeId() == QMetaType::Bool ? field.AsBoolean() == key.toBool()
                                                                 : field.AsString() == key.toString());
            // Unchecking needs the buttons apart for a moment; no row shows none chosen.
            buttons[i]->setAutoExclusive(false);
            buttons[i]->setChecked(chosen);
            buttons[i]->setAutoExclusive(true);
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (!binding.keys.isEmpty()) {
            int index = -1;
            // The last matching key wins. No match, or no row, leaves index -1, which clears the
            // selection.
            for (int i = 0; ok && i < binding.keys.size(); ++i) {
                if (binding.keys.at(i).toString() == field.AsString())
                    index = i;
            }
            combo->setCurrentIndex(index);
        } else {
            combo->setCurrentText(ok ? field.Text() : QString());
        }
    }
    m_updating = old;
}

void FieldBinder::refresh()
{
    // Skipped while write stores a value, so the dataset's own change signals do not rewrite the
    // editor being typed in.
    if (m_updating)
        return;
    for (const Binding& binding : m_bindings)
        show(binding);
}

} // namespace lumo::client
