#pragma once

#include "client/rights/system_function_right.h"

#include <QString>
#include <QStringList>

namespace lumo::client {

// Where open windows would be listed; nothing attaches one in this build, so registering
// windows has no visible effect, but the windows still report their shows and closes.
class OpenWindowHost {
public:
    virtual ~OpenWindowHost() = default;
    virtual QStringList& lines() = 0;
    virtual void selectLine(int index) = 0;
};

// The open-window registry.
class TShowMDIWindowObj {
public:
    void setHost(OpenWindowHost* host) { m_host = host; }
    OpenWindowHost* host() const { return m_host; }
    // direction 1: a window was shown or activated; -1: it closed.
    void ShowWindow(int direction, const QString& caption);

private:
    OpenWindowHost* m_host = nullptr;
};

// The process-wide object that owns the rights and the open-window registry.
class TGlobal {
public:
    static TGlobal& instance();
    TSystemFunctionRight& rights() { return m_rights; }
    TShowMDIWindowObj& windows() { return m_windows; }
    // Forgets the signed-in user's rights (tests sign in more than once per process).
    void reset();

private:
    TSystemFunctionRight m_rights;
    TShowMDIWindowObj m_windows;
};

inline TSystemFunctionRight& SystemFunctionRight()
{
    return TGlobal::instance().rights();
}

} // namespace lumo::client
