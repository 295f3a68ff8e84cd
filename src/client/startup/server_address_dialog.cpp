/*
 * A borderless dialog for the server host. It fills in the address remembered in the configuration
 * file, and OK stores the trimmed text both in that file and in the session settings. It paints
 * its own gradient background and can be dragged by pressing on that background.
 */
#include "client/startup/server_address_dialog.h"

#include "client/session/client_settings.h"
#include "client/ui/button_row.h"
#include "client/ui/enter_moves_focus.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumo::client {

TFrmSeverAdress::TFrmSeverAdress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_address(new QLineEdit(this))
{
    setObjectName(QStringLiteral("FrmSeverAdress"));
    setWindowTitle(QStringLiteral("服务器名称或IP地址"));

    auto* title = new QLabel(QStringLiteral("服务器名称或IP地址"), this);
    title->setObjectName(QStringLiteral("Label1"));
    QFont titleFont = title->font();
    titleFont.setPointSize(titleFont.pointSize() + 3);
    titleFont.setBold(true);
    title->setFont(titleFont);

    m_address->setObjectName(QStringLiteral("edtHost"));
    // Starts from the built-in default, which showEvent writes to the file only when no file
    // exists yet.
    m_address->setText(defaultServerAddress());
    m_address->setMinimumWidth(260);

    auto* ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, &TFrmSeverAdress::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = rightAlignedButtons({ok, cancel});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(m_address);
    layout->addLayout(buttons);

    installEnterMovesFocus(this);
}

void TFrmSeverAdress::showEvent(QShowEvent* event)
{
    // A missing configuration file is first created from the default, so readHostName then has a
    // file to read.
    if (!QFileInfo::exists(sysConfigPath()))
        writeHostName(m_address->text().trimmed());
    m_address->setText(readHostName());
    m_address->selectAll();
    m_address->setFocus();
    QDialog::showEvent(event);
}

void TFrmSeverAdress::btnOKClick()
{
    writeHostName(m_address->text().trimmed());
    // The same text is trimmed for both stores, so the file and the settings hold the same host.
    settings().ServerHost = m_address->text().trimmed();
    accept();
}

void TFrmSeverAdress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The gradient runs from top to bottom; the border rectangle is shrunk by one pixel so that
    // its right and bottom lines fall inside the widget.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(0x2d, 0x5f, 0x9a));
    gradient.setColorAt(1, QColor(0xdc, 0xe8, 0xf5));
    painter.fillRect(rect(), gradient);
    painter.setPen(QColor(0x1d, 0x3f, 0x6a));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TFrmSeverAdress::mousePressEvent(QMouseEvent* event)
{
    // The offset keeps the grabbed point under the cursor. A press at (500,300) with the frame at
    // (400,250) gives an offset of (100,50); moving to (520,310) then places the frame at
    // (420,260). The right button does not start a drag.
    if (event->button() != Qt::RightButton) {
        m_dragging = true;
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QDialog::mousePressEvent(event);
}

void TFrmSeverAdress::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        move(event->globalPosition().toPoint() - m_dragOffset);
    QDialog::mouseMoveEvent(event);
}

void TFrmSeverAdress::mouseReleaseEvent(QMouseEvent* event)
{
    // Any release ends the drag, whichever button was pressed.
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

} // namespace lumo::client
