#include "client/ui/short_date_format.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLocale>

namespace lumo::client {

namespace {

const QString kShortDate = QStringLiteral("yyyy-MM-dd");

// Date editors are told their format as they are polished, just before they first show; an
// editor whose window set a format of its own keeps it.
class ShortDateFormatter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            auto* edit = qobject_cast<QDateTimeEdit*>(watched);
            if (edit && !(edit->displayedSections() & QDateTimeEdit::TimeSections_Mask) &&
                edit->displayFormat() == edit->locale().dateFormat(QLocale::ShortFormat))
                edit->setDisplayFormat(kShortDate);
        }
        return false;
    }
};

} // namespace

void SetShortDateFormat()
{
    if (!qApp)
        return;
    for (QObject* child : qApp->children()) {
        if (dynamic_cast<ShortDateFormatter*>(child))
            return;
    }
    qApp->installEventFilter(new ShortDateFormatter(qApp));
}

} // namespace lumo::client
