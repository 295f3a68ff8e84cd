#pragma once

#include "client/session/dataset_events.h"
#include "client/ui/message_box.h"

#include <QString>
#include <QWidget>

#include <exception>

namespace lumo::client {

// Runs a window's handler: a quiet abort ends it silently, anything the server or a dataset
// refused is shown in the standard error box.
template <typename F> void guarded(QWidget* parent, F&& body)
{
    try {
        body();
    } catch (const AbortOperation&) {
    } catch (const std::exception& error) {
        MessageBox::error(parent, QString::fromUtf8(error.what()));
    }
}

} // namespace lumo::client
