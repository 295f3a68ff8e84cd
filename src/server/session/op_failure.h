#pragma once

#include <QString>

namespace lumo::server::session::detail {

// An operation's refusal: the error code and the message the client shows.
struct OpFailure {
    QString code;
    QString message;
};

} // namespace lumo::server::session::detail
