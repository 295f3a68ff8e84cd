#pragma once

#include <QString>

#include <stdexcept>

namespace lumo::client {

// A refused dataset operation (wrong state, unknown field, bad value). Its message is for
// the user and goes to the standard error box.
class DataSetError : public std::runtime_error {
public:
    explicit DataSetError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace lumo::client
