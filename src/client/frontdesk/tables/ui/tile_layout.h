#pragma once

#include <QLayout>
#include <QList>

namespace lumo::client {

// Places the shown tiles twelve to a row at the board's positions (tilePosition); hidden
// tiles take no place, so the board can keep spare tiles for the next build.
class TileLayout : public QLayout {
public:
    explicit TileLayout(QWidget* parent = nullptr);
    ~TileLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int shownCount() const;

    QList<QLayoutItem*> m_items;
};

} // namespace lumo::client
