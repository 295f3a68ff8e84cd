#pragma once

#include <QDialog>
#include <QPoint>

class QLineEdit;

namespace lumo::client {

// The server address, kept in SysConfig.ini. Borderless and drawn by its own picture; it is
// moved by dragging the picture.
class TFrmSeverAdress : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSeverAdress(QWidget* parent = nullptr);

    QLineEdit* addressEdit() const { return m_address; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void btnOKClick();

    QLineEdit* m_address;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

} // namespace lumo::client
