#pragma once

namespace lumo::client {

// Shows every date editor of the program as "yyyy-MM-dd", whatever the desktop's locale says,
// so dates read the same at every till. Call once, after the application object exists.
void SetShortDateFormat();

} // namespace lumo::client
